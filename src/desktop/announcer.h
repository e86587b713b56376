#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

namespace desktop {

// Desktop notifications of what the program did by itself (an alarm, a timed recording),
// through org.freedesktop.Notifications. Each replaces the one it sent before, so they never
// pile up; they are sent whether or not the window is in the tray and whatever the
// now-playing option says. The call is asynchronous: a slow or missing server never holds
// up the program.
class Announcer : public QObject {
    Q_OBJECT
public:
    // iconUrl: a file:// address of the notification's icon, or empty.
    Announcer(QDBusConnection connection, QString iconUrl, QObject* parent = nullptr);

    // summary is plain text; body is shown as plain text too (escaped, as servers may read
    // markup there).
    void announce(const QString& summary, const QString& body);

private:
    QDBusConnection connection_;
    QString iconUrl_;
    uint lastId_ = 0;
    bool waiting_ = false; // a Notify call is unanswered
    std::optional<std::pair<QString, QString>> queued_;
};

} // namespace desktop
