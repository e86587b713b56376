// The real GStreamer player against a live Icecast server on loopback; the decoded audio is
// captured to a file and checked for the 440 Hz tone the sources send.
#include "environment.h"
#include "platform/gst/gst_media_player.h"
#include "stream_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

using platform::GstMediaPlayer;
using namespace realstream;

namespace {

// Time allowed from setURL to psPlaying, which covers connecting, fetching and buffering.
constexpr int startTimeoutMs = 15000;
// Half a second of samples at the capture rate: the window that the default-output checks measure
// tone and silence over.
constexpr std::size_t halfSecond = Capture::rate / 2;

// Each test gets a fresh server, capture and player. The player is built from the capture's sink
// description, so decoded audio lands in the capture rather than on speakers. Members are built in
// declaration order, so capture exists before player reads sinkDescription(), and player is
// destroyed first.
class LiveStream : public ::testing::Test {
protected:
    // Every test in this fixture needs the Icecast server up; the server's own error is printed if
    // it is not.
    void SetUp() override { ASSERT_TRUE(server.ok()) << server.error().toStdString(); }

    bool waitPlaying(GstMediaPlayer& p) {
        return waitFor([&] { return p.playState() == platform::psPlaying; }, startTimeoutMs);
    }
    // These wrappers bind the fixture's capture to the free helpers of the same names.
    double nextBlockTone() { return realstream::nextBlockTone(capture); }
    double nextBlockLevel() { return realstream::nextBlockLevel(capture); }
    void skipOnset() { realstream::skipOnset(capture); }
    // After a change of mute, what was already queued for the output drains first: these
    // wait for the first block that shows the change, and fail if none comes in time.
    bool soonSilent() {
        return waitFor(
            [&] {
                // A negative level is never taken as silence; only a non-negative RMS level below
                // 0.001 counts.
                const double level = nextBlockLevel();
                return level >= 0 && level < 0.001;
            },
            15000);
    }
    bool soonTone() {
        // A block counts as the tone once more than 90% of it is the 440 Hz tone, as measured by
        // nextBlockTone.
        return waitFor([&] { return nextBlockTone() > 0.9; }, 15000);
    }
    // Waits until no audio has arrived for a quarter of a second (a pause has taken hold).
    bool audioStopped() {
        // The quarter-second clock restarts each time the sample count moves. It passes once 250
        // ms go by with no new samples and gives up after 10 s.
        std::size_t seen = capture.sampleCount();
        QElapsedTimer still;
        still.start();
        return waitFor(
            [&] {
                if (capture.sampleCount() != seen) {
                    seen = capture.sampleCount();
                    still.restart();
                }
                return still.elapsed() >= 250;
            },
            10000);
    }

