#include "schedule/schedule_plan.h"

#include <algorithm>

namespace schedule {

namespace {

constexpr qint64 kHalfDayMs = qint64{12} * 3600 * 1000;

QDateTime utcMs(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QDate dayIn(const QDateTime& now, const QTimeZone& zone) {
    return now.toTimeZone(zone).date();
}

// lastFired as the clock now counts days (see occurrencesDue).
QDate effectiveLast(const Entry& entry, const QDate& today) {
    if (entry.lastFired.isValid() && entry.lastFired > today)
        return today.addDays(-1);
    return entry.lastFired;
}

// An entry that has never fired (one written by hand) owes nothing before today.
bool owes(const Entry& entry, const QDate& day, const QDate& today) {
    const QDate last = effectiveLast(entry, today);
    return entry.isFor(day) && (last.isValid() ? day > last : day >= today);
}

} // namespace

QDateTime plannedMoment(const QDate& day, const QTime& time, const QTimeZone& zone) {
    // The wall-clock time as if it were UTC, then each offset the zone has around it: an
    // offset that gives back that wall-clock time is a moment of it.
    const qint64 wall = QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();
    std::optional<qint64> first;
    for (const qint64 around : {wall - kHalfDayMs, wall + kHalfDayMs}) {
        const int offset = zone.offsetFromUtc(utcMs(around));
        const qint64 moment = wall - qint64{offset} * 1000;
        if (zone.offsetFromUtc(utcMs(moment)) == offset && (!first || moment < *first))
            first = moment;
    }
    if (first)
        return utcMs(*first);
    // Skipped by a change forward: the moment of the change, when the clock jumps past it.
    const int before = zone.offsetFromUtc(utcMs(wall - kHalfDayMs));
    const QTimeZone::OffsetData change =
        zone.previousTransition(utcMs(wall - qint64{before} * 1000));
    return change.atUtc.isValid() ? change.atUtc.toUTC() : utcMs(wall - qint64{before} * 1000);
}

std::vector<Occurrence> occurrencesDue(const QList<Entry>& entries, const QDateTime& now,
                                       const QTimeZone& zone) {
    std::vector<Occurrence> due;
    const QDate today = dayIn(now, zone);
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (!entry.enabled)
            continue;
        // Yesterday's time may still be within its grace just after midnight.
        for (const QDate& day : {today.addDays(-1), today}) {
            if (!owes(entry, day, today))
                continue;
            const QDateTime at = plannedMoment(day, entry.time, zone);
            if (at > now)
                continue;
            due.push_back({i, day, at, at.msecsTo(now) >= kGraceMs});
        }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const Occurrence& a, const Occurrence& b) { return a.at < b.at; });
    return due;
}

std::optional<QDateTime> nextMoment(const Entry& entry, const QDateTime& now,
                                    const QTimeZone& zone) {
    if (!entry.enabled)
        return std::nullopt;
    const QDate today = dayIn(now, zone);
    const QList<QDate> days = entry.isOnce() ? QList<QDate>{entry.once} : [&today] {
        QList<QDate> week;
        for (int d = -1; d <= 7; ++d)
            week << today.addDays(d);
        return week;
    }();
    for (const QDate& day : days) {
        if (!owes(entry, day, today))
            continue;
        const QDateTime at = plannedMoment(day, entry.time, zone);
        if (at.msecsTo(now) < kGraceMs)
            return at;
    }
    return std::nullopt;
}

std::optional<Occurrence> nextOccurrence(const QList<Entry>& entries, const QDateTime& now,
                                         const QTimeZone& zone) {
    std::optional<Occurrence> next;
    for (int i = 0; i < entries.size(); ++i) {
        const std::optional<QDateTime> at = nextMoment(entries[i], now, zone);
        if (at && (!next || *at < next->at))
            next = Occurrence{i, at->toTimeZone(zone).date(), *at, false};
    }
    return next;
}

void settle(Entry& entry, const QDateTime& now, const QTimeZone& zone) {
    const QDate today = dayIn(now, zone);
    entry.lastFired = plannedMoment(today, entry.time, zone) <= now ? today : today.addDays(-1);
}

} // namespace schedule
