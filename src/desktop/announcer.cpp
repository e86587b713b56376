#include "desktop/announcer.h"

#include "common/application_id.h"
#include "common/remote_text.h"
#include "desktop/notifier.h"
#include "desktop/now_playing.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <utility>

namespace desktop {

Announcer::Announcer(QDBusConnection connection, QString iconUrl, QObject* parent)
    : QObject(parent), connection_(std::move(connection)), iconUrl_(std::move(iconUrl)) {}

void Announcer::announce(const QString& summary, const QString& body) {
    if (!connection_.isConnected())
        return;
    // One that comes while a call is unanswered waits for its id, so that it too replaces.
    if (waiting_) {
        queued_ = {summary, body};
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(common::kApplicationId));
    hints.insert(QStringLiteral("category"), QStringLiteral("x-korvant.schedule"));
    call << QString::fromLatin1(common::kApplicationName) << lastId_ << iconUrl_
         << cleanedTitle(summary) << Notifier::bodyFor(common::cleanRemoteText(body))
         << QStringList() << hints << -1;
    waiting_ = true;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (!reply.isError())
            lastId_ = reply.value();
        waiting_ = false;
        if (queued_) {
            const auto [nextSummary, nextBody] = *std::exchange(queued_, std::nullopt);
            announce(nextSummary, nextBody);
        }
    });
}

} // namespace desktop