    StreamServer server;
    Capture capture;
    GstMediaPlayer player{capture.sinkDescription()};
};

TEST_F(LiveStream, Mp3MountPlaysTheToneMuteSilencesItAndPauseThenPlayBringsItBack) {
    // The spy shows that the player announces state changes on its way to playing.
    QSignalSpy changed(&player, &platform::MediaPlayer::changed);
    player.setURL(server.url("/live.mp3"));
    EXPECT_EQ(player.URL(), server.url("/live.mp3"));
    ASSERT_TRUE(waitPlaying(player)) << player.status().toStdString();
    EXPECT_GT(changed.count(), 0);
    EXPECT_TRUE(player.status().startsWith("Playing")) << player.status().toStdString();
    // The block that holds the onset of the sound would spoil the tone measurement, so it is
    // skipped first.
    skipOnset();
    EXPECT_GT(nextBlockTone(), 0.9);

    player.settings().setMute(true);
    EXPECT_TRUE(player.settings().mute());
    EXPECT_TRUE(soonSilent()) << "the stream was still heard while muted";
    player.settings().setMute(false);
    EXPECT_TRUE(soonTone()) << "the tone never came back after unmuting";

    // The state must read psPaused as soon as pause returns, while the audio already queued is
    // waited out separately.
    player.controls().pause();
    EXPECT_EQ(player.playState(), platform::psPaused);
    ASSERT_TRUE(audioStopped()) << "audio kept coming while paused";
    // Once audio has stopped, a further second may add less than a tenth of a second of samples,
    // as Capture::rate / 10 allows.
    const std::size_t whilePaused = capture.sampleCount();
    spin(1000);
    EXPECT_LT(capture.sampleCount(), whilePaused + Capture::rate / 10)
        << "audio kept coming while paused";
    // Two blocks in a row must be the tone after resuming, not just one stray block.
    player.controls().play();
    ASSERT_TRUE(waitPlaying(player)) << player.status().toStdString();
    EXPECT_GT(nextBlockTone(), 0.9);
    EXPECT_GT(nextBlockTone(), 0.9);

    // Icecast logs a listener when it leaves.
    player.controls().stop();
    // The stop has to close the connection so that the server records the listener's departure
    // together with the player's agent string; up to 5 s are allowed for it.
    EXPECT_TRUE(waitFor([&] { return server.listenerAgents().contains("KorvantLite/1.0"); }, 5000))
        << server.listenerAgents().toStdString();
}

TEST_F(LiveStream, OggMountPlaysTheTone) {
    // The Ogg mount takes a different demuxing and decoding path from the MP3 mount.
    player.setURL(server.url("/live.ogg"));
    ASSERT_TRUE(waitPlaying(player)) << player.status().toStdString();
    skipOnset();
    EXPECT_GT(nextBlockTone(), 0.9);
    EXPECT_GT(nextBlockTone(), 0.9);
}

TEST_F(LiveStream, StopSilencesTheStreamAndPlayStartsItAgain) {
    player.setURL(server.url("/live.mp3"));
    ASSERT_TRUE(waitPlaying(player)) << player.status().toStdString();
    // Stop takes effect at once: the state and the "Stopped" status are checked without waiting.
    player.controls().stop();
    EXPECT_EQ(player.playState(), platform::psStopped);
    EXPECT_EQ(player.status(), "Stopped");
    player.controls().play();
    // Play leaves psStopped immediately, before the stream has even reconnected.
    EXPECT_NE(player.playState(), platform::psStopped);
    ASSERT_TRUE(waitPlaying(player)) << player.status().toStdString();
    skipOnset();
    EXPECT_GT(nextBlockTone(), 0.9);
}

TEST_F(LiveStream, TitlesSetOnTheServerWhilePlayingShowInTheStatusAndTheNextReplacesThem) {
    player.setURL(server.url("/live.mp3"));
    ASSERT_TRUE(waitPlaying(player)) << player.status().toStdString();
    // Titles set on the server reach the player in the stream's metadata. The status must show the
    // newest title only, and the state stays psPlaying through each change.
    server.setTitle("Korvant Test Song");
    EXPECT_TRUE(waitFor([&] { return player.status().contains("Korvant Test Song"); }, 12000))
        << player.status().toStdString();
    EXPECT_EQ(player.playState(), platform::psPlaying);
    server.setTitle("Second Song");
    EXPECT_TRUE(waitFor([&] { return player.status().contains("Second Song"); }, 12000))
        << player.status().toStdString();
    EXPECT_FALSE(player.status().contains("Korvant Test Song")) << player.status().toStdString();
    EXPECT_EQ(player.playState(), platform::psPlaying);
}

TEST_F(LiveStream, ShoutcastStyleServerPlaysWithItsNameAndWindows1252TitlesDecoded) {
    // The relay sits in front of the server's MP3 mount with its own station name, and its title
    // bytes are set directly by the test. The status reads "Playing: <name> - <title>".
    IcyRelay relay("/live.mp3", quint16(server.port()));
    relay.title = "Caf\xE9 del Mar";
    player.setURL(relay.url("/"));
    ASSERT_TRUE(waitPlaying(player)) << player.status().toStdString();
    skipOnset();
    EXPECT_GT(nextBlockTone(), 0.9);
    EXPECT_TRUE(waitFor(
        [&] { return player.status() == QString::fromUtf8("Playing: Relay Radio - Café del Mar"); },
        15000))
        << player.status().toStdString();
    // 0x80 and 0x96 are where Windows-1252 differs from Latin-1.
    relay.title = "\x80 5 \x96 Caf\xE9";
    EXPECT_TRUE(waitFor(
        [&] { return player.status() == QString::fromUtf8("Playing: Relay Radio - € 5 – Café"); },
        15000))
        << player.status().toStdString();
    // Bytes that GStreamer itself would read as UTF-16 ("椠癮污..."), as a title and as the
    // name of a recording's file.
    relay.title = "\xFF\xFE invalid \xC3( utf8";
    // The expected text treats each byte as one character, so the title is not read as UTF-16.
    const QString expected = QString::fromUtf8("ÿþ invalid Ã( utf8");
    EXPECT_TRUE(waitFor([&] { return player.title() == expected; }, 15000))
        << player.status().toStdString();
    QTemporaryDir recordings;
    // The recording file is named after the current title, so its base name must equal the decoded
    // title.
    player.startRecording({recordings.path(), "Relay", true});
    EXPECT_TRUE(waitFor([&] { return !player.recording().file.isEmpty(); }, 15000));
    EXPECT_EQ(QFileInfo(player.recording().file).completeBaseName(), expected);
    // Recording stops while the temporary directory still exists.
    player.stopRecording();
}

TEST_F(LiveStream, RedirectedAddressPlaysTheMountItLeadsTo) {
    TinyHttpServer web;
    // The web server answers /listen with a redirect to the mount.
    web.redirects["/listen"] = server.url("/live.mp3").toUtf8();
    player.setURL(web.url("/listen"));
    ASSERT_TRUE(waitPlaying(player)) << player.status().toStdString();
    skipOnset();
    EXPECT_GT(nextBlockTone(), 0.9);
    // URL() still reports the address the user gave, not the redirect target.
    EXPECT_EQ(player.URL(), web.url("/listen"));
    EXPECT_TRUE(web.requests.contains("/listen"));
}

TEST_F(LiveStream, LostServerIsRetriedWithGrowingPausesAndPlaysAgainWhenItReturns) {
    player.setURL(server.url("/live.mp3"));
    ASSERT_TRUE(waitPlaying(player)) << player.status().toStdString();
    // Stopping the whole server drops the connection. The player must enter psReconnecting, with
    // the first pause announced as 1 s.
    server.stop();
    ASSERT_TRUE(waitFor([&] { return player.playState() == platform::psReconnecting; }, 15000))
        << player.status().toStdString();
    EXPECT_EQ(player.status(), "Reconnecting in 1 s");
    // The server is still down at the first try, so the next pause is longer.
    EXPECT_TRUE(waitFor([&] { return player.status() == "Reconnecting in 2 s"; }, 5000))
        << player.status().toStdString();
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_TRUE(waitFor([&] { return player.playState() == platform::psPlaying; }, 20000))
        << player.status().toStdString();
    skipOnset();
    EXPECT_GT(nextBlockTone(), 0.9);
    // After the server returns, the player is playing the same address it was given.
    EXPECT_EQ(player.URL(), server.url("/live.mp3"));
}

TEST_F(LiveStream, MountWhoseSourceWentAwayIsRetriedUntilItComesBack) {
    player.setURL(server.url("/live.mp3"));
    ASSERT_TRUE(waitPlaying(player)) << player.status().toStdString();
    std::vector<int> states;
    QObject::connect(&player, &platform::MediaPlayer::changed,
                     [&] { states.push_back(player.playState()); });
    // Recording of states starts only after playing, so only the changes during the outage are
    // counted.
    server.stopSources(); // Icecast stays up and answers 404 for the mount
    QElapsedTimer sinceStop;
    sinceStop.start();
    ASSERT_TRUE(waitFor([&] { return player.playState() == platform::psReconnecting; }, 15000))
        << player.status().toStdString();
    // The player is kept waiting until 4 s have passed since the stop. For example, if
    // psReconnecting came after 1.5 s, the spin lasts 2.5 s. The max keeps the value at zero when
    // reconnecting took longer than 4 s, so that more than one retry meets the 404.
    spin(int(std::max<qint64>(0, 4000 - sinceStop.elapsed())));
    ASSERT_TRUE(server.startSources());
    ASSERT_TRUE(waitFor([&] { return player.playState() == platform::psPlaying; }, 20000))
        << player.status().toStdString();
    skipOnset();
    EXPECT_GT(nextBlockTone(), 0.9);
    EXPECT_EQ(player.URL(), server.url("/live.mp3"));
    // Neither psReady, which would mean giving up, nor psStopped may appear during the outage.
    EXPECT_EQ(std::count(states.begin(), states.end(), int(platform::psReady)), 0)
        << "the player gave up on a mount that had played";
    EXPECT_EQ(std::count(states.begin(), states.end(), int(platform::psStopped)), 0);
}

TEST_F(LiveStream, UserStopWhileWaitingToReconnectCancelsTheRetry) {
    player.setURL(server.url("/live.mp3"));
    ASSERT_TRUE(waitPlaying(player)) << player.status().toStdString();
    server.stop();
    ASSERT_TRUE(waitFor([&] { return player.playState() == platform::psReconnecting; }, 15000))
        << player.status().toStdString();
    EXPECT_TRUE(player.status().startsWith("Reconnecting")) << player.status().toStdString();
    // The user's stop during the pause before a retry must land in psStopped at once.
    player.controls().stop();
    EXPECT_EQ(player.playState(), platform::psStopped);
    std::vector<int> states;
    // The connection is made only after the stop, so any change recorded here is the retry firing
    // anyway.
    QObject::connect(&player, &platform::MediaPlayer::changed,
                     [&] { states.push_back(player.playState()); });
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    // The 4 s spin gives a cancelled retry time to fire against the restarted server.
    spin(4000);
    EXPECT_EQ(player.playState(), platform::psStopped) << player.status().toStdString();
    EXPECT_EQ(player.status(), "Stopped");
    EXPECT_TRUE(states.empty()) << "the player moved after a user stop";
}

TEST_F(LiveStream, HungServerIsNoticedWithinSecondsAndRetried) {
    player.setURL(server.url("/live.mp3"));
    ASSERT_TRUE(waitPlaying(player)) << player.status().toStdString();
    // While frozen, the server keeps the connection open but sends nothing, so only a stall timer
    // can notice.
    server.freeze(true);
    QElapsedTimer sinceFreeze;
    sinceFreeze.start();
    const bool noticed =
        waitFor([&] { return player.playState() == platform::psReconnecting; }, 20000);
    // The elapsed time is taken before unfreezing, and unfreezing comes before the asserts so the
    // later retry can reach playing again.
    const qint64 noticedAfterMs = sinceFreeze.elapsed();
    server.freeze(false);
    ASSERT_TRUE(noticed) << player.status().toStdString();
    EXPECT_LT(noticedAfterMs, 15000); // the HTTP source alone would wait about 30 s
    ASSERT_TRUE(waitFor([&] { return player.playState() == platform::psPlaying; }, 20000))
        << player.status().toStdString();
}

TEST_F(LiveStream, PlaylistsInEveryFormLeadToTheMount) {
    TinyHttpServer web;
    const QByteArray mount = server.url("/live.mp3").toUtf8();
    // A port with nothing listening, kept alive for the whole loop. fallback.m3u starts with an
    // entry on it, so the player must move on to the next entry.
    const RefusingPort refusing;
    const QByteArray closed = refusing.url("/gone.mp3").toUtf8();
    web.pages["/radio.pls"] = {"audio/x-scpls",
                               "[playlist]\nNumberOfEntries=1\nFile1=" + mount + "\nLength1=-1\n"};
    web.pages["/radio.m3u"] = {"audio/x-mpegurl", "#EXTM3U\n#EXTINF:-1,Test\n" + mount + "\n"};
    web.pages["/radio.asx"] = {"video/x-ms-asf", "<ASX version=\"3.0\"><ENTRY><REF HREF=\"" +
                                                     mount + "\"/></ENTRY></ASX>"};
    web.pages["/radio.xspf"] = {"application/xspf+xml",
                                "<?xml version=\"1.0\"?><playlist version=\"1\" "
                                "xmlns=\"http://xspf.org/ns/0/\"><trackList><track><location>" +
                                    mount + "</location></track></trackList></playlist>"};
    // No name to go by: the body and its type tell.
    web.pages["/listen"] = {"text/plain", "[playlist]\nFile1=" + mount + "\n"};
    web.pages["/fallback.m3u"] = {"audio/x-mpegurl", closed + "\n" + mount + "\n"};

    // Each form must end in the tone while URL() keeps the playlist's address. The stop between
    // rounds makes every round start from a stopped player.
    for (const QString path :
         {"/radio.pls", "/radio.m3u", "/radio.asx", "/radio.xspf", "/listen", "/fallback.m3u"}) {
        SCOPED_TRACE(path.toStdString());
        player.setURL(web.url(path));
        EXPECT_EQ(player.URL(), web.url(path));
        ASSERT_TRUE(waitPlaying(player)) << player.status().toStdString();
        skipOnset();
        EXPECT_GT(nextBlockTone(), 0.9);
        player.controls().stop();
    }

    QTemporaryDir dir;
    const QString local = dir.filePath("radio.m3u");
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(mount + "\n");
    file.close();
    // A plain local path to an M3U file on disk must be read like the fetched lists.
    player.setURL(local);
    ASSERT_TRUE(waitPlaying(player)) << player.status().toStdString();
}

// The default output: a private PulseAudio server with a null sink, whose monitor is
// recorded, so that volume and mute are checked where the user hears them.
TEST(DefaultOutput, PlaysThroughPulseAudioWhereMuteSilencesTheStream) {
    StreamServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    PulseMonitor output;
    ASSERT_TRUE(output.ok()) << "PulseAudio did not start";
    // Only a full half second counts: the size check rejects the short reads of the first moments.
    auto newestHalfSecond = [&] { return output.newest(halfSecond); };
    auto steadyTone = [&] {
        const std::vector<int16_t> s = newestHalfSecond();
        return s.size() == halfSecond && toneShare(s, 0, halfSecond, 440) > 0.9;
    };
    auto silence = [&] {
        const std::vector<int16_t> s = newestHalfSecond();
        return s.size() == halfSecond && rms(s, 0, halfSecond) < 0.001;
    };
    {
        // The player lives in this inner block, so it is destroyed before the monitor and the
        // server declared above it.
        GstMediaPlayer player; // the desktop's default output
        player.setURL(server.url("/live.mp3"));
        ASSERT_TRUE(waitFor([&] { return player.playState() == platform::psPlaying; }, 15000))
            << player.status().toStdString();
        // The onset of the sound spoils any block it falls in: the first steady tone is
        // waited for.
        ASSERT_TRUE(waitFor(steadyTone, 15000)) << "no steady tone reached the output";
        player.settings().setMute(true);
        EXPECT_TRUE(waitFor(silence, 15000)) << "the output never fell silent under mute";
        player.settings().setMute(false);
        EXPECT_TRUE(waitFor(steadyTone, 15000)) << "the tone never came back after unmuting";
    }
}

// A station with no burst, trickling at its own rate, to the desktop's output: a hint gets
// the player ready (GStreamer, its plug-ins and the sound server) before the address, and
// once the sound has started it plays on without a gap or a stall.
TEST(DefaultOutput, GetsReadyOnAHintAndPlaysAStationThatTricklesAtItsOwnRateWithoutAGap) {
    StreamServer server(true, 1, false, 0);
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    PulseMonitor output;
    ASSERT_TRUE(output.ok()) << "PulseAudio did not start";
    GstMediaPlayer player;
    std::vector<int> states;
    QObject::connect(&player, &platform::MediaPlayer::changed,
                     [&] { states.push_back(player.playState()); });
    // prepare() is given only a hint. The memory map of the process must then show the HTTP source
    // and PulseAudio plug-ins loaded, and the player must emit no state change.
    player.prepare(server.url("/live.mp3"));
    EXPECT_TRUE(waitFor([] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        const QByteArray mapped = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
        return mapped.contains("libgstsoup.so") && mapped.contains("libgstpulseaudio.so");
    }));
    EXPECT_TRUE(states.empty());

