/*
 * Turns each new now-playing title from NowPlaying into a desktop notification over D-Bus, at most
 * one per gap. onTitleChanged keeps only the latest title and station and calls sendWhenDue.
 * sendWhenDue waits while the single-shot gap timer runs or a call is unanswered, then send builds
 * the Notify message with notifyCall and passes it to sendNotify. The id in the server's reply is
 * stored in lastId_ and given as replacesId on the next call, and the reply handler calls
 * sendWhenDue again to send any title that queued meanwhile.
 */
#include "desktop/notifier.h"

#include "common/application_id.h"
#include "desktop/now_playing.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace desktop {

Notifier::Notifier(NowPlaying& model, QDBusConnection connection, QString iconUrl, int gapMs,
                   QObject* parent)
    : QObject(parent), model_(model), connection_(std::move(connection)),
      iconUrl_(std::move(iconUrl)), gapMs_(gapMs) {
    // NowPlaying emits this only for a new, non-empty cleaned title, so an empty title never
    // reaches the queue.
    connect(&model_, &NowPlaying::titleChanged, this, &Notifier::onTitleChanged);
    gapTimer_.setSingleShot(true);
    // When the remaining gap runs out, the queued title gets another chance to go out.
    connect(&gapTimer_, &QTimer::timeout, this, &Notifier::sendWhenDue);
}

void Notifier::setEnabled(bool on) {
    enabled_ = on;
    // Dropping the queued title means a timer that is still running finds nothing to send, even if
    // notifications are turned on again before it fires.
    if (!on)
        queued_ = false;
}

QString Notifier::bodyFor(const QString& station) {
    return station.toHtmlEscaped();
}

QDBusMessage Notifier::notifyCall(uint replacesId, const QString& iconUrl, const QString& summary,
                                  const QString& body, const QString& category, bool transient) {
    // Notify takes the app name, replaces id, icon, summary, body, actions, hints and an expiry in
    // milliseconds, in that order; the -1 at the end leaves the expiry to the server.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(common::kApplicationId));
    hints.insert(QStringLiteral("category"), category);
    // The transient hint asks the server not to keep the notification once it has been shown.
    if (transient)
        hints.insert(QStringLiteral("transient"), true);
    // The summary is plain text by definition; only the body may be read as markup.
    call << QString::fromLatin1(common::kApplicationName) << replacesId << iconUrl << summary
         << bodyFor(body) << QStringList() << hints << -1;
    return call;
}

void Notifier::onTitleChanged(const QString& title, const QString& station) {
    if (!enabled_ || !model_.hiddenInTray() || !connection_.isConnected())
        return;
    queued_ = true;
    queuedTitle_ = title;
    queuedStation_ = station;
    sendWhenDue();
}

void Notifier::sendWhenDue() {
    if (!queued_ || waiting_ || gapTimer_.isActive())
        return;
    // With nothing sent yet, the elapsed time counts as a full gap, so the first title goes out at
    // once. For example, with a gapMs_ of 5000 and 1200 ms since the last send, the timer starts
    // for 3800 ms.
    const qint64 since = sinceSent_.isValid() ? sinceSent_.elapsed() : gapMs_;
    if (since < gapMs_) {
        gapTimer_.start(static_cast<int>(gapMs_ - since));
        return;
    }
    queued_ = false;
    // The window may have come back, or the notifications been turned off, meanwhile.
    if (enabled_ && model_.hiddenInTray() && connection_.isConnected())
        send(queuedTitle_, queuedStation_);
}

void Notifier::send(const QString& title, const QString& station) {
    const QDBusMessage call = notifyCall(lastId_, iconUrl_, title, station,
                                         QStringLiteral("x-korvant.now-playing"), true);
    // The gap is measured from the moment the call leaves, not from the moment it is answered.
    sinceSent_.start();
    sendNotify(connection_, call, this, lastId_, waiting_, [this] { sendWhenDue(); });
}

void Notifier::sendNotify(const QDBusConnection& connection, const QDBusMessage& call,
                          QObject* context, uint& lastId, bool& waiting,
                          std::function<void()> then) {
    waiting = true;
    // The watcher is a child of context, so it is deleted along with the notifier if no reply ever
    // comes.
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [&lastId, &waiting, then = std::move(then)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         // A failed call leaves lastId unchanged, so the next notification
                         // replaces the last one that succeeded, or none while the id is still 0.
                         const QDBusPendingReply<uint> reply = *w;
                         if (!reply.isError())
                             lastId = reply.value();
                         waiting = false;
                         then();
                     });
}

} // namespace desktop
