#include "desktop/announcer.h"

#include "common/remote_text.h"
#include "desktop/notifier.h"
#include "desktop/now_playing.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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
    const QDBusMessage call = Notifier::notifyCall(lastId_, iconUrl_, cleanedTitle(summary),
                                                   common::cleanRemoteText(body),
                                                   QStringLiteral("x-korvant.schedule"), false);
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
