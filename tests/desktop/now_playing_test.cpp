// What the desktop is told about the player and what its requests do, over a fake player
// and ten favourite slots held by the test.
#include "fakes.h"
#include "wait.h"

#include "desktop/notifier.h"
#include "desktop/now_playing.h"

#include <QDBusObjectPath>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <vector>

namespace {

using desktop::NowPlaying;

// Ten favourite slots held as two parallel lists, where only slots 0, 2 and 5 have an address.
// played records every slot the model asks the program to play, in order.
struct Program {
    QStringList names{"One", "", "Three", "", "", "Six", "", "", "", ""};
    QStringList urls{"http://127.0.0.1:9/one",
                     "",
                     "http://127.0.0.1:9/three",
                     "",
                     "",
                     "http://127.0.0.1:9/six",
                     "",
                     "",
                     "",
                     ""};
    QList<int> played;
    // Set by the fixture before the model is built. playStation dereferences it, so the hooks must
    // not be called while it is still null.
    fakes::FakeMediaPlayer* player = nullptr;

    // The lambdas capture this and read names and urls on every call, so edits made after the
    // model exists are seen. NextMovesPastASlotWhoseAddressRepeatsAnEarlierOne relies on this. The
    // Program must outlive the hooks.
    desktop::ProgramHooks hooks() {
        desktop::ProgramHooks h;
        h.stationNames = [this] { return names; };
        h.stationUrls = [this] { return urls; };
        // Does what the program would: records the slot and makes the fake player play that slot's
        // address.
        h.playStation = [this](int slot) {
            played << slot;
            player->setURL(urls[slot]);
        };
        // Only the start-up address has a name of its own. An empty answer makes the model fall
        // back to the address as the title, as
        // NamesAStationThatIsNotAFavouriteByTheProgramsOtherNames shows.
        h.otherStationName = [](const QString& url) {
            return url == QLatin1String("http://127.0.0.1:9/start") ? QStringLiteral("Start-up")
                                                                    : QString();
        };
        return h;
    }
};

class NowPlayingTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order of declaration, so model goes before program and
    // player, which it refers to.
    NowPlayingTest() {
        program.player = &player;
        model = std::make_unique<NowPlaying>(player, program.hooks(),
                                             QStringLiteral("file:///tmp/korvant.png"));
    }
    // A key that is absent reads as an empty string.
    QString metadataText(const char* key) const {
        return model->metadata().value(QLatin1String(key)).toString();
    }
    // The track id is stored as a D-Bus object path, not a string, so it is unwrapped with
    // value<QDBusObjectPath>.
    QString trackId() const {
        return model->metadata().value("mpris:trackid").value<QDBusObjectPath>().path();
    }

    fakes::FakeMediaPlayer player;
    Program program;
    std::unique_ptr<NowPlaying> model;
};

// Every state in which sound is on its way counts as Playing. Only psPaused is Paused, and the
// rest are Stopped.
TEST(PlaybackStatus, IsPlayingWhileThePlayerConnectsBuffersReconnectsOrPlays) {
    for (const int state : {platform::psTransitioning, platform::psBuffering, platform::psWaiting,
                            platform::psReconnecting, platform::psPlaying})
        EXPECT_EQ(desktop::playbackStatus(state), "Playing") << state;
    EXPECT_EQ(desktop::playbackStatus(platform::psPaused), "Paused");
    for (const int state :
         {platform::psUndefined, platform::psStopped, platform::psMediaEnded, platform::psReady})
        EXPECT_EQ(desktop::playbackStatus(state), "Stopped") << state;
}

// The player's volume runs from 0 to 100 and the desktop's from 0 to 1.
TEST(DesktopVolume, MapsThePlayersHundredStepsToOneAndBackRoundedAndClamped) {
    EXPECT_DOUBLE_EQ(desktop::volumeToDesktop(0), 0.0);
    EXPECT_DOUBLE_EQ(desktop::volumeToDesktop(50), 0.5);
    EXPECT_DOUBLE_EQ(desktop::volumeToDesktop(100), 1.0);
    // Rounding, not truncation: 0.29 * 100 truncated would give 28.
    EXPECT_EQ(desktop::volumeFromDesktop(0.29), 29); // 0.29 * 100 is 28.999...
    EXPECT_EQ(desktop::volumeFromDesktop(1.0), 100);
    EXPECT_EQ(desktop::volumeFromDesktop(1.7), 100);
    EXPECT_EQ(desktop::volumeFromDesktop(-0.2), 0);
    // NaN gives no value at all rather than being clamped to 0.
    EXPECT_EQ(desktop::volumeFromDesktop(std::nan("")), std::nullopt); // no volume at all
}

