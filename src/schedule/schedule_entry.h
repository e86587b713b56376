#pragma once

#include "common/file_gate.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

namespace schedule {

enum class Action { Wake, Record, Stop };

// One entry of the schedule: when (a time of day on some days of the week, or once on a
// date), which favourite slot, and what to do.
struct Entry {
    static constexpr int kMaxFadeSeconds = 600;
    static constexpr int kMaxMinutes = 1440;

    bool enabled = true;
    QTime time{7, 0};  // hours and minutes, local time
    unsigned days = 0; // bit 0 Monday .. bit 6 Sunday; unused when `once` is valid
    QDate once;        // the one date it is for, instead of days of the week
    int slot = 0;      // favourite slot 0..9
    Action action = Action::Wake;
    int fadeSeconds = 60; // wake: from silence to the volume over this long, 0..600
    int minutes = 60;     // record: this long, 1..1440
    // The last day whose time this entry has had (fired, or passed over): a day fires at
    // most once, however the clock moves.
    QDate lastFired;

    bool isOnce() const { return once.isValid(); }
    // Whether the entry is for `day` at all (its weekday, or its one date).
    bool isFor(const QDate& day) const;
    bool operator==(const Entry&) const = default;
};

inline constexpr const char* kScheduleFileName = "schedule.txt";
inline constexpr int kMaxEntries = 100;
// A full schedule is a few kilobytes; only this much of the file is ever read.
inline constexpr qint64 kMaxScheduleFileBytes = common::fileRule(common::FileKind::Schedule).cap;

// The schedule file, UTF-8, one entry a line, fields separated by tabs:
//   on  07:30  mon,tue,wed,thu,fri  3  wake  60  30  2024-03-10
// (enabled "on" or "off"; the time; the days, or "once 2024-03-12"; the favourite slot as
// numbered for the user, 1..10; wake, record or stop; the fade in seconds; the recording in
// minutes; the last day it fired for, or "-"). Lines starting with '#' are comments. A line
// that does not read as an entry is kept as it is, so that saving never loses it.
struct ScheduleFile {
    QList<Entry> entries;
    QList<QByteArray> unread; // lines that are no entry, kept as they were
};
ScheduleFile parseSchedule(const QByteArray& bytes);
QByteArray scheduleBytes(const ScheduleFile& file);

// Words for the user.
struct Words {
    Q_DECLARE_TR_FUNCTIONS(schedule::Words)
public:
    static QString action(Action action);
    // "Mon Wed Fri", "Every day", "Weekdays", "Once on 2024-03-12".
    static QString days(const Entry& entry);
    // "Wake with Radio X", "Record Radio X for 30 min", "Stop playback".
    static QString what(const Entry& entry, const QString& station);
    // "Wake with Radio X, 07:30 Weekdays": what the entry does, and when.
    static QString entry(const Entry& entry, const QString& station);
};

} // namespace schedule
