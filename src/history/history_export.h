#pragma once

#include "history/history_file.h"

#include <QByteArray>
#include <QList>

namespace history {

enum class ExportFormat { Text, Csv };

// The entries as a file to keep or open elsewhere, UTF-8, in the order given:
//   Text: "2024-03-10 07:31:05  Title  (Station)" a line
//   CSV:  a header row "Time,Station,Title", then one row per entry (RFC 4180: every field
//         quoted, quotes doubled, CR LF). A field that a spreadsheet would take for a
//         formula (it begins with = + - @, a tab or a CR) gets a leading apostrophe, so
//         that opening the file never runs what a station sent.
QByteArray exportBytes(const QList<HistoryEntry>& entries, ExportFormat format);

// How a time shows in the window and the exports: the wall-clock time it was heard.
QString shownTime(const QDateTime& began);

} // namespace history
