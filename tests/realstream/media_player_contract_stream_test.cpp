// The MediaPlayer contract kept by the GStreamer player, directly and through the lazily
// loaded module: the calls that need no server, and a real station on loopback through
// every state the program sees.
#include "common/module_library.h"
#include "media_player_contract.h"
#include "platform/gst/gst_media_player.h"
#include "platform/gst/gst_module.h"
#include "platform/gst/lazy_media_player.h"
#include "stream_support.h"

#include <algorithm>

using namespace realstream;

namespace {

// Default wait for a player to reach a state; the refused-address test passes a longer 45 s wait.
constexpr int startTimeoutMs = 15000;

// Builds the GStreamer player directly, handing it the sink description. With no argument it uses
// "fakesink".
struct Real {
    static std::unique_ptr<platform::MediaPlayer> make(const QString& sink = "fakesink") {
        return std::make_unique<platform::GstMediaPlayer>(sink);
    }
};

// Builds the lazily loaded player: the maker and the loader both name KORVANT_GST_MODULE_DIR, and
// only the maker gets the sink.
struct LazyOverModule {
    static std::unique_ptr<platform::MediaPlayer> make(const QString& sink = "fakesink") {
        return std::make_unique<platform::LazyMediaPlayer>(
            common::moduleMaker<platform::GstModule>(KORVANT_GST_MODULE_DIR, sink),
            common::moduleLoader<platform::GstModule>(KORVANT_GST_MODULE_DIR));
    }
};

// Runs the same stream tests against whatever player Maker builds.
template <typename Maker> class MediaPlayerStreamContract : public ::testing::Test {
protected:
    // Fails the test early, with the server's own error text, if the loopback server did not
    // start.
    void SetUp() override { ASSERT_TRUE(server.ok()) << server.error().toStdString(); }

    // Polls playState until it equals state, returning false if timeoutMs passes first.
    bool waitState(int state, int timeoutMs = startTimeoutMs) {
        return waitFor([&] { return made->playState() == state; }, timeoutMs);
    }

    StreamServer server;
    Capture capture;
    // Members initialise in declaration order, so capture is built before made reads its
    // sinkDescription; moving made above capture would read an unbuilt object.
    std::unique_ptr<platform::MediaPlayer> made = Maker::make(capture.sinkDescription());
};

TYPED_TEST_SUITE_P(MediaPlayerStreamContract);

TYPED_TEST_P(MediaPlayerStreamContract, AStationOpensThenPlaysAndPausePlayAndStopDoWhatTheySay) {
    platform::MediaPlayer& player = *this->made;
    testsupport::ChangeLog log(player);
    player.setURL(this->server.url("/live.mp3"));
    ASSERT_TRUE(this->waitState(platform::psPlaying)) << player.status().toStdString();
    EXPECT_TRUE(player.status().startsWith("Playing")) << player.status().toStdString();
    ASSERT_FALSE(log.changes.empty());
    // Opening a station must report Transitioning first, and then only Transitioning, Buffering or
    // Playing until it plays.
    EXPECT_EQ(log.changes.front().state, platform::psTransitioning);
    for (const auto& change : log.changes)
        EXPECT_TRUE(change.state == platform::psTransitioning ||
                    change.state == platform::psBuffering || change.state == platform::psPlaying)
            << change.state << " " << change.status.toStdString();

    // Counts the changes so far, so play on a playing station can be shown to emit no change at
    // all.
    const std::size_t before = log.changes.size();
    player.controls().play(); // already playing: nothing
    EXPECT_EQ(player.playState(), platform::psPlaying);
    EXPECT_EQ(log.changes.size(), before);

    player.controls().pause();
    EXPECT_EQ(player.playState(), platform::psPaused);
    EXPECT_EQ(player.status(), "Paused");
    player.controls().play();
    // Resuming from pause goes back through Transitioning with the status "Resuming..." before it
    // plays again.
    EXPECT_EQ(player.playState(), platform::psTransitioning);
    EXPECT_EQ(player.status(), "Resuming...");
    EXPECT_TRUE(this->waitState(platform::psPlaying)) << player.status().toStdString();

    player.controls().stop();
    EXPECT_EQ(player.playState(), platform::psStopped);
    EXPECT_EQ(player.status(), "Stopped");
    EXPECT_TRUE(log.allOnOwnThread());
}

TYPED_TEST_P(MediaPlayerStreamContract,
             AnAddressWithNothingBehindItEndsReadyWithAReasonAndPlayTriesAgain) {
    platform::MediaPlayer& player = *this->made;
    RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    testsupport::ChangeLog log(player);
    player.setURL(refusing.url("/live.mp3"));
    ASSERT_TRUE(this->waitState(platform::psReady, 45000)) << player.status().toStdString();
    EXPECT_FALSE(player.status().isEmpty());

    // The any_of below starts at this count, so only changes caused by the second play are
    // searched for a new Transitioning.
    const std::size_t before = log.changes.size();
    player.controls().play();
    EXPECT_TRUE(this->waitState(platform::psReady, 45000)) << player.status().toStdString();
    EXPECT_FALSE(player.status().isEmpty());
    EXPECT_TRUE(
        std::any_of(log.changes.begin() + std::ptrdiff_t(before), log.changes.end(),
                    [](const auto& change) { return change.state == platform::psTransitioning; }));
    EXPECT_TRUE(log.allOnOwnThread());
}

REGISTER_TYPED_TEST_SUITE_P(MediaPlayerStreamContract,
                            AStationOpensThenPlaysAndPausePlayAndStopDoWhatTheySay,
                            AnAddressWithNothingBehindItEndsReadyWithAReasonAndPlayTriesAgain);

} // namespace

namespace testsupport {
// These contract suites come from testsupport and need no server, so they are instantiated there,
// and only for the direct player.
INSTANTIATE_TYPED_TEST_SUITE_P(GstMediaPlayer, MediaPlayerContract, Real);
INSTANTIATE_TYPED_TEST_SUITE_P(GstMediaPlayer, MediaPlayerTransportContract, Real);
} // namespace testsupport
INSTANTIATE_TYPED_TEST_SUITE_P(GstMediaPlayer, MediaPlayerStreamContract, Real);
// The stream contract runs a second time through the lazy module, with the same expectations as
// the direct player.
INSTANTIATE_TYPED_TEST_SUITE_P(LazyMediaPlayer, MediaPlayerStreamContract, LazyOverModule);
