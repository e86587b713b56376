#include "desktop/desktop_session.h"

#include "common/application_id.h"
#include "common/file_gate.h"
#include "common/program_options.h"
#include "common/quoted_fields.h"
#include "desktop/announcer.h"
#include "desktop/mpris_service.h"
#include "desktop/notifier.h"

#include <QAction>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStandardPaths>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

QString programIconFile(const QString& resource) {
    QFile source(resource); // built into the program
    if (!source.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = source.read(common::fileRule(common::FileKind::CachedFile).cap);
    // The cache is the user's, but whatever stands there is not trusted: the folder must
    // be a folder of this user's (not a link that sends the copy elsewhere), the copy a
    // regular file (not a link, a pipe or a device), read only as far as the gate reads.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QLatin1Char('/') + QString::fromLatin1(common::kApplicationId);
    const QString path = folder + QStringLiteral("/korvant.png");
    if (!QDir().mkpath(folder))
        return {};
    struct stat seen {};
    if (::lstat(QFile::encodeName(folder).constData(), &seen) != 0 || !S_ISDIR(seen.st_mode) ||
        seen.st_uid != ::geteuid())
        return {};
    const common::FileBytes existing = common::readFile(path, common::FileKind::CachedFile);
    if (existing.state == common::FileBytes::State::Read && existing.bytes == bytes)
        return path;
    // Anything else there (an old copy, a link, a pipe) is replaced by a file of our own,
    // made beside it and renamed over its name: never written through.
    if (existing.state == common::FileBytes::State::Unreadable &&
        ::lstat(QFile::encodeName(path).constData(), &seen) == 0 && S_ISDIR(seen.st_mode))
        return {};
    if (existing.state == common::FileBytes::State::Unreadable)
        ::unlink(QFile::encodeName(path).constData());
    return common::saveFileAtomically(path, bytes).isEmpty() ? path : QString();
}

DesktopSession::DesktopSession(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)),
      notifications_(
          common::readProgramOptions(setup_.dataFolder + QLatin1String(common::kOptionsFileName))
              .notifications) {}

DesktopSession::~DesktopSession() = default;

QAction* DesktopSession::addNotificationsEntry(QMenu* menu, QAction* before) {
    entry_ = new QAction(tr("Now-Playing Notifications"), menu);
    entry_->setObjectName("mnuNotifications");
    entry_->setCheckable(true);
    entry_->setChecked(notifications_);
    menu->insertAction(before, entry_);
    QObject::connect(entry_, &QAction::toggled, this, &DesktopSession::setNotifications);
    return entry_;
}

void DesktopSession::setNotifications(bool on) {
    if (on == notifications_)
        return;
    notifications_ = on;
    if (notifier_)
        notifier_->setEnabled(on);
    const QString why =
        common::saveNotifications(setup_.dataFolder + QLatin1String(common::kOptionsFileName), on);
    // The choice holds for this run either way; the user learns it will not outlast it.
    if (!why.isEmpty() && setup_.reportSaveFailure)
        setup_.reportSaveFailure(QLatin1String(common::kOptionsFileName), why);
}

QString DesktopSession::joinBus() {
    if (model_)
        return {};
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {};
    const QString icon = programIconFile(setup_.iconResource);
    const QString artUrl = icon.isEmpty() ? QString() : QUrl::fromLocalFile(icon).toString();
    model_ = std::make_unique<NowPlaying>(setup_.player, setup_.hooks, artUrl);
    notifier_ = std::make_unique<Notifier>(*model_, bus, artUrl, setup_.notificationGapMs);
    notifier_->setEnabled(notifications_);
    mpris_ = std::make_unique<MprisService>(*model_, bus);
    announcer_ = std::make_unique<Announcer>(bus, artUrl);
    if (!pendingSummary_.isEmpty())
        announcer_->announce(pendingSummary_, pendingBody_);
    return mpris_->publish();
}

void DesktopSession::refresh() {
    if (model_)
        model_->refresh();
}

void DesktopSession::announce(const QString& summary, const QString& body) {
    if (announcer_) {
        announcer_->announce(summary, body);
        return;
    }
    pendingSummary_ = summary;
    pendingBody_ = body;
}

} // namespace desktop
