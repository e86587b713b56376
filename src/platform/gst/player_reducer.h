#pragma once

// Every decision of the GStreamer player, as one pure function: the phase and the facts the
// player knows, and one event (a call of the user's, or a report of the pipeline, the
// playlist resolver or the connection supervisor), in; the new phase and facts, and the
// actions to carry out, out. The player's parts decide nothing of their own: they carry out
// actions and report events. No GStreamer, no network, no clock: tested as a table.

#include "platform/gst/failure_classifier.h"
#include "platform/gst/stream_entry.h"
#include "platform/media_player.h"

#include <QString>
#include <optional>
#include <vector>

namespace platform {

// One address, whatever it leads to, either starts playing or ends with its reason within
// this budget.
inline constexpr int resolveBudgetMs = 30000;

// What the player is doing, and the play state it shows for it.
enum class PlayerPhase {
    Idle,               // nothing asked yet (Undefined)
    Stopped,            // by the user (Stopped)
    Finished,           // a local file played to its end (Stopped)
    Resolving,          // reading a playlist or an address that may be one (Transitioning)
    Connecting,         // the pipeline opens an entry (Transitioning)
    Resuming,           // the pipeline plays on after a pause (Transitioning)
    Buffering,          // connected, filling the buffer before playing (Buffering)
    Playing,            // (Playing)
    Paused,             // by the user (Paused)
    WaitingToReconnect, // a lost stream, counting down to the next try (Reconnecting)
    Failed,             // the address ended, its reason shown (Ready)
};

// The phase and every fact the decisions read, kept from one event to the next.
struct PlayerState {
    PlayerPhase phase = PlayerPhase::Idle;
    QString url;             // the text given to play, exactly as given
    StreamEntry entry;       // being fetched, or the last one given to the pipeline
    bool everPlayed = false; // the address has played since the user chose it
    bool retrying = false;   // the current open is a retry, not the user's
    bool started = false;    // the entry loaded last has reached PLAYING
    Failure lastFailure;     // of the last entry tried for the current address
    Failure shown;           // Failed: why
    int percent = 0;         // Buffering: how full the buffer is
    int reconnectIn = 0;     // WaitingToReconnect: seconds to the next try
    QString station;         // the stream's own name and now-playing title
    QString title;
};

struct PlayerEvent {
    enum class Kind {
        // The user's calls.
        SetUrl, // text
        Play,
        Pause,
        Stop,
        StartRecording, // request
        StopRecording,
        // The playlist resolver.
        Fetching,    // entry: read with the player's own fetch
        EntryReady,  // entry: to be given to the pipeline
        EntryFailed, // entry, failure
        Exhausted,   // nothing is left to try
        // The pipeline.
        PipelineUnavailable, // failure: it could not be made
        Refused,             // failure: a start, a resume or a pause refused at once
        Fault,               // error, code: the HTTP status of the entry's last response
        EndOfStream,
        Buffering, // code: percent
        Playing,   // reached PLAYING
        Tags,      // title, station: those present
        ClockLost,
        // The connection supervisor.
        StartOverdue, // flag: a diagnosis is connected and still unanswered
        Stalled,
        ReconnectCountdown, // code: seconds
        ReconnectDue,
        ProbeFailed,        // failure
        CertificateRefused, // failure
        Diagnosed,          // text: the host asked; failure: what the fetch said, if it failed
    };
    PlayerEvent(Kind what) : kind(what) {}

    Kind kind;
    QString text;
    StreamEntry entry;
    Failure failure;
    PipelineError error;
    int code = 0;
    bool flag = false;
    std::optional<QString> title;
    std::optional<QString> station;
    MediaPlayer::RecordingRequest request;
};

struct PlayerAction {
    enum class Kind {
        Halt,          // end the checks, the fetch and the pipeline; flag: keep the diagnosis
        ForgetSeries,  // the reconnect series starts afresh
        BeginAddress,  // entry: the address, alone left to try
        StartDeadline, // the address has resolveBudgetMs to start playing
        StopDeadline,
        NextEntry,  // the next entry to try, or Exhausted
        FetchEntry, // entry: read it with the player's own fetch
        LoadEntry,  // entry: make the pipeline if need be, load, probe HTTPS, start
        StopPipeline,
        PausePipeline, // flag: a refusal is reported
        PlayPipeline,  // flag: a refusal is reported
        ReselectClock,
        Diagnose, // entry: ask its server why it could not connect
        AbandonDiagnosis,
        ScheduleReconnect,
        Watch, // playback reached PLAYING; flag: the first time since its entry was loaded
        StopWatchdog,
        StartRecording, // request; text, host, title: the stream's name, host and title
        StopRecording,
        RecordingPlays,  // the stream plays: the recording ends if it cannot be written
        RecordingNamed,  // text: the stream's own name
        RecordingTitled, // text: the new title
    };
    PlayerAction(Kind what) : kind(what) {}

    Kind kind;
    StreamEntry entry;
    bool flag = false;
    QString text;
    QString host;
    QString title;
    MediaPlayer::RecordingRequest request;
};

struct PlayerStep {
    PlayerState state;
    std::vector<PlayerAction> actions;
};

PlayerStep reducePlayer(const PlayerState& state, const PlayerEvent& event);

// What the player shows for a state: its play state and its status text.
int playStateOf(PlayerPhase phase);
QString statusOf(const PlayerState& state);

} // namespace platform
