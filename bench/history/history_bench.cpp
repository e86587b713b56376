// Title history under a flood: 90 titles a second for some seconds, from a player, with the
// "Title History" window shown and filtered, against the same window while nothing arrives
// (the baseline, in the same run). Prints how late a 10 ms timer of the window's thread ran
// (median, 99th percentile, worst), the cost of one title, and the file's size and lines
// after the flood against its bound.
//   history_bench [--seconds N] [--rounds N]      (under an X server or offscreen)
#include "fakes.h"
#include "history/history_window.h"
#include "history/title_history.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Lateness {
    double median = 0, p99 = 0, worst = 0;
};

Lateness summarise(std::vector<double> late) {
    std::sort(late.begin(), late.end());
    if (late.empty())
        return {};
    return {late[late.size() / 2], late[late.size() * 99 / 100], late.back()};
}

// Runs the event loop for `seconds` with a 10 ms timer, feeding `perSecond` titles a second
// (none for the baseline); returns the timer's lateness in ms and the time spent adding.
Lateness run(fakes::FakeMediaPlayer& player, int seconds, int perSecond, int& next, double& addMs) {
    std::vector<double> late;
    QElapsedTimer clock;
    clock.start();
    qint64 expected = 10;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        late.push_back(double(clock.nsecsElapsed()) / 1e6 - double(expected));
        expected = clock.elapsed() + 10;
    });
    tick.start(10);
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        QElapsedTimer spent;
        spent.start();
        player.titleText = QStringLiteral("Artist %1 - Title number %1 of the flood").arg(next++);
        Q_EMIT player.changed();
        addMs += double(spent.nsecsElapsed()) / 1e6;
    });
    if (perSecond > 0)
        feed.start(1000 / perSecond);
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return summarise(late);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int seconds = 10;
    int rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QByteArray(argv[i]) == "--seconds")
            seconds = std::max(1, std::atoi(argv[i + 1]));
        else if (QByteArray(argv[i]) == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("history.txt");
    fakes::FakeMediaPlayer player;
    fakes::FakeShell shell;
    history::TitleHistory h(path);
    h.follow(player, [] { return QStringLiteral("Flood FM"); });
    player.setURL("http://127.0.0.1:9/flood.mp3");
    history::HistoryWindow window({h, shell, dir.filePath("korvant.ini"), {}});
    window.show();
    window.txtFilter->setText("7"); // filtered, as a user looking for one would

    int next = 0;
    constexpr int kPerSecond = 90;
    for (int round = 1; round <= rounds; ++round) {
        double idleAdd = 0;
        double floodAdd = 0;
        const int before = next;
        const Lateness idle = run(player, seconds, 0, next, idleAdd);
        const Lateness flood = run(player, seconds, kPerSecond, next, floodAdd);
        const int added = next - before;
        std::printf("round %d  timer lateness ms (median / p99 / worst): idle %.2f / %.2f / %.2f"
                    "  flood %.2f / %.2f / %.2f  titles %d  per title %.3f ms\n",
                    round, idle.median, idle.p99, idle.worst, flood.median, flood.p99, flood.worst,
                    added, added > 0 ? floodAdd / added : 0.0);
        std::fflush(stdout);
    }
    h.saveNow();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    std::printf("history after %d titles: %lld entries in the list, file %lld bytes (bound %lld), "
                "%lld lines (bound %d and a header)\n",
                next, static_cast<long long>(h.entries().size()),
                static_cast<long long>(bytes.size()),
                static_cast<long long>(history::kMaxHistoryFileBytes),
                static_cast<long long>(bytes.count('\n')), history::kMaxEntries);
    return 0;
}
