#pragma once

#include "desktop/now_playing.h"

#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace desktop {

class Announcer;
class MprisService;
class Notifier;

// The program's presence on the desktop: the media-player interface on the session bus,
// now-playing notifications and the menu entry that turns them on and off.
//
// Making it costs no bus traffic; joinBus() joins the session bus, and is meant to run once
// the window is on screen. Without a session bus (a bare X session, a dead address) joinBus()
// does nothing and says nothing: the program runs as it would without a desktop.
class DesktopSession : public QObject {
    Q_OBJECT
public:
    struct Setup {
        platform::MediaPlayer& player;
        ProgramHooks hooks;
        QString dataFolder;   // ends with a slash; holds the options file
        QString iconResource; // the program icon, shown beside the track and notifications
        // Tells the user an options file could not be saved (its name and why).
        std::function<void(const QString& fileName, const QString& why)> reportSaveFailure;
        // The least time between two now-playing notifications: a few seconds, so that a
        // station changing its title very often does not fill the screen with them.
        int notificationGapMs = 5000;
    };

    explicit DesktopSession(Setup setup, QObject* parent = nullptr);
    ~DesktopSession() override;

    // A checkable entry "Now-Playing Notifications" inserted into `menu` before `before`
    // (or at its end); it shows and changes the saved option.
    QAction* addNotificationsEntry(QMenu* menu, QAction* before = nullptr);

    // Joins the session bus. Returns the media-player bus name taken, or empty when there is
    // no bus or the name could not be had (the program carries on either way).
    QString joinBus();

    NowPlaying& nowPlaying() { return *model_; }
    // Reads the player and the program's hooks again (a hook's answer changed by itself).
    void refresh();

    // A notification of what the program did by itself (an alarm went off, a recording
    // ended): always shown, each replacing the last. One made before the bus is joined is
    // shown as it is joined.
    void announce(const QString& summary, const QString& body);

private:
    void setNotifications(bool on);

    Setup setup_;
    bool notifications_ = true;
    std::unique_ptr<NowPlaying> model_;
    std::unique_ptr<MprisService> mpris_;
    std::unique_ptr<Notifier> notifier_;
    std::unique_ptr<Announcer> announcer_;
    QString pendingSummary_;
    QString pendingBody_;
    QAction* entry_ = nullptr;
};

// Copies the icon in `resource` to the user's cache folder for the desktop's media widgets
// (once) and returns the copy's path, or empty when there is none. The copy is read through
// the file gate and written as a file of the program's own, renamed into place: never
// through a link, and never into a folder that is a link or another user's.
QString programIconFile(const QString& resource);

} // namespace desktop