    player.setURL(server.url("/live.mp3"));
    ASSERT_TRUE(waitFor([&] { return player.playState() == platform::psPlaying; }, 15000))
        << player.status().toStdString();
    // Blocks are one fiftieth of the rate, that is 20 ms; the first block of output louder than
    // 0.001 RMS marks when the sound began.
    constexpr std::size_t block = Capture::rate / 50; // 20 ms
    ASSERT_TRUE(waitFor(
        [&] {
            const std::vector<int16_t> s = output.newest(block);
            return s.size() == block && rms(s, 0, block) > 0.001;
        },
        15000))
        << "no sound reached the output";
    // Six seconds of output are collected from that point. Every whole 20 ms block in them must
    // stay above the silence threshold, and a partial block at the end is not measured.
    const std::size_t from = output.sampleCount(), span = 6 * Capture::rate;
    ASSERT_TRUE(waitFor([&] { return output.sampleCount() >= from + span; }, 20000));
    const std::vector<int16_t> heard = output.samples(from, span);
    int silent = 0;
    for (std::size_t i = 0; i + block <= heard.size(); i += block)
        silent += rms(heard, i, block) < 0.001 ? 1 : 0;
    EXPECT_EQ(silent, 0) << "blocks of 20 ms of silence after the sound had started";
    // From the first psPlaying on, every later state must be psPlaying as well; any other state
    // would be a stall.
    const auto firstPlaying = std::find(states.begin(), states.end(), int(platform::psPlaying));
    EXPECT_TRUE(std::all_of(firstPlaying, states.end(), [](int state) {
        return state == platform::psPlaying;
    })) << "the stream stalled after it had started";
}

