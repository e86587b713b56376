#include "common/program_options.h"

#include "common/file_gate.h"
#include "common/quoted_fields.h"

#include <QByteArrayList>
#include <QDir>
#include <QHash>
#include <QStandardPaths>
#include <optional>

namespace common {

namespace {

const QByteArray kNotificationsKey = "notifications";
const QByteArray kRecordingFolderKey = "recordingFolder";
const QByteArray kRecordingFilePerTitleKey = "recordingFilePerTitle";
const QByteArray kTitleSearchEngineKey = "titleSearchEngine";
const QByteArray kStartAtLoginKey = "startAtLogin";
const QByteArray kLevelLoudnessKey = "levelLoudness";

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// A value as QSettings reads it: double quotes group, a backslash escapes (\" \\ \n \t
// \xHHHH \ooo ...), blanks around an unquoted value go. A comma outside quotes makes a
// list and a value starting with '@' (not "@@") another kind than text: no option of ours
// is either, so those give nothing.
std::optional<QString> iniText(const QString& raw) {
    // Each escaped letter, then the character it stands for.
    static const QString named = QStringLiteral("a\ab\bf\fn\nr\rt\tv\v\"\"?\?''\\\\");
    QString out;
    bool inQuotes = false;
    bool quoted = false;
    qsizetype chopLimit = 0; // trailing blanks before this were written as they are
    qsizetype i = 0;
    while (i < raw.size() && isBlank(raw.at(i)))
        ++i;
    while (i < raw.size()) {
        const QChar c = raw.at(i++);
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            quoted = true;
            continue;
        }
        if (!inQuotes && c == QLatin1Char(','))
            return std::nullopt;
        if (!inQuotes && c == QLatin1Char(';'))
            break; // a comment
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (i == raw.size())
            break;
        const QChar e = raw.at(i++);
        const qsizetype at = named.indexOf(e);
        if (at >= 0 && at % 2 == 0) {
            out += named.at(at + 1);
        } else if (e == QLatin1Char('x') || (e >= QLatin1Char('0') && e <= QLatin1Char('7'))) {
            const int base = e == QLatin1Char('x') ? 16 : 8;
            uint code = base == 8 ? uint(e.unicode() - '0') : 0;
            bool ok = true;
            for (; i < raw.size(); ++i) {
                const uint digit = QString(raw.at(i)).toUInt(&ok, base);
                if (!ok)
                    break;
                code = (code * uint(base) + digit) & 0xFFFF;
            }
            out += QChar(char16_t(code));
        } // any other escaped character is dropped, as QSettings drops it
        chopLimit = out.size();
    }
    if (!quoted)
        while (out.size() > chopLimit && isBlank(out.back()))
            out.chop(1);
    if (out.startsWith(QLatin1Char('@')))
        return out.startsWith(QLatin1String("@@")) ? std::optional<QString>(out.mid(1))
                                                   : std::nullopt;
    return out;
}

// A text as QSettings writes it: in double quotes when a comma, semicolon or equals
// sign in it, or blanks at its ends, would otherwise be taken for the file's syntax;
// quotes, backslashes and control characters escaped.
QByteArray iniValue(const QString& text) {
    QString out = text.startsWith(QLatin1Char('@')) ? QStringLiteral("@") : QString();
    bool quoted = !text.isEmpty() && (isBlank(text.front()) || isBlank(text.back()));
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('='))
            quoted = true;
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            // A closed and reopened quote keeps a following digit out of the escape.
            out += QStringLiteral("\\x%1\"\"").arg(c.unicode(), 0, 16);
            quoted = true;
        } else {
            out += c;
        }
    }
    return (quoted ? QLatin1Char('"') + out + QLatin1Char('"') : out).toUtf8();
}

