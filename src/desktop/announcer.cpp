#include "desktop/announcer.h"

#include "common/remote_text.h"
#include "desktop/notifier.h"
#include "desktop/now_playing.h"

#include <QDBusMessage>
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
    Notifier::sendNotify(connection_, call, this, lastId_, waiting_, [this] {
        if (queued_) {
            const auto [nextSummary, nextBody] = *std::exchange(queued_, std::nullopt);
            announce(nextSummary, nextBody);
        }
    });
}

} // namespace desktop