// HTTPS against Icecast's own TLS listener with a throw-away certificate for 127.0.0.1.
// The untrusted case comes first: once the process has connected to a server with a
// trusted certificate, the TLS layer under the HTTP source lets later connections to it
// through, and only the player's own check beside the stream refuses them.
TEST(SecureStream, FailsForGoodWhenTheCertificateIsNotTrustedAndPlaysWhenItIs) {
    StreamServer server(true, 1, true);
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    {
        // Output is discarded without clocking, and this player lives in its own block so it is
        // gone before the second player connects.
        GstMediaPlayer player{"fakesink sync=false"}; // the system's authorities only
        std::vector<int> states;
        QObject::connect(&player, &platform::MediaPlayer::changed,
                         [&] { states.push_back(player.playState()); });
        player.setURL(server.tlsUrl("/live.mp3"));
        // The failure must settle in psReady with a reason naming the certificate, within 10 s.
        EXPECT_TRUE(waitFor(
            [&] {
                return player.playState() == platform::psReady &&
                       player.status().contains("certificate", Qt::CaseInsensitive);
            },
            10000))
            << player.status().toStdString();
        // The 2.5 s spin covers the 1 s retry; the player may never have reconnected or played.
        spin(2500); // a retry would have come after 1 s
        EXPECT_EQ(player.playState(), platform::psReady);
        EXPECT_EQ(std::count(states.begin(), states.end(), int(platform::psReconnecting)), 0);
        EXPECT_EQ(std::count(states.begin(), states.end(), int(platform::psPlaying)), 0);
    }
    Capture capture;
    GstMediaPlayer player{capture.sinkDescription()};
    // The second player accepts only the certificates in the server's file, so the stream plays.
    player.trustOnlyCertificatesIn(server.certificateFile());
    player.setURL(server.tlsUrl("/live.mp3"));
    ASSERT_TRUE(waitFor([&] { return player.playState() == platform::psPlaying; }, 15000))
        << player.status().toStdString();
    skipOnset(capture);
    EXPECT_GT(nextBlockTone(capture), 0.9);

    // The server comes back with a certificate the player does not trust: the reconnect
    // series ends there and says why, rather than trying again and again.
    server.renewCertificate();
    // Restarting with the renewed certificate drops the connection. The reconnect then meets a
    // certificate not in the file, and the series has to end in psReady.
    server.stop();
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    EXPECT_TRUE(waitFor(
        [&] {
            return player.playState() == platform::psReady &&
                   player.status().contains("certificate", Qt::CaseInsensitive);
        },
        15000))
        << player.status().toStdString();
    // States are recorded only after the refusal has settled, so any entry here is a further
    // attempt.
    std::vector<int> states;
    QObject::connect(&player, &platform::MediaPlayer::changed,
                     [&] { states.push_back(player.playState()); });
    spin(2500);
    EXPECT_TRUE(states.empty()) << "tried again after a refused certificate";
    EXPECT_EQ(player.playState(), platform::psReady);
}

