/*
 * Keeps the parsed schedule file and a single-shot timer. start() reads the file once; check()
 * then settles and saves every due day before emitting due or missed, and re-arms the timer
 * through watch(). Each edit saves the whole file, re-arms the timer and emits changed. When the
 * file could not be read, readOnly_ turns save() into a return of the problem, so edits live only
 * in memory. The clock and zone functions are called afresh each time, so a change of the system's
 * zone takes effect at the next look.
 */
#include "schedule/scheduler.h"

#include "common/data_folder.h"
#include "common/quoted_fields.h"

#include <QFileInfo>
#include <algorithm>

namespace schedule {

namespace {

// The one read and the one write of the schedule file. The gate refuses a file larger
// than any schedule.
common::FileBytes readScheduleFile(const QString& path) {
    return common::readFile(path, common::FileKind::Schedule);
}
QString writeScheduleFile(const QString& path, const QByteArray& bytes) {
    return common::saveFileAtomically(path, bytes);
}

// The shortest timer wait, so that a moment already reached or a few milliseconds away never sets
// a zero-length timer: an entry due in 50 ms waits 200 ms, one due in two minutes waits
// kLookEveryMs.
constexpr int kLeastWaitMs = 200;

} // namespace

Scheduler::Scheduler(QString path, QObject* parent)
    : Scheduler(
          std::move(path), [] { return QDateTime::currentDateTimeUtc(); },
          [] { return QTimeZone::systemTimeZone(); }, parent) {}

Scheduler::Scheduler(QString path, WallClock clock, Zone zone, QObject* parent)
    : QObject(parent), path_(std::move(path)), clock_(std::move(clock)), zone_(std::move(zone)) {
    // watch() restarts the single-shot timer after each look, so only one look is ever pending.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Scheduler::check);
}

void Scheduler::start() {
    if (started_)
        return;
    started_ = true;
    const common::FileBytes read = readScheduleFile(path_);
    const QString name = QFileInfo(path_).fileName();
    // An unreadable file leaves file_ empty and blocks every save, so that the file is never
    // overwritten with less than it held.
    if (read.state == common::FileBytes::State::Unreadable) {
        readOnly_ = true;
        setProblem(tr("%1 could not be read (%2), so it is left as it is and no entry of it "
                      "runs; entries made now last until the program ends.")
                       .arg(name, read.why));
    } else {
        file_ = parseSchedule(read.bytes);
        if (!file_.unread.isEmpty())
            setProblem(tr("%n line(s) of %1 could not be read as entries; they are kept in the "
                          "file as they are.",
                          nullptr, int(file_.unread.size()))
                           .arg(name));
    }
    // The first look runs at once, so whatever fell due while the program was not running fires or
    // is noted as missed at start.
    check();
}

void Scheduler::check() {
    // Before start() the file has not been read, so there is nothing to look at.
    if (!started_)
        return;
    const QDateTime now = clock_();
    const std::vector<Occurrence> owed = occurrencesDue(file_.entries, now, zone_());
    // Each day is settled before anything is carried out, and saved, so that whatever the
    // action does (a modal message, the program's end) the day never fires twice.
    for (const Occurrence& o : owed)
        file_.entries[o.entry].lastFired = o.day;
    if (!owed.empty())
        save();
    for (const Occurrence& o : owed) {
        // value() returns a copy, so the signal's argument stays valid even if a receiver edits
        // the list.
        const Entry entry = file_.entries.value(o.entry);
        if (o.missed)
            Q_EMIT missed(entry, o.at);
        else
            Q_EMIT due(entry);
    }
    watch();
    // The regular look changes nothing most times; the window is not refreshed for it.
    const std::optional<Occurrence> n = next();
    // The next entry counts as moved when it appears, disappears, or changes its index or its
    // moment.
    const bool nextMoved = n.has_value() != shownNext_.has_value() ||
                           (n && (n->entry != shownNext_->entry || n->at != shownNext_->at));
    shownNext_ = n;
    if (!owed.empty() || nextMoved)
        Q_EMIT changed();
}

void Scheduler::watch() {
    const QDateTime now = clock_();
    // With nothing scheduled, the clock is still looked at every kLookEveryMs.
    qint64 wait = kLookEveryMs;
    if (const std::optional<Occurrence> n = next())
        wait = std::clamp<qint64>(now.msecsTo(n->at), kLeastWaitMs, kLookEveryMs);
    // To the millisecond only when an entry is this close; the regular look may be coarse.
    timer_.setTimerType(wait < kLookEveryMs ? Qt::PreciseTimer : Qt::CoarseTimer);
    timer_.start(int(wait));
}

std::optional<Occurrence> Scheduler::next() const {
    return nextOccurrence(file_.entries, clock_(), zone_());
}

QString Scheduler::addEntry(Entry entry) {
    if (file_.entries.size() >= kMaxEntries)
        return tr("The schedule holds at most %1 entries.").arg(kMaxEntries);
    settle(entry, clock_(), zone_());
    file_.entries << entry;
    const QString why = save();
    watch();
    Q_EMIT changed();
    return why;
}

QString Scheduler::replaceEntry(int index, Entry entry) {
    // An index out of range changes nothing and reports no reason.
    if (index < 0 || index >= file_.entries.size())
        return {};
    settle(entry, clock_(), zone_());
    file_.entries[index] = entry;
    const QString why = save();
    watch();
    Q_EMIT changed();
    return why;
}

QString Scheduler::removeEntry(int index) {
    if (index < 0 || index >= file_.entries.size())
        return {};
    file_.entries.removeAt(index);
    const QString why = save();
    watch();
    Q_EMIT changed();
    return why;
}

QString Scheduler::save() {
    // Returning the existing problem shows the user why the change will not be kept in the file.
    if (readOnly_)
        return problem_;
    const QString why = writeScheduleFile(path_, scheduleBytes(file_));
    if (!why.isEmpty())
        setProblem(tr("%1 could not be saved, so the file keeps its earlier entries: %2")
                       .arg(QFileInfo(path_).fileName(), why));
    return why;
}

void Scheduler::setProblem(const QString& problem) {
    // The same problem is announced only once.
    if (problem == problem_)
        return;
    problem_ = problem;
    Q_EMIT problemArose(problem_);
}

} // namespace schedule
