// The program's stand-in player: nothing of the real player is made, and no GStreamer
// library is mapped, until the player is asked to do something.
#include "common/module_library.h"
#include "fakes.h"
#include "platform/gst/gst_module.h"
#include "platform/gst/lazy_media_player.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads the process's memory map and reports whether the GStreamer core library is mapped in.
bool gstreamerMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libgstreamer-1.0");
}

// A maker handing out a fake player and remembering it.
struct FakeMaker {
    // made counts the maker's calls. last points at the newest player, which the LazyMediaPlayer
    // owns once the maker returns it.
    int made = 0;
    fakes::FakeMediaPlayer* last = nullptr;
    platform::LazyMediaPlayer::Maker maker() {
        // The error argument is ignored; this maker never fails.
        return [this](QString*) {
            ++made;
            auto player = std::make_unique<fakes::FakeMediaPlayer>();
            last = player.get();
            return player;
        };
    }
};

TEST(LazyMediaPlayer, AnswersForTheRealPlayerUntilFirstUseAndHandsOverMuteAndVolume) {
    FakeMaker make;
    platform::LazyMediaPlayer player(make.maker());
    EXPECT_EQ(player.URL(), QString());
    EXPECT_EQ(player.playState(), platform::psUndefined);
    EXPECT_EQ(player.status(), QString());
    EXPECT_EQ(player.settings().volume(), 50);
    EXPECT_FALSE(player.settings().mute());

    QSignalSpy changed(&player, &platform::MediaPlayer::changed);
    // 130 clamps to 100. Both changes are announced and stored without the maker being called.
    player.settings().setVolume(130);
    player.settings().setMute(true);
    EXPECT_EQ(player.settings().volume(), 100);
    EXPECT_TRUE(player.settings().mute());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(make.made, 0);

    // The first address makes the player. The stored volume and mute are passed on before the URL,
    // and the URL is passed exactly once.
    player.setURL(QStringLiteral("http://127.0.0.1:1/a"));
    ASSERT_EQ(make.made, 1);
    EXPECT_TRUE(player.isLoaded());
    EXPECT_EQ(make.last->vol, 100);
    EXPECT_TRUE(make.last->muted);
    EXPECT_EQ(make.last->urls, QStringList{"http://127.0.0.1:1/a"});
}

TEST(LazyMediaPlayer, OnceMadeForwardsEveryCallAndEveryChange) {
    FakeMaker make;
    platform::LazyMediaPlayer player(make.maker());
    player.controls().stop(); // a first stop makes the player too: it reports "Stopped"
    ASSERT_EQ(make.made, 1);
    player.controls().play();
    player.controls().pause();
    player.settings().setMute(true);
    player.settings().setVolume(20);
    // The inner player gets mute=0 on creation before the stop, and the later calls follow in
    // order. The volume is checked through vol rather than the call list.
    EXPECT_EQ(make.last->calls, QStringList({"mute=0", "stop", "play", "pause", "mute=1"}));
    EXPECT_EQ(make.last->vol, 20);

    // A changed signal from the inner player is re-emitted once, and state and status are read
    // through from it.
    QSignalSpy changed(&player, &platform::MediaPlayer::changed);
    make.last->state = platform::psPlaying;
    make.last->statusText = QStringLiteral("Playing: A - B");
    Q_EMIT make.last->changed();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(player.playState(), platform::psPlaying);
    EXPECT_EQ(player.status(), "Playing: A - B");
    player.setURL(QStringLiteral("http://127.0.0.1:1/b"));
    EXPECT_EQ(player.URL(), "http://127.0.0.1:1/b");
    EXPECT_EQ(make.made, 1);
}

TEST(LazyMediaPlayer, APlayerThatCannotBeMadeSaysWhyOnceAndIgnoresWhatItIsAsked) {
    int attempts = 0;
    // This maker always fails with an error text. attempts shows that it is called only once.
    platform::LazyMediaPlayer player([&attempts](QString* error) {
        ++attempts;
        *error = QStringLiteral("no such module");
        return std::unique_ptr<platform::MediaPlayer>();
    });
    QSignalSpy changed(&player, &platform::MediaPlayer::changed);
    player.setURL(QStringLiteral("http://127.0.0.1:1/a"));
    EXPECT_EQ(player.playState(), platform::psReady);
    EXPECT_TRUE(player.status().contains("no such module")) << player.status().toStdString();
    EXPECT_GE(changed.count(), 1);
    player.controls().play();
    player.controls().stop();
    // A later setURL makes no new attempt to build the player, but the address is still
    // remembered.
    player.setURL(QStringLiteral("http://127.0.0.1:1/b"));
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(player.isLoaded());
    EXPECT_EQ(player.URL(), "http://127.0.0.1:1/b");
}

TEST(LazyMediaPlayer, AMissingModuleIsReportedNotFatal) {
    // An empty directory holds no module, so loading fails with a "could not be loaded" status
    // instead of a crash.
    QTemporaryDir empty;
    platform::LazyMediaPlayer player(
        common::moduleMaker<platform::GstModule>(empty.path(), QString()));
    player.setURL(QStringLiteral("http://127.0.0.1:1/a"));
    EXPECT_EQ(player.playState(), platform::psReady);
    EXPECT_TRUE(player.status().contains(QStringLiteral("could not be loaded")))
        << player.status().toStdString();
}

// The real module: GStreamer arrives with the first address, and the module's player
// reports through the stand-in.
TEST(LazyMediaPlayer, TheRealModuleIsLoadedOnlyByTheFirstUse) {
    // The volume set before loading must leave GStreamer unmapped and must still be passed to the
    // player.
    platform::LazyMediaPlayer player(
        common::moduleMaker<platform::GstModule>(KORVANT_GST_MODULE_DIR, QString()));
    player.settings().setVolume(30);
    EXPECT_FALSE(gstreamerMapped());

    QSignalSpy changed(&player, &platform::MediaPlayer::changed);
    // Even unusable text loads the module. The player then reports psReady with a non-empty
    // reason.
    player.setURL(QStringLiteral("no scheme at all"));
    ASSERT_TRUE(player.isLoaded()) << player.status().toStdString();
    EXPECT_TRUE(gstreamerMapped());
    EXPECT_EQ(player.settings().volume(), 30);
    EXPECT_EQ(player.playState(), platform::psReady);
    EXPECT_FALSE(player.status().isEmpty());
    EXPECT_GE(changed.count(), 1);
}

// The module's player is of the program's own MediaPlayer class, shared through
// libkorvant_core.so: one meta-object, so that it casts and connects as any other player.
TEST(LazyMediaPlayer, TheModulesPlayerIsOfTheProgramsMediaPlayerClass) {
    QString error;
    // Calls the module maker directly with the fakesink output to get the module's player itself.
    const std::unique_ptr<platform::MediaPlayer> player = common::moduleMaker<platform::GstModule>(
        KORVANT_GST_MODULE_DIR, QStringLiteral("fakesink"))(&error);
    ASSERT_NE(player, nullptr) << error.toStdString();
    // The direct superclass is MediaPlayer's own static meta-object, so qobject_cast finds the
    // class.
    EXPECT_EQ(player->metaObject()->superClass(), &platform::MediaPlayer::staticMetaObject);
    EXPECT_EQ(qobject_cast<platform::MediaPlayer*>(player.get()), player.get());
}

} // namespace
