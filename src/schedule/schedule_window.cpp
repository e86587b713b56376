/*
 * Builds the Schedule window: a list of the scheduler's entries and a form for one entry, and
 * turns the user's actions into calls on Scheduler (addEntry, replaceEntry, removeEntry), showing
 * any reason they return in the last-action label. Scheduler's changed signal drives refresh,
 * which rebuilds every row from scheduler_.entries() in order, so row i is always entry i, and
 * then reselects the same row number. While it rebuilds, refreshing_ is set, so the selection and
 * check-state signals the rebuild emits are not taken as the user's acts. Picking a row copies its
 * entry into the form, and formChanged enables only the fields that the form's mode and action
 * use.
 */
#include "schedule/schedule_window.h"

#include "common/remote_text.h"
#include "schedule/scheduler.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTreeWidget>

namespace schedule {

namespace {

// Column indices of the entry list; cColumns comes last and so equals their count (five), which is
// used as the list's column count.
enum Column { cOn, cTime, cDays, cStation, cAction, cColumns };

} // namespace

// Words the next occurrence in the scheduler's zone, measuring "today" and "tomorrow" against the
// scheduler's own clock rather than the system's. For example, with now Monday 22:00 and the next
// entry Tuesday 07:00, it gives "tomorrow 07:00"; two or more days ahead, it gives the weekday,
// date and time instead.
QString nextEntryText(const Scheduler& scheduler, const std::function<QString(int)>& station) {
    const std::optional<Occurrence> next = scheduler.next();
    if (!next)
        return ScheduleWindow::tr("Next: nothing scheduled");
    // next() was computed from this same list a moment earlier, so its index is in range.
    const Entry& entry = scheduler.entries()[next->entry];
    const QDateTime at = next->at.toTimeZone(scheduler.zone());
    // Today is taken in the zone, not in UTC: late in the evening the UTC date may already be the
    // next day.
    const QDate today = scheduler.now().toTimeZone(scheduler.zone()).date();
    const QString time = at.toString(QStringLiteral("HH:mm"));
    const QString when = at.date() == today ? ScheduleWindow::tr("today %1").arg(time)
                         : at.date() == today.addDays(1)
                             ? ScheduleWindow::tr("tomorrow %1").arg(time)
                             : at.toString(QStringLiteral("ddd d MMM HH:mm"));
    return ScheduleWindow::tr("Next: %1, %2").arg(Words::what(entry, station(entry.slot)), when);
}

ScheduleWindow::ScheduleWindow(Scheduler& scheduler, Hooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), lstEntries(new QTreeWidget(this)), tmeTime(new QTimeEdit(this)),
      chkOnce(new QCheckBox(tr("&Once on"), this)), dteOnce(new QDateEdit(this)),
      cmbStation(new QComboBox(this)), cmbAction(new QComboBox(this)), spnFade(new QSpinBox(this)),
      spnMinutes(new QSpinBox(this)), cmdAdd(new QPushButton(tr("&Add"), this)),
      cmdApply(new QPushButton(tr("C&hange"), this)),
      cmdRemove(new QPushButton(tr("&Remove"), this)), lblNext(new QLabel(this)),
      lblLast(new QLabel(this)),
      chkStartAtLogin(new QCheckBox(tr("Start at login in the tray"), this)), scheduler_(scheduler),
      hooks_(std::move(hooks)) {
    setObjectName("frmSchedule");
    setWindowTitle(tr("Schedule"));

    lstEntries->setObjectName("lstEntries");
    lstEntries->setAccessibleName(tr("Entries"));
    lstEntries->setColumnCount(cColumns);
    lstEntries->setHeaderLabels({tr("On"), tr("Time"), tr("Days"), tr("Station"), tr("Action")});
    lstEntries->setRootIsDecorated(false);
    lstEntries->setUniformRowHeights(true);
    lstEntries->setAllColumnsShowFocus(true);
    lstEntries->header()->setSectionResizeMode(cStation, QHeaderView::Stretch);
    connect(lstEntries, &QTreeWidget::itemSelectionChanged, this,
            &ScheduleWindow::selectionChanged);
    // Switching an entry on or off in the list is a change of its own, made once the list
    // has finished reporting it: the change refills the list, item included.
    connect(lstEntries, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Rows match entries one to one because refresh builds them in order, so the row number is
        // the entry's index.
        const int index = lstEntries->indexOfTopLevelItem(item);
        // refresh's own setCheckState calls also emit itemChanged, and refreshing_ drops them;
        // edits to any other column, or to a row that no longer matches an entry, are ignored.
        if (refreshing_ || column != cOn || index < 0 || index >= scheduler_.entries().size())
            return;
        const bool on = item->checkState(cOn) == Qt::Checked;
        QMetaObject::invokeMethod(
            this,
            [this, index, on] {
                // The list may have shrunk between the click and this queued call, so the index is
                // checked again.
                if (index >= scheduler_.entries().size())
                    return;
                // Only enabled is changed on a copy of the stored entry; replaceEntry then settles
                // it, so switching an entry back on does not fire it for times already past.
                Entry entry = scheduler_.entries()[index];
                entry.enabled = on;
                report(scheduler_.replaceEntry(index, entry));
            },
            Qt::QueuedConnection);
    });

