// The player's reading of failures, without GStreamer: a pipeline error or an HTTP status
// in, the reason shown and whether the stream may come back out.
#include "platform/gst/failure_classifier.h"

#include <gtest/gtest.h>

using platform::classifyHttpStatus;
using platform::classifyPipelineError;
using platform::classifyStartTimeout;
using platform::ErrorAction;
using platform::ErrorContext;
using platform::Failure;
using platform::PipelineError;
using platform::PipelineErrorKind;

namespace {

// An HTTP context for the host radio.invalid; the host appears in texts such as "Could not connect
// to radio.invalid".
ErrorContext remote(int httpStatus, bool everPlayed = false) {
    ErrorContext context;
    context.httpStatus = httpStatus;
    context.everPlayed = everPlayed;
    context.http = true;
    context.host = QStringLiteral("radio.invalid");
    return context;
}

// A generic pipeline error of kind Other. Its text is not a reason on its own, so the verdict
// depends on the context.
const PipelineError readError{PipelineErrorKind::Other, QStringLiteral("Could not read")};

} // namespace

TEST(FailureClassifier, AMountMissingAfterItPlayedIsComingBackButRefusedAccessNeverIs) {
    // A 404 is transient only once the stream has played, while 401 and 403 are never transient
    // and 503 always is. A status with no text of its own, such as 418, gets the generic "HTTP
    // error 418".
    EXPECT_FALSE(classifyHttpStatus(404, false).transient);
    EXPECT_TRUE(classifyHttpStatus(404, true).transient);
    EXPECT_EQ(classifyHttpStatus(404, true).text(), "Not found (404)");
    for (const bool played : {false, true}) {
        EXPECT_FALSE(classifyHttpStatus(401, played).transient);
        EXPECT_FALSE(classifyHttpStatus(403, played).transient);
        EXPECT_TRUE(classifyHttpStatus(503, played).transient);
    }
    EXPECT_EQ(classifyHttpStatus(401, false).text(), "Access denied (401)");
    EXPECT_EQ(classifyHttpStatus(403, false).text(), "Forbidden (403)");
    EXPECT_EQ(classifyHttpStatus(502, false).text(), "Server error (502)");
    EXPECT_EQ(classifyHttpStatus(418, false).text(), "HTTP error 418");
}

TEST(FailureClassifier, TheServersStatusOutweighsTheSourcesOwnWords) {
    // The pipeline's "Could not read" gives way to the 403, which ends the stream for good even
    // though it had played.
    const auto verdict = classifyPipelineError(readError, remote(403, true));
    EXPECT_EQ(verdict.action, ErrorAction::Fail);
    EXPECT_EQ(verdict.failure.text(), "Forbidden (403)");
    EXPECT_FALSE(verdict.failure.transient);
    // A stream the pipeline refused keeps its own reason whatever the server said.
    const PipelineError unusable{PipelineErrorKind::Unusable, QStringLiteral("Refused: x")};
    // An Unusable error keeps its own text and stays final, even with a 404 that would otherwise
    // count as transient after playing.
    const auto refused = classifyPipelineError(unusable, remote(404, true));
    EXPECT_EQ(refused.failure.text(), "Refused: x");
    EXPECT_FALSE(refused.failure.transient);
}

TEST(FailureClassifier, ARedirectOrTextWhereAudioWasExpectedIsReadOnceByThePlayersOwnFetch) {
    // A 302, or a NotAudio error from an HTTP 200 or a local file, asks for one read as a
    // playlist.
    EXPECT_EQ(classifyPipelineError(readError, remote(302)).action, ErrorAction::ReadAsPlaylist);
    const PipelineError notAudio{PipelineErrorKind::NotAudio, QStringLiteral("no decoder")};
    EXPECT_EQ(classifyPipelineError(notAudio, remote(200)).action, ErrorAction::ReadAsPlaylist);
    ErrorContext file;
    file.localFile = true;
    EXPECT_EQ(classifyPipelineError(notAudio, file).action, ErrorAction::ReadAsPlaylist);

    // Once fetched is set, the same inputs fail instead, so the playlist read happens only once.
    // The 302 names the redirect, and the 200 gives a final "Not an audio stream".
    ErrorContext fetched = remote(302);
    fetched.fetched = true;
    EXPECT_EQ(classifyPipelineError(readError, fetched).failure.text(),
              "Redirected to an address that does not play");
    fetched.httpStatus = 200;
    const auto verdict = classifyPipelineError(notAudio, fetched);
    EXPECT_EQ(verdict.action, ErrorAction::Fail);
    EXPECT_EQ(verdict.failure.text(), "Not an audio stream");
    EXPECT_FALSE(verdict.failure.transient);
}