// Failures: the player never plays, says why, and the process goes on.
class FailingAddress : public ::testing::Test {
protected:
    // One player serves every call within a test, so each expectFailure starts from the state the
    // previous one left.
    GstMediaPlayer player{"fakesink sync=false"};

    void expectFailure(const QString& url, const QString& why) {
        SCOPED_TRACE(url.toStdString());
        player.setURL(url);
        EXPECT_EQ(player.URL(), url);
        // The player must settle in psReady with the given text somewhere in its status within 10
        // s; the actual state and status are printed if it does not.
        const bool settled = waitFor(
            [&] {
                return player.playState() == platform::psReady && player.status().contains(why);
            },
            10000);
        EXPECT_TRUE(settled) << "state " << player.playState() << ", status \""
                             << player.status().toStdString() << "\"";
        spin(300); // nothing late turns the failure into playing
        EXPECT_NE(player.playState(), platform::psPlaying);
    }
};

TEST_F(FailingAddress, ClosedPortSaysTheConnectionWasRefused) {
    const RefusingPort refusing;
    // The status must carry the system's refusal text after its own prefix.
    expectFailure(refusing.url("/live.mp3"), "Could not connect: Connection refused");
}

TEST_F(FailingAddress, MissingMountSaysNotFound) {
    StreamServer server(false);
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    // A missing mount and a missing playlist-style path both report 404.
    expectFailure(server.url("/nothere.mp3"), "Not found (404)");
    expectFailure(server.url("/nothere.pls"), "Not found (404)");
}