    tmeTime->setObjectName("tmeTime");
    tmeTime->setDisplayFormat(QStringLiteral("HH:mm"));
    tmeTime->setTime(Entry().time);
    tmeTime->setAccessibleName(tr("Time"));
    auto* days = new QHBoxLayout;
    const QStringList dayNames{tr("Mon"), tr("Tue"), tr("Wed"), tr("Thu"),
                               tr("Fri"), tr("Sat"), tr("Sun")};
    // Box d stands for bit d of Entry::days, with 0 for Monday, as formEntry and showInForm read
    // and write it; Monday to Friday (d below 5) start checked.
    for (int d = 0; d < 7; ++d) {
        chkDay[d] = new QCheckBox(dayNames[d], this);
        chkDay[d]->setObjectName(QStringLiteral("chkDay%1").arg(d));
        chkDay[d]->setChecked(d < 5);
        days->addWidget(chkDay[d]);
    }
    chkOnce->setObjectName("chkOnce");
    dteOnce->setObjectName("dteOnce");
    dteOnce->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dteOnce->setCalendarPopup(true);
    dteOnce->setAccessibleName(tr("Date"));
    days->addSpacing(12);
    days->addWidget(chkOnce);
    days->addWidget(dteOnce);
    days->addStretch(1);

    cmbStation->setObjectName("cmbStation");
    cmbAction->setObjectName("cmbAction");
    // Each item carries its action as data, read back with currentData and found with findData, so
    // the items' order does not matter.
    for (const Action a : {Action::Wake, Action::Record, Action::Stop})
        cmbAction->addItem(Words::action(a), int(a));
    spnFade->setObjectName("spnFade");
    spnFade->setRange(0, Entry::kMaxFadeSeconds);
    spnFade->setSuffix(tr(" s"));
    spnFade->setValue(60);
    spnMinutes->setObjectName("spnMinutes");
    // The ranges follow Entry's limits; a recording lasts at least one minute.
    spnMinutes->setRange(1, Entry::kMaxMinutes);
    spnMinutes->setSuffix(tr(" min"));
    spnMinutes->setValue(60);

    auto* form = new QFormLayout;
    form->addRow(tr("&Time:"), tmeTime);
    form->addRow(tr("Days:"), days);
    form->addRow(tr("&Station:"), cmbStation);
    form->addRow(tr("A&ction:"), cmbAction);
    form->addRow(tr("&Fade in over:"), spnFade);
    form->addRow(tr("Record &for:"), spnMinutes);
    // Each field takes its accessible name from its form label without the mnemonic and colon, so
    // "A&ction:" becomes "Action".
    for (QWidget* field : {static_cast<QWidget*>(cmbStation), static_cast<QWidget*>(cmbAction),
                           static_cast<QWidget*>(spnFade), static_cast<QWidget*>(spnMinutes)})
        field->setAccessibleName(
            static_cast<QLabel*>(form->labelForField(field))->text().remove('&').remove(':'));
    auto* entryBox = new QGroupBox(tr("Entry"), this);
    entryBox->setLayout(form);

    // Only the day boxes, the once box and the action affect which fields are enabled.
    for (QCheckBox* c : chkDay)
        connect(c, &QCheckBox::toggled, this, &ScheduleWindow::formChanged);
    connect(chkOnce, &QCheckBox::toggled, this, &ScheduleWindow::formChanged);
    connect(cmbAction, &QComboBox::currentIndexChanged, this, &ScheduleWindow::formChanged);

