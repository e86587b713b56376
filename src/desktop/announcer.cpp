#include "desktop/announcer.h"

#include "common/application_id.h"
#include "desktop/notifier.h"
#include "desktop/now_playing.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace desktop {

Announcer::Announcer(QDBusConnection connection, QString iconUrl, QObject* parent)
    : QObject(parent), connection_(std::move(connection)), iconUrl_(std::move(iconUrl)) {}

void Announcer::announce(const QString& summary, const QString& body) {
    if (!connection_.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(common::kApplicationId));
    hints.insert(QStringLiteral("category"), QStringLiteral("x-korvant.schedule"));
    call << QString::fromLatin1(common::kApplicationName) << lastId_ << iconUrl_
         << cleanedTitle(summary) << Notifier::bodyFor(body) << QStringList() << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (!reply.isError())
            lastId_ = reply.value();
    });
}

} // namespace desktop
