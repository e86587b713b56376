/*
 * Reads and writes the schedule file's tab-separated lines and words entries for the user.
 * parseSchedule() splits the bytes into lines, skips blank lines and '#' comments, reads the
 * others with parseLine() up to kMaxEntries entries and keeps every other line byte for byte in
 * unread. scheduleBytes() writes a fresh header, the entries in order and then the unread lines,
 * so reading and saving drops comments but keeps unreadable lines, after the entries.
 */
#include "schedule/schedule_entry.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>

namespace schedule {

namespace {

// Index order matches Entry::days: "mon" is bit 0, "sun" bit 6.
constexpr std::array<const char*, 7> kDayKeys{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
// Order matches the Action enum, so the index and the enum value convert both ways.
constexpr std::array<const char*, 3> kActionKeys{"wake", "record", "stop"};
const QByteArray kHeader = "# Korvant Lite schedule: on|off, time, days|once DATE, slot 1-10, "
                           "wake|record|stop, fade s, record min, last day fired\n";

std::optional<Entry> parseLine(const QByteArray& line) {
    // The whole line is trimmed, but it must split into exactly eight tab-separated fields.
    const QList<QByteArray> f = line.trimmed().split('\t');
    if (f.size() != 8)
        return std::nullopt;
    Entry e;
    if (f[0] != "on" && f[0] != "off")
        return std::nullopt;
    e.enabled = f[0] == "on";
    // "HH:mm" needs two-digit hours and minutes: "7:30" is rejected.
    e.time = QTime::fromString(QString::fromLatin1(f[1]), QStringLiteral("HH:mm"));
    if (!e.time.isValid())
        return std::nullopt;
    if (f[2].startsWith("once ")) {
        e.once = QDate::fromString(QString::fromLatin1(f[2].mid(5)), Qt::ISODate);
        if (!e.once.isValid())
            return std::nullopt;
    } else {
        // An empty days field splits into one empty key and is rejected; a repeated day sets the
        // same bit again.
        for (const QByteArray& key : f[2].split(',')) {
            const auto at = std::find(kDayKeys.begin(), kDayKeys.end(), key);
            if (at == kDayKeys.end())
                return std::nullopt;
            // For example "mon,fri" sets bits 0 and 4, giving 0x11.
            e.days |= 1U << (at - kDayKeys.begin());
        }
    }
    bool ok = false;
    // The file numbers slots 1..10 and the entry keeps 0..9; "0" and "11" are rejected.
    e.slot = f[3].toInt(&ok) - 1;
    if (!ok || e.slot < 0 || e.slot > 9)
        return std::nullopt;
    const auto action = std::find(kActionKeys.begin(), kActionKeys.end(), f[4]);
    if (action == kActionKeys.end())
        return std::nullopt;
    e.action = Action(action - kActionKeys.begin());
    bool fadeOk = false;
    bool minutesOk = false;
    e.fadeSeconds = f[5].toInt(&fadeOk);
    e.minutes = f[6].toInt(&minutesOk);
    // Both numbers must be in range whatever the action, though only wake uses the fade and only
    // record the minutes.
    if (!fadeOk || !minutesOk || e.fadeSeconds < 0 || e.fadeSeconds > Entry::kMaxFadeSeconds ||
        e.minutes < 1 || e.minutes > Entry::kMaxMinutes)
        return std::nullopt;
    // "-" means the entry has never fired; any other value must be an ISO date.
    if (f[7] != "-") {
        e.lastFired = QDate::fromString(QString::fromLatin1(f[7]), Qt::ISODate);
        if (!e.lastFired.isValid())
            return std::nullopt;
    }
    return e;
}

// The inverse of parseLine(): a once entry writes its date, and its days bits are not written.
QByteArray line(const Entry& e) {
    QList<QByteArray> days;
    for (std::size_t d = 0; d < kDayKeys.size(); ++d)
        if (e.days & (1U << d))
            days << kDayKeys[d];
    const QByteArray when =
        e.isOnce() ? "once " + e.once.toString(Qt::ISODate).toLatin1() : days.join(',');
    const QByteArray last =
        e.lastFired.isValid() ? e.lastFired.toString(Qt::ISODate).toLatin1() : QByteArray("-");
    return QList<QByteArray>{e.enabled ? "on" : "off",
                             e.time.toString(QStringLiteral("HH:mm")).toLatin1(),
                             when,
                             QByteArray::number(e.slot + 1),
                             kActionKeys[std::size_t(e.action)],
                             QByteArray::number(e.fadeSeconds),
                             QByteArray::number(e.minutes),
                             last}
               .join('\t') +
           '\n';
}

} // namespace

// dayOfWeek() counts 1 for Monday to 7 for Sunday, so it is shifted down one to meet the bits; an
// invalid day is never for a weekly entry.
bool Entry::isFor(const QDate& day) const {
    if (isOnce())
        return day == once;
    return day.isValid() && (days & (1U << (day.dayOfWeek() - 1))) != 0;
}

ScheduleFile parseSchedule(const QByteArray& bytes) {
    ScheduleFile file;
    for (const QByteArray& raw : bytes.split('\n')) {
        // Lines ending in CR LF are read like lines ending in LF.
        const QByteArray text = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (text.trimmed().isEmpty() || text.startsWith('#'))
            continue;
        std::optional<Entry> entry;
        // Past kMaxEntries, lines are kept as unread rather than dropped, so saving does not lose
        // them.
        if (file.entries.size() < kMaxEntries)
            entry = parseLine(text);
        if (entry)
            file.entries << *entry;
        else
            file.unread << text;
    }
    return file;
}

QByteArray scheduleBytes(const ScheduleFile& file) {
    QByteArray out = kHeader;
    for (const Entry& e : file.entries)
        out += line(e);
    for (const QByteArray& kept : file.unread)
        out += kept + '\n';
    return out;
}

QString Words::action(Action action) {
    switch (action) {
    case Action::Wake:
        return tr("Wake");
    case Action::Record:
        return tr("Record");
    case Action::Stop:
        return tr("Stop");
    }
    return {};
}

QString Words::days(const Entry& entry) {
    if (entry.isOnce())
        return tr("Once on %1").arg(entry.once.toString(Qt::ISODate));
    // Only the seven day bits are compared: 0x1F is Monday to Friday, 0x60 Saturday and Sunday.
    if ((entry.days & 0x7F) == 0x7F)
        return tr("Every day");
    if ((entry.days & 0x7F) == 0x1F)
        return tr("Weekdays");
    if ((entry.days & 0x7F) == 0x60)
        return tr("Weekends");
    // Marked for translation here and translated with tr() where used.
    static const std::array<const char*, 7> kShort{
        QT_TR_NOOP("Mon"), QT_TR_NOOP("Tue"), QT_TR_NOOP("Wed"), QT_TR_NOOP("Thu"),
        QT_TR_NOOP("Fri"), QT_TR_NOOP("Sat"), QT_TR_NOOP("Sun")};
    QStringList names;
    for (std::size_t d = 0; d < kShort.size(); ++d)
        if (entry.days & (1U << d))
            names << tr(kShort[d]);
    // An entry with no day bits set reads "No day".
    return names.isEmpty() ? tr("No day") : names.join(QLatin1Char(' '));
}

QString Words::what(const Entry& entry, const QString& station) {
    switch (entry.action) {
    case Action::Wake:
        return tr("Wake with %1").arg(station);
    case Action::Record:
        // The %n form lets the translation choose the plural for the minutes.
        return tr("Record %1 for %n min", nullptr, entry.minutes).arg(station);
    case Action::Stop:
        return tr("Stop playback");
    }
    return {};
}

QString Words::entry(const Entry& entry, const QString& station) {
    return tr("%1, %2 %3")
        .arg(what(entry, station), entry.time.toString(QStringLiteral("HH:mm")), days(entry));
}

} // namespace schedule