    cmdAdd->setObjectName("cmdAdd");
    cmdApply->setObjectName("cmdApply");
    cmdRemove->setObjectName("cmdRemove");
    connect(cmdAdd, &QPushButton::clicked, this, &ScheduleWindow::addFromForm);
    connect(cmdApply, &QPushButton::clicked, this, &ScheduleWindow::applyToSelected);
    connect(cmdRemove, &QPushButton::clicked, this, &ScheduleWindow::removeSelected);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdRemove);
    buttons->addStretch(1);

    for (QLabel* label : {lblNext, lblLast}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    lblNext->setObjectName("lblNext");
    lblLast->setObjectName("lblLast");
    chkStartAtLogin->setObjectName("chkStartAtLogin");
    // The box's first state comes from the hooks before its toggled signal is connected, so
    // setting it here does not call setStartAtLogin.
    chkStartAtLogin->setChecked(hooks_.startAtLogin);
    chkStartAtLogin->setToolTip(
        tr("Starts Korvant Lite in the tray when you log in, so that alarms and timed "
           "recordings go on after a restart."));
    connect(chkStartAtLogin, &QCheckBox::toggled, this, [this](bool on) {
        // The hook is optional; when it fails, its reason is shown in the last-action label.
        if (hooks_.setStartAtLogin)
            report(hooks_.setStartAtLogin(on));
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstEntries, 1);
    layout->addWidget(entryBox);
    layout->addLayout(buttons);
    layout->addWidget(lblNext);
    layout->addWidget(lblLast);
    layout->addWidget(chkStartAtLogin);
    resize(640, 560);

    // Every change to the entries, or to the next one, rebuilds the list, and each new problem
    // appears under it.
    connect(&scheduler_, &Scheduler::changed, this, &ScheduleWindow::refresh);
    connect(&scheduler_, &Scheduler::problemArose, this, &ScheduleWindow::showLast);
    fillStations();
    // The once date starts at today as the scheduler's clock and zone count it.
    dteOnce->setDate(scheduler_.now().toTimeZone(scheduler_.zone()).date());
    formChanged();
    refresh();
    // A problem raised before the window existed, such as an unreadable file at start, is shown
    // now, since its signal has already passed.
    if (!scheduler_.problem().isEmpty())
        showLast(scheduler_.problem());
}

void ScheduleWindow::showEvent(QShowEvent* event) {
    // The favourites may have changed since the window was last open.
    fillStations();
    refresh();
    QWidget::showEvent(event);
}

// Names come from the hooks each time and pass through cleanRemoteText; a missing hook, a slot
// past the end of the list or an empty name gives a 1-based fallback, so slot 2 without a name
// reads "favourite 3".
QString ScheduleWindow::station(int slot) const {
    const QStringList names = hooks_.slotNames ? hooks_.slotNames() : QStringList();
    const QString name = common::cleanRemoteText(names.value(slot)).trimmed();
    return name.isEmpty() ? tr("favourite %1").arg(slot + 1) : name;
}

void ScheduleWindow::fillStations() {
    // The combo's index is -1 while it is empty, the first time through, and is taken as 0; the
    // ten slots are rebuilt with fresh names, and the pick is kept by position.
    const int current = std::max(0, cmbStation->currentIndex());
    cmbStation->clear();
    for (int slot = 0; slot < 10; ++slot)
        cmbStation->addItem(QStringLiteral("%1. %2").arg(slot + 1).arg(station(slot)));
    cmbStation->setCurrentIndex(current);
}

// In once mode the day boxes are disabled but keep their marks, which formEntry still reads. Fade
// applies only to Wake, length only to Record, and a station to everything but Stop.
void ScheduleWindow::formChanged() {
    const bool once = chkOnce->isChecked();
    dteOnce->setEnabled(once);
    for (QCheckBox* c : chkDay)
        c->setEnabled(!once);
    const auto action = Action(cmbAction->currentData().toInt());
    spnFade->setEnabled(action == Action::Wake);
    spnMinutes->setEnabled(action == Action::Record);
    cmbStation->setEnabled(action != Action::Stop);
}

// Seconds are dropped, so an entry's time is always a whole minute. The days' bits, fade and
// length are copied whatever the mode or action, and enabled keeps Entry's default.
Entry ScheduleWindow::formEntry() const {
    Entry e;
    e.time = QTime(tmeTime->time().hour(), tmeTime->time().minute());
    if (chkOnce->isChecked())
        e.once = dteOnce->date();
    for (int d = 0; d < 7; ++d)
        if (chkDay[d]->isChecked())
            e.days |= 1U << d;
    e.slot = std::max(0, cmbStation->currentIndex());
    e.action = Action(cmbAction->currentData().toInt());
    e.fadeSeconds = spnFade->value();
    e.minutes = spnMinutes->value();
    return e;
}

// When the entry has no once date, the date field keeps its earlier date. The explicit formChanged
// call at the end leaves enablement matching the entry shown.
void ScheduleWindow::showInForm(const Entry& e) {
    tmeTime->setTime(e.time);
    chkOnce->setChecked(e.isOnce());
    if (e.isOnce())
        dteOnce->setDate(e.once);
    for (int d = 0; d < 7; ++d)
        chkDay[d]->setChecked((e.days & (1U << d)) != 0);
    cmbStation->setCurrentIndex(e.slot);
    cmbAction->setCurrentIndex(cmbAction->findData(int(e.action)));
    spnFade->setValue(e.fadeSeconds);
    spnMinutes->setValue(e.minutes);
    formChanged();
}

void ScheduleWindow::addFromForm() {
    const Entry entry = formEntry();
    // A weekly entry with no day would never fire, so it is refused before it reaches the
    // scheduler.
    if (!entry.isOnce() && entry.days == 0) {
        showLast(tr("Choose at least one day, or a date."));
        return;
    }
    // addEntry emits changed, which refreshes the list before it returns, so the added entry is
    // already the last row; selecting it shows it in the form.
    report(scheduler_.addEntry(entry));
    lstEntries->setCurrentItem(lstEntries->topLevelItem(lstEntries->topLevelItemCount() - 1));
}

void ScheduleWindow::applyToSelected() {
    const int index = selectedIndex();
    if (index < 0) {
        showLast(tr("Select an entry to change."));
        return;
    }
    Entry entry = formEntry();
    if (!entry.isOnce() && entry.days == 0) {
        showLast(tr("Choose at least one day, or a date."));
        return;
    }
    // The form has no on/off field, so the entry's current switch is kept.
    entry.enabled = scheduler_.entries()[index].enabled;
    report(scheduler_.replaceEntry(index, entry));
    // The row is reselected after the refresh so that the changed entry stays shown.
    lstEntries->setCurrentItem(lstEntries->topLevelItem(index));
}

void ScheduleWindow::removeSelected() {
    const int index = selectedIndex();
    if (index >= 0)
        report(scheduler_.removeEntry(index));
}

int ScheduleWindow::selectedIndex() const {
    const QList<QTreeWidgetItem*> selected = lstEntries->selectedItems();
    // Only the first selected row counts; with nothing selected the result is -1.
    return selected.isEmpty() ? -1 : lstEntries->indexOfTopLevelItem(selected.front());
}

void ScheduleWindow::selectionChanged() {
    const int index = selectedIndex();
    // Change and Remove work only on a selected row.
    cmdApply->setEnabled(index >= 0);
    cmdRemove->setEnabled(index >= 0);
    // Only the user's pick fills the form; a refresh of the list leaves their edits be.
    if (index >= 0 && !refreshing_)
        showInForm(scheduler_.entries()[index]);
}

// The selection is remembered by row number, not by entry, so after a removal the entry that moved
// into that row is selected. Clearing the list fires selectionChanged while refreshing_ is set,
// which leaves the form alone; the explicit call then updates the buttons.
void ScheduleWindow::refresh() {
    refreshing_ = true;
    const int selected = selectedIndex();
    lstEntries->clear();
    for (const Entry& e : scheduler_.entries()) {
        auto* item = new QTreeWidgetItem(lstEntries);
        // Making the first column checkable is what lets an entry be switched on or off in the
        // list.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(cOn, e.enabled ? Qt::Checked : Qt::Unchecked);
        item->setText(cTime, e.time.toString(QStringLiteral("HH:mm")));
        item->setText(cDays, Words::days(e));
        // A Stop entry plays no station, so its station cell stays empty.
        item->setText(cStation, e.action == Action::Stop ? QString() : station(e.slot));
        item->setText(cAction, Words::action(e.action));
    }
    if (selected >= 0 && selected < lstEntries->topLevelItemCount())
        lstEntries->setCurrentItem(lstEntries->topLevelItem(selected));
    selectionChanged();
    refreshing_ = false;
    // The next entry can change with any change to the entries, so its line is rewritten on each
    // refresh.
    lblNext->setText(nextText());
}

QString ScheduleWindow::nextText() const {
    return nextEntryText(scheduler_, [this](int slot) { return station(slot); });
}

void ScheduleWindow::showLast(const QString& text) {
    lblLast->setText(text);
}

// An empty reason means success and leaves the earlier message in place.
void ScheduleWindow::report(const QString& why) {
    if (!why.isEmpty())
        showLast(why);
}

} // namespace schedule
