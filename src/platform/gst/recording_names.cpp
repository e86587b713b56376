/*
 * Turns outside text into file-name stems and picks numbered or time-stamped names, so that a new
 * recording never lands on an existing file. safeStem does the cleaning, and stationStem adds the
 * start time to it. candidateName gives the n-th name that RecordingFile::open tries. freshStem
 * decides from a folder listing whether a stem still has a free number.
 */
#include "platform/gst/recording_names.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace platform::recording {

namespace {

// These categories are removed rather than replaced. The check sees single UTF-16 units, so
// safeStem handles surrogate pairs before calling it.
bool dropped(QChar c) {
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format: // bidirectional overrides, zero-width characters
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
        return true;
    default:
        return false;
    }
}

QString replacement(QChar c) {
    if (c == u'/' || c == u'\\')
        return QStringLiteral("-");
    if (QStringView(u":*?\"<>|").contains(c))
        return QStringLiteral("_");
    return QString(c);
}

} // namespace

QString safeStem(const QString& text, int maxBytes) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A pair of surrogates is one character; a lone one is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t u = QChar::surrogateToUcs4(c, text.at(i + 1));
            const auto category = QChar::category(u);
            // A character outside the basic plane is checked by its full code point, since
            // dropped() would see only its halves; kept characters are copied as both units.
            if (category != QChar::Other_PrivateUse && category != QChar::Other_NotAssigned &&
                category != QChar::Other_Format)
                out += text.mid(i, 2);
            ++i;
            continue;
        }
        if (c.isSpace())
            out += u' '; // line breaks and tabs too
        else if (!dropped(c))
            out += replacement(c);
    }
    // simplified() folds runs of white space to one space and trims both ends. Dots are then
    // stripped from the front and dots and spaces from the end, e.g. "..My Radio." becomes "My
    // Radio".
    out = out.simplified();
    while (out.startsWith(u'.') || out.startsWith(u' '))
        out.remove(0, 1);
    const auto trimEnd = [&out] {
        while (out.endsWith(u'.') || out.endsWith(u' '))
            out.chop(1);
    };
    trimEnd();
    // The length is measured in the file system's encoding, so a multibyte character counts by its
    // bytes. A trailing low surrogate is chopped together with its high half, and trimEnd runs
    // again because a cut can leave a space or dot at the end.
    while (!out.isEmpty() && QFile::encodeName(out).size() > maxBytes) {
        out.chop(out.size() >= 2 && out.at(out.size() - 1).isLowSurrogate() ? 2 : 1);
        trimEnd();
    }
    return out;
}

QString stationStem(const QString& station, const QDateTime& start) {
    const QString time = start.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    // The budget leaves room for the 19-character time and the joining space: 200 - 19 - 1 = 180
    // bytes for the station.
    QString name = safeStem(station, maxStemBytes - int(time.size()) - 1);
    if (name.isEmpty())
        name = QStringLiteral("Recording");
    return name + u' ' + time;
}

QString candidateName(const QString& stem, const QString& extension, int n) {
    // For n of 1 or less the stem is used bare; e.g. "Radio", "mp3", n=2 gives "Radio (2).mp3".
    const QString base = n <= 1 ? stem : QStringLiteral("%1 (%2)").arg(stem).arg(n);
    return extension.isEmpty() ? base : base + u'.' + extension;
}

QString freshStem(const QString& stem, const QStringList& names, const QDateTime& now) {
    // "stem" or "stem (n)", then the extension.
    const QRegularExpression taken(
        QStringLiteral("^%1( \\(\\d+\\))?(\\.[^.]*)?$").arg(QRegularExpression::escape(stem)));
    const auto count = std::count_if(names.begin(), names.end(), [&](const QString& name) {
        return taken.match(name).hasMatch();
    });
    // Counts the matching names rather than finding the highest number; at 999 or more, the time
    // is appended.
    if (count < maxNumberedNames)
        return stem;
    return stem + u' ' + now.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
}

} // namespace platform::recording
