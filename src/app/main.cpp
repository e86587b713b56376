// Korvant Lite: builds the real platform pieces and hands them to the main window.

#include "app/desktop_hooks.h"
#include "app/frm_tanro.h"
#include "common/application_id.h"
#include "common/data_folder.h"
#include "common/module_library.h"
#include "desktop/desktop_session.h"
#include "directory/directory_module.h"
#include "favourites/playlist_chooser.h"
#include "platform/gst/gst_module.h"
#include "platform/gst/lazy_media_player.h"
#include "platform/qt_folder_chooser.h"
#include "platform/qt_message_box.h"
#include "platform/tray/qt_notify_area.h"
#include "platform/web/lazy_web_browser.h"
#include "platform/web/qt_shell.h"
#include "playlists/playlists_module.h"
#include "schedule/autostart.h"
#include "schedule/schedule.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTimer>

#ifndef KORVANT_COMMUNITY_HOST
#error "KORVANT_COMMUNITY_HOST must be set by the build"
#endif
#ifndef KORVANT_DIRECTORY_SERVERS
#error "KORVANT_DIRECTORY_SERVERS must be set by the build (empty for DNS discovery)"
#endif

int main(int argc, char** argv) {
    // No shared OpenGL context here: making one at start-up loads the whole GL driver
    // (tens of MiB) for a browser that may never be opened. The browser's loader makes
    // it just before the web engine arrives.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvant Lite"));
    // The launcher's name: the window's application id under Wayland. On X11 the window's
    // class is the application name above, which the launcher's StartupWMClass matches.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(common::kApplicationId));
    QApplication::setApplicationVersion(QStringLiteral(KORVANT_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/korvant.png")));

    // Each module is loaded from the program's folder when a feature first needs it.
    // The player's module may also be loaded ahead, on a thread of its own, once the user
    // shows the intent to play (see app::PlayIntent).
    platform::LazyMediaPlayer player(
        common::moduleMaker<platform::GstModule>({}, QString()),
        common::moduleLoader<platform::GstModule>(QCoreApplication::applicationDirPath()));
    platform::QtNotifyArea notifyArea;
    platform::QtShell shell;
    platform::LazyWebBrowserFactory browsers;
    platform::QtMessageBox messages;
    favourites::QtPlaylistChooser playlistFiles;
    platform::QtFolderChooser folders;

    // The player outlives the window: its end, at the program's, ends a recording under way
    // with what was written kept.
    app::frmTANRO window({player, notifyArea, shell, browsers, messages, folders,
                          common::dataFolder(), QStringLiteral(KORVANT_COMMUNITY_HOST),
                          [] { QCoreApplication::exit(0); }});
    const QString userAgent = QStringLiteral("KorvantLite/" KORVANT_VERSION);
    window.setStationDirectory(common::moduleMaker<directory::DirectoryModule>(
        {}, QStringLiteral(KORVANT_DIRECTORY_SERVERS), userAgent));
    window.setPlaylistFiles(playlistFiles,
                            common::moduleMaker<playlists::PlaylistsModule>({}, userAgent));
    window.Form_Load();
    // Started at login (the schedule's autostart entry): straight to the tray.
    if (QCoreApplication::arguments().contains(QLatin1String(schedule::kTrayArgument)) &&
        !window.isInTray())
        window.cmdAddtray_Click();

    desktop::DesktopSession desktopSession(
        {player, app::desktopHooks(window), common::dataFolder(), QStringLiteral(":/korvant.png"),
         [&window, &messages](const QString& fileName, const QString& why) {
             messages.show(&window,
                           QObject::tr("%1 could not be saved, so the file keeps its earlier "
                                       "contents.\n\n%2")
                               .arg(QDir::toNativeSeparators(common::dataFile(fileName)), why),
                           QStringLiteral("Korvant Lite"), platform::MessageBox::Icon::Warning);
         }});
    desktopSession.addNotificationsEntry(window.mnuSettings, window.mnuAbout);
    QObject::connect(&window.schedule(), &schedule::Schedule::notice, &desktopSession,
                     &desktop::DesktopSession::announce);
    QObject::connect(&window.schedule(), &schedule::Schedule::noteChanged, &desktopSession,
                     &desktop::DesktopSession::refresh);

    if (!window.isInTray())
        window.show();
    // The session bus is joined a moment after the window has been handed to the display:
    // joining costs under a millisecond, but run before the window's first map it was seen
    // to delay it by several, and no media key or widget needs the player sooner.
    QTimer::singleShot(200, &desktopSession, [&desktopSession] { desktopSession.joinBus(); });
    // The schedule is read, and its missed and due entries looked at, once the window is up.
    QTimer::singleShot(200, &window, [&window] { window.startSchedule(); });
    return QApplication::exec();
}