TEST(StepStation, SkipsSlotsWithoutAnAddressAndWrapsAtBothEnds) {
    // Slot 3 holds only a space, and it is skipped like the empty slots.
    const QStringList urls{"a", "", "c", " ", "", "f", "", "", "", ""};
    // From slot 0, going forward skips 1 and lands on 2. Going forward from 5 wraps to 0, and
    // going back from 0 wraps to 5.
    EXPECT_EQ(desktop::stepStation(urls, 0, +1), 2);
    EXPECT_EQ(desktop::stepStation(urls, 2, +1), 5);
    EXPECT_EQ(desktop::stepStation(urls, 5, +1), 0);
    EXPECT_EQ(desktop::stepStation(urls, 0, -1), 5);
    EXPECT_EQ(desktop::stepStation(urls, 5, -1), 2);
}

// A current slot of -1 means what plays is not a favourite.
TEST(StepStation, StartsAtTheFirstOrLastFavouriteWhenWhatPlaysIsNotOne) {
    const QStringList urls{"", "b", "", "d", "", "", "", "", "", ""};
    EXPECT_EQ(desktop::stepStation(urls, -1, +1), 1);
    EXPECT_EQ(desktop::stepStation(urls, -1, -1), 3);
    // All ten slots are empty, so there is nowhere to step and the answer stays -1.
    EXPECT_EQ(desktop::stepStation(QStringList(10), -1, +1), -1);
    // With a single address, stepping on from it comes back to the same slot.
    EXPECT_EQ(desktop::stepStation(QStringList{"", "only", ""}, 1, +1), 1);
}

TEST(CleanedTitle, DropsControlAndDirectionCharactersAndCapsTheLength) {
    // BEL, ESC, U+202E and U+2066 are dropped, but the visible "[31m" stays. The newline becomes a
    // space, so "A\nB" reads "A B".
    EXPECT_EQ(desktop::cleanedTitle(QString::fromUtf8("Song\x07\x1b[31m\u202Egnos\u2066 A\nB")),
              QString::fromUtf8("Song[31mgnos A B"));
    EXPECT_EQ(desktop::cleanedTitle(QString(5000, QLatin1Char('x'))).size(), 256);
    // A character outside the basic plane is kept whole or left out, never halved.
    const QString faces = QString::fromUtf8("\U0001F600").repeated(200);
    const QString cut = desktop::cleanedTitle(faces);
    ASSERT_GE(cut.size(), 255);
    EXPECT_LE(cut.size(), 256);
    EXPECT_EQ(cut.back(), QChar(0x2026)); // what was cut is marked
    // A low surrogate just before the ellipsis shows that the last emoji was kept whole.
    EXPECT_TRUE(cut.at(cut.size() - 2).isLowSurrogate());
}

// Before any station is chosen, the metadata holds one key: the protocol's no-track id.
TEST_F(NowPlayingTest, HasOnlyTheNoTrackIdBeforeAnythingIsChosen) {
    EXPECT_EQ(trackId(), "/org/mpris/MediaPlayer2/TrackList/NoTrack");
    EXPECT_EQ(model->metadata().size(), 1);
    EXPECT_EQ(model->playbackStatus(), "Stopped");
}

