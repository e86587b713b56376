/*
 * Ties the scheduler, its actions on the player, the schedule window and the tray's next-entry
 * line into one object that the main window drives. The constructor fills in system clocks for any
 * left empty, builds the scheduler over the schedule file in the data folder, and gives the
 * actions lambdas that look up station names, addresses and the wake-up tone through the hooks.
 * Due entries go on to the actions, missed ones become notices, and each change refreshes the tray
 * line and emits nextChanged(). Notices from either source pass through tell(), which keeps the
 * latest for a window made later.
 */
#include "schedule/schedule.h"

#include "common/data_folder.h"
#include "common/program_options.h"
#include "common/remote_text.h"
#include "schedule/autostart.h"
#include "schedule/schedule_window.h"
#include "schedule/wake_tone.h"

#include <QAction>
#include <QMenu>
#include <chrono>

namespace schedule {

namespace {

// Counts from the steady clock, which does not jump when the wall clock is set.
qint64 steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Only empty members are filled, so a test can replace one clock and keep the system's others.
Schedule::Clocks withSystemClocks(Schedule::Clocks clocks) {
    if (!clocks.wall)
        clocks.wall = [] { return QDateTime::currentDateTimeUtc(); };
    if (!clocks.zone)
        clocks.zone = [] { return QTimeZone::systemTimeZone(); };
    if (!clocks.steady)
        clocks.steady = steadyMilliseconds;
    if (!clocks.toneFile)
        clocks.toneFile = [](QString* why) { return wakeToneFile(why); };
    return clocks;
}

} // namespace

Schedule::Schedule(platform::MediaPlayer& player, const QString& dataFolder, Hooks hooks,
                   QObject* parent)
    : Schedule(player, dataFolder, std::move(hooks), Clocks{}, parent) {}

// Members are initialised in their declared order, so clocks_ is complete before scheduler_ and
// actions_ take its wall clock, zone and steady clock.
Schedule::Schedule(platform::MediaPlayer& player, const QString& dataFolder, Hooks hooks,
                   Clocks clocks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), clocks_(withSystemClocks(std::move(clocks))),
      scheduler_(dataFolder + QLatin1String(kScheduleFileName), clocks_.wall, clocks_.zone),
      actions_(
          player,
          {hooks_.playSlot, [this](int slot) { return station(slot); },
           [this](int slot) { return hooks_.slotUrls ? hooks_.slotUrls().value(slot) : QString(); },
           hooks_.recordingRequest,
           [this](QString* why) {
               // Each time the actions ask for the tone, its path is kept in tone_, so that
               // isTone() can recognise it when the player reports it.
               tone_ = clocks_.toneFile(why);
               return tone_;
           }},
          clocks_.steady) {
    connect(&scheduler_, &Scheduler::due, &actions_, &ScheduleActions::carryOut);
    connect(&scheduler_, &Scheduler::missed, this, [this](const Entry& entry, const QDateTime& at) {
        // The grace is shown as kGraceMs / 60000, an integer division, so any part of a minute is
        // dropped.
        tell(tr("Missed: %1").arg(Words::what(entry, station(entry.slot))),
             tr("It was due at %1, when the program was not running or the computer slept; "
                "entries run only within %2 minutes of their time.")
                 .arg(at.toTimeZone(scheduler_.zone()).toString(QStringLiteral("HH:mm")))
                 .arg(kGraceMs / 60000));
    });
    connect(&scheduler_, &Scheduler::changed, this, &Schedule::showNext);
    connect(&actions_, &ScheduleActions::notice, this, &Schedule::tell);
    connect(&actions_, &ScheduleActions::noteChanged, this, &Schedule::noteChanged);
}

Schedule::~Schedule() = default;

// A slot whose name is empty after cleaning and trimming, or any slot when there is no slotNames
// hook, reads as "favourite N" with N = slot + 1: slot 0 is "favourite 1".
QString Schedule::station(int slot) const {
    const QString name =
        common::cleanRemoteText(hooks_.slotNames ? hooks_.slotNames().value(slot) : QString())
            .trimmed();
    return name.isEmpty() ? tr("favourite %1").arg(slot + 1) : name;
}

void Schedule::start() {
    // Repeated calls do nothing, since showWindow() calls start() as well.
    if (scheduler_.isStarted())
        return;
    scheduler_.start();
    // Made now, so that a full disk at the alarm's time cannot keep it from sounding.
    bool wakes = false;
    // Only an enabled wake entry makes the tone file at start; disabled wake entries and other
    // actions leave it to be made when an alarm sounds.
    for (const Entry& e : scheduler_.entries())
        wakes = wakes || (e.enabled && e.action == Action::Wake);
    if (wakes)
        tone_ = clocks_.toneFile(nullptr);
    // The program may have moved since the entry was written: it names this one.
    if (common::readProgramOptions(hooks_.optionsFile).startAtLogin &&
        common::readFile(autostartFile(), common::FileKind::DesktopEntry).bytes !=
            autostartEntry(hooks_.program))
        setStartAtLogin(true);
}

void Schedule::showWindow(QWidget* parent) {
    // The window is made once and kept, so later calls only show and raise it.
    if (!window_) {
        ScheduleWindow::Hooks hooks;
        hooks.slotNames = hooks_.slotNames;
        hooks.setStartAtLogin = [this](bool on) { return setStartAtLogin(on); };
        // The window's start-at-login choice begins from the options file as it reads now.
        hooks.startAtLogin = common::readProgramOptions(hooks_.optionsFile).startAtLogin;
        // Started before the window is made, so that the window sees the loaded entries.
        start();
        window_ = std::make_unique<ScheduleWindow>(scheduler_, std::move(hooks), parent);
        // Replays the last notice, which may have come before the window existed.
        if (!last_.isEmpty())
            window_->showLast(last_);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void Schedule::addTrayEntry(QMenu* menu, QAction* before) {
    // The menu owns the action; it stays disabled and hidden until showNext() gives it a line.
    trayEntry_ = new QAction(menu);
    trayEntry_->setObjectName("mnuNextEntry");
    trayEntry_->setEnabled(false);
    trayEntry_->setVisible(false);
    menu->insertAction(before, trayEntry_);
}

QString Schedule::nextText() const {
    return nextEntryText(scheduler_, [this](int slot) { return station(slot); });
}

void Schedule::showNext() {
    // With no entries the line is empty, which hides the tray entry and emits nextChanged() with
    // an empty text.
    const QString line = scheduler_.entries().isEmpty() ? QString() : nextText();
    if (trayEntry_ != nullptr) {
        trayEntry_->setText(common::menuCaption(line));
        trayEntry_->setVisible(!line.isEmpty());
    }
    Q_EMIT nextChanged(line);
}

bool Schedule::isTone(const QString& url) const {
    // An empty tone path never matches, so an empty url is not taken for the tone.
    return !tone_.isEmpty() && url == tone_;
}

void Schedule::tell(const QString& summary, const QString& body) {
    // The local time, as "HH:mm ", starts the kept line, for example "07:30 Missed: …: …".
    last_ = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm ")) + summary +
            QStringLiteral(": ") + body;
    if (window_)
        window_->showLast(last_);
    Q_EMIT notice(summary, body);
}

QString Schedule::setStartAtLogin(bool on) {
    // Autostart is changed first; if that fails, the option is not saved and the error goes back
    // to the window.
    QString why = schedule::setStartAtLogin(on, hooks_.program);
    if (!why.isEmpty())
        return tr("Starting at login could not be turned %1: %2")
            .arg(on ? tr("on") : tr("off"), why);
    why = common::saveStartAtLogin(hooks_.optionsFile, on);
    // A failed save is only reported through the hook: autostart has changed already, so the call
    // still returns no error.
    if (!why.isEmpty() && hooks_.reportSaveFailure)
        hooks_.reportSaveFailure(QLatin1String(common::kOptionsFileName), why);
    return {};
}

} // namespace schedule
