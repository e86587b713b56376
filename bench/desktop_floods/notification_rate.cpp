// How many now-playing notifications a station that changes its title very often sends
// to the desktop: the program's desktop session (as the program makes it) follows a player
// whose title changes 60 times a second while the window is in the tray, on a private
// session bus whose notification server counts the Notify calls. The baseline is the
// number of titles announced over the same time.
//   notification_rate [--seconds 10] [--per-second 60]
// Prints:
//   notifications <n> in <s> s: <rate>/s (titles <t>: <rate>/s); last shown "<title>"
//   (the latest title: yes|no)
#include "fakes.h"
#include "private_bus.h"
#include "wait.h"

#include "desktop/desktop_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

class CountingNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    int calls = 0;
    QString last;

public Q_SLOTS:
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary,
                const QString&, const QStringList&, const QVariantMap&, int) {
        ++calls;
        last = summary;
        return replacesId != 0 ? replacesId : 7;
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&args](const char* name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    const int seconds = std::max(1, option("--seconds", 10));
    const int perSecond = std::clamp(option("--per-second", 60), 1, 1000);

    testsupport::PrivateBus bus;
    if (bus.address().isEmpty()) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    QTemporaryDir dir;
    qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
    QDBusConnection server = bus.connect(QStringLiteral("notification server"));
    CountingNotificationServer notifications;
    server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                          QDBusConnection::ExportAllSlots);
    server.registerService(QStringLiteral("org.freedesktop.Notifications"));

    fakes::FakeMediaPlayer player;
    desktop::ProgramHooks hooks;
    hooks.stationNames = [] { return QStringList{"Fast Titles"}; };
    hooks.stationUrls = [] { return QStringList{"http://127.0.0.1:9/fast"}; };
    hooks.hiddenInTray = [] { return true; };
    desktop::DesktopSession session(
        {player, hooks, dir.path() + "/", QStringLiteral(":/none.png"), {}});
    QMenu menu;
    session.addNotificationsEntry(&menu);
    session.joinBus();
    player.setURL(QStringLiteral("http://127.0.0.1:9/fast"));
    player.state = platform::psPlaying;

    int titles = 0;
    QString latest;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1000 / perSecond);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        latest = QStringLiteral("Title %1").arg(++titles);
        player.titleText = latest;
        Q_EMIT player.changed();
    });
    QElapsedTimer clock;
    clock.start();
    ticker.start();
    testsupport::waitFor([&] { return clock.elapsed() >= seconds * 1000; }, seconds * 1000 + 1000);
    ticker.stop();
    const double elapsed = double(clock.elapsed()) / 1000;
    const int sent = notifications.calls;
    // The latest title is shown within a few seconds of the last change.
    const bool latestShown =
        testsupport::waitFor([&] { return notifications.last == latest; }, 10000);
    std::printf("notifications %d in %.1f s: %.2f/s (titles %d: %.1f/s); last shown \"%s\" (the "
                "latest title: %s)\n",
                sent, elapsed, sent / elapsed, titles, titles / elapsed,
                qPrintable(notifications.last), latestShown ? "yes" : "no");
    return 0;
}

#include "notification_rate.moc"
