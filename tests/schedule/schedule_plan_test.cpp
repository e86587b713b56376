// When entries are due, with the clock moved by hand: days of the week and single dates,
// the grace after a missed time, daylight-saving changes and a clock set back or forward.
#include "schedule/schedule_plan.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using schedule::Entry;

// Built once on first use and shared by every helper and case; the test asserts it is valid before
// any case runs, since all readings depend on the zone data.
const QTimeZone& berlin() {
    static const QTimeZone zone("Europe/Berlin");
    return zone;
}

// "2024-03-11 07:00" in Berlin, or an ISO time with its offset ("2024-10-27T02:30+01:00")
// for the hour that a change back to winter time shows twice.
QDateTime at(const char* text) {
    // A reading with a 'T' carries its own offset and is taken as given. Any other is read as
    // Berlin wall time, with the date from the first ten characters and HH:mm from the twelfth on.
    // Both end in UTC, so only the schedule turns them back into local days. Example: "2024-03-11
    // 07:00" gives the date 2024-03-11 and the time 07:00, which in Berlin at UTC+1 is 06:00 UTC.
    const QString s = QString::fromLatin1(text);
    if (s.contains('T'))
        return QDateTime::fromString(s, Qt::ISODate).toUTC();
    return QDateTime(QDate::fromString(s.left(10), Qt::ISODate),
                     QTime::fromString(s.mid(11), QStringLiteral("HH:mm")), berlin())
        .toUTC();
}

Entry daily(int hour, int minute) {
    Entry e;
    e.time = QTime(hour, minute);
    // The seven low bits, one per day as the Monday-and-Wednesday mask in the cases shows, so this
    // sets every day.
    e.days = 0x7F;
    return e;
}
Entry weekly(int hour, int minute, unsigned days) {
    Entry e = daily(hour, minute);
    e.days = days;
    return e;
}
Entry once(int hour, int minute, const char* date) {
    Entry e = daily(hour, minute);
    // With no day bits set, only the date in once can make the entry due.
    e.days = 0;
    e.once = QDate::fromString(QString::fromLatin1(date), Qt::ISODate);
    return e;
}
Entry disabled(Entry e) {
    // Time and days stay as given, so the switch is the only difference from a live entry.
    e.enabled = false;
    return e;
}

// A clock reading and what the schedule makes of it: "" (nothing), "fire DAY" or "miss DAY";
// "settle" instead makes the entry as if it had been made or changed at that time.
struct Step {
    const char* clock;
    const char* expect;
};
struct Case {
    const char* name;
    Entry entry;
    std::vector<Step> steps;
};

// Each case starts from a fresh entry, but within a case the steps run in order and share
// lastFired, so each expectation depends on the steps before it. A clock that goes backwards
// between steps stands for a clock set back.
const std::vector<Case> kCases{
    {"a weekly entry fires on its days and only once a day",
     weekly(7, 0, 0b0000101), // Monday and Wednesday
     {{"2024-03-11 06:59", ""},
      {"2024-03-11 07:00", "fire 2024-03-11"},
      {"2024-03-11 07:01", ""},
      {"2024-03-12 07:00", ""},
      {"2024-03-13 07:05", "fire 2024-03-13"}}},
    {"a single date fires on that date once and never again",
     once(7, 0, "2024-03-12"),
     {{"2024-03-11 07:00", ""},
      {"2024-03-12 07:00", "fire 2024-03-12"},
      {"2024-03-12 07:05", ""},
      {"2024-03-19 07:00", ""}}},
    {"a time missed while the program was not running fires within the grace only",
     daily(7, 0),
     {{"2024-03-11 07:09", "fire 2024-03-11"},
      {"2024-03-12 09:00", "miss 2024-03-12"},
      {"2024-03-12 09:01", ""}}},
    {"a late entry is still due just after midnight",
     daily(23, 55),
     {{"2024-03-11 23:50", ""}, {"2024-03-12 00:03", "fire 2024-03-11"}}},
    {"a time the change to summer time skips fires when the clock jumps past it",
     daily(2, 30),
     {{"2024-03-31 01:59", ""},
      {"2024-03-31 03:00", "fire 2024-03-31"},
      {"2024-03-31 03:30", ""},
      {"2024-04-01 02:30", "fire 2024-04-01"}}},
    {"a time the change to winter time shows twice fires the first time only",
     daily(2, 30),
     {{"2024-10-27T02:29:00+02:00", ""},
      {"2024-10-27T02:30:00+02:00", "fire 2024-10-27"},
      {"2024-10-27T02:30:00+01:00", ""},
      {"2024-10-27T02:35:00+01:00", ""}}},
    {"an entry keeps its local time on both sides of a change",
     daily(7, 0),
     {{"2024-03-30T07:00:00+01:00", "fire 2024-03-30"},
      {"2024-03-31T06:00:00+02:00", ""},
      {"2024-03-31T07:00:00+02:00", "fire 2024-03-31"}}},
    {"a clock set back after the entry fired does not fire it again that day",
     daily(7, 0),
     {{"2024-03-11 07:00", "fire 2024-03-11"},
      {"2024-03-11 06:30", ""},
      {"2024-03-11 07:00", ""},
      {"2024-03-12 07:00", "fire 2024-03-12"}}},
    {"a clock set back a day fires on each day as the clock now counts them",
     daily(7, 0),
     {{"2024-03-12 07:00", "fire 2024-03-12"},
      {"2024-03-11 06:00", ""},
      {"2024-03-11 07:00", "fire 2024-03-11"},
      {"2024-03-12 07:00", "fire 2024-03-12"}}},
    {"a clock set forward past the time misses it, a little forward still fires it",
     daily(7, 0),
     {{"2024-03-11 06:50", ""},
      {"2024-03-11 09:00", "miss 2024-03-11"},
      {"2024-03-12 06:58", ""},
      {"2024-03-12 07:04", "fire 2024-03-12"}}},
    {"an entry made after its time owes nothing for today",
     daily(7, 0),
     {{"2024-03-11 07:05", "settle"},
      {"2024-03-11 07:06", ""},
      {"2024-03-12 07:00", "fire 2024-03-12"}}},
    {"an entry switched off never fires", disabled(daily(7, 0)), {{"2024-03-11 07:00", ""}}},
};

