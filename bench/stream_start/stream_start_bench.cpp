// Stream start and streaming cost of the GStreamer player beside a bare gst-launch playbin
// on the same loopback Icecast MP3 mount, into a private PulseAudio null sink.
//
//   stream_start_bench [--runs N] [--seconds S]
//
// Ours is the player as the program makes it: the stand-in that loads the korvant_gst
// module at the first address.
//
// Start: median over N runs of the time from assigning the address to play state 3 (each
// run a fresh process, so loading the module and GStreamer's own start-up are included), beside the
// bare pipeline's time from launch to PLAYING; our launch-to-playing time is shown as well.
// First audio: the same, until the first decoded audio; for this both sides write the
// decoded audio to a file instead of the sound server, and its first bytes mark the first
// decoded buffer.
// Streaming: CPU seconds and peak RSS of each process over S seconds, read from /proc,
// with the PulseAudio server's CPU over the same time.
#include "common/module_library.h"
#include "platform/gst/gst_module.h"
#include "platform/gst/lazy_media_player.h"
#include "stream_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

using platform::LazyMediaPlayer;

LazyMediaPlayer::Maker programsPlayer() {
    return common::moduleMaker<platform::GstModule>(KORVANT_GST_MODULE_DIR, QString());
}

// --- child modes -----------------------------------------------------------------------

int childStart(const QString& url) {
    // Child for one start run: reports its own time from setURL to the playing state as "PLAYING
    // <ms>", which orchestrate parses after that eight-character prefix, and then exits 0.
    LazyMediaPlayer player(programsPlayer());
    QElapsedTimer timer;
    // The handler runs on every change but acts only on the playing state; exit(0) makes exec
    // return, so the child ends without waiting for the parent's stop.
    QObject::connect(&player, &platform::MediaPlayer::changed, [&] {
        if (player.playState() == platform::psPlaying) {
            std::printf("PLAYING %.1f\n", timer.nsecsElapsed() / 1e6);
            // stdout is a pipe to the parent here, so without the flush the line could sit in the
            // buffer and inflate the parent's launch-to-playing time.
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
    });
    // The timer starts after the player is constructed, so this figure covers only what follows
    // setURL; the parent's launch figure covers the whole process.
    timer.start();
    player.setURL(url);
    // If playing never comes, the child exits with 1 after 20 s, the same limit launchUntil waits,
    // so a failed run ends instead of hanging.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    return QCoreApplication::exec();
}

// Both the child's "URL" stamp and the parent's seen-at time come from here; subtracting one from
// the other works because steady_clock on Linux reads one monotonic clock shared by every process.
double steadyMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The output of both sides in the first-audio runs: decoded audio into `file`, unbuffered.
QString fileSink(const QString& file) {
    // The same description is the module's output argument and playbin's audio-sink, so both sides
    // write raw 16-bit little-endian samples and any non-empty file means decoded audio arrived.
    return "audioconvert ! audio/x-raw,format=S16LE ! filesink buffer-mode=2 location=" + file;
}

// Child for one first-audio run: it stamps the time just before setURL and never exits by itself
// on success; the parent watches the file and then stops it.
int childFirstAudio(const QString& url, const QString& file) {
    LazyMediaPlayer player(
        common::moduleMaker<platform::GstModule>(KORVANT_GST_MODULE_DIR, fileSink(file)));
    std::printf("URL %.3f\n", steadyMs());
    std::fflush(stdout);
    player.setURL(url);
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    return QCoreApplication::exec(); // until stopped
}

// Child for the streaming measurement: prints a bare "PLAYING" on each change while playing and
// keeps streaming until the parent terminates it.
int childStream(const QString& url) {
    LazyMediaPlayer player(programsPlayer());
    QObject::connect(&player, &platform::MediaPlayer::changed, [&] {
        if (player.playState() == platform::psPlaying) {
            std::printf("PLAYING\n");
            std::fflush(stdout);
        }
    });
    player.setURL(url);
    return QCoreApplication::exec(); // until killed
}

// --- measuring -----------------------------------------------------------------------------

struct ProcStats {
    // User plus system CPU time of the process itself, in seconds; time of its waited-for children
    // is not added.
    double cpuSeconds = 0;
    // Peak resident set size from VmHWM, converted from kB to MiB.
    double peakRssMiB = 0;
};

// A /proc file that cannot be opened, as for an ended process or pid 0, leaves that figure at 0.
ProcStats procStats(qint64 pid) {
    ProcStats s;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // The command name in parentheses may hold spaces, so fields are cut after the last ')'
        // and its space; index 0 is then the state, making 11 and 12 utime and stime, the 14th and
        // 15th fields counted from the pid.
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Those fields count clock ticks: 250 + 50 ticks at 100 per second gives 3.0 s.
        const double tick = double(sysconf(_SC_CLK_TCK));
        s.cpuSeconds = (f.value(11).toDouble() + f.value(12).toDouble()) / tick;
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // The value after "VmHWM:" is in kB, so "VmHWM:    20480 kB" gives 20.0 MiB.
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                s.peakRssMiB = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return s;
}

// Starts a process and waits until a stdout line satisfies the test; returns the
// milliseconds from launch, or -1.
double launchUntil(QProcess& p, const QString& program, const QStringList& args,
                   const std::function<bool(const QByteArray&)>& test) {
    // The clock starts before start(), so the result includes process creation and everything the
    // child does before printing.
    QElapsedTimer timer;
    timer.start();
    p.start(program, args);
    QByteArray pending;
    while (timer.elapsed() < 20000) {
        // Gives -1 early only when nothing arrived within 100 ms and the process has ended;
        // otherwise polling goes on until the 20 s limit.
        if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning)
            return -1;
        // Output can arrive in pieces, so unfinished text waits in pending: "PLAY" then "ING
        // 12.0\n" yields the one line "PLAYING 12.0".
        pending += p.readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl);
            pending.remove(0, nl + 1);
            if (test(line))
                return timer.nsecsElapsed() / 1e6;
        }
    }
    return -1;
}

