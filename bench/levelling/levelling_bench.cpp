// What loudness levelling costs: the player plays a loopback Icecast mount (decoded at the
// pace of the clock into a fake output) in alternate windows with levelling off and on
// (each window starts the stream again, as the leveller joins a stream at its start). The
// process's CPU time over each window is taken; the rounds interleave the two so that a
// busy machine weighs on both. Peak RSS is read after the first window (levelling off
// only) and at the end.
//
//   levelling_bench [--rounds N] [--seconds S]
//   (or BENCH_LEVELLING_ROUNDS, BENCH_LEVELLING_SECONDS; defaults 2 rounds of 60 s a side)
#include "platform/gst/gst_media_player.h"
#include "process_figures.h"
#include "stream_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using namespace realstream;
using bench::cpuSeconds;
using bench::option;
using bench::peakRssMiB;

// Starts the stream with levelling on or off, lets it settle, then gives the CPU seconds
// per minute over `seconds` of playing; negative when it did not play.
double window(platform::GstMediaPlayer& player, const QString& url, bool levelling,
              const QString& gains, int seconds) {
    player.setLevelling(levelling, gains);
    player.setURL(url);
    if (!waitFor([&] { return player.playState() == platform::psPlaying; }, 15000))
        return -1;
    spin(2000); // past the start and the server's burst
    QElapsedTimer wall;
    wall.start();
    const double before = cpuSeconds();
    spin(seconds * 1000);
    const double perMinute = (cpuSeconds() - before) / (double(wall.elapsed()) / 60000.0);
    return player.playState() == platform::psPlaying && player.loudness().levelling == levelling
               ? perMinute
               : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = std::max(1, option(args, "--rounds", "BENCH_LEVELLING_ROUNDS", 2));
    const int seconds = std::max(10, option(args, "--seconds", "BENCH_LEVELLING_SECONDS", 60));
    StreamServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "no stream server: %s\n", qPrintable(server.error()));
        return 1;
    }
    QTemporaryDir folder;
    const QString gains = folder.filePath("loudness.txt");
    const QString url = server.url("/live.mp3");
    platform::GstMediaPlayer player(QStringLiteral("fakesink sync=true"));
    std::printf("levelling bench: /live.mp3, %d rounds of %d s a side\n", rounds, seconds);
    double off = 0, on = 0, peakOff = 0;
    platform::MediaPlayer::Loudness last;
    for (int round = 1; round <= rounds; ++round) {
        // Off, on, on, off: a load that rises or falls through the round weighs on both.
        const double o1 = window(player, url, false, gains, seconds / 2);
        if (round == 1)
            peakOff = peakRssMiB();
        const double l1 = window(player, url, true, gains, seconds / 2);
        const double l2 = window(player, url, true, gains, seconds - seconds / 2);
        last = player.loudness();
        const double o2 = window(player, url, false, gains, seconds - seconds / 2);
        if (std::min({o1, o2, l1, l2}) < 0) {
            std::fprintf(stderr, "round %d failed: %s\n", round, qPrintable(player.status()));
            return 1;
        }
        std::printf("round %d: CPU s per minute off %.3f, on %.3f\n", round, (o1 + o2) / 2,
                    (l1 + l2) / 2);
        std::fflush(stdout);
        off += (o1 + o2) / 2;
        on += (l1 + l2) / 2;
    }
    off /= rounds;
    on /= rounds;
    std::printf("measured at the end of the last levelled window: %.1f LUFS, gain %+.1f dB\n",
                last.lufs.value_or(-100), last.gainDb);
    std::printf("CPU s per minute, mean: levelling %.3f off %.3f ratio %.3f\n", on, off,
                off > 0 ? on / off : 0.0);
    std::printf("peak RSS MiB: off only %.1f, with levelling %.1f\n", peakOff, peakRssMiB());
    std::printf("goal: ratio < 1.10\n");
    return 0;
}