TEST_F(FailingAddress, HtmlPageAndEmptyPlaylistSayWhatTheyAre) {
    TinyHttpServer web;
    web.pages["/index.html"] = {"text/html", "<html><body><p>http://127.0.0.1:1/x.mp3</p>"
                                             "</body></html>"};
    web.pages["/page"] = {"text/html", "<html><body>Welcome</body></html>"};
    web.pages["/empty.pls"] = {"audio/x-scpls", "[playlist]\nNumberOfEntries=0\n"};
    // An HTML page is not read as a list even when it holds an address, and an empty playlist has
    // its own reason.
    expectFailure(web.url("/index.html"), "Not an audio stream");
    expectFailure(web.url("/page"), "Not an audio stream");
    expectFailure(web.url("/empty.pls"), "no playable entries");
}

TEST_F(FailingAddress, EmptyBlankAndGarbageTextAreRefusedAtOnce) {
    for (const QString text : {"", "   ", "garbage text", "hello", "http://", "c:\\radio\\x.mp3",
                               "gopher://127.0.0.1/x"}) {
        SCOPED_TRACE(text.toStdString());
        player.setURL(text);
        EXPECT_EQ(player.URL(), text);
        // These addresses are refused synchronously: the state and a non-empty status are checked
        // straight after setURL, with no waiting.
        EXPECT_EQ(player.playState(), platform::psReady);
        EXPECT_FALSE(player.status().isEmpty());
    }
    // Empty text and text that is not an address each get their own reason.
    player.setURL("");
    EXPECT_EQ(player.status(), "No address to play");
    player.setURL("garbage text");
    EXPECT_EQ(player.status(), "Not a valid stream address");
}

TEST_F(FailingAddress, AllEntriesOfAPlaylistFailingReportsTheLastReason) {
    TinyHttpServer web;
    const RefusingPort refusing;
    web.pages["/dead.m3u"] = {"audio/x-mpegurl", refusing.url("/a.mp3").toUtf8() + "\n" +
                                                     web.url("/missing.mp3").toUtf8() + "\n"};
    // The entries are tried in order, so the reason reported is the 404 from the second entry, not
    // the refusal from the first.
    expectFailure(web.url("/dead.m3u"), "Not found (404)");
    EXPECT_TRUE(web.requests.contains("/missing.mp3"));
}

