/*
 * Turns the player's error reports into Failure values and, for pipeline errors, into a verdict on
 * what to do next. classifyPipelineError tests its cases in a fixed order. First come error kinds
 * that settle the matter alone, then the entry's last HTTP status, then a missing connection, then
 * the remaining kinds. Last is a catch-all source error that may mend unless its text speaks of
 * certificates or TLS. classifyHttpStatus serves both the pipeline and the fetch paths, so both
 * judge a status alike, and Failure::text turns a cause with its detail or code into the words
 * shown.
 */
#include "platform/gst/failure_classifier.h"

namespace platform {

namespace {

using Cause = Failure::Cause;

// 401, 403 and 404 get their own words, 500 and above reads as a server error, and anything else
// is generic; for example 503 gives "Server error (503)" and 410 gives "HTTP error 410".
QString httpStatusText(int code) {
    switch (code) {
    case 401:
        return QStringLiteral("Access denied (401)");
    case 403:
        return QStringLiteral("Forbidden (403)");
    case 404:
        return QStringLiteral("Not found (404)");
    default:
        break;
    }
    if (code >= 500)
        return QStringLiteral("Server error (%1)").arg(code);
    return QStringLiteral("HTTP error %1").arg(code);
}

// A plain Fail verdict with code left at 0, so it suits only causes whose text does not read code.
ErrorVerdict failWith(Cause cause, bool transient = false, QString detail = {}) {
    return {ErrorAction::Fail, {cause, std::move(detail), 0, transient}};
}

} // namespace

QString Failure::text() const {
    // Causes whose detail already holds whole words return it unchanged; the rest wrap detail or
    // code in a sentence of their own.
    switch (cause) {
    case Cause::None:
        return {};
    case Cause::Address:
    case Cause::SourceError:
    case Cause::Unusable:
    case Cause::Fetch:
        return detail;
    case Cause::NoGStreamer:
        return QStringLiteral("Audio playback is not available: %1").arg(detail);
    case Cause::NoPlaybin:
        return QStringLiteral("Audio playback is not available: GStreamer's playbin is not "
                              "installed");
    case Cause::OutputUnusable:
        return QStringLiteral("The audio output could not be made: %1").arg(detail);
    case Cause::CouldNotOpen:
        return QStringLiteral("Could not open this address");
    case Cause::CouldNotResume:
        return QStringLiteral("Could not resume playing");
    case Cause::CouldNotPause:
        return QStringLiteral("Could not pause");
    case Cause::Stalled:
        return QStringLiteral("The stream stalled");
    case Cause::ProbeFailed:
        return QStringLiteral("Could not connect: %1").arg(detail);
    case Cause::CertificateRefused:
        return QStringLiteral("Certificate not accepted: %1").arg(detail);
    case Cause::NothingPlayed:
        return QStringLiteral("Could not play this address");
    case Cause::StreamEnded:
        return QStringLiteral("The stream ended");
    case Cause::EndedBeforeStart:
        return QStringLiteral("The stream ended before it started");
    case Cause::NoAnswer:
        return QStringLiteral("The server does not answer");
    case Cause::HttpStatus:
        // The status is read from code, not detail; classifyHttpStatus leaves detail empty.
        return httpStatusText(code);
    case Cause::RedirectDoesNotPlay:
        return QStringLiteral("Redirected to an address that does not play");
    case Cause::CouldNotConnect:
        return QStringLiteral("Could not connect to %1").arg(detail);
    case Cause::NotAudio:
        return detail.isEmpty() ? QStringLiteral("Not an audio stream")
                                : QStringLiteral("Not an audio stream: %1").arg(detail);
    case Cause::FileNotFound:
        return QStringLiteral("File not found");
    case Cause::FileRefused:
        return QStringLiteral("Cannot play this file: %1").arg(detail);
    case Cause::PlaylistLoop:
        return QStringLiteral("The playlist leads back to itself");
    case Cause::NotFound:
        return QStringLiteral("Not found");
    case Cause::LocalSourceRefused:
        return QStringLiteral("Refused: a remote stream named a local file");
    case Cause::TitlesTooOften:
        // Code 1 takes the singular wording; code 16000 reads "in-band titles after every 16000
        // bytes".
        return code == 1 ? QStringLiteral("Unusable stream: in-band titles after every byte")
                         : QStringLiteral("Unusable stream: in-band titles after every %1 bytes")
                               .arg(code);
    case Cause::SendsTooLittle:
        return QStringLiteral("The stream sends too little to start playing");
    case Cause::DidNotStart:
        return QStringLiteral("The station did not start within %1 s").arg(code);
    case Cause::EmptyPlaylist:
        return QStringLiteral("The playlist has no playable entries");
    case Cause::TooDeep:
        return QStringLiteral("Too many nested playlists");
    }
    // Reached only for a value outside the enumerators, since every listed case returns.
    return {};
}

Failure classifyHttpStatus(int code, bool everPlayed) {
    // A code of 503 may mend on any open. A 404 may mend only once the address has played, while
    // 401 and 403 never do. Any 4xx on a first open, and any code below 400, is final.
    const bool transient = code >= 500 || (everPlayed && code >= 400 && code != 401 && code != 403);
    return {Cause::HttpStatus, {}, code, transient};
}

Failure classifyFetchFailure(int httpStatus, bool tooLarge, const QString& why, bool transient,
                             bool everPlayed) {
    // A refusal by status outranks both the size and the fetch's own words.
    if (httpStatus >= 400)
        return classifyHttpStatus(httpStatus, everPlayed);
    // NotAudio with an empty detail, so text() gives the short form.
    if (tooLarge)
        return {Cause::NotAudio};
    return {Cause::Fetch, why, 0, transient};
}

ErrorVerdict classifyPipelineError(const PipelineError& error, const ErrorContext& context) {
    switch (error.kind) {
    // These kinds fail at once whatever the HTTP status, because the error lies in the stream
    // itself rather than the response.
    case PipelineErrorKind::Unusable:
        return failWith(Cause::Unusable, false, error.text);
    case PipelineErrorKind::LocalSourceRefused:
        return failWith(Cause::LocalSourceRefused);
    case PipelineErrorKind::TitlesTooOften:
        return {ErrorAction::Fail, {Cause::TitlesTooOften, {}, error.interval, false}};
    default:
        break;
    }
    // Any 4xx or 5xx response outranks the error's kind, which is checked only further down.
    if (context.httpStatus >= 400)
        return {ErrorAction::Fail, classifyHttpStatus(context.httpStatus, context.everPlayed)};
    if (context.httpStatus >= 300) {
        // The HTTP source names only the last status ("Found"); the player's own fetch
        // follows the redirects and tells a loop, a long chain or a non-web target, or
        // finds the stream they lead to.
        if (!context.fetched && context.http)
            return {ErrorAction::ReadAsPlaylist, {}};
        return failWith(Cause::RedirectDoesNotPlay);
    }
    // A status of 0 means no connection was made. Plain http also asks for a diagnosis, while
    // https only fails. Either way the failure may mend and carries the host as its detail.
    if (context.httpStatus == 0)
        return {context.https ? ErrorAction::Fail : ErrorAction::FailAndDiagnose,
                {Cause::CouldNotConnect, context.host, 0, true}};
    switch (error.kind) {
    case PipelineErrorKind::NotAudio:
        // Text where audio was expected may be a playlist that its name did not announce.
        if (!context.fetched && (context.http || context.localFile))
            return {ErrorAction::ReadAsPlaylist, {}};
        return failWith(Cause::NotAudio);
    case PipelineErrorKind::ResourceNotFound:
        // The cause depends only on whether the address is a local file, so a missing remote
        // resource never reads as "File not found".
        return failWith(context.localFile ? Cause::FileNotFound : Cause::NotFound);
    case PipelineErrorKind::ResourceOpenRead:
        if (context.localFile)
            return failWith(Cause::FileNotFound);
        // On a remote address an open-read error falls through to the generic source error below.
        break;
    default:
        break;
    }
    // Certificate and TLS failures do not mend by trying again; read errors may.
    const bool secure = error.text.contains("certificate", Qt::CaseInsensitive) ||
                        error.text.contains("TLS", Qt::CaseSensitive);
    return failWith(Cause::SourceError, !secure, error.text);
}

Failure classifyStartTimeout(bool buffering, const Failure& last, int budgetSeconds) {
    // A pipeline still filling its buffer wins over any earlier failure.
    if (buffering)
        return {Cause::SendsTooLittle};
    // A last failure without words, such as Cause::None or a SourceError with empty detail, is
    // replaced by DidNotStart, which may mend and carries the budget in seconds as its code.
    if (last.text().isEmpty())
        return {Cause::DidNotStart, {}, budgetSeconds, true};
    return last;
}

} // namespace platform
