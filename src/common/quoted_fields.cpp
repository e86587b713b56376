#include "common/quoted_fields.h"

#include "common/file_gate.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

// Reads a device a block at a time with one byte of look-ahead, so that a file of any
// size is scanned in constant memory.
class ByteStream {
public:
    explicit ByteStream(QIODevice& in) : in_(in) {}

    // The next byte, or -1 at the end of input.
    int peek() {
        if (pos_ == block_.size() && !refill())
            return -1;
        return static_cast<unsigned char>(block_[pos_]);
    }
    int get() {
        const int c = peek();
        if (c >= 0)
            ++pos_;
        return c;
    }

private:
    bool refill() {
        block_ = in_.read(qint64{64} * 1024);
        pos_ = 0;
        return !block_.isEmpty();
    }

    QIODevice& in_;
    QByteArray block_;
    qsizetype pos_ = 0;
};

bool isLineEnd(int c) {
    return c == '\r' || c == '\n';
}
bool isSeparator(int c) {
    return c == ',' || isLineEnd(c);
}

// Consumes one separator: a comma, CR, LF or CR LF.
void skipSeparator(ByteStream& s) {
    const int c = s.get();
    if (c == '\r' && s.peek() == '\n')
        s.get();
}

// Appends a byte to a field unless the field has reached its cap.
void keep(QByteArray& field, int c) {
    if (field.size() < kMaxFieldBytes)
        field.append(static_cast<char>(c));
}

QByteArray readQuoted(ByteStream& s) {
    QByteArray value;
    // Length of `value` up to its last inner quote, or -1 while it has none.
    qsizetype lastInnerQuote = -1;
    for (;;) {
        const int c = s.get();
        if (c < 0 || (isSeparator(c) && lastInnerQuote >= 0)) {
            // The end of input, or a separator after an inner quote: that quote closed
            // the field and the text after it is stray. Drop the text so that the
            // following fields keep their order.
            if (c == '\r' && s.peek() == '\n')
                s.get();
            if (lastInnerQuote >= 0)
                value.truncate(lastInnerQuote);
            return value;
        }
        if (c == '"') {
            const int next = s.peek();
            if (next < 0 || isSeparator(next)) {
                if (next >= 0)
                    skipSeparator(s);
                return value;
            }
            lastInnerQuote = value.size();
            keep(value, c);
            continue;
        }
        keep(value, c);
    }
}

QByteArray readUnquoted(ByteStream& s) {
    QByteArray value;
    for (int c = s.peek(); c >= 0 && !isSeparator(c); c = s.peek())
        keep(value, s.get());
    if (s.peek() >= 0)
        skipSeparator(s);
    return value;
}

// Windows-1252 for 0x80-0x9F; the rest of the code page is Latin-1. The five bytes
// the code page leaves undefined map to the C1 controls of the same value, as Windows
// itself maps them, so that such a byte survives a read and a save unchanged.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::optional<char> windows1252Byte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    return std::nullopt;
}

QStringDecoder utf8Decoder() {
    // Each field is decoded on its own, so a value's leading U+FEFF is text, not a mark.
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
}

bool isUtf8(const QByteArray& bytes) {
    QStringDecoder utf8 = utf8Decoder();
    const QString text = utf8.decode(bytes); // decoding happens on conversion
    return !utf8.hasError();
}

bool isAscii(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One encoding for the whole record, so that all of its fields read as written.
QStringList decodeFields(const QList<QByteArray>& raw) {
    const bool utf8 = std::all_of(raw.begin(), raw.end(), isUtf8);
    QStringList fields;
    fields.reserve(raw.size());
    for (const QByteArray& bytes : raw) {
        if (utf8) {
            QStringDecoder decoder = utf8Decoder();
            fields << decoder.decode(bytes);
        } else {
            fields << fromWindows1252(bytes);
        }
    }
    return fields;
}

} // namespace

