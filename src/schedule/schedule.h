#pragma once

#include "platform/media_player.h"
#include "schedule/schedule_actions.h"
#include "schedule/scheduler.h"

#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace schedule {

class ScheduleWindow;

// Alarms and timed recordings, as the main window composes them: the scheduler, what its
// entries do to the player, the "Schedule" window (made when first opened), the tray menu's
// line with the next entry and the option to start at login.
//
// Making it reads nothing: start() reads the schedule and begins to keep watch, and is meant
// to run once the window is on screen (or in the tray).
class Schedule : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int slot)> playSlot; // as the tray's station entry for the slot
        std::function<QStringList()> slotNames; // the ten favourites, slot order
        std::function<QStringList()> slotUrls;
        std::function<platform::MediaPlayer::RecordingRequest()> recordingRequest;
        QString optionsFile; // korvant.ini, with its path
        QString program;     // the program file, for the autostart entry
        // Tells the user the options file could not be saved (its name and why).
        std::function<void(const QString& fileName, const QString& why)> reportSaveFailure;
    };
    // Clocks other than the system's, for tests; each left empty is the system's.
    struct Clocks {
        Scheduler::WallClock wall;
        Scheduler::Zone zone;
        WakeUp::Clock steady;
        std::function<QString(QString* why)> toneFile;
    };

    Schedule(platform::MediaPlayer& player, const QString& dataFolder, Hooks hooks,
             QObject* parent = nullptr);
    Schedule(platform::MediaPlayer& player, const QString& dataFolder, Hooks hooks, Clocks clocks,
             QObject* parent = nullptr);
    ~Schedule() override;

    void start();
    // Shows the "Schedule" window, made the first time.
    void showWindow(QWidget* parent);
    // The tray menu's "Next: …" line, put into `menu` before `before`; shown once the
    // schedule has entries.
    void addTrayEntry(QMenu* menu, QAction* before);

    // What the schedule last did, while it describes what plays (for the media widgets).
    QString note() const { return actions_.note(); }
    // Whether `url` is the built-in wake-up tone's file.
    bool isTone(const QString& url) const;
    QString nextText() const;

    Scheduler& scheduler() { return scheduler_; }
    ScheduleActions& actions() { return actions_; }
    ScheduleWindow* window() const { return window_.get(); }
    QAction* trayEntry() const { return trayEntry_; }

Q_SIGNALS:
    // What the schedule did, for a desktop notification.
    void notice(const QString& summary, const QString& body);
    void noteChanged();
    // The next entry's line changed: its text, or empty while the schedule has no entries.
    void nextChanged(const QString& line);

private:
    void showNext();
    void tell(const QString& summary, const QString& body);
    QString station(int slot) const;
    QString setStartAtLogin(bool on);

    Hooks hooks_;
    Clocks clocks_;
    mutable QString tone_;
    Scheduler scheduler_;
    ScheduleActions actions_;
    std::unique_ptr<ScheduleWindow> window_;
    QAction* trayEntry_ = nullptr;
    QString last_; // what the schedule did last, for a window made later
};

} // namespace schedule
