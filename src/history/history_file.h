#pragma once

#include "common/file_gate.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <deque>

namespace history {

// One title heard: the local time it began (with its offset from UTC, so that it reads the
// same after a move to another time zone), the station it came from and the title itself.
// Both texts are cleaned outside text (common::cleanRemoteText) and capped below.
struct HistoryEntry {
    QDateTime began;
    QString station;
    QString title;
};

// Newest first, as the file and the window list them.
using HistoryEntries = std::deque<HistoryEntry>;

inline constexpr const char* kHistoryFileName = "history.txt";
inline constexpr int kMaxEntries = 2000;
inline constexpr qsizetype kMaxTitleLength = 256;
inline constexpr qsizetype kMaxStationLength = 128;
// A full file of the longest texts (each character three bytes in UTF-8) stays under this;
// only this much of the file is ever read (the file gate's cap for its kind).
inline constexpr qint64 kMaxHistoryFileBytes = common::fileRule(common::FileKind::History).cap;
static_assert(kMaxHistoryFileBytes >=
              qint64{kMaxEntries} * (40 + 3 * (kMaxTitleLength + kMaxStationLength)));

// The file, UTF-8, one title a line, newest first:
//   # Korvant Lite title history
//   2024-03-10T07:31:05+01:00 TAB station TAB title LF
// A line that does not read as such (a hand edit, a line cut by the read cap) is skipped;
// texts are cleaned again as they are read, and at most kMaxEntries are taken.
HistoryEntries parseHistory(const QByteArray& bytes, bool cutAtCap);
QByteArray historyBytes(const HistoryEntries& entries);

// A text as the history keeps it: cleaned, on one line, with single spaces, capped.
QString historyText(const QString& remote, qsizetype maxLength);

} // namespace history
