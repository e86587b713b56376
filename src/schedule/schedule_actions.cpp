/*
 * Carries out due schedule entries on the media player: a wake-up with a favourite through WakeUp
 * (falling back to the tone), a timed recording, or a stop. A timed recording spans several calls
 * through the recording fields: record() begins it, followPlayer(), run on each player change,
 * starts its length timer at the first playing state or notices an early end, and endRecording()
 * closes it on the timer, a new recording or a stop. Each action reports through tell(), which
 * emits notice() and, given a note, sets the note that followPlayer() clears once it no longer
 * describes what plays.
 */
#include "schedule/schedule_actions.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace schedule {

namespace {

bool busy(int state) {
    // Anything other than undefined, stopped or ready counts as busy.
    return state != platform::psUndefined && state != platform::psStopped &&
           state != platform::psReady;
}

} // namespace

ScheduleActions::ScheduleActions(platform::MediaPlayer& player, Hooks hooks, WakeUp::Clock clock,
                                 QObject* parent)
    : QObject(parent), player_(player), hooks_(std::move(hooks)),
      wakeUp_(player, std::move(clock)) {
    recordingUntil_.setSingleShot(true);
    connect(&recordingUntil_, &QTimer::timeout, this, &ScheduleActions::endRecording);
    connect(&player_, &platform::MediaPlayer::changed, this, &ScheduleActions::followPlayer);
    // WakeUp has played the station; the same line serves as notice summary and note.
    connect(&wakeUp_, &WakeUp::sounded, this, [this] {
        tell(tr("Alarm: %1").arg(waking_), tr("%1 is playing, fading in.").arg(waking_),
             tr("Alarm: %1").arg(waking_));
    });
    // The fallback message depends on whether the tone could play at all; its body is used as the
    // note too.
    connect(&wakeUp_, &WakeUp::toneStarted, this, [this](const QString& why, bool playing) {
        const QString body =
            playing ? tr("%1 did not play: %2. The wake-up tone plays instead.").arg(waking_, why)
                    : tr("%1 did not play: %2. Nothing could be played.").arg(waking_, why);
        tell(tr("Alarm: wake-up tone"), body, body);
    });
}

QString ScheduleActions::name(int slot) const {
    // The name comes from the hook as given and trimmed; an empty one reads as "favourite N", with
    // N = slot + 1.
    const QString n = hooks_.slotName ? hooks_.slotName(slot).trimmed() : QString();
    return n.isEmpty() ? tr("favourite %1").arg(slot + 1) : n;
}

void ScheduleActions::carryOut(const Entry& entry) {
    switch (entry.action) {
    case Action::Wake:
        // The fade becomes milliseconds for wake(): 60 seconds is 60000 ms.
        wake(entry.slot, std::chrono::seconds(entry.fadeSeconds));
        break;
    case Action::Record:
        // Minutes become milliseconds for record(): 30 minutes is 1800000 ms.
        record(entry.slot, std::chrono::minutes(entry.minutes));
        break;
    case Action::Stop:
        stop();
        break;
    }
}

void ScheduleActions::wake(int slot, std::chrono::milliseconds fade) {
    waking_ = name(slot);
    QString why;
    // The tone is fetched before the address is checked, so that every fallback has a file; `why`
    // holds the reason when it is empty.
    const QString tone = hooks_.toneFile ? hooks_.toneFile(&why) : QString();
    const QString url = hooks_.slotUrl ? hooks_.slotUrl(slot) : QString();
    // An address of only spaces counts as none: the tone plays at once, with the reason.
    if (url.trimmed().isEmpty()) {
        wakeUp_.startTone(tr("favourite %1 has no address").arg(slot + 1), tone);
        return;
    }
    // Already playing it: the user is listening; only make sure it is heard.
    if (player_.URL() == url && player_.playState() == platform::psPlaying) {
        player_.settings().setMute(false);
        player_.settings().setVolume(std::max(player_.settings().volume(), WakeUp::kLeastVolume));
        tell(tr("Alarm: %1").arg(waking_), tr("%1 was playing already.").arg(waking_),
             tr("Alarm: %1").arg(waking_));
        return;
    }
    // WakeUp plays the slot as the tray would, fading in over `fade`, with the tone as its
    // fallback.
    wakeUp_.start([this, slot] { hooks_.playSlot(slot); }, fade, tone);
}

