#pragma once

#include <QString>

namespace platform {

// Why an address stopped, and whether it may mend by itself (a lost connection, a server
// that is down) as opposed to an address that will never play (not found, not audio, a
// refused certificate). Decisions look at the cause; text() puts it in words for the status
// line, the one place where a failure becomes text.
struct Failure {
    enum class Cause {
        None,
        Address,            // the text is no address to open; detail: the reader's words
        NoGStreamer,        // GStreamer would not start; detail: its words
        NoPlaybin,          // GStreamer's playbin is not installed
        OutputUnusable,     // the audio output could not be made; detail: GStreamer's words
        CouldNotOpen,       // the pipeline refused the address at once
        CouldNotResume,     // the pipeline refused to play on after a pause
        CouldNotPause,      // the pipeline refused to pause
        Stalled,            // the position stopped moving while playing
        ProbeFailed,        // the check beside the stream could not connect; detail: why
        CertificateRefused, // detail: why
        NothingPlayed,      // every entry failed without a reason of its own
        StreamEnded,        // a stream that had started ended
        EndedBeforeStart,   // a stream ended before it started
        NoAnswer,           // the server took the connection and never answered
        HttpStatus,         // code: the server's status (400 and above)
        RedirectDoesNotPlay,
        CouldNotConnect, // the HTTP source could not connect; detail: the host
        NotAudio,        // no decoder, no type found, or too large to be a playlist;
                         // detail (may be empty): why the file was not read
        FileNotFound,
        FileRefused,  // a local address that is no regular file; detail: why
        PlaylistLoop, // a playlist's entry leads back to a playlist fetched already
        NotFound,
        SourceError,        // any other error of the stream; detail: GStreamer's words
        Unusable,           // the pipeline refused the stream itself; detail: why
        LocalSourceRefused, // a remote stream named a local file
        TitlesTooOften,     // code: the in-band title interval in bytes
        SendsTooLittle,     // connected, but the buffer never filled within the budget
        DidNotStart,        // code: the budget in seconds
        EmptyPlaylist,      // a playlist without playable entries
        TooDeep,            // playlists nested too deep
        Fetch,              // the player's own fetch failed; detail: the fetch's words
    };

    Failure(Cause why = Cause::None, QString what = {}, int number = 0, bool mayMend = false)
        : cause(why), detail(std::move(what)), code(number), transient(mayMend) {}

    Cause cause;
    QString detail;
    int code;
    bool transient;

    // The words shown for it (empty for Cause::None).
    QString text() const;
    bool operator==(const Failure&) const = default;
};

// A pipeline error, in the terms the player decides by; the pipeline maps GStreamer's
// error domains and codes onto these.
enum class PipelineErrorKind {
    NotAudio,           // no decoder, no type found, wrong type, a demuxer that gave up
    ResourceNotFound,   // the source says the resource does not exist
    ResourceOpenRead,   // the source could not open the resource for reading
    Unusable,           // the pipeline refused the stream itself; text says why
    LocalSourceRefused, // a remote stream named a local file, which was never opened
    TitlesTooOften,     // in-band titles every `interval` bytes: no room for the audio
    Other,
};

struct PipelineError {
    PipelineErrorKind kind = PipelineErrorKind::Other;
    QString text;     // the source's own words
    int interval = 0; // TitlesTooOften: the interval the server announced
};

// The entry the error happened on.
struct ErrorContext {
    int httpStatus = -1;     // of the entry's last response; 0 = no connection; -1 = none
    bool everPlayed = false; // the address has played since the user chose it
    bool localFile = false;
    bool http = false;    // http or https
    bool https = false;   // probed at every open, so never diagnosed again
    bool fetched = false; // its body was already read as a possible playlist
    QString host;
};

enum class ErrorAction {
    Fail,            // give up this entry with the failure
    ReadAsPlaylist,  // fetch the entry with the player's own reader instead
    FailAndDiagnose, // give up this entry, and ask the server why it could not connect
};

struct ErrorVerdict {
    ErrorAction action = ErrorAction::Fail;
    Failure failure;
};

// An HTTP error status (400 and above) of an address. A server error may mend; of the
// client errors, only a 4xx other than 401/403 from a station that has already played in
// this session does: Icecast answers 404 while a mount's encoder is away, so a mount that
// played a moment ago is coming back rather than gone. On a first open the same answer is
// final.
Failure classifyHttpStatus(int code, bool everPlayed);

// A failed fetch of the player's own (a playlist, or a diagnosis): a refusal by status
// (400 and above), or the fetch's own words. A body too large for a playlist is no audio
// stream either: a stream would have said so in its headers.
Failure classifyFetchFailure(int httpStatus, bool tooLarge, const QString& why, bool transient,
                             bool everPlayed);

// What to do about the first error of an entry's pipeline.
ErrorVerdict classifyPipelineError(const PipelineError& error, const ErrorContext& context);

// The address did not start within its budget. buffering: the pipeline was connected and
// filling its buffer when time ran out; last: the failure of the last entry tried, if any.
Failure classifyStartTimeout(bool buffering, const Failure& last, int budgetSeconds);

} // namespace platform
