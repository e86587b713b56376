#include "history/history_file.h"

#include "common/remote_text.h"

namespace history {

namespace {

const QByteArray kHeader = "# Korvant Lite title history\n";

} // namespace

QString historyText(const QString& remote, qsizetype maxLength) {
    // Cleaning turns tabs and line breaks into spaces, so no text can break a line of the
    // file or a column of it.
    return common::cleanRemoteText(remote, maxLength).simplified();
}

HistoryEntries parseHistory(const QByteArray& bytes, bool cutAtCap) {
    HistoryEntries entries;
    QList<QByteArray> lines = bytes.split('\n');
    // What follows the last line break was either never ended or cut by the cap.
    if (cutAtCap || !bytes.endsWith('\n'))
        lines.removeLast();
    for (const QByteArray& line : lines) {
        if (entries.size() >= std::size_t{kMaxEntries})
            break;
        if (line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3)
            continue;
        const QDateTime began =
            QDateTime::fromString(QString::fromLatin1(fields[0].trimmed()), Qt::ISODate);
        const QString title = historyText(QString::fromUtf8(fields[2]), kMaxTitleLength);
        if (!began.isValid() || title.isEmpty())
            continue;
        entries.push_back(
            {began, historyText(QString::fromUtf8(fields[1]), kMaxStationLength), title});
    }
    return entries;
}

QByteArray historyBytes(const HistoryEntries& entries) {
    QByteArray out = kHeader;
    out.reserve(out.size() + qsizetype(entries.size()) * 100);
    for (const HistoryEntry& e : entries) {
        out += e.began.toString(Qt::ISODate).toLatin1();
        out += '\t';
        out += e.station.toUtf8();
        out += '\t';
        out += e.title.toUtf8();
        out += '\n';
    }
    return out;
}

} // namespace history
