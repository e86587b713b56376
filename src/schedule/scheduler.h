#pragma once

#include "schedule/schedule_plan.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace schedule {

// The schedule as the program keeps it: its entries, read from their own file (schedule.txt
// in the data folder) when the schedule starts, saved whole at each change
// (common::saveFileAtomically), and a timer that looks at the wall clock when the next entry
// is due and at least every kLookEveryMs, so that a machine that slept or a clock moved by
// hand is noticed within that time. What is due is decided by occurrencesDue(); each day an
// entry is due it fires once (due()) or, past its grace, is noted as missed (missed()).
//
// A file that exists but cannot be read, or is larger than any schedule, is never saved over:
// the schedule then runs from what could be read, changes last until the program ends, and
// problem() says why.
class Scheduler : public QObject {
    Q_OBJECT
public:
    using WallClock = std::function<QDateTime()>; // now, as a UTC time
    using Zone = std::function<QTimeZone()>;
    static constexpr int kLookEveryMs = 30000;

    // Without a clock and zone: the system's.
    explicit Scheduler(QString path, QObject* parent = nullptr);
    Scheduler(QString path, WallClock clock, Zone zone, QObject* parent = nullptr);

    // Reads the file, carries out or notes what is due, and keeps watch from then on. Later
    // calls do nothing.
    void start();
    bool isStarted() const { return started_; }
    // Looks at the clock now: what is due fires, and the watch is set again.
    void check();

    const QList<Entry>& entries() const { return file_.entries; }
    // Each owes nothing for times already past (see settle()) and is saved at once.
    // Returns why the file could not be saved, or empty.
    QString addEntry(Entry entry);
    QString replaceEntry(int index, Entry entry);
    QString removeEntry(int index);

    // The entry that fires next, and when; none when none will.
    std::optional<Occurrence> next() const;
    QDateTime now() const { return clock_(); }
    QTimeZone zone() const { return zone_(); }
    QString problem() const { return problem_; }

Q_SIGNALS:
    void due(const schedule::Entry& entry);
    void missed(const schedule::Entry& entry, const QDateTime& at);
    // The entries or the next one changed.
    void changed();
    void problemArose(const QString& problem);

private:
    QString save();
    void watch();
    void setProblem(const QString& problem);

    QString path_;
    WallClock clock_;
    Zone zone_;
    QTimer timer_;
    ScheduleFile file_;
    bool started_ = false;
    bool readOnly_ = false;
    QString problem_;
    std::optional<Occurrence> shownNext_; // the next entry when changed() was last emitted
};

} // namespace schedule
