// The GStreamer player's decisions as a table: a phase with its facts and one event in, the
// new phase, what it shows and the actions asked for out. No GStreamer, no network, no
// clock; the real-stream tests show that GStreamer agrees.
#include "platform/gst/player_reducer.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace platform;
using Phase = PlayerPhase;
using E = PlayerEvent::Kind;
using A = PlayerAction::Kind;
using Cause = Failure::Cause;

const StreamEntry stream{QUrl("http://radio.invalid/live.mp3")};
const StreamEntry secure{QUrl("https://radio.invalid/live.mp3")};
const StreamEntry file{QUrl::fromLocalFile("/music/song.mp3")};

PlayerState in(Phase phase, const std::function<void(PlayerState&)>& facts = {}) {
    PlayerState s;
    s.phase = phase;
    s.url = stream.url.toString();
    s.entry = stream;
    if (facts)
        facts(s);
    return s;
}

PlayerEvent on(E kind, const std::function<void(PlayerEvent&)>& details = {}) {
    PlayerEvent e{kind};
    if (details)
        details(e);
    return e;
}

PlayerEvent fault(PipelineErrorKind kind, int httpStatus) {
    return on(E::Fault, [=](PlayerEvent& e) {
        e.error = {kind, QStringLiteral("Could not read")};
        e.code = httpStatus;
    });
}

PlayerEvent withCode(E kind, int code) {
    return on(kind, [=](PlayerEvent& e) { e.code = code; });
}

template <typename... Kinds> std::vector<A> does(Kinds... kinds) {
    return {kinds...};
}

struct Row {
    const char* what;
    PlayerState before;
    PlayerEvent event;
    Phase phase;
    QString status; // what the player shows after
    std::vector<A> actions;
    std::function<void(const PlayerStep&)> also = {};
};

void check(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const PlayerStep step = reducePlayer(row.before, row.event);
        EXPECT_EQ(step.state.phase, row.phase);
        EXPECT_EQ(statusOf(step.state), row.status);
        std::vector<A> kinds;
        for (const PlayerAction& action : step.actions)
            kinds.push_back(action.kind);
        EXPECT_EQ(kinds, row.actions);
        if (row.also)
            row.also(step);
    }
}

const auto played = [](PlayerState& s) {
    s.started = true;
    s.everPlayed = true;
};

} // namespace

TEST(PlayerReducer, TheUsersCallsOpenPauseResumeAndStop) {
    const std::vector<A> open =
        does(A::Halt, A::ForgetSeries, A::BeginAddress, A::StartDeadline, A::NextEntry);
    check({
        {"an address is opened afresh, its recording ended", in(Phase::Playing, played),
         on(E::SetUrl, [](PlayerEvent& e) { e.text = "http://radio.invalid/other.pls"; }),
         Phase::Playing, "Playing",
         does(A::StopRecording, A::Halt, A::ForgetSeries, A::BeginAddress, A::StartDeadline,
              A::NextEntry),
         [](const PlayerStep& s) {
             EXPECT_FALSE(s.state.everPlayed);
             EXPECT_EQ(s.actions[3].entry.url, QUrl("http://radio.invalid/other.pls"));
         }},
        {"text that is no address fails at once", in(Phase::Idle), on(E::SetUrl), Phase::Failed,
         "No address to play", does(A::StopRecording, A::Halt, A::ForgetSeries, A::StopRecording)},
        {"play resumes a pause", in(Phase::Paused, played), on(E::Play), Phase::Resuming,
         "Resuming...", does(A::PlayPipeline)},
        {"play while reading a playlist changes nothing", in(Phase::Resolving), on(E::Play),
         Phase::Resolving, "Connecting to radio.invalid...", does()},
        {"play after a failure opens the address again", in(Phase::Failed), on(E::Play),
         Phase::Failed, "", open},
        {"pause holds an address being opened", in(Phase::Connecting), on(E::Pause), Phase::Paused,
         "Paused", does(A::PausePipeline)},
        {"pause while reading a playlist changes nothing", in(Phase::Resolving), on(E::Pause),
         Phase::Resolving, "Connecting to radio.invalid...", does()},
        {"stop ends everything and forgets that the address played", in(Phase::Playing, played),
         on(E::Stop), Phase::Stopped, "Stopped", does(A::Halt, A::ForgetSeries, A::StopRecording),
         [](const PlayerStep& s) { EXPECT_FALSE(s.state.everPlayed || s.state.started); }},
        {"a recording asked for while stopped does not start", in(Phase::Stopped),
         on(E::StartRecording), Phase::Stopped, "Stopped", does()},
        {"a recording asked for while paused after playing starts and plays",
         in(Phase::Paused, played), on(E::StartRecording), Phase::Paused, "Paused",
         does(A::StartRecording, A::RecordingPlays),
         [](const PlayerStep& s) { EXPECT_EQ(s.actions[0].host, "radio.invalid"); }},
    });
}

