/*
 * Runs one wake-up on the media player: it starts a station muted or quiet, raises the volume step
 * by step on a timer once the player sounds, and switches to the built-in tone when nothing sounds
 * in time or the station fails. followPlayer watches the player's changes to notice the user
 * taking over, while act() marks the window in which changes come from this class itself. end()
 * returns to Idle, optionally restoring the target volume, and emits ended.
 */
#include "schedule/wake_up.h"

#include "schedule/wake_tone.h"

#include <algorithm>

namespace schedule {

namespace {

// The tone is taken to have played to its end when it stops this close to its length.
constexpr qint64 kToneEndSlackMs = 1500;

} // namespace

// Nested calls keep the flag set until the outermost one returns.
template <typename F> void WakeUp::act(F&& what) {
    // What the player reports back while this wake-up works it is no one else's doing.
    const bool outer = !acting_;
    acting_ = true;
    what();
    if (outer)
        acting_ = false;
}

WakeUp::WakeUp(platform::MediaPlayer& player, Clock clock, QObject* parent)
    : QObject(parent), player_(player), clock_(std::move(clock)) {
    timer_.setInterval(kStepMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &WakeUp::tick);
    connect(&player_, &platform::MediaPlayer::changed, this, &WakeUp::followPlayer);
}

void WakeUp::start(const std::function<void()>& playStation, std::chrono::milliseconds fade,
                   QString tone) {
    cancel();
    tone_ = std::move(tone);
    // The target is the player's current volume, raised to kLeastVolume.
    target_ = std::max(player_.settings().volume(), kLeastVolume);
    fadeMs_ = std::max<qint64>(0, fade.count());
    startedAt_ = clock_();
    phase_ = Phase::Connecting;
    // With no fade, the station starts straight at the target volume.
    volumeSet_ = fadeMs_ > 0 ? 0 : target_;
    act([&] {
        player_.settings().setMute(false);
        player_.settings().setVolume(volumeSet_);
        playStation();
    });
    // The address is read after the station has been chosen, so followPlayer can tell a different
    // address chosen by the user.
    url_ = player_.URL();
    timer_.start();
    // The first tick runs at once rather than one step later.
    tick();
}

void WakeUp::startTone(const QString& why, QString tone) {
    cancel();
    tone_ = std::move(tone);
    target_ = std::max(player_.settings().volume(), kLeastVolume);
    switchToTone(why);
}

void WakeUp::switchToTone(const QString& why) {
    timer_.stop();
    phase_ = Phase::Tone;
    toneFirst_ = clock_();
    act([&] { player_.settings().setMute(false); });
    // The tone's address first, so that what is told about it is told of the tone.
    const bool playing = !tone_.isEmpty();
    playTone();
    Q_EMIT toneStarted(why, playing);
}

void WakeUp::cancel() {
    end(true);
}

void WakeUp::tick() {
    const qint64 now = clock_();
    switch (phase_) {
    case Phase::Idle:
    case Phase::Tone:
        return;
    case Phase::Connecting:
        if (player_.playState() == platform::psPlaying) {
            phase_ = Phase::Fading;
            fadeStart_ = now;
            Q_EMIT sounded();
        } else if (now - startedAt_ >= kSoundDeadlineMs) {
            const QString status = player_.status();
            switchToTone(status.isEmpty()
                             ? tr("it did not sound within %1 s").arg(kSoundDeadlineMs / 1000)
                             : tr("it did not sound within %1 s (%2)")
                                   .arg(kSoundDeadlineMs / 1000)
                                   .arg(status));
            return;
        }
        // Still connecting and not yet playing: the deadline has not passed, so the next tick
        // looks again.
        if (phase_ != Phase::Fading)
            return;
        [[fallthrough]];
    case Phase::Fading: {
        const qint64 elapsed = now - fadeStart_;
        if (elapsed >= fadeMs_) {
            if (volumeSet_ != target_)
                act([&] { player_.settings().setVolume(target_); });
            end(false);
            return;
        }
        // The volume rises in a straight line, rounded to nearest: target 50, fade 60000 ms,
        // elapsed 15000 gives (750000 + 30000) / 60000 = 13, and it is only ever raised.
        const int step = int((target_ * elapsed + fadeMs_ / 2) / fadeMs_);
        if (step > volumeSet_) {
            volumeSet_ = step;
            act([&] { player_.settings().setVolume(step); });
        }
        return;
    }
    }
}

void WakeUp::playTone() {
    if (tone_.isEmpty()) {
        end(true);
        return;
    }
    // -1 until the player reports the tone playing, so that a tone that never started is not taken
    // as played to its end.
    tonePlaying_ = -1;
    volumeSet_ = target_;
    act([&] {
        player_.settings().setVolume(target_);
        player_.setURL(tone_);
    });
    url_ = player_.URL();
}

void WakeUp::followPlayer() {
    if (phase_ == Phase::Idle || acting_)
        return;
    const int state = player_.playState();
    if (player_.URL() != url_) {
        end(true); // someone chose another address
        return;
    }
    if (phase_ == Phase::Tone) {
        if (state == platform::psPlaying && tonePlaying_ < 0)
            tonePlaying_ = clock_();
        if (state != platform::psStopped && state != platform::psReady)
            return;
        const qint64 now = clock_();
        const qint64 length = qint64(kToneSeconds * 1000);
        // Played to its end: again, until the user acts or for kToneMaxMs. Stopped sooner,
        // or unplayable: the user stopped it, or nothing more can be done.
        if (state == platform::psStopped && tonePlaying_ >= 0 &&
            now - tonePlaying_ >= length - kToneEndSlackMs && now - toneFirst_ < kToneMaxMs) {
            playTone();
        } else {
            if (state == platform::psReady)
                Q_EMIT toneStarted(
                    tr("the wake-up tone could not be played either (%1)").arg(player_.status()),
                    false);
            end(false);
        }
        return;
    }
    if (state == platform::psStopped) {
        end(true); // the user stopped it
        return;
    }
    if (phase_ == Phase::Connecting && state == platform::psReady) {
        switchToTone(player_.status());
        return;
    }
    // A volume differing from the last one set can only be the user's.
    if (phase_ == Phase::Fading && player_.settings().volume() != volumeSet_)
        end(false); // the user set the volume: theirs stays
}

void WakeUp::end(bool giveVolumeBack) {
    if (phase_ == Phase::Idle)
        return;
    // Only while connecting or fading can the volume sit below the target; the tone phase has
    // already set it.
    const bool quiet = phase_ == Phase::Connecting || phase_ == Phase::Fading;
    phase_ = Phase::Idle;
    timer_.stop();
    if (giveVolumeBack && quiet && player_.settings().volume() != target_)
        act([&] { player_.settings().setVolume(target_); });
    Q_EMIT ended();
}

} // namespace schedule
