#pragma once

// When entries are due, as pure functions of the entries, the time now and the time zone,
// so that daylight-saving changes, a clock moved by hand and missed entries are decided in
// one place and tested with a clock moved by hand.

#include "schedule/schedule_entry.h"

#include <QDateTime>
#include <QTimeZone>
#include <optional>
#include <vector>

namespace schedule {

// How late an entry may still fire: after a sleep of the machine, a start of the program or
// a clock moved forward a little. Later than this it is missed, never hours late.
inline constexpr qint64 kGraceMs = 10 * 60 * 1000;

// The moment `time` falls on `day` in `zone`: the first moment that day whose wall-clock
// time is `time`, or, for a time that a daylight-saving change skips, the moment the clock
// jumps past it.
QDateTime plannedMoment(const QDate& day, const QTime& time, const QTimeZone& zone);

struct Occurrence {
    int entry = -1;      // index in the list
    QDate day;           // the day it is for
    QDateTime at;        // its planned moment
    bool missed = false; // its grace has passed: it is noted, never carried out
};

// What is due at `now` (disabled entries never are): each enabled entry's day whose moment
// has come, which it has not had yet (Entry::lastFired), today's or yesterday's in `zone`.
// Within kGraceMs of its moment it is to be carried out; later it is missed. Each day is
// returned once: the caller sets lastFired to its day either way. A lastFired later than
// today (the clock was moved back past it) counts as yesterday, so the entry fires once on
// each day it is due as the clock now counts them. In order of their moments.
std::vector<Occurrence> occurrencesDue(const QList<Entry>& entries, const QDateTime& now,
                                       const QTimeZone& zone);

// The next moment `entry` will fire (possibly a moment ago, still within its grace), or none
// (disabled, no day chosen, a date that has had its time).
std::optional<QDateTime> nextMoment(const Entry& entry, const QDateTime& now,
                                    const QTimeZone& zone);

// The entry of the list that fires next, and when; none when none will.
std::optional<Occurrence> nextOccurrence(const QList<Entry>& entries, const QDateTime& now,
                                         const QTimeZone& zone);

// An entry made or changed at `now` owes nothing for times already past: its lastFired
// becomes the last day whose moment has come, so it fires next at a time still to come.
void settle(Entry& entry, const QDateTime& now, const QTimeZone& zone);

} // namespace schedule