TEST_F(FailingAddress, APlaylistIsFetchedOnceWhateverLeadsBackToIt) {
    TinyHttpServer web;
    QByteArray body = "#EXTM3U\n";
    for (int i = 0; i < 64; ++i)
        body += web.url("/bomb.m3u").toUtf8() + "\n";
    web.pages["/bomb.m3u"] = {"audio/x-mpegurl", body};
    // A list naming itself 64 times must be fetched exactly once.
    expectFailure(web.url("/bomb.m3u"), "The playlist leads back to itself");
    EXPECT_EQ(web.requests, QStringList({"/bomb.m3u"}));
    // Entries relative to a list that the server answers for every name: the one they
    // name is fetched once as a stream and once as a list, then never again. The player
    // is held up as it starts to buffer, as a busy machine would hold it, so that a source
    // set up again after the pipeline failed (one request more) would reach the server.
    QByteArray spaced;
    // The body is built in pieces of 9011 bytes (a 10-byte tag, 9000 spaces and "x") until it
    // passes 200 KiB. 23 pieces come to 207253 bytes. The relative "x" resolves to /x, which the
    // server answers with this same body.
    while (spaced.size() < 200 * 1024)
        spaced += "<location>" + QByteArray(9000, ' ') + "x";
    web.requests.clear();
    web.pages["/list.xspf"] = web.pages["/x"] = {"application/xspf+xml", spaced};
    // The slot runs on the player's own thread, so each change to psBuffering holds the player up
    // for 100 ms.
    const auto slow = QObject::connect(&player, &platform::MediaPlayer::changed, [&] {
        if (player.playState() == platform::psBuffering)
            QThread::msleep(100);
    });
    expectFailure(web.url("/list.xspf"), "The playlist leads back to itself");
    QObject::disconnect(slow);
    // The expected log is the list, /x as a stream, then /x as a list, and nothing more.
    EXPECT_EQ(web.requests, QStringList({"/list.xspf", "/x", "/x"}));
}

TEST_F(FailingAddress, EndlessHeaderLineIsGivenUpOnAtOnceWithItsConnectionClosed) {
    TinyHttpServer hostile;
    hostile.endlessHeaderPaths << "/endless.pls"
                               << "/endless";
    hostile.silentPaths << "/silent.pls";
    TinyHttpServer good;
    good.pages["/empty.pls"] = {"audio/x-scpls", "[playlist]\nNumberOfEntries=0\n"};
    QElapsedTimer elapsed;
    elapsed.start();
    // The test expects the reason well inside 5 s, the connection closed, and less than 1 MiB read
    // from the endless header.
    expectFailure(hostile.url("/endless.pls"), "The server's headers are too long");
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_TRUE(waitFor([&] { return hostile.openConnections() == 0; }, 5000))
        << "the player kept reading the endless header";
    EXPECT_LT(hostile.endlessBytesSent, 1024 * 1024);
    // The same line where a stream was expected.
    expectFailure(hostile.url("/endless"), "The server's headers are too long");
    // The next playlist, on another server, is read as ever.
    expectFailure(good.url("/empty.pls"), "no playable entries");

    // A stop and a station change close a fetch still waiting for its answer.
    player.setURL(hostile.url("/silent.pls"));
    ASSERT_TRUE(waitFor([&] { return hostile.openConnections() == 1; }, 5000));
    player.controls().stop();
    EXPECT_TRUE(waitFor([&] { return hostile.openConnections() == 0; }, 5000));
    player.setURL(hostile.url("/silent.pls"));
    ASSERT_TRUE(waitFor([&] { return hostile.openConnections() == 1; }, 5000));
    // Changing to another station must close the pending fetch just as stop does.
    expectFailure(good.url("/empty.pls"), "no playable entries");
    EXPECT_TRUE(waitFor([&] { return hostile.openConnections() == 0; }, 5000));
}