TEST(SchedulePlan, EachCaseFiresOnceOnEachDayItIsDueAndNeverOutsideItsGrace) {
    ASSERT_TRUE(berlin().isValid()) << "the time zone data is missing";
    for (const Case& c : kCases) {
        // Made some day before the first reading, as the window makes entries.
        QList<Entry> entries{c.entry};
        // The day before the first reading in Berlin, e.g. 2024-03-10 for a first reading of
        // "2024-03-11 06:59". Nothing older is owed, and the first reading's own day still is.
        entries[0].lastFired = at(c.steps.front().clock).toTimeZone(berlin()).date().addDays(-1);
        for (const Step& step : c.steps) {
            const QDateTime now = at(step.clock);
            ASSERT_TRUE(now.isValid()) << step.clock;
            // A "settle" step calls settle instead of occurrencesDue and checks nothing; the next
            // step sees the entry as settle left it.
            if (QLatin1String(step.expect) == QLatin1String("settle")) {
                schedule::settle(entries[0], now, berlin());
                continue;
            }
            QStringList seen;
            // Each occurrence is written as "fire DAY" or "miss DAY", and its day is stored in
            // lastFired on the entry it names. A missed day therefore also counts as handled, and
            // the step after it reports nothing.
            for (const schedule::Occurrence& o : schedule::occurrencesDue(entries, now, berlin())) {
                seen << QStringLiteral("%1 %2").arg(o.missed ? "miss" : "fire",
                                                    o.day.toString(Qt::ISODate));
                entries[o.entry].lastFired = o.day;
            }
            // Several occurrences would be joined with ", ", so a step that expects one also fails
            // if a second turns up; the case name and clock go into the failure message.
            EXPECT_EQ(seen.join(", ").toStdString(), step.expect)
                << c.name << ", at " << step.clock;
        }
    }
}

TEST(SchedulePlan, TheNextMomentIsTheComingTimeOnAnOwedDayInLocalTime) {
    struct Row {
        Entry entry;
        const char* now;
        const char* next; // ISO with offset, or "" for none
    };
    // lastFired is the reading's own day, so today's 07:00 is no longer owed even though 07:05 is
    // still within the grace.
    Entry firedToday = daily(7, 0);
    firedToday.lastFired = QDate(2024, 3, 11);
    // Traced: 2024-03-11 is a Monday, the only day in mask 0b0000001, and at 08:00 it is no longer
    // owed, so the next is a week later. An unfired daily entry at 07:05 gives today's 07:00, a
    // moment already past. 02:30 does not exist on 2024-03-31, so 03:00 summer time is given. A
    // single date already past and an empty day mask give nothing.
    const Row rows[] = {
        {weekly(7, 0, 0b0000001), "2024-03-11 08:00", "2024-03-18T07:00:00+01:00"},
        {daily(7, 0), "2024-03-11 07:05", "2024-03-11T07:00:00+01:00"}, // still in its grace
        {firedToday, "2024-03-11 07:05", "2024-03-12T07:00:00+01:00"},
        {daily(2, 30), "2024-03-30 12:00", "2024-03-31T03:00:00+02:00"},
        {once(7, 0, "2024-03-12"), "2024-03-12 08:00", ""},
        {weekly(7, 0, 0), "2024-03-11 06:00", ""},
    };
    for (const Row& row : rows) {
        const std::optional<QDateTime> next =
            schedule::nextMoment(row.entry, at(row.now), berlin());
        // Converted back to Berlin before formatting, so the string carries the local offset
        // (+01:00 or +02:00) that the rows expect; no moment stands as "".
        EXPECT_EQ(next ? next->toTimeZone(berlin()).toString(Qt::ISODate).toStdString() : "",
                  row.next)
            << "at " << row.now;
    }
}

} // namespace