// Starts a process and waits until `file` holds data; returns the milliseconds from
// launch, or -1, and the steady-clock time when the data was seen.
double launchUntilAudio(QProcess& p, const QString& program, const QStringList& args,
                        const QString& file, double* seenAtMs) {
    // The previous run wrote to the same file; without this removal its data would count as
    // instant audio.
    QFile::remove(file);
    QElapsedTimer timer;
    timer.start();
    p.start(program, args);
    while (timer.elapsed() < 20000) {
        // Polled every 0.5 ms, so the figure lags by about that much; seenAtMs is written only on
        // success and otherwise keeps the caller's value.
        if (QFileInfo(file).size() > 0) {
            *seenAtMs = steadyMs();
            return timer.nsecsElapsed() / 1e6;
        }
        if (p.state() == QProcess::NotRunning)
            return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return -1;
}

// Asks the process to end and waits up to 3 s, then kills it and waits up to 3 s more; an ended
// process is left alone.
void stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

// Matches the -m message output for the playbin element's own change to playing, not the changes
// of elements inside it.
bool barePlaying(const QByteArray& line) {
    return line.contains("from element \"playbin") && line.contains("(state-changed)") &&
           line.contains("new-state=(GstState)playing");
}

// stdbuf -oL line-buffers gst-launch's stdout, so each message reaches the pipe as printed rather
// than when a block fills.
QStringList bareArgs(const QString& url) {
    return {"-oL", "gst-launch-1.0", "-m", "playbin", "uri=" + url};
}

// Failed runs arrive as -1 and are dropped: {30, -1, 10, 20} gives 20, {10, 20, 30, 40} gives 25,
// and all failures give -1.
double median(std::vector<double> v) {
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int orchestrate(int runs, int seconds) {
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir pulseDir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every child started with env goes to the socket in the temporary folder, leaving the user's
    // own sound server alone.
    env.insert("PULSE_SERVER", "unix:" + pulseDir.filePath("pulse.sock"));
    QProcess pulse;
    pulse.setProcessEnvironment(env);
    // -n skips the default configuration, so only the two loaded modules exist: the null sink and
    // the socket protocol with anonymous access.
    pulse.start("pulseaudio", {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
                               "--disallow-exit",
                               "--load=module-null-sink sink_name=nullsink rate=44100 channels=2",
                               "--load=module-native-protocol-unix socket=" +
                                   pulseDir.filePath("pulse.sock") + " auth-anonymous=1"});
    // Waits up to 5 s for the socket file; without it the benchmark still goes on.
    const bool havePulse =
        realstream::waitFor([&] { return QFile::exists(pulseDir.filePath("pulse.sock")); }, 5000);
    std::printf("sound output: %s\n", havePulse ? "private PulseAudio null sink"
                                                : "no PulseAudio (default sink falls back)");

    realstream::StreamServer server(true, 4);
    if (!server.ok()) {
        std::fprintf(stderr, "stream server failed: %s\n", qPrintable(server.error()));
        stop(pulse);
        return 1;
    }
    const QString url = server.url("/live.mp3");
    std::printf("stream: %s, %d start runs, %d s streaming\n", qPrintable(url), runs, seconds);
    std::fflush(stdout);

    std::vector<double> oursUrl, oursLaunch, bare;
    std::vector<double> oursUrlAudio, oursLaunchAudio, bareAudio;
    QTemporaryDir audioDir;
    const QString audioFile = audioDir.filePath("decoded.raw");
    // Each run starts four processes in turn: ours and bare to playing, then ours and bare to
    // first audio.
    for (int i = 0; i < runs; ++i) { // interleaved, so that drift hits both alike
        QProcess ours;
        ours.setProcessEnvironment(env);
        // Stays -1 when no "PLAYING " line arrives, matching launchUntil's -1, so median drops
        // both figures of a failed run.
        double inProcess = -1;
        oursLaunch.push_back(
            launchUntil(ours, self, {"--child-start", url}, [&](const QByteArray& line) {
                if (!line.startsWith("PLAYING "))
                    return false;
                // Skips the eight characters of "PLAYING ": "PLAYING 812.4" gives 812.4.
                inProcess = line.mid(8).toDouble();
                return true;
            }));
        oursUrl.push_back(inProcess);
        stop(ours);
        QProcess plain;
        plain.setProcessEnvironment(env);
        bare.push_back(launchUntil(plain, "stdbuf", bareArgs(url), barePlaying));
        stop(plain);

        QProcess oursAudio;
        oursAudio.setProcessEnvironment(env);
        double seenAt = -1;
        oursLaunchAudio.push_back(launchUntilAudio(
            oursAudio, self, {"--child-first-audio", url, audioFile}, audioFile, &seenAt));
        // The "URL" line was printed before setURL, so it is usually waiting already; otherwise
        // each read waits up to 1 s until a newline comes.
        QByteArray said = oursAudio.readAllStandardOutput();
        while (!said.contains('\n') && oursAudio.waitForReadyRead(1000))
            said += oursAudio.readAllStandardOutput();
        const qsizetype at = said.indexOf("URL ");
        const double urlSetAt =
            at >= 0 ? said.mid(at + 4, said.indexOf('\n', at) - at - 4).toDouble() : -1;
        // Parent's sighting minus the child's stamp: 53812.0 - 53012.25 gives 799.75 ms; if either
        // is missing the run counts as -1.
        oursUrlAudio.push_back(seenAt > 0 && urlSetAt > 0 ? seenAt - urlSetAt : -1);
        stop(oursAudio);
        QProcess plainAudio;
        plainAudio.setProcessEnvironment(env);
        // No stdbuf here, since this child's output is never read; seenAt is overwritten but
        // unused for the bare side.
        bareAudio.push_back(
            launchUntilAudio(plainAudio, "gst-launch-1.0",
                             {"-q", "playbin", "uri=" + url, "audio-sink=" + fileSink(audioFile)},
                             audioFile, &seenAt));
        stop(plainAudio);
    }

    // Pulse's CPU is sampled before launch and after the streaming period, so it includes
    // start-up; the child's figures are read before stopping it and cover its whole life.
    auto stream = [&](bool mine) {
        QProcess p;
        p.setProcessEnvironment(env);
        const ProcStats pulseBefore = procStats(pulse.processId());
        if (mine)
            launchUntil(p, self, {"--child-stream", url},
                        [](const QByteArray& l) { return l.startsWith("PLAYING"); });
        else
            launchUntil(p, "stdbuf", bareArgs(url), barePlaying);
        // launchUntil's result above is not checked, so a side that never plays is still measured
        // for the full period.
        realstream::spin(seconds * 1000);
        ProcStats s = procStats(p.processId());
        const double pulseCpu = procStats(pulse.processId()).cpuSeconds - pulseBefore.cpuSeconds;
        stop(p);
        return std::make_pair(s, pulseCpu);
    };
    // The two sides stream one after the other, ours first, not interleaved like the start runs.
    const auto [oursStats, oursPulse] = stream(true);
    const auto [bareStats, barePulse] = stream(false);

    const double a = median(oursUrl), b = median(bare), c = median(oursLaunch);
    std::printf("\n%-40s %12s %12s %8s\n", "", "ours", "bare playbin", "ratio");
    std::printf("%-40s %12.1f %12.1f %7.2fx\n", "start, median ms (ours: URL -> state 3)", a, b,
                a / b);
    std::printf("%-40s %12.1f %12.1f %7.2fx\n", "start, median ms (launch -> playing)", c, b,
                c / b);
    const double d = median(oursUrlAudio), e = median(bareAudio), f = median(oursLaunchAudio);
    std::printf("%-40s %12.1f %12.1f %7.2fx\n", "first audio, median ms (ours: URL ->)", d, e,
                d / e);
    std::printf("%-40s %12.1f %12.1f %7.2fx\n", "first audio, median ms (launch ->)", f, e, f / e);
    std::printf("%-40s %12.2f %12.2f %7.2fx\n",
                qPrintable(QStringLiteral("CPU s over %1 s streaming").arg(seconds)),
                oursStats.cpuSeconds, bareStats.cpuSeconds,
                oursStats.cpuSeconds / bareStats.cpuSeconds);
    std::printf("%-40s %12.2f %12.2f\n", "  PulseAudio server CPU s meanwhile", oursPulse,
                barePulse);
    std::printf("%-40s %12.1f %12.1f %7.2fx\n", "peak RSS MiB while streaming",
                oursStats.peakRssMiB, bareStats.peakRssMiB,
                oursStats.peakRssMiB / bareStats.peakRssMiB);
    // The goals are only printed; nothing checks them and the return value stays 0.
    std::printf("goals: start ratio <= 1.10, CPU ratio <= 1.20\n");
    // Prints each run rounded to whole ms, failures as -1, so what the median hides can be seen.
    const auto runsLine = [](const char* label, const std::vector<double>& values) {
        std::printf("%-28s", label);
        for (double v : values)
            std::printf(" %.0f", v);
        std::printf("\n");
    };
    runsLine("start runs (ms) ours:", oursUrl);
    runsLine("                bare:", bare);
    runsLine("first audio runs (ms) ours:", oursUrlAudio);
    runsLine("                      bare:", bareAudio);
    stop(pulse);
    return 0;
}

} // namespace

// Child modes are picked by the first argument and never reach the option parsing below.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == "--child-start")
        return childStart(args.value(2));
    if (args.value(1) == "--child-first-audio")
        return childFirstAudio(args.value(2), args.value(3));
    if (args.value(1) == "--child-stream")
        return childStream(args.value(2));
    int runs = 10, seconds = 60;
    // Options are read as name-value pairs: "--runs 5 --seconds 30" gives 5 runs of 30 s; 0 or
    // non-numeric text becomes 1, and an unknown name is skipped with the word after it.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--seconds")
            seconds = std::max(1, args[i + 1].toInt());
    }
    return orchestrate(runs, seconds);
}