TEST_F(NowPlayingTest, ShowsTheStationNameAsTitleUntilTheStreamAnnouncesOne) {
    // With nothing chosen, next() plays slot 0, and the station name serves as both title and
    // artist.
    model->next();
    EXPECT_EQ(metadataText("xesam:title"), "One");
    EXPECT_EQ(model->metadata().value("xesam:artist").toStringList(), QStringList{"One"});
    EXPECT_EQ(metadataText("xesam:url"), "http://127.0.0.1:9/one");
    EXPECT_EQ(metadataText("mpris:artUrl"), "file:///tmp/korvant.png");
    EXPECT_TRUE(trackId().startsWith("/org/korvant/KorvantLite/station/"))
        << trackId().toStdString();

    QSignalSpy titles(model.get(), &NowPlaying::titleChanged);
    // The \x01 is dropped from the announced title. The artist stays the station name.
    player.titleText = "Sine \x01Song";
    Q_EMIT player.changed();
    EXPECT_EQ(metadataText("xesam:title"), "Sine Song");
    EXPECT_EQ(model->metadata().value("xesam:artist").toStringList(), QStringList{"One"});
    ASSERT_EQ(titles.size(), 1);
    // titleChanged carries the cleaned title first and the station name second.
    EXPECT_EQ(titles[0][0].toString(), "Sine Song");
    EXPECT_EQ(titles[0][1].toString(), "One");
    Q_EMIT player.changed(); // the same title again is no news
    EXPECT_EQ(titles.size(), 1);
}

TEST_F(NowPlayingTest, ANewStationDropsTheOldTitleAndGetsANewTrackId) {
    model->next();
    player.titleText = "Old Song";
    Q_EMIT player.changed();
    const QString first = trackId();
    // The title goes back to the new station's name, even though the player still reports the old
    // title, and the track id changes with the station.
    model->next(); // the fake still says "Old Song", as a player may until it opens
    EXPECT_EQ(metadataText("xesam:title"), "Three");
    EXPECT_NE(trackId(), first);
}

TEST_F(NowPlayingTest, NamesAStationThatIsNotAFavouriteByTheProgramsOtherNames) {
    player.setURL("http://127.0.0.1:9/start");
    EXPECT_EQ(metadataText("xesam:title"), "Start-up");
    // An address no hook can name becomes its own title, and no artist is given.
    player.setURL("http://127.0.0.1:9/unknown");
    EXPECT_EQ(metadataText("xesam:title"), "http://127.0.0.1:9/unknown");
    EXPECT_FALSE(model->metadata().contains("xesam:artist"));
}

TEST_F(NowPlayingTest, NextAndPreviousStepThroughFavouritesWithAnAddressWrapping) {
    model->next();
    model->next();
    model->next();
    model->next();
    model->previous();
    model->previous();
    // Slots 0, 2, 5, then a wrap to 0, then back through 5 and 2.
    EXPECT_EQ(program.played, (QList<int>{0, 2, 5, 0, 5, 2}));
}

TEST_F(NowPlayingTest, NextMovesPastASlotWhoseAddressRepeatsAnEarlierOne) {
    // Slot 5 now repeats slot 0's address. The model must still know that it stands on slot 5:
    // taken for slot 0, the fourth next would go to 2, not 0.
    program.urls[5] = program.urls[0];
    program.names[5] = "One again";
    model->next();
    model->next();
    model->next();
    EXPECT_EQ(model->metadata().value("xesam:artist").toStringList(), QStringList{"One again"});
    model->next();
    EXPECT_EQ(program.played, (QList<int>{0, 2, 5, 0}));
}

TEST_F(NowPlayingTest, PlayWithNothingChosenStartsTheFirstFavouriteAndOtherwiseResumes) {
    // With nothing chosen, play starts slot 0 through the program rather than asking the player to
    // resume.
    model->play();
    EXPECT_EQ(program.played, QList<int>{0});
    player.state = platform::psStopped;
    player.calls.clear();
    model->play();
    EXPECT_EQ(player.calls, QStringList{"play"});
}

TEST_F(NowPlayingTest, PlayPauseAndPauseDecideFromThePlayersState) {
    player.setURL(program.urls[0]);
    player.calls.clear();
    // Buffering counts as playing, so playPause pauses.
    player.state = platform::psBuffering;
    model->playPause();
    player.state = platform::psPaused;
    model->pause(); // already paused: nothing to do
    model->playPause();
    model->stop();
    // The pause() made while already paused reaches the player not at all.
    EXPECT_EQ(player.calls, (QStringList{"pause", "play", "stop"}));
}

