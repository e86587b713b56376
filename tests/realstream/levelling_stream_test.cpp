// Loudness levelling where the user hears it: two loopback stations 12 dB apart, played in
// turn through the desktop's output (a private PulseAudio's monitor), with levelling on
// and off.
#include "platform/gst/gst_media_player.h"
#include "platform/gst/loudness_meter.h"
#include "stream_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace realstream;

namespace {

constexpr std::size_t kSecond = Capture::rate;

// The loudness of monitor samples (one channel), gated as the player measures.
double loudnessOf(const std::vector<int16_t>& s) {
    platform::LoudnessMeter meter(Capture::rate, 1, 100);
    meter.add(s.data(), s.size());
    return meter.gated().value_or(-100);
}

TEST(LevellingStream, StationsTwelveDecibelsApartSoundAlikeOnlyWhenLevelled) {
    PulseMonitor output;
    ASSERT_TRUE(output.ok()) << "PulseAudio did not start";
    StreamServer server(false);
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    ToneSource loud(server, "/loud.mp3", 0.27);       // about -12 LUFS
    ToneSource quiet(server, "/quiet.mp3", 0.27 / 4); // 12 dB under, -18 between
    ASSERT_TRUE(waitFor([&] { return loud.listed() && quiet.listed(); }, 30000));

    for (const bool levelling : {true, false}) {
        SCOPED_TRACE(levelling ? "levelling on" : "levelling off");
        QTemporaryDir data;
        platform::GstMediaPlayer player; // the desktop's default output
        player.settings().setVolume(100);
        player.setLevelling(levelling, data.filePath("loudness.txt"));
        // On: first hearings, then the stations again, now starting at the gain they learned.
        using Turns = std::vector<const ToneSource*>;
        const Turns turns = levelling ? Turns{&loud, &quiet, &loud, &quiet} : Turns{&loud, &quiet};
        std::vector<double> heard;
        for (const ToneSource* station : turns) {
            player.setURL(station->url());
            ASSERT_TRUE(waitFor([&] { return player.playState() == platform::psPlaying; }, 20000));
            const std::size_t from = output.sampleCount();
            ASSERT_TRUE(
                waitFor([&] { return output.sampleCount() >= from + 10 * kSecond; }, 30000));
            const std::vector<int16_t> s = output.samples(from, 10 * kSecond);
            ASSERT_EQ(s.size(), 10 * kSecond);
            // No step of more than 1 dB from one second to the next, once the station's own
            // sound has reached the monitor.
            for (std::size_t at = 4 * kSecond; at + kSecond <= s.size(); at += kSecond)
                EXPECT_LT(
                    std::fabs(20 * std::log10(rms(s, at, kSecond) / rms(s, at - kSecond, kSecond))),
                    1.0)
                    << "second " << at / kSecond;
            heard.push_back(loudnessOf({s.end() - std::ptrdiff_t(kSecond), s.end()}));
            ::testing::Test::RecordProperty((levelling ? "levelled_lufs_" : "unlevelled_lufs_") +
                                                std::to_string(heard.size()),
                                            std::to_string(heard.back()));
            EXPECT_EQ(player.loudness().levelling, levelling);
        }
        for (std::size_t i = 1; i < heard.size(); ++i) {
            const double apart = std::fabs(heard[i - 1] - heard[i]);
            if (levelling)
                EXPECT_LT(apart, 1.5) << "switch " << i;
            else
                EXPECT_NEAR(apart, 12, 1) << "switch " << i;
        }
    }
}

} // namespace
