// The schedule with the real GStreamer player on loopback: a wake-up that fades in where the
// user hears it, a dead station that gives way to the built-in tone, and a timed recording
// that decodes to its length.
#include "platform/gst/gst_media_player.h"
#include "schedule/schedule.h"
#include "stream_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace realstream;

namespace {

constexpr std::size_t kBlock = Capture::rate / 4;

// The schedule over `player` with favourite 1 at `url`, its wall clock moved by hand.
struct ScheduleOn {
    ScheduleOn(platform::MediaPlayer& player, const QString& url) : player_(player), url_(url) {
        schedule::Schedule::Hooks hooks;
        hooks.playSlot = [this](int) { player_.setURL(url_); };
        hooks.slotNames = [] { return QStringList{"Loopback FM"}; };
        hooks.slotUrls = [this] { return QStringList{url_}; };
        hooks.recordingRequest = [this] {
            return platform::MediaPlayer::RecordingRequest{dir.filePath("rec"), "Loopback FM",
                                                           false};
        };
        hooks.optionsFile = dir.filePath("korvant.ini");
        schedule = std::make_unique<schedule::Schedule>(
            player_, dir.filePath("Dornel/"), hooks,
            schedule::Schedule::Clocks{[this] { return wall; }, {}, {}, {}});
        QObject::connect(schedule.get(), &schedule::Schedule::notice,
                         [this](const QString& s, const QString& b) { notices << s + ": " + b; });
    }
    // An entry for the next minute, and the clock moved on to it.
    void fireAt(schedule::Entry entry) {
        const QDateTime local = QDateTime::currentDateTime().addSecs(60);
        entry.time = QTime(local.time().hour(), local.time().minute());
        entry.days = 0x7F;
        schedule->start();
        schedule->scheduler().addEntry(entry);
        wall = QDateTime(local.date(), entry.time).toUTC();
        schedule->scheduler().check();
    }

    QTemporaryDir dir;
    platform::MediaPlayer& player_;
    QString url_;
    QDateTime wall = QDateTime::currentDateTimeUtc();
    QStringList notices;
    std::unique_ptr<schedule::Schedule> schedule;
};

TEST(ScheduleStream, AWakeUpOnALiveStationRisesFromSilenceAtTheSoundServer) {
    StreamServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    PulseMonitor output;
    ASSERT_TRUE(output.ok()) << "PulseAudio did not start";
    platform::GstMediaPlayer player; // the desktop's default output
    player.settings().setVolume(80);
    ScheduleOn on(player, server.url("/live.mp3"));
    const std::size_t before = output.sampleCount();
    schedule::Entry wake;
    wake.fadeSeconds = 6;
    on.fireAt(wake);
    ASSERT_EQ(player.URL(), server.url("/live.mp3"));
    ASSERT_TRUE(waitFor([&] { return !on.schedule->actions().wakeUp().isActive(); }, 30000))
        << player.status().toStdString();
    EXPECT_EQ(player.settings().volume(), 80);
    // Two seconds of the full level after the fade has reached the monitor.
    const std::size_t end = output.sampleCount() + 2 * Capture::rate;
    ASSERT_TRUE(waitFor([&] { return output.sampleCount() >= end + Capture::rate; }, 15000));

    const std::vector<int16_t> s = output.samples(before);
    const double full = rms(s, end - before - kBlock, kBlock);
    ASSERT_GT(toneShare(s, end - before - kBlock, kBlock, 440), 0.9);
    std::vector<double> levels; // quarter seconds from the first one heard to the full level
    for (std::size_t at = 0; at + kBlock <= end - before; at += kBlock) {
        const double level = rms(s, at, kBlock);
        if (!levels.empty() || level > 0.002 * full)
            levels.push_back(level / full);
    }
    std::string shown;
    for (const double level : levels)
        shown += std::to_string(level) + " ";
    ::testing::Test::RecordProperty("wake_levels_against_full", shown);
    ASSERT_GE(levels.size(), 12U) << "the rise is shorter than 3 s: " << shown;
    EXPECT_LT(levels.front(), 0.2) << shown;
    std::size_t reached = 0;
    while (reached < levels.size() && levels[reached] < 0.9)
        ++reached;
    EXPECT_GE(reached, 8U) << "full within 2 s, no fade: " << shown;
    for (std::size_t i = 1; i < reached; ++i)
        EXPECT_GT(levels[i], levels[i - 1] * 0.9 - 1e-3) << "quarter " << i << ": " << shown;
    ASSERT_FALSE(on.notices.isEmpty());
    EXPECT_TRUE(on.notices.front().startsWith("Alarm: Loopback FM"))
        << on.notices.join('|').toStdString();
}

TEST(ScheduleStream, AWakeUpOnADeadStationPlaysTheBuiltInToneAndSaysWhy) {
    QTemporaryDir cache;
    const testsupport::ScopedEnv cacheHome("XDG_CACHE_HOME", cache.path());
    RefusingPort dead;
    Capture capture;
    platform::GstMediaPlayer player{capture.sinkDescription()};
    ScheduleOn on(player, dead.url("/live.mp3"));
    on.fireAt({});
    // The beeps of 880 Hz, as heard.
    ASSERT_TRUE(waitFor(
        [&] {
            const std::size_t n = capture.sampleCount();
            return n > kBlock && toneShare(capture.samples(), n - kBlock, kBlock, 880) > 0.9;
        },
        30000))
        << player.status().toStdString();
    EXPECT_TRUE(on.schedule->isTone(player.URL())) << player.URL().toStdString();
    ASSERT_FALSE(on.notices.isEmpty());
    EXPECT_TRUE(on.notices.back().startsWith("Alarm: wake-up tone: Loopback FM did not play: "))
        << on.notices.back().toStdString();
    EXPECT_TRUE(on.notices.back().endsWith("The wake-up tone plays instead."));
    EXPECT_EQ(on.schedule->note(), on.notices.back().section(": ", 2));
    player.controls().stop();
}

TEST(ScheduleStream, ATimedRecordingDecodesToTheTimeItWasSetFor) {
    StreamServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    Capture capture;
    platform::GstMediaPlayer player{capture.sinkDescription()};
    ScheduleOn on(player, server.url("/live.mp3"));
    // Through the actions, as an entry's minutes are too long for a test.
    on.schedule->actions().record(0, std::chrono::seconds(6));
    ASSERT_TRUE(on.schedule->actions().isRecording()) << on.notices.join('|').toStdString();
    ASSERT_TRUE(waitFor([&] { return !on.schedule->actions().isRecording(); }, 30000));
    const QString file = player.recording().file;
    EXPECT_EQ(player.playState(), platform::psStopped) << "the station the recording started";
    const double seconds = double(decodeFile(file).size()) / Capture::rate;
    ::testing::Test::RecordProperty("recorded_seconds", std::to_string(seconds));
    // Six seconds from the first sound, and what came before it: the server's burst of a
    // second and what arrived while the player filled its buffer.
    EXPECT_GT(seconds, 5.9) << file.toStdString();
    EXPECT_LT(seconds, 9.5) << file.toStdString();
    EXPECT_TRUE(on.notices.back().startsWith("Recorded Loopback FM"))
        << on.notices.back().toStdString();
}

} // namespace
