#include "platform/gst/player_reducer.h"
#include "playlists/playlist.h"

#include <QStringList>

namespace platform {

namespace {

using Phase = PlayerPhase;
using Event = PlayerEvent::Kind;
using Act = PlayerAction::Kind;
using Cause = Failure::Cause;

// On a reconnect, playback starts once the network buffer holds this share of its target
// rather than all of it: a mount that has just come back has no burst to send, so a full
// buffer would take its whole length in real time, all of it silence for the user.
constexpr int reconnectStartPercent = 20;

bool isHttp(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Opening something: a play changes nothing, a pause holds it.
bool opening(Phase phase) {
    return phase == Phase::Connecting || phase == Phase::Resuming || phase == Phase::Buffering ||
           phase == Phase::Playing;
}

// One decision under way: the state it changes and the actions it asks for, in order.
class Decision {
public:
    explicit Decision(const PlayerState& state) : step_{state, {}} {}

    PlayerState& state() { return step_.state; }
    Phase phase() const { return step_.state.phase; }
    PlayerStep done() { return std::move(step_); }

    void act(Act kind) { step_.actions.emplace_back(kind); }
    void act(Act kind, const StreamEntry& entry) {
        PlayerAction action{kind};
        action.entry = entry;
        step_.actions.push_back(std::move(action));
    }
    void act(Act kind, bool flag) {
        PlayerAction action{kind};
        action.flag = flag;
        step_.actions.push_back(std::move(action));
    }
    void act(PlayerAction action) { step_.actions.push_back(std::move(action)); }

    void enter(Phase phase) {
        step_.state.phase = phase;
        // Stopped, finished or given up: the recording ends with the stream.
        if (phase == Phase::Stopped || phase == Phase::Finished || phase == Phase::Failed)
            act(Act::StopRecording);
    }

    // The one way into Failed: the address has ended, and why is shown.
    void giveUp(const Failure& why) {
        step_.state.shown = why;
        enter(Phase::Failed);
    }

    // Everything under way for the address stops: checks, fetch and pipeline.
    void halt(bool keepDiagnosis = false) {
        act(Act::Halt, keepDiagnosis);
        step_.state.started = false;
    }

    // The address from its start. fresh: a new station or a user's play, as opposed to a
    // reconnect; a fresh open starts the reconnect series afresh.
    void open(bool fresh) {
        PlayerState& s = step_.state;
        halt();
        if (fresh) {
            act(Act::ForgetSeries);
            s.everPlayed = false;
        }
        s.retrying = !fresh;
        s.title.clear();
        s.station.clear();
        s.lastFailure = {};
        const playlists::Address address = playlists::resolveAddress(s.url);
        if (!address.error.isEmpty()) {
            giveUp({Cause::Address, address.error});
            return;
        }
        act(Act::BeginAddress, StreamEntry{address.url});
        act(Act::StartDeadline);
        act(Act::NextEntry);
    }

    // This entry will not play; the next one is tried, or the address ends.
    void failEntry(const Failure& failure) {
        act(Act::StopWatchdog);
        act(Act::StopPipeline);
        step_.state.lastFailure = failure;
        act(Act::NextEntry);
    }

private:
    PlayerStep step_;
};

void onFault(Decision& d, const PlayerEvent& event) {
    const PlayerState& s = d.state();
    const QUrl& url = s.entry.url;
    ErrorContext context;
    context.httpStatus = event.code;
    context.everPlayed = s.everPlayed;
    context.localFile = url.isLocalFile();
    context.http = isHttp(url);
    context.https = url.scheme() == QLatin1String("https");
    context.fetched = s.entry.fetched;
    context.host = url.host();
    const ErrorVerdict verdict = classifyPipelineError(event.error, context);
    switch (verdict.action) {
    case ErrorAction::ReadAsPlaylist:
        d.act(Act::StopPipeline);
        d.act(Act::FetchEntry, s.entry);
        return;
    case ErrorAction::Fail:
        d.failEntry(verdict.failure);
        return;
    case ErrorAction::FailAndDiagnose: {
        const StreamEntry entry = s.entry;
        d.failEntry(verdict.failure);
        d.act(Act::Diagnose, entry);
        return;
    }
    }
}

void onBuffering(Decision& d, int percent) {
    // Buffering is waited for only until playback first starts. Afterwards the level of a
    // live stream dips below full all the time, and pausing on each dip would silence it
    // for a second at a time.
    if (d.state().started || d.phase() == Phase::Paused)
        return;
    const int enough = d.state().retrying ? reconnectStartPercent : 100;
    if (percent < enough) {
        if (d.phase() != Phase::Buffering)
            d.act(Act::PausePipeline, false);
        d.state().percent = percent;
        d.enter(Phase::Buffering);
    } else {
        d.act(Act::PlayPipeline, false);
    }
}

void onStartOverdue(Decision& d, bool silentDiagnosis) {
    PlayerState& s = d.state();
    if (s.started || s.phase == Phase::Paused)
        return; // a pause while opening is the user's own wait
    Failure failure =
        classifyStartTimeout(s.phase == Phase::Buffering, s.lastFailure, resolveBudgetMs / 1000);
    // A diagnosis under way goes on to put the last failure in words; one already connected
    // and unanswered has said enough.
    if (failure.cause == Cause::CouldNotConnect && failure.detail == s.entry.url.host() &&
        silentDiagnosis) {
        d.act(Act::AbandonDiagnosis);
        failure = {Cause::NoAnswer, {}, 0, failure.transient};
    }
    d.halt(true); // also ends any entries still to try
    s.lastFailure = failure;
    d.act(Act::NextEntry);
}

void onDiagnosed(Decision& d, const QString& host, const Failure& said) {
    // An answer now, or a refusal by status, leaves the source's own words.
    PlayerState& s = d.state();
    if (said.cause == Cause::HttpStatus || said.text().isEmpty() ||
        s.lastFailure.cause != Cause::CouldNotConnect || s.lastFailure.detail != host)
        return;
    const bool showing = s.phase == Phase::Failed && s.shown.cause == Cause::CouldNotConnect &&
                         s.shown.detail == host;
    Failure refined = said;
    refined.transient = s.lastFailure.transient;
    s.lastFailure = refined;
    if (showing)
        d.giveUp(refined);
}

void onStartRecording(Decision& d, const PlayerEvent& event) {
    const PlayerState& s = d.state();
    if (s.phase == Phase::Idle || s.phase == Phase::Stopped || s.phase == Phase::Finished ||
        s.phase == Phase::Failed)
        return;
    PlayerAction start{Act::StartRecording};
    start.request = event.request;
    start.text = s.station;
    start.host = s.entry.url.isEmpty() ? QUrl(s.url).host() : s.entry.url.host();
    start.title = s.title;
    d.act(std::move(start));
    if (s.phase == Phase::Playing || (s.phase == Phase::Paused && s.started))
        d.act(Act::RecordingPlays);
}

} // namespace

PlayerStep reducePlayer(const PlayerState& state, const PlayerEvent& event) {
    Decision d(state);
    PlayerState& s = d.state();
    switch (event.kind) {
    case Event::SetUrl:
        d.act(Act::StopRecording);
        s.url = event.text;
        d.open(true);
        break;
    case Event::Play:
        if (s.phase == Phase::Paused) {
            d.enter(Phase::Resuming);
            d.act(Act::PlayPipeline, true);
        } else if (!opening(s.phase) && s.phase != Phase::Resolving) {
            d.open(true);
        }
        break;
    case Event::Pause:
        // Nothing while a playlist is still being read.
        if (opening(s.phase)) {
            d.enter(Phase::Paused);
            d.act(Act::PausePipeline, true);
        }
        break;
    case Event::Stop:
        d.halt();
        d.act(Act::ForgetSeries);
        s.everPlayed = false;
        d.enter(Phase::Stopped);
        break;
    case Event::StartRecording:
        onStartRecording(d, event);
        break;
    case Event::StopRecording:
        d.act(Act::StopRecording);
        break;
    case Event::Fetching:
        s.entry = event.entry;
        d.enter(Phase::Resolving);
        break;
    case Event::EntryReady:
        s.entry = event.entry;
        s.started = false;
        d.act(Act::LoadEntry, event.entry);
        d.enter(Phase::Connecting);
        break;
    case Event::EntryFailed:
        s.entry = event.entry;
        d.failEntry(event.failure);
        break;
    case Event::Exhausted:
        d.act(Act::StopDeadline); // the address has ended, with its reason
        if (s.everPlayed && s.lastFailure.transient)
            d.act(Act::ScheduleReconnect);
        else
            d.giveUp(s.lastFailure.text().isEmpty() ? Failure{Cause::NothingPlayed}
                                                    : s.lastFailure);
        break;
    case Event::PipelineUnavailable:
        d.giveUp(event.failure);
        break;
    case Event::Refused:
        d.failEntry(event.failure);
        break;
    case Event::Fault:
        onFault(d, event);
        break;
    case Event::EndOfStream:
        // A file ends; a radio stream that ends has lost its server or its source.
        if (s.entry.url.isLocalFile() && s.started) {
            d.halt();
            d.enter(Phase::Finished);
        } else {
            d.failEntry(
                {s.started ? Cause::StreamEnded : Cause::EndedBeforeStart, {}, 0, s.started});
        }
        break;
    case Event::Buffering:
        onBuffering(d, event.code);
        break;
    case Event::Playing:
        d.act(Act::Watch, !s.started);
        s.started = true;
        s.everPlayed = true;
        d.act(Act::RecordingPlays);
        // A PLAYING reached just before the user's pause took hold is followed by PAUSED.
        if (s.phase != Phase::Paused)
            d.enter(Phase::Playing);
        break;
    case Event::Tags:
        if (event.title)
            s.title = *event.title;
        if (event.station) {
            s.station = *event.station;
            PlayerAction named{Act::RecordingNamed};
            named.text = s.station;
            d.act(std::move(named));
        }
        if (event.title) {
            PlayerAction titled{Act::RecordingTitled};
            titled.text = s.title;
            d.act(std::move(titled));
        }
        break;
    case Event::ClockLost:
        if (s.phase != Phase::Paused)
            d.act(Act::ReselectClock);
        break;
    case Event::StartOverdue:
        onStartOverdue(d, event.flag);
        break;
    case Event::Stalled:
        // The watchdog counts whatever the phase; only a stream that should be playing
        // has stalled.
        if (s.phase == Phase::Playing)
            d.failEntry({Cause::Stalled, {}, 0, true});
        break;
    case Event::ReconnectCountdown:
        s.reconnectIn = event.code;
        d.enter(Phase::WaitingToReconnect);
        break;
    case Event::ReconnectDue:
        // The original address again, so that a playlist is read afresh.
        d.open(false);
        break;
    case Event::ProbeFailed:
        // It puts in words an address that has already ended, and nothing else.
        if (s.phase == Phase::Failed) {
            s.lastFailure = {Cause::ProbeFailed, event.failure.detail, 0, s.lastFailure.transient};
            d.giveUp(s.lastFailure);
        }
        break;
    case Event::CertificateRefused:
        d.halt(); // also ends the probe
        s.lastFailure = {Cause::CertificateRefused, event.failure.detail, 0,
                         s.lastFailure.transient};
        d.giveUp(s.lastFailure);
        break;
    case Event::Diagnosed:
        onDiagnosed(d, event.text, event.failure);
        break;
    }
    return d.done();
}

int playStateOf(PlayerPhase phase) {
    switch (phase) {
    case Phase::Idle:
        return psUndefined;
    case Phase::Stopped:
    case Phase::Finished:
        return psStopped;
    case Phase::Resolving:
    case Phase::Connecting:
    case Phase::Resuming:
        return psTransitioning;
    case Phase::Buffering:
        return psBuffering;
    case Phase::Playing:
        return psPlaying;
    case Phase::Paused:
        return psPaused;
    case Phase::WaitingToReconnect:
        return psReconnecting;
    case Phase::Failed:
        return psReady;
    }
    return psUndefined;
}

QString statusOf(const PlayerState& state) {
    const QUrl& url = state.entry.url;
    switch (state.phase) {
    case Phase::Idle:
        return {};
    case Phase::Stopped:
        return QStringLiteral("Stopped");
    case Phase::Finished:
        return QStringLiteral("Finished");
    case Phase::Resolving:
        return QStringLiteral("Connecting to %1...").arg(url.host());
    case Phase::Connecting:
        return url.isLocalFile() ? QStringLiteral("Opening %1...").arg(url.fileName())
                                 : QStringLiteral("Connecting to %1...").arg(url.host());
    case Phase::Resuming:
        return QStringLiteral("Resuming...");
    case Phase::Buffering:
        return QStringLiteral("Buffering %1%").arg(state.percent);
    case Phase::Playing: {
        QStringList parts;
        if (!state.station.isEmpty())
            parts << state.station;
        if (!state.title.isEmpty())
            parts << state.title;
        return parts.isEmpty()
                   ? QStringLiteral("Playing")
                   : QStringLiteral("Playing: %1").arg(parts.join(QStringLiteral(" - ")));
    }
    case Phase::Paused:
        return QStringLiteral("Paused");
    case Phase::WaitingToReconnect:
        return QStringLiteral("Reconnecting in %1 s").arg(state.reconnectIn);
    case Phase::Failed:
        return state.shown.text();
    }
    return {};
}

} // namespace platform
