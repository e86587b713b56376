#pragma once

#include "schedule/schedule_entry.h"

#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QTreeWidget;

namespace schedule {

class Scheduler;

// The "Schedule" window: the list of entries (each can be switched off in its first column),
// a form for one entry (time; days of the week or once on a date; favourite; wake, record
// or stop, with the fade or the recording's length), the next entry, what the schedule did
// last, and the option "Start at login in the tray".
class ScheduleWindow final : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<QStringList()> slotNames; // the ten favourites' names, slot order
        // Turns starting at login on or off; returns why it could not, or empty.
        std::function<QString(bool on)> setStartAtLogin;
        bool startAtLogin = false; // as the options file says
    };

    ScheduleWindow(Scheduler& scheduler, Hooks hooks, QWidget* parent = nullptr);

    // The entry the form describes.
    Entry formEntry() const;
    void showInForm(const Entry& entry);
    void addFromForm();
    void applyToSelected();
    void removeSelected();
    // What the schedule last did, shown under the list.
    void showLast(const QString& text);
    // The text of the next entry's line, as the tray menu shows it too.
    QString nextText() const;

    QTreeWidget* lstEntries;
    QTimeEdit* tmeTime;
    std::array<QCheckBox*, 7> chkDay{};
    QCheckBox* chkOnce;
    QDateEdit* dteOnce;
    QComboBox* cmbStation;
    QComboBox* cmbAction;
    QSpinBox* spnFade;
    QSpinBox* spnMinutes;
    QPushButton* cmdAdd;
    QPushButton* cmdApply;
    QPushButton* cmdRemove;
    QLabel* lblNext;
    QLabel* lblLast;
    QCheckBox* chkStartAtLogin;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void fillStations();
    void formChanged();
    void selectionChanged();
    void report(const QString& why);
    QString station(int slot) const;
    int selectedIndex() const;

    Scheduler& scheduler_;
    Hooks hooks_;
    bool refreshing_ = false;
};

// "Next: Wake with Radio X, Mon 07:00", or that nothing is due.
QString nextEntryText(const Scheduler& scheduler, const std::function<QString(int)>& station);

} // namespace schedule