void ScheduleActions::record(int slot, std::chrono::milliseconds length) {
    const QString url = hooks_.slotUrl ? hooks_.slotUrl(slot) : QString();
    const QString station = name(slot);
    if (url.trimmed().isEmpty()) {
        // A failed start leaves no note: the note argument is empty.
        tell(tr("Recording not started"),
             tr("Favourite %1 has no address to record.").arg(slot + 1), {});
        return;
    }
    // Only one timed recording runs at a time; one under way ends before the next begins.
    if (isRecording())
        endRecording();
    // A station already busy on the same address is neither restarted now nor stopped when the
    // recording ends.
    recordingStarted_ = !(player_.URL() == url && busy(player_.playState()));
    if (recordingStarted_)
        hooks_.playSlot(slot);
    recording_ = station;
    // The address after playSlot is kept so that endRecording() can tell whether the player still
    // plays this station.
    recordingUrl_ = player_.URL();
    recordingSeen_ = false;
    // A recording the user started goes on, and is theirs to end.
    ownRecording_ = !player_.recording().active;
    if (ownRecording_)
        player_.startRecording(hooks_.recordingRequest ? hooks_.recordingRequest()
                                                       : platform::MediaPlayer::RecordingRequest{});
    const platform::MediaPlayer::Recording now = player_.recording();
    // Read back after starting, since the start may fail at once; the player's error is used if it
    // gave one.
    if (!now.active) {
        const QString why = now.error.isEmpty() ? tr("the player cannot record it") : now.error;
        tell(tr("Recording not started"), tr("%1 could not be recorded: %2.").arg(station, why),
             {});
        return;
    }
    recordingSeen_ = true;
    // The length counts from the first sound: what arrives while the station connects and
    // fills its buffer is the server's burst, not time of the station's own.
    recordingLength_ = int(std::min<qint64>(length.count(), std::numeric_limits<int>::max()));
    // If the station is still connecting, followPlayer() starts the timer at the first playing
    // state.
    if (player_.playState() == platform::psPlaying)
        recordingUntil_.start(recordingLength_);
    // Rounded up to whole minutes for the message: 90000 ms gives (90000 + 59999) / 60000 = 2.
    const qint64 minutes = (length.count() + 59999) / 60000;
    tell(tr("Recording %1").arg(station),
         tr("Recording %1 for %n min.", nullptr, int(minutes)).arg(station),
         tr("Recording %1 (scheduled)").arg(station));
}

void ScheduleActions::endRecording() {
    // Over before the player is told, so that its news is not taken for an early end.
    recordingUntil_.stop();
    recordingSeen_ = false;
    // Compared before stopping, while the address is still the one playing.
    const bool stillOurs = player_.URL() == recordingUrl_;
    if (ownRecording_ && player_.recording().active)
        player_.stopRecording();
    const platform::MediaPlayer::Recording done = player_.recording();
    const QString file = QFileInfo(done.file).fileName();
    tell(tr("Recorded %1").arg(recording_),
         file.isEmpty() ? tr("The recording of %1 has ended.").arg(recording_)
                        : tr("The recording of %1 has ended: %2.").arg(recording_, file),
         {});
    // A station the recording started stops with it; one the user was listening to plays on.
    if (recordingStarted_ && stillOurs && busy(player_.playState()))
        player_.controls().stop();
}

void ScheduleActions::stop() {
    // A wake-up under way is cancelled first, so that it cannot start playback after the stop.
    wakeUp_.cancel();
    if (isRecording())
        endRecording();
    // Read before stopping; the note passes `stopped`, so it lasts until something plays, not only
    // until the address changes.
    const bool wasBusy = busy(player_.playState());
    tell(tr("Stopped by the schedule"),
         wasBusy ? tr("Playback stopped as scheduled.") : tr("Nothing was playing."),
         tr("Stopped by the schedule"), true);
    if (wasBusy)
        player_.controls().stop();
}

void ScheduleActions::followPlayer() {
    // The isActive() check keeps later player changes from restarting the timer and so stretching
    // the recording.
    if (recordingSeen_ && !recordingUntil_.isActive() && player_.playState() == platform::psPlaying)
        recordingUntil_.start(recordingLength_);
    // A recording that ended before its time (the user, a full disk, the station gone).
    if (recordingSeen_ && !player_.recording().active) {
        recordingUntil_.stop();
        recordingSeen_ = false;
        const QString error = player_.recording().error;
        tell(tr("Recording of %1 ended early").arg(recording_),
             error.isEmpty()
                 ? tr("The recording of %1 was stopped before its time.").arg(recording_)
                 : tr("The recording of %1 ended: %2.").arg(recording_, error),
             {});
    }
    // The note lasts while it describes what plays.
    const bool stale = player_.URL() != noteUrl_ || (noteOnStop_ && busy(player_.playState()));
    if (!note_.isEmpty() && stale) {
        note_.clear();
        noteOnStop_ = false;
        Q_EMIT noteChanged();
    }
}

void ScheduleActions::tell(const QString& summary, const QString& body, const QString& note,
                           bool stopped) {
    // An empty note leaves the current note as it was; only the notice is sent.
    if (!note.isEmpty()) {
        note_ = note;
        noteUrl_ = player_.URL();
        noteOnStop_ = stopped;
        Q_EMIT noteChanged();
    }
    Q_EMIT notice(summary, body);
}

} // namespace schedule