// The file's lines, each without its line end.
QByteArrayList linesOf(const QByteArray& file) {
    QByteArrayList lines = file.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// Where a line stands in the file: the section it opens, or the key it sets.
struct Line {
    bool section = false;
    QByteArray name; // the section's or the key's
    QByteArray value;
};

Line parse(const QByteArray& line) {
    const QByteArray trimmed = line.trimmed();
    if (trimmed.startsWith('[')) {
        const qsizetype end = trimmed.indexOf(']');
        return {true, trimmed.mid(1, end < 0 ? -1 : end - 1), {}};
    }
    const qsizetype equals = trimmed.indexOf('=');
    if (equals <= 0 || trimmed.startsWith(';') || trimmed.startsWith('#'))
        return {};
    return {false, trimmed.left(equals).trimmed(), trimmed.mid(equals + 1)};
}

// Keys before any section and in [General] are the options' own, as QSettings has it.
bool isGeneral(const QByteArray& section) {
    return section.isEmpty() || section == "General";
}

// The text of each key of the general section; a later line wins, as in QSettings.
QHash<QByteArray, QString> generalValues(const QByteArray& file) {
    QHash<QByteArray, QString> values;
    QByteArray section;
    for (const QByteArray& raw : linesOf(file)) {
        const Line line = parse(raw);
        if (line.section)
            section = line.name;
        else if (!line.name.isEmpty() && isGeneral(section))
            values.insert(line.name, decodeText(line.value));
    }
    return values;
}

// `file` with `key` set to `value` (already written as the file holds it) in the general
// section; every other line stays as it was.
QByteArray withValue(const QByteArray& file, const QByteArray& key, const QByteArray& value) {
    QByteArrayList lines = linesOf(file);
    const QByteArray set = key + '=' + value;
    QByteArray section;
    qsizetype generalHeader = -1;
    qsizetype firstSection = -1;
    bool found = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line line = parse(lines.at(i));
        if (line.section) {
            section = line.name;
            if (firstSection < 0)
                firstSection = i;
            if (section == "General" && generalHeader < 0)
                generalHeader = i;
        } else if (line.name == key && isGeneral(section)) {
            lines[i] = set;
            found = true;
        }
    }
    if (lines.isEmpty())
        lines = {"[General]", set};
    else if (!found) {
        if (generalHeader >= 0)
            lines.insert(generalHeader + 1, set);
        else if (firstSection != 0)
            lines.insert(0, set); // keys before any section are general ones
        else
            lines = QByteArrayList{"[General]", set, {}} + lines;
    }
    return lines.join('\n') + '\n';
}

// A boolean as the file holds it, or `otherwise` when it holds none.
bool flag(const QHash<QByteArray, QString>& values, const QByteArray& key, bool otherwise) {
    const std::optional<QString> stored =
        values.contains(key) ? iniText(values.value(key)) : std::nullopt;
    if (!stored)
        return otherwise; // missing, or a list ("a, b")
    const QString value = stored->trimmed().toLower();
    if (value == QLatin1String("true") || value == QLatin1String("1") ||
        value == QLatin1String("yes") || value == QLatin1String("on"))
        return true;
    if (value == QLatin1String("false") || value == QLatin1String("0") ||
        value == QLatin1String("no") || value == QLatin1String("off"))
        return false;
    return otherwise;
}

// An absolute path without control characters, cleaned; empty for anything else.
QString usableFolder(const std::optional<QString>& stored) {
    if (!stored)
        return {}; // missing, or a list ("a, b")
    const QString& path = *stored;
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control)
            return {};
    if (path.trimmed().isEmpty() || !QDir::isAbsolutePath(path))
        return {};
    return QDir::cleanPath(path);
}

QString save(const QString& path, const QByteArray& key, const QByteArray& value) {
    const FileBytes file = readFile(path, FileKind::Options);
    if (file.state == FileBytes::State::Unreadable)
        return QStringLiteral("It was not read because %1, so saving over it would lose what "
                              "it holds. Make it a readable file or move it away.")
            .arg(file.why);
    return saveFileAtomically(path, withValue(file.bytes, key, value));
}

} // namespace

QString defaultRecordingFolder() {
    QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (music.isEmpty())
        music = QDir::homePath() + QStringLiteral("/Music");
    return QDir::cleanPath(music + QStringLiteral("/Korvant Lite"));
}

ProgramOptions readProgramOptions(const QString& path) {
    const FileBytes file = readFile(path, FileKind::Options);
    const QHash<QByteArray, QString> values = generalValues(file.bytes);
    ProgramOptions options;
    options.problem = file.why;
    options.notifications = flag(values, kNotificationsKey, true);
    options.recordingFolder = usableFolder(values.contains(kRecordingFolderKey)
                                               ? iniText(values.value(kRecordingFolderKey))
                                               : std::nullopt);
    if (options.recordingFolder.isEmpty())
        options.recordingFolder = defaultRecordingFolder();
    options.recordingFilePerTitle = flag(values, kRecordingFilePerTitleKey, false);
    if (values.contains(kTitleSearchEngineKey))
        if (const std::optional<QString> engine = iniText(values.value(kTitleSearchEngineKey)))
            options.titleSearchEngine = engine->trimmed().left(64);
    options.startAtLogin = flag(values, kStartAtLoginKey, false);
    options.levelLoudness = flag(values, kLevelLoudnessKey, false);
    return options;
}

QString saveNotifications(const QString& path, bool on) {
    return save(path, kNotificationsKey, on ? "true" : "false");
}

QString saveRecordingFolder(const QString& path, const QString& folder) {
    return save(path, kRecordingFolderKey, iniValue(folder));
}

QString saveRecordingFilePerTitle(const QString& path, bool on) {
    return save(path, kRecordingFilePerTitleKey, on ? "true" : "false");
}

QString saveTitleSearchEngine(const QString& path, const QString& engine) {
    return save(path, kTitleSearchEngineKey, iniValue(engine));
}

QString saveStartAtLogin(const QString& path, bool on) {
    return save(path, kStartAtLoginKey, on ? "true" : "false");
}

QString saveLevelLoudness(const QString& path, bool on) {
    return save(path, kLevelLoudnessKey, on ? "true" : "false");
}

} // namespace common
