// The GStreamer player's behaviour that needs no server: its state at creation, addresses
// it refuses, and that creating it costs no GStreamer start-up.
#include "platform/gst/gst_media_player.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include "hostile_files.h"
#include "wait.h"

namespace {

using testsupport::waitFor;

// Settings changes and a pause must be held without GStreamer being initialised;
// gst_is_initialized is checked both before and after them.
TEST(GstMediaPlayer, StartsEmptyUnmutedAtHalfVolumeWithoutStartingGStreamer) {
    platform::GstMediaPlayer player;
    EXPECT_FALSE(gst_is_initialized());
    EXPECT_EQ(player.URL(), "");
    EXPECT_EQ(player.playState(), platform::psUndefined);
    EXPECT_FALSE(player.settings().mute());
    EXPECT_EQ(player.settings().volume(), 50);
    player.settings().setVolume(70);
    player.settings().setMute(true);
    player.controls().pause();
    EXPECT_FALSE(gst_is_initialized());
    EXPECT_EQ(player.settings().volume(), 70);
    EXPECT_TRUE(player.settings().mute());
}

// 150 clamps to 100 and -5 to 0. The two volume changes and the first mute make three signals;
// setting the same mute again emits nothing.
TEST(GstMediaPlayer, VolumeStaysWithinZeroToHundredAndEveryChangeIsAnnounced) {
    platform::GstMediaPlayer player;
    QSignalSpy changed(&player, &platform::MediaPlayer::changed);
    player.settings().setVolume(150);
    EXPECT_EQ(player.settings().volume(), 100);
    player.settings().setVolume(-5);
    EXPECT_EQ(player.settings().volume(), 0);
    player.settings().setMute(true);
    EXPECT_EQ(changed.count(), 3);
    player.settings().setMute(true);
    EXPECT_EQ(changed.count(), 3);
}

TEST(GstMediaPlayer, UnusableTextFailsAtOnceWithAReasonAndKeepsTheTextAsItsUrl) {
    // The sink description is fakesink, so no audio device is needed.
    platform::GstMediaPlayer player("fakesink");
    QSignalSpy changed(&player, &platform::MediaPlayer::changed);
    // Whitespace-only text gives psReady with "No address to play" and a single changed signal,
    // yet URL() still returns the text as given.
    player.setURL("  ");
    EXPECT_EQ(player.URL(), "  ");
    EXPECT_EQ(player.playState(), platform::psReady);
    EXPECT_EQ(player.status(), "No address to play");
    EXPECT_EQ(changed.count(), 1);
    player.setURL("not an address");
    EXPECT_EQ(player.status(), "Not a valid stream address");
    player.controls().play(); // tries the same text again, with the same answer
    EXPECT_EQ(player.playState(), platform::psReady);
    EXPECT_EQ(player.status(), "Not a valid stream address");
}

TEST(GstMediaPlayer, MissingOrNonAudioLocalFilesFailWithAReason) {
    QTemporaryDir dir;
    platform::GstMediaPlayer player("fakesink");
    player.setURL(dir.filePath("missing.mp3"));
    // Local-file failures arrive asynchronously, so the state is polled for up to 5000 ms.
    EXPECT_TRUE(waitFor([&] { return player.playState() == platform::psReady; }, 5000));
    EXPECT_EQ(player.status(), "File not found");

    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("These are not sounds.\n");
    text.close();
    player.setURL(text.fileName());
    EXPECT_TRUE(waitFor([&] { return player.playState() == platform::psReady; }, 5000));
    EXPECT_EQ(player.status(), "Not an audio stream");

    // Whatever stands at a local address, as a playlist or as a sound file, the player
    // neither waits on it nor reads it whole: it says what it is at once.
    for (const testsupport::HostileFile& hostile : testsupport::kHostileFiles) {
        // Each hostile kind is tried under a playlist name and a sound-file name, with a longer
        // 10000 ms wait.
        for (const QString name : {"list.m3u", "song.mp3"}) {
            const QString path = dir.filePath(QString::fromLatin1(hostile.name) + name);
            if (!hostile.make(path))
                continue; // no sparse files here
            player.setURL(path);
            EXPECT_TRUE(waitFor([&] { return player.playState() == platform::psReady; }, 10000))
                << hostile.name << name.toStdString();
            EXPECT_TRUE(player.status().contains("it is"))
                << hostile.name << name.toStdString() << ": " << player.status().toStdString();
        }
    }
}

TEST(GstMediaPlayer, StopAndPlayWithNothingToPlayAreHarmless) {
    platform::GstMediaPlayer player("fakesink");
    // With no address, stop gives psStopped and pause leaves it there. Play gives psReady with the
    // no-address reason.
    player.controls().stop();
    EXPECT_EQ(player.playState(), platform::psStopped);
    player.controls().pause();
    EXPECT_EQ(player.playState(), platform::psStopped);
    player.controls().play();
    EXPECT_EQ(player.playState(), platform::psReady);
    EXPECT_EQ(player.status(), "No address to play");
}

TEST(GstMediaPlayer, ABrokenAudioOutputIsReportedNotFatal) {
    // The unknown element makes building the output fail. The state is checked straight after
    // setURL, so the failure has to be reported synchronously.
    platform::GstMediaPlayer player("nosuchelement ! fakesink");
    player.setURL("file:///nonexistent.mp3");
    EXPECT_EQ(player.playState(), platform::psReady);
    EXPECT_TRUE(player.status().startsWith("The audio output could not be made"))
        << player.status().toStdString();
}

} // namespace
