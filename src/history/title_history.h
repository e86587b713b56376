#pragma once

#include "history/history_file.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>

namespace platform {
class MediaPlayer;
}

namespace history {

// The titles heard, newest first, kept across runs in their own file (history.txt in the
// data folder) and bounded to kMaxEntries: the oldest goes as a new one comes.
//
// Nothing is read at construction: the file is read at the first title or when the window
// first asks (load()), so start-up pays nothing for it. Saves replace the file whole
// (common::saveFileAtomically), never more often than once in kSaveDelayMs however many
// titles arrive, and once more when the history ends; a crash loses at most the titles of
// those last seconds, never what the file held. A file that exists but cannot be read is
// never saved over: the titles of this run are then kept in memory only, and problem()
// says why.
//
// A title the newest entry of its station already holds counts once, however often the
// station sends it again (many resend it every few seconds, and again at each reconnect).
class TitleHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kSaveDelayMs = 2000;

    // path: the history file; reported: tells the user a problem of the file once, as it
    // first arises (may be empty).
    explicit TitleHistory(QString path, QObject* parent = nullptr);
    ~TitleHistory() override;

    // Reads the file the first time; later calls do nothing.
    void load();
    // Adds `title` heard from `station` at `began` (now when invalid). Returns whether it
    // was added: an empty title and a repeat of the station's newest are not.
    bool add(const QString& title, const QString& station, QDateTime began = {});
    // Follows `player`: each new title of the address it plays is added, with the station
    // named by `stationName` at that moment.
    void follow(const platform::MediaPlayer& player, std::function<QString()> stationName);

    const HistoryEntries& entries() const { return entries_; }
    const QString& path() const { return path_; }
    // Why the file could not be read or last saved, in words; empty while all is well.
    QString problem() const { return problem_; }
    // Writes what waits now; returns why it could not, or empty.
    QString saveNow();

Q_SIGNALS:
    // Around each change, so that a list model can follow it row by row.
    void aboutToRemoveOldest();
    void removedOldest();
    void aboutToAddNewest();
    void addedNewest();
    void aboutToReset();
    void wasReset();
    // problem() changed to a new, non-empty text.
    void problemArose(const QString& problem);

private:
    void setProblem(const QString& problem);

    QString path_;
    bool loaded_ = false;
    bool readOnly_ = false; // the file could not be read: never saved over
    bool dirty_ = false;
    HistoryEntries entries_;
    QHash<QString, QString> newestOf_; // station -> its newest title
    QTimer saveTimer_;
    QString problem_;
    QString lastUrl_;
    QString lastTitle_;
};

} // namespace history