TEST_F(FailingAddress, PlaylistOfServersThatNeverAnswerEndsWithinItsBudgetSayingSo) {
    TinyHttpServer silent;
    TinyHttpServer web;
    QByteArray body = "#EXTM3U\n";
    for (int i = 0; i < 64; ++i) {
        // Streams and playlists alike: the pipeline's source and the player's own fetch.
        const QString path = QString::fromLatin1(i % 2 == 0 ? "/s%1.mp3" : "/s%1.pls").arg(i);
        silent.silentPaths << path;
        body += silent.url(path).toUtf8() + "\n";
    }
    web.pages["/many.m3u"] = {"audio/x-mpegurl", body};
    QElapsedTimer elapsed;
    elapsed.start();
    player.setURL(web.url("/many.m3u"));
    // The wait allows the budget plus 15 s, so a slow ending still reaches the tighter elapsed
    // check below instead of failing on the wait.
    ASSERT_TRUE(waitFor([&] { return player.playState() == platform::psReady; },
                        GstMediaPlayer::resolveBudgetMs + 15000))
        << player.status().toStdString();
    EXPECT_LE(elapsed.elapsed(), GstMediaPlayer::resolveBudgetMs + 2000);
    EXPECT_EQ(player.status(), "The server does not answer");
    spin(300); // nothing late changes the reason
    EXPECT_EQ(player.status(), "The server does not answer");
    // Every silent connection must be closed once the player has given up.
    EXPECT_TRUE(waitFor([&] { return silent.openConnections() == 0; }, 5000))
        << silent.openConnections() << " connections left open";
}

TEST_F(FailingAddress, RedirectLoopsLongChainsAndRedirectsToFilesSayWhatHappened) {
    TinyHttpServer web;
    web.redirects["/loop-a"] = web.url("/loop-b").toUtf8();
    web.redirects["/loop-b"] = web.url("/loop-a").toUtf8();
    // The chain runs from /step0 to /step50, 50 redirects in all, which must hit the redirect
    // limit.
    for (int i = 0; i < 50; ++i)
        web.redirects[QStringLiteral("/step%1").arg(i)] =
            web.url(QStringLiteral("/step%1").arg(i + 1)).toUtf8();
    web.redirects["/to-file"] = "file:///etc/passwd";
    web.redirects["/loop.pls"] = web.url("/loop.pls").toUtf8();
    // Redirects to a file: address are refused both for a stream and for a .pls address that the
    // player fetches itself.
    web.redirects["/to-file.pls"] = "file:///etc/passwd";
    expectFailure(web.url("/loop-a"), "Redirect loop");
    expectFailure(web.url("/step0"), "Too many redirects");
    expectFailure(web.url("/to-file"), "Refused a redirect to a file: address");
    expectFailure(web.url("/loop.pls"), "Redirect loop");
    expectFailure(web.url("/to-file.pls"), "Refused a redirect to a file: address");
}

TEST_F(FailingAddress, ServerSendingATitleAfterEveryByteFailsRatherThanBufferingForever) {
    TinyHttpServer web;
    // The header asks for a title block after every single byte of audio, and the body is 4096
    // bytes long.
    web.rawAnswers["/tiny.mp3"] =
        "ICY 200 OK\r\ncontent-type: audio/mpeg\r\nicy-metaint: 1\r\n\r\n" + QByteArray(4096, 1);
    expectFailure(web.url("/tiny.mp3"), "in-band titles after every byte");
}

TEST_F(FailingAddress, RemoteHlsManifestNamingALocalFileNeverOpensIt) {
    QTemporaryDir dir;
    const QString secret = dir.filePath("secret.ts");
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    // The watch reports any open of the file, whatever process makes it. Because it is
    // non-blocking, a read with no event returns -1 at once instead of waiting.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(secret).constData(), IN_OPEN), 0);
    TinyHttpServer web;
    web.pages["/live.m3u8"] = {"application/vnd.apple.mpegurl",
                               "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n"
                               "#EXTINF:10,\n" +
                                   QUrl::fromLocalFile(secret).toEncoded() + "\n#EXT-X-ENDLIST\n"};
    expectFailure(web.url("/live.m3u8"), "a remote stream named a local file");
    char events[4096];
    // A positive read means an open event was queued, so the file was opened.
    EXPECT_LE(::read(watch, events, sizeof events), 0) << "the local file was opened";
    ::close(watch);
}

TEST_F(FailingAddress, ChunkedPlaylistIsReadWholeAcrossItsChunks) {
    TinyHttpServer web;
    const QByteArray entry = web.url("/missing.mp3").toUtf8() + "\n";
    // The split comes 10 bytes into the entry, inside the address. Reaching /missing.mp3 and its
    // 404 shows that both chunks were joined, and the zero-size chunk, not a closed connection,
    // ends the body.
    const QByteArray first = entry.left(10), second = entry.mid(10);
    // The chunk boundary falls inside the address; the connection stays open after the last.
    web.rawAnswers["/chunked.m3u"] = "HTTP/1.1 200 OK\r\nContent-Type: audio/x-mpegurl\r\n"
                                     "Transfer-Encoding: chunked\r\n\r\n" +
                                     QByteArray::number(first.size(), 16) + "\r\n" + first +
                                     "\r\n" + QByteArray::number(second.size(), 16) + "\r\n" +
                                     second + "\r\n0\r\n\r\n";
    expectFailure(web.url("/chunked.m3u"), "Not found (404)");
    EXPECT_TRUE(web.requests.contains("/missing.mp3"));
}

} // namespace