QStringList readQuotedFields(QIODevice& in, int count) {
    // Text editors on Windows start a UTF-8 file with a byte order mark; it is no part of
    // the first field.
    if (in.peek(3) == "\xEF\xBB\xBF")
        in.skip(3);
    ByteStream s(in);
    QList<QByteArray> fields;
    fields.reserve(count);
    while (fields.size() < count) {
        while (s.peek() == ' ' || s.peek() == '\t')
            s.get();
        const int c = s.peek();
        if (c < 0)
            break;
        if (c == '"') {
            s.get();
            fields << readQuoted(s);
        } else {
            fields << readUnquoted(s);
        }
    }
    while (fields.size() < count)
        fields << QByteArray();
    return decodeFields(fields);
}

QStringList readQuotedFields(const QByteArray& bytes, int count) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readQuotedFields(buffer, count);
}

DataFileRead readDataFile(const QString& path, int count) {
    const FileBytes file = readFile(path, FileKind::DataFile);
    return {readQuotedFields(file.bytes, count), file.why};
}

QStringList readQuotedFieldFile(const QString& path, int count) {
    return readDataFile(path, count).fields;
}

std::optional<QByteArray> toWindows1252(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const std::optional<char> byte = windows1252Byte(c.unicode());
        if (!byte)
            return std::nullopt;
        bytes += *byte;
    }
    return bytes;
}

QString fromWindows1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        *out++ = QChar(c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : char16_t(c));
    }
    return text;
}

QByteArray quotedFieldLine(const QStringList& fields) {
    QList<QByteArray> encoded;
    encoded.reserve(fields.size());
    for (const QString& field : fields) {
        const std::optional<QByteArray> bytes = toWindows1252(field);
        if (!bytes) {
            encoded.clear();
            break;
        }
        encoded << *bytes;
    }
    // A reader takes a record whose every field is valid UTF-8 as UTF-8.
    const bool readsAsWritten =
        !encoded.isEmpty() && (std::all_of(encoded.begin(), encoded.end(), isAscii) ||
                               !std::all_of(encoded.begin(), encoded.end(), isUtf8));
    if (!readsAsWritten && !fields.isEmpty()) {
        encoded.clear();
        for (const QString& field : fields)
            encoded << field.toUtf8();
    }
    QByteArray line;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (i > 0)
            line += ',';
        line += '"';
        line += encoded[i];
        line += '"';
    }
    line += "\r\n";
    return line;
}

QString decodeText(const QByteArray& bytes) {
    QStringDecoder utf8 = utf8Decoder();
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? fromWindows1252(bytes) : text;
}

QString storableName(QString name) {
    return name.replace(QLatin1Char('"'), QLatin1Char('\''));
}

QString addressRefusal(const QString& address) {
    if (!address.contains(QLatin1Char('"')))
        return {};
    return QStringLiteral("holds a double quote (\"), which no web or stream address has (it "
                          "is written %22 there)");
}

namespace {

// Why one field's text would not read back as written; the record as a whole has
// already failed to.
QString unreadableField(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return QStringLiteral("holds a broken character (half of a surrogate pair), which "
                                  "the file cannot keep");
    }
    if (text.toUtf8().size() > kMaxFieldBytes)
        return QStringLiteral("is longer than the %1 bytes a field of the file keeps")
            .arg(kMaxFieldBytes);
    if (text.contains(QLatin1Char('"')))
        return QStringLiteral("holds a double quote (\") before a comma or a line break, which "
                              "the file cannot keep");
    return QStringLiteral("would not read back as it was written");
}

QString sentence(const QString& label, const QString& why) {
    return (label.isEmpty() ? QStringLiteral("A field") : label) + QLatin1Char(' ') + why +
           QLatin1Char('.');
}

} // namespace

