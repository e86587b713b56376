// Floods a media player on a session bus with calls queued all at once, as a hostile peer
// would: every call is sent without waiting for its answer. Then asks the player one
// question (its PlaybackStatus) and times the answer: that is how long the player's GUI
// thread stays busy with the flood. The player's RSS is sampled every 20 ms throughout;
// once the answer has come, the tool waits for the memory to settle and reads it again.
//
//   mpris_flood --bus ADDRESS --dest NAME --pid PID --calls N [--method PlayPause]
//               [--settle-ms 4000]
// Prints one line:
//   flood <method> calls <N> rss_before_mib <a> rss_peak_mib <b> rss_after_mib <c>
//         busy_s <d> answer_after_ms <e>
// busy_s: from the last call queued to the answer; answer_after_ms: a second question,
// asked once the first was answered (the window's ordinary latency again).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The process's resident memory in KiB, or -1 when it has gone.
long rssKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

QString option(const QStringList& args, const QString& name, const QString& fallback = {}) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

// Asks for PlaybackStatus and waits for the answer (or the timeout); ms taken, -1 on none.
qint64 ask(QDBusConnection& bus, const QString& dest, int timeoutMs) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        dest, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kPlayer << QStringLiteral("PlaybackStatus");
    QElapsedTimer clock;
    clock.start();
    QDBusPendingCall pending = bus.asyncCall(get, timeoutMs);
    while (!pending.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return pending.isError() ? -1 : clock.elapsed();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString address = option(args, "--bus");
    const QString dest = option(args, "--dest");
    const qint64 pid = option(args, "--pid").toLongLong();
    const int calls = option(args, "--calls", "10000").toInt();
    const QString method = option(args, "--method", "PlayPause");
    const int settleMs = option(args, "--settle-ms", "4000").toInt();
    if (address.isEmpty() || dest.isEmpty() || pid <= 0 || calls <= 0) {
        std::fprintf(stderr, "usage: mpris_flood --bus ADDRESS --dest NAME --pid PID --calls N "
                             "[--method PlayPause] [--settle-ms 4000]\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("flood"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "cannot connect to %s\n", qPrintable(address));
        return 1;
    }
    if (ask(bus, dest, 10000) < 0) {
        std::fprintf(stderr, "%s does not answer\n", qPrintable(dest));
        return 1;
    }

    const long before = rssKiB(pid);
    std::atomic<long> peak{before};
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling.load()) {
            const long now = rssKiB(pid);
            if (now > peak.load())
                peak.store(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    for (int i = 0; i < calls; ++i) {
        QDBusMessage call = QDBusMessage::createMethodCall(dest, kPath, kPlayer, method);
        call.setAutoStartService(false);
        bus.send(call);
    }
    // The answer comes after every call queued before it: calls from one connection are
    // delivered in the order sent.
    const qint64 busy = ask(bus, dest, 900000);
    const qint64 again = ask(bus, dest, 60000);
    QThread::msleep(static_cast<unsigned long>(settleMs));
    sampling.store(false);
    sampler.join();
    const long after = rssKiB(pid);
    if (busy < 0 || after < 0) {
        std::fprintf(stderr, "the player %s during the flood\n",
                     after < 0 ? "ended" : "did not answer");
        return 1;
    }
    std::printf("flood %s calls %d rss_before_mib %.1f rss_peak_mib %.1f rss_after_mib %.1f "
                "busy_s %.2f answer_after_ms %lld\n",
                qPrintable(method), calls, double(before) / 1024, double(peak.load()) / 1024,
                double(after) / 1024, double(busy) / 1000, static_cast<long long>(again));
    return 0;
}