TEST_F(NowPlayingTest, ReportsOnlyWhatChangedAndAVolumeSetFromTheDesktop) {
    QSignalSpy changes(model.get(), &NowPlaying::propertiesChanged);
    player.state = platform::psPlaying;
    Q_EMIT player.changed();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toMap().keys(), QStringList{"PlaybackStatus"});

    // The model reports the volume it set itself, because the fake never announces a volume
    // change.
    model->setVolume(0.3); // the fake, like some players, does not report volume itself
    EXPECT_EQ(player.vol, 30);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_DOUBLE_EQ(changes[1][0].toMap().value("Volume").toDouble(), 0.3);
    // Nothing differs from what was last reported, so no signal is sent.
    Q_EMIT player.changed();
    EXPECT_EQ(changes.size(), 2);
}

// fold merges a request into the pending wish, judging PlayPause and Pause against whether the
// player plays now. Net steps are counted, and a step cancels an earlier playback wish.
TEST(Wish, FoldsRequestsSoThatOnlyTheLatestWishOfEachKindIsLeft) {
    using desktop::Request;
    using P = desktop::Wish::Playback;
    // One row per case: the requests in order, the player's state, then the net steps and playback
    // expected.
    const struct {
        std::vector<Request> requests;
        bool playing;
        int steps;
        P playback;
    } cases[] = {
        {{Request::PlayPause}, true, 0, P::Pause},
        {{Request::PlayPause}, false, 0, P::Play},
        {{Request::PlayPause, Request::PlayPause}, true, 0, P::Play},
        {{Request::PlayPause, Request::PlayPause, Request::PlayPause}, true, 0, P::Pause},
        {{Request::Pause}, false, 0, P::None}, // nothing plays: nothing to pause
        {{Request::Pause, Request::Pause}, true, 0, P::Pause},
        {{Request::Stop, Request::PlayPause}, true, 0, P::Play},
        {{Request::Play, Request::Stop}, false, 0, P::Stop},
        {{Request::Stop, Request::Next}, true, 1, P::None}, // the station stepped to plays
        {{Request::Next, Request::PlayPause}, false, 1, P::Pause},
        {{Request::Next, Request::Next, Request::Previous}, false, 1, P::None},
    };
    // Each case starts from an empty Wish. On failure, &c - cases prints the row's index.
    for (const auto& c : cases) {
        desktop::Wish wish;
        for (const Request r : c.requests)
            wish = desktop::fold(wish, r, c.playing);
        EXPECT_EQ(wish.steps, c.steps) << &c - cases;
        EXPECT_EQ(wish.playback, c.playback) << &c - cases;
    }
}

TEST_F(NowPlayingTest, ABurstOfRequestsIsCarriedOutOnceAsTheLastOneMeant) {
    player.setURL(program.urls[0]);
    player.state = platform::psPlaying;
    player.calls.clear();
    // 10001 toggles while playing is an odd count, so the folded wish is to pause.
    for (int i = 0; i < 10001; ++i)
        model->ask(desktop::Request::PlayPause);
    EXPECT_TRUE(player.calls.isEmpty()) << "a request only leaves a wish";
    // The wish is carried out later from the event loop, so the test waits for it to empty.
    ASSERT_TRUE(testsupport::waitFor([&] { return model->wish().isEmpty(); }, 10000));
    EXPECT_EQ(player.calls, QStringList{"pause"});

    // Steps go round the three favourites with an address: the 100 000th from slot 0 is
    // one step on, and it is played once.
    for (int i = 0; i < 100000; ++i)
        model->ask(desktop::Request::Next);
    ASSERT_TRUE(testsupport::waitFor([&] { return model->wish().isEmpty(); }, 10000));
    EXPECT_EQ(program.played, QList<int>{2});

    // A volume of NaN is no volume: the last number given stands.
    model->askVolume(0.7);
    // The NaN asks for nothing, so the earlier 0.7 still stands.
    model->askVolume(std::nan(""));
    ASSERT_TRUE(testsupport::waitFor([&] { return model->wish().isEmpty(); }, 10000));
    EXPECT_EQ(player.vol, 70);
    // Setting the volume directly ignores NaN too.
    model->setVolume(std::nan(""));
    EXPECT_EQ(player.vol, 70);
}

TEST(NotificationBody, ShowsMarkupInAStationNameAsPlainText) {
    // Markup in a station name is escaped: < becomes &lt; and & becomes &amp;.
    EXPECT_EQ(desktop::Notifier::bodyFor("<b>Rock</b> & Roll"),
              "&lt;b&gt;Rock&lt;/b&gt; &amp; Roll");
}

} // namespace