TEST(PlayerReducer, EntriesAreFetchedLoadedAndGivenUpOnInTurn) {
    check({
        {"a playlist is read", in(Phase::Idle),
         on(E::Fetching, [](PlayerEvent& e) { e.entry = {QUrl("http://lists.invalid/a.pls")}; }),
         Phase::Resolving, "Connecting to lists.invalid...", does()},
        {"a file is opened", in(Phase::Resolving),
         on(E::EntryReady, [](PlayerEvent& e) { e.entry = file; }), Phase::Connecting,
         "Opening song.mp3...", does(A::LoadEntry)},
        {"a refusal of the pipeline gives up the entry", in(Phase::Connecting),
         on(E::Refused, [](PlayerEvent& e) { e.failure = {Cause::CouldNotOpen}; }),
         Phase::Connecting, "Connecting to radio.invalid...",
         does(A::StopWatchdog, A::StopPipeline, A::NextEntry),
         [](const PlayerStep& s) { EXPECT_EQ(s.state.lastFailure.cause, Cause::CouldNotOpen); }},
        {"a pipeline that cannot be made ends the address", in(Phase::Connecting),
         on(E::PipelineUnavailable,
            [](PlayerEvent& e) {
                e.failure = {Cause::OutputUnusable, "no sink"};
            }),
         Phase::Failed, "The audio output could not be made: no sink", does(A::StopRecording)},
        {"an address that played and was lost is tried again",
         in(Phase::Connecting,
            [](PlayerState& s) {
                played(s);
                s.lastFailure = {Cause::StreamEnded, {}, 0, true};
            }),
         on(E::Exhausted), Phase::Connecting, "Connecting to radio.invalid...",
         does(A::StopDeadline, A::ScheduleReconnect)},
        {"one that never played ends with the last reason, even one that may mend",
         in(Phase::Connecting,
            [](PlayerState& s) {
                s.lastFailure = {Cause::CouldNotConnect, "radio.invalid", 0, true};
            }),
         on(E::Exhausted), Phase::Failed, "Could not connect to radio.invalid",
         does(A::StopDeadline, A::StopRecording)},
        {"or without one, says so", in(Phase::Connecting), on(E::Exhausted), Phase::Failed,
         "Could not play this address", does(A::StopDeadline, A::StopRecording)},
        {"the countdown to the next try", in(Phase::Playing), withCode(E::ReconnectCountdown, 3),
         Phase::WaitingToReconnect, "Reconnecting in 3 s", does()},
        {"a retry opens the address again, still counted as played",
         in(Phase::WaitingToReconnect, played), on(E::ReconnectDue), Phase::WaitingToReconnect,
         "Reconnecting in 0 s", does(A::Halt, A::BeginAddress, A::StartDeadline, A::NextEntry),
         [](const PlayerStep& s) { EXPECT_TRUE(s.state.everPlayed && s.state.retrying); }},
    });
}

TEST(PlayerReducer, WhatThePipelineReportsMeansWhatThePhaseAndFactsSay) {
    const std::vector<A> giveUpEntry = does(A::StopWatchdog, A::StopPipeline, A::NextEntry);
    check({
        {"a 404 of a first open is final", in(Phase::Connecting),
         fault(PipelineErrorKind::Other, 404), Phase::Connecting, "Connecting to radio.invalid...",
         giveUpEntry, [](const PlayerStep& s) { EXPECT_FALSE(s.state.lastFailure.transient); }},
        {"no connection over plain HTTP is diagnosed", in(Phase::Connecting),
         fault(PipelineErrorKind::Other, 0), Phase::Connecting, "Connecting to radio.invalid...",
         does(A::StopWatchdog, A::StopPipeline, A::NextEntry, A::Diagnose)},
        {"text where audio was expected is read as a playlist", in(Phase::Buffering),
         fault(PipelineErrorKind::NotAudio, 200), Phase::Buffering, "Buffering 0%",
         does(A::StopPipeline, A::FetchEntry)},
        {"a file that played to its end is finished",
         in(Phase::Playing,
            [](PlayerState& s) {
                played(s);
                s.entry = file;
            }),
         on(E::EndOfStream), Phase::Finished, "Finished", does(A::Halt, A::StopRecording)},
        {"a stream that ended may come back", in(Phase::Playing, played), on(E::EndOfStream),
         Phase::Playing, "Playing", giveUpEntry,
         [](const PlayerStep& s) {
             EXPECT_EQ(s.state.lastFailure.text(), "The stream ended");
             EXPECT_TRUE(s.state.lastFailure.transient);
         }},
        {"the buffer fills before a first start", in(Phase::Connecting), withCode(E::Buffering, 40),
         Phase::Buffering, "Buffering 40%", does(A::PausePipeline)},
        {"and plays when full", in(Phase::Buffering), withCode(E::Buffering, 100), Phase::Buffering,
         "Buffering 0%", does(A::PlayPipeline)},
        {"a retry plays with a fifth of it",
         in(Phase::Buffering, [](PlayerState& s) { s.retrying = true; }),
         withCode(E::Buffering, 20), Phase::Buffering, "Buffering 0%", does(A::PlayPipeline)},
        {"dips after the start are not waited for", in(Phase::Playing, played),
         withCode(E::Buffering, 10), Phase::Playing, "Playing", does()},
        {"playing for the first time since the load", in(Phase::Buffering), on(E::Playing),
         Phase::Playing, "Playing", does(A::Watch, A::RecordingPlays),
         [](const PlayerStep& s) { EXPECT_TRUE(s.actions[0].flag && s.state.everPlayed); }},
        {"a PLAYING just before a pause took hold leaves it paused", in(Phase::Paused),
         on(E::Playing), Phase::Paused, "Paused", does(A::Watch, A::RecordingPlays)},
        {"titles show while playing and reach the recording", in(Phase::Playing, played),
         on(E::Tags,
            [](PlayerEvent& e) {
                e.title = "Song";
                e.station = "Radio";
            }),
         Phase::Playing, "Playing: Radio - Song", does(A::RecordingNamed, A::RecordingTitled)},
        {"a lost clock is chosen again unless paused", in(Phase::Playing), on(E::ClockLost),
         Phase::Playing, "Playing", does(A::ReselectClock)},
        {"but not while paused", in(Phase::Paused), on(E::ClockLost), Phase::Paused, "Paused",
         does()},
    });
}

