#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace desktop {

class NowPlaying;

// Now-playing notifications through the desktop's notification server
// (org.freedesktop.Notifications): each new title while the window is in the tray replaces
// the notification shown before, so they never pile up. The call is asynchronous; a slow
// or missing server never holds up the program, and a title that arrives while a call is
// still unanswered waits for its id, so it too replaces rather than adds.
//
// At most one notification goes out per gap: a title that comes sooner waits for the end
// of the gap, and only the latest title then waiting is shown, so a station that changes
// its title many times a second makes one quiet notification every few seconds.
class Notifier : public QObject {
    Q_OBJECT
public:
    // iconUrl: a file:// address of the notification's icon, or empty.
    Notifier(NowPlaying& model, QDBusConnection connection, QString iconUrl, int gapMs,
             QObject* parent = nullptr);

    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }

    // The body of a notification for a station: servers may read markup in the body, so
    // the name is escaped to show as the plain text it is.
    static QString bodyFor(const QString& station);

    // The Notify call of the notification server: replacing `replacesId` (0: none), with
    // the summary as plain text and the body escaped by bodyFor; `category` is the hint
    // that tells the program's kinds of notification apart.
    static QDBusMessage notifyCall(uint replacesId, const QString& iconUrl, const QString& summary,
                                   const QString& body, const QString& category, bool transient);
    // Sends a Notify call with `waiting` set; once it is answered, the id the server gave
    // goes to `lastId`, `waiting` is cleared and `then` runs. Both belong to `context`,
    // which ends the wait when it goes.
    static void sendNotify(const QDBusConnection& connection, const QDBusMessage& call,
                           QObject* context, uint& lastId, bool& waiting,
                           std::function<void()> then);

private:
    void onTitleChanged(const QString& title, const QString& station);
    // Sends the waiting title if the gap since the last one is over and no call is
    // unanswered; otherwise sees to it that it is sent when they are.
    void sendWhenDue();
    void send(const QString& title, const QString& station);

    NowPlaying& model_;
    QDBusConnection connection_;
    QString iconUrl_;
    bool enabled_ = true;
    uint lastId_ = 0;
    int gapMs_;
    QTimer gapTimer_;
    QElapsedTimer sinceSent_;
    bool waiting_ = false; // a Notify call is unanswered
    bool queued_ = false;  // a title waits to be shown
    QString queuedTitle_;
    QString queuedStation_;
};

} // namespace desktop