TEST(FailureClassifier, NoConnectionMayMendAndIsDiagnosedUnlessHttpsAlreadyProbedIt) {
    // Status 0 with a read error counts as no connection: a transient failure naming the host,
    // with a diagnosis requested. When https is set, only Fail is returned.
    const auto plain = classifyPipelineError(readError, remote(0));
    EXPECT_EQ(plain.action, ErrorAction::FailAndDiagnose);
    EXPECT_EQ(plain.failure.text(), "Could not connect to radio.invalid");
    EXPECT_TRUE(plain.failure.transient);
    ErrorContext secure = remote(0);
    secure.https = true;
    EXPECT_EQ(classifyPipelineError(readError, secure).action, ErrorAction::Fail);
}

TEST(FailureClassifier, MissingFilesAndStreamsAreFinalWhileCertificateTroubleNeverMends) {
    ErrorContext file;
    file.localFile = true;
    const PipelineError notFound{PipelineErrorKind::ResourceNotFound, QStringLiteral("x")};
    const PipelineError openRead{PipelineErrorKind::ResourceOpenRead, QStringLiteral("denied")};
    // For a local file, both not-found and open-read errors read "File not found". Away from a
    // file, not-found reads "Not found", and open-read keeps its own text and stays transient.
    EXPECT_EQ(classifyPipelineError(notFound, file).failure.text(), "File not found");
    EXPECT_EQ(classifyPipelineError(openRead, file).failure.text(), "File not found");
    EXPECT_EQ(classifyPipelineError(notFound, remote(-1)).failure.text(), "Not found");
    // Away from a file, an unreadable resource is a read error like any other.
    EXPECT_EQ(classifyPipelineError(openRead, remote(-1)).failure.text(), "denied");
    EXPECT_TRUE(classifyPipelineError(openRead, remote(-1)).failure.transient);

    const PipelineError certificate{PipelineErrorKind::Other,
                                    QStringLiteral("Bad Certificate presented")};
    const PipelineError tls{PipelineErrorKind::Other, QStringLiteral("TLS handshake failed")};
    const PipelineError lowerTls{PipelineErrorKind::Other, QStringLiteral("tls read hiccup")};
    // "Certificate" and "TLS" in the error text make the failure final. The lower-case "tls" does
    // not, so the text match is case-sensitive.
    EXPECT_FALSE(classifyPipelineError(certificate, remote(-1)).failure.transient);
    EXPECT_FALSE(classifyPipelineError(tls, remote(-1)).failure.transient);
    EXPECT_TRUE(classifyPipelineError(lowerTls, remote(-1)).failure.transient);
    EXPECT_TRUE(classifyPipelineError(readError, remote(-1)).failure.transient);
}

TEST(FailureClassifier, AStartThatRunsOutOfTimeSaysWhyWithTheLastReasonIfAny) {
    const Failure none;
    const Failure last{Failure::Cause::Fetch, QStringLiteral("Connection refused")};
    // The arguments are whether the player was buffering, the last failure, and the seconds
    // allowed. With no last failure the text gives the seconds and the failure is transient;
    // otherwise the last failure's text is used.
    EXPECT_EQ(classifyStartTimeout(false, none, 30).text(),
              "The station did not start within 30 s");
    EXPECT_TRUE(classifyStartTimeout(false, none, 30).transient);
    EXPECT_EQ(classifyStartTimeout(false, last, 30).text(), "Connection refused");
    // Buffering replaces any last reason with a final verdict, whatever the last failure said.
    const Failure buffering = classifyStartTimeout(true, last, 30);
    EXPECT_EQ(buffering.text(), "The stream sends too little to start playing");
    EXPECT_FALSE(buffering.transient);
}