TEST(PlayerReducer, TheSupervisorsReportsEndOrRefineTheAddress) {
    const auto unconnected = [](PlayerState& s) {
        s.lastFailure = {Cause::CouldNotConnect, "radio.invalid", 0, true};
    };
    const PlayerState unconnectedEnd = in(Phase::Failed, [&](PlayerState& s) {
        unconnected(s);
        s.shown = s.lastFailure;
    });
    const auto diagnosed = [](const char* host) {
        return on(E::Diagnosed, [host](PlayerEvent& e) {
            e.text = host;
            e.failure = {Cause::Fetch, "Could not connect: Host not found"};
        });
    };
    check({
        {"a buffer that never filled in time", in(Phase::Buffering), on(E::StartOverdue),
         Phase::Buffering, "Buffering 0%", does(A::Halt, A::NextEntry),
         [](const PlayerStep& s) {
             EXPECT_TRUE(s.actions[0].flag); // the diagnosis goes on
             EXPECT_EQ(s.state.lastFailure.cause, Cause::SendsTooLittle);
         }},
        {"a server that took the connection and never answered", in(Phase::Connecting, unconnected),
         on(E::StartOverdue, [](PlayerEvent& e) { e.flag = true; }), Phase::Connecting,
         "Connecting to radio.invalid...", does(A::AbandonDiagnosis, A::Halt, A::NextEntry),
         [](const PlayerStep& s) {
             EXPECT_EQ(s.state.lastFailure.text(), "The server does not answer");
         }},
        {"the deadline means nothing once started", in(Phase::Playing, played), on(E::StartOverdue),
         Phase::Playing, "Playing", does()},
        {"a stall while playing gives the entry up", in(Phase::Playing, played), on(E::Stalled),
         Phase::Playing, "Playing", does(A::StopWatchdog, A::StopPipeline, A::NextEntry)},
        {"a position that stands while paused is no stall", in(Phase::Paused, played),
         on(E::Stalled), Phase::Paused, "Paused", does()},
        {"the probe puts an ended address in words",
         in(Phase::Failed, [](PlayerState& s) { s.shown = {Cause::NothingPlayed}; }),
         on(E::ProbeFailed, [](PlayerEvent& e) { e.failure.detail = "Connection refused"; }),
         Phase::Failed, "Could not connect: Connection refused", does(A::StopRecording)},
        {"and says nothing while the address goes on", in(Phase::Connecting), on(E::ProbeFailed),
         Phase::Connecting, "Connecting to radio.invalid...", does()},
        {"a refused certificate ends the address for good",
         in(Phase::Playing, [](PlayerState& s) { s.entry = secure; }),
         on(E::CertificateRefused, [](PlayerEvent& e) { e.failure.detail = "self-signed"; }),
         Phase::Failed, "Certificate not accepted: self-signed", does(A::Halt, A::StopRecording)},
        {"a diagnosis refines the reason shown", unconnectedEnd, diagnosed("radio.invalid"),
         Phase::Failed, "Could not connect: Host not found", does(A::StopRecording)},
        {"but not one of another host", unconnectedEnd, diagnosed("other.invalid"), Phase::Failed,
         "Could not connect to radio.invalid", does()},
    });
}

TEST(PlayerReducer, EveryPhaseShowsItsOwnPlayState) {
    const std::vector<std::pair<Phase, int>> shown{
        {Phase::Idle, psUndefined},
        {Phase::Stopped, psStopped},
        {Phase::Finished, psStopped},
        {Phase::Resolving, psTransitioning},
        {Phase::Connecting, psTransitioning},
        {Phase::Resuming, psTransitioning},
        {Phase::Buffering, psBuffering},
        {Phase::Playing, psPlaying},
        {Phase::Paused, psPaused},
        {Phase::WaitingToReconnect, psReconnecting},
        {Phase::Failed, psReady},
    };
    for (const auto& [phase, state] : shown)
        EXPECT_EQ(playStateOf(phase), state);
}
