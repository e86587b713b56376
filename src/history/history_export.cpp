/*
 * Builds the bytes of a title-history export, either as plain lines or as CSV with every field
 * quoted.
 */
#include "history/history_export.h"

namespace history {

namespace {

QByteArray csvField(QString text) {
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    // For example, =SUM(A1) becomes '=SUM(A1) before quoting; then a"b is written as "a""b".
    if (!text.isEmpty() && kFormulaStarts.contains(text.front()))
        text.prepend(QLatin1Char('\''));
    return '"' + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")).toUtf8() + '"';
}

} // namespace

QString shownTime(const QDateTime& began) {
    return began.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QByteArray exportBytes(const QList<HistoryEntry>& entries, ExportFormat format) {
    QByteArray out;
    if (format == ExportFormat::Csv)
        out += "\"Time\",\"Station\",\"Title\"\r\n";
    for (const HistoryEntry& e : entries) {
        if (format == ExportFormat::Csv) {
            out += csvField(shownTime(e.began)) + ',' + csvField(e.station) + ',' +
                   csvField(e.title) + "\r\n";
        } else {
            // Two spaces part the time from the title; the station follows in brackets only when
            // there is one.
            out += (shownTime(e.began) + QStringLiteral("  ") + e.title).toUtf8();
            if (!e.station.isEmpty())
                out += ("  (" + e.station + ')').toUtf8();
            out += '\n';
        }
    }
    return out;
}

} // namespace history