WritableRecord writableRecord(const QList<RecordField>& fields) {
    QStringList texts;
    texts.reserve(fields.size());
    for (const RecordField& field : fields) {
        if (field.kind == FieldKind::Address) {
            const QString why = addressRefusal(field.text);
            if (!why.isEmpty())
                return {{}, sentence(field.label, why)};
        }
        texts << field.text;
    }
    WritableRecord record{quotedFieldLine(texts), {}};
    if (record.line.size() > kMaxDataFileBytes) {
        record.problem = QStringLiteral("Together the texts are longer than the %1 MiB a data "
                                        "file holds.")
                             .arg(kMaxDataFileBytes / kMiB);
        record.line.clear();
        return record;
    }
    // The reader itself decides: whatever would read back otherwise is never written.
    const QStringList back = readQuotedFields(record.line, static_cast<int>(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (back.at(i) != texts.at(i)) {
            record.problem = sentence(fields.at(i).label, unreadableField(texts.at(i)));
            record.line.clear();
            return record;
        }
    }
    return record;
}

QString saveRecord(const QString& path, const QList<RecordField>& fields) {
    const WritableRecord record = writableRecord(fields);
    if (!record.problem.isEmpty())
        return record.problem;
    return saveFileAtomically(path, record.line);
}

namespace {

// A save's temporary: ".korvant-save.<file name>.<six letters or digits>", hidden and
// named as no person names a file.
const QString kTemporaryPrefix = QStringLiteral(".korvant-save.");
constexpr int kTemporaryRandomLength = 6;

QString temporaryName(const QString& fileName) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = kTemporaryPrefix + fileName + QLatin1Char('.');
    for (int i = 0; i < kTemporaryRandomLength; ++i)
        name +=
            QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(int(sizeof(kAlphabet) - 1))]);
    return name;
}

// Stale means untouched for this long: no save takes more than a moment, so an older
// temporary is one whose save was cut short, never one another copy of the program is
// still writing.
constexpr qint64 kStaleTemporarySeconds = 60;

void removeStaleTemporaries(const QFileInfo& target) {
    const QDir folder = target.absoluteDir();
    const QString fileName = target.fileName();
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-kStaleTemporarySeconds);
    const QFileInfoList entries =
        folder.entryInfoList({kTemporaryPrefix + fileName + QStringLiteral(".*")},
                             QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // Only our own kind: a plain file of this user, never a link to somewhere else.
        if (!isSaveTemporaryName(entry.fileName(), fileName) || entry.isSymLink() ||
            !entry.isFile() || entry.ownerId() != ::geteuid() ||
            entry.lastModified().toUTC() >= staleBefore)
            continue;
        QFile::remove(entry.absoluteFilePath());
    }
}

QString writeFailed(int error) {
    return QStringLiteral("The file could not be written: %1.").arg(qt_error_string(error));
}

// Writes all of `bytes` to `fd` and makes it durable; 0 or the error.
int writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return errno;
        done += wrote;
    }
    // Some file systems report a full disk only when the data goes out.
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

} // namespace

bool isSaveTemporaryName(const QString& name, const QString& fileName) {
    const QString start = kTemporaryPrefix + fileName + QLatin1Char('.');
    if (name.size() != start.size() + kTemporaryRandomLength || !name.startsWith(start))
        return false;
    for (qsizetype i = start.size(); i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

QString saveFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("The folder %1 could not be created.")
            .arg(QDir::toNativeSeparators(info.absolutePath()));
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    struct stat seen {};
    const bool exists = ::lstat(name.constData(), &seen) == 0;
    if (exists) {
        // What could not be read was never shown, so writing over it would lose it
        // unseen; the user decides what becomes of it.
        if (wasUnreadable(path))
            return QStringLiteral("It could not be read, so saving over it would lose what it "
                                  "holds. Make it readable or move it away, then start the "
                                  "program again.");
        if (S_ISLNK(seen.st_mode))
            return QStringLiteral("It is a link, and a save never writes through a link. Put "
                                  "the file itself in its place, or move the link away.");
        if (!S_ISREG(seen.st_mode))
            return QStringLiteral("It is not replaced because %1.")
                .arg(checkFile(path, FileKind::DataFile).why);
    }
    removeStaleTemporaries(info);

    // The new contents go to a file of our own, made here and now (O_EXCL: never one that
    // was already there, nor a link), then take the file's name in one step.
    const mode_t mode = exists ? (seen.st_mode & 07777) : 0666;
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = QFile::encodeName(info.absoluteDir().filePath(temporaryName(info.fileName())));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            return writeFailed(errno);
    }
    if (fd < 0)
        return writeFailed(EEXIST);
    // A replaced file keeps its permissions, which the process's umask may have narrowed.
    int error = exists && ::fchmod(fd, mode) != 0 ? errno : 0;
    if (error == 0)
        error = writeAll(fd, bytes);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), name.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return writeFailed(error);
    }
    return {};
}

} // namespace common
