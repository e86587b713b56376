/*
 * Keeps the titles heard in memory, newest first, and reads the history file only on the first
 * load() or add(). Each add() arms a single-shot timer, so a burst of titles produces one save,
 * and the destructor writes whatever is still unsaved. newestOf_ maps each station to its newest
 * title so that add() can drop repeats, and it is rebuilt from the entries at load. Every change
 * to entries_ sits between a pair of signals so that a list model can follow it. An unreadable
 * file sets readOnly_, after which saveNow() writes nothing.
 */
#include "history/title_history.h"

#include "common/data_folder.h"
#include "common/quoted_fields.h"
#include "platform/media_player.h"

#include <QFileInfo>

namespace history {

namespace {

// The one read and the one write of the history file.
common::FileBytes readHistoryFile(const QString& path) {
    return common::readFile(path, common::FileKind::History);
}
QString writeHistoryFile(const QString& path, const QByteArray& bytes) {
    return common::saveFileAtomically(path, bytes);
}

} // namespace

TitleHistory::TitleHistory(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)) {
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(kSaveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, [this] { saveNow(); });
}

TitleHistory::~TitleHistory() {
    if (dirty_)
        saveNow();
}

void TitleHistory::load() {
    if (loaded_)
        return;
    loaded_ = true;
    const common::FileBytes file = readHistoryFile(path_);
    if (file.state == common::FileBytes::State::Unreadable) {
        readOnly_ = true;
        setProblem(tr("%1 could not be read (%2), so it is left as it is and the titles "
                      "heard now are kept only until the program ends.")
                       .arg(QFileInfo(path_).fileName(), file.why));
        return;
    }
    Q_EMIT aboutToReset();
    // The second argument tells parseHistory whether the file reached the kMaxHistoryFileBytes
    // size cap.
    entries_ = parseHistory(file.bytes, file.bytes.size() >= qsizetype{kMaxHistoryFileBytes});
    newestOf_.clear();
    // Inserting from oldest to newest lets later inserts overwrite earlier ones. For entries [A
    // from S1 (newest), B from S1], B goes in first and A replaces it, so newestOf_[S1] ends up as
    // A.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        newestOf_.insert(it->station, it->title);
    Q_EMIT wasReset();
}

bool TitleHistory::add(const QString& title, const QString& station, QDateTime began) {
    // Loading first means the file's entries and newestOf_ are in place before the repeat check.
    // Without it, a later load() would replace entries_ and drop every title added before it.
    load();
    HistoryEntry entry{began, historyText(station, kMaxStationLength),
                       historyText(title, kMaxTitleLength)};
    if (entry.title.isEmpty())
        return false;
    // Only the station's newest title counts as a repeat. If S1 sends A, then B, then A, all three
    // are kept, because A is no longer the newest when it comes back.
    const auto newest = newestOf_.constFind(entry.station);
    if (newest != newestOf_.cend() && *newest == entry.title)
        return false;
    if (!entry.began.isValid())
        entry.began = QDateTime::currentDateTime();
    // Kept with its offset from UTC, so the time reads as it was heard wherever it is read.
    entry.began = entry.began.toOffsetFromUtc(entry.began.offsetFromUtc());

    // The oldest entry is dropped before the new one goes in, so the size never passes
    // kMaxEntries.
    if (entries_.size() >= std::size_t{kMaxEntries}) {
        Q_EMIT aboutToRemoveOldest();
        entries_.pop_back();
        Q_EMIT removedOldest();
    }
    newestOf_.insert(entry.station, entry.title);
    Q_EMIT aboutToAddNewest();
    entries_.push_front(std::move(entry));
    Q_EMIT addedNewest();

    dirty_ = true;
    // The timer is not restarted while it runs, so a steady stream of titles cannot keep pushing
    // the save further off.
    if (!saveTimer_.isActive())
        saveTimer_.start();
    return true;
}

void TitleHistory::follow(const platform::MediaPlayer& player,
                          std::function<QString()> stationName) {
    connect(&player, &platform::MediaPlayer::changed, this,
            [this, &player, stationName = std::move(stationName)] {
                // A new address starts with no title, whatever the last one was.
                if (player.URL() != lastUrl_) {
                    lastUrl_ = player.URL();
                    lastTitle_.clear();
                }
                const QString title = player.title();
                // This check is per address: a title repeated on the same URL is ignored here,
                // before add() runs its own per-station check.
                if (title.isEmpty() || title == lastTitle_)
                    return;
                lastTitle_ = title;
                // Without a stationName callback, the entry is stored with an empty station.
                add(title, stationName ? stationName() : QString());
            });
}

QString TitleHistory::saveNow() {
    // Stopping the timer here means a direct call also cancels the pending timed save.
    saveTimer_.stop();
    if (!dirty_ || readOnly_)
        return {};
    const QString why = writeHistoryFile(path_, historyBytes(entries_));
    // On success problem_ is cleared without a signal, because problemArose only carries non-empty
    // texts.
    if (why.isEmpty()) {
        dirty_ = false;
        problem_.clear();
        return {};
    }
    // Tried again with the next title; the file keeps what it held.
    setProblem(tr("%1 could not be saved, so the file keeps its earlier titles: %2")
                   .arg(QFileInfo(path_).fileName(), why));
    return why;
}

void TitleHistory::setProblem(const QString& problem) {
    // The same text is not emitted twice, so repeated failures with the same reason are reported
    // once.
    if (problem == problem_)
        return;
    problem_ = problem;
    Q_EMIT problemArose(problem_);
}

} // namespace history
