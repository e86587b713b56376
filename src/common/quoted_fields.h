#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <optional>

namespace common {

// The record format of every data file: each field's text between double quotes,
// fields separated by single commas, the record ended by CR LF.
//
// Text is 8-bit Windows-1252, the code page the files were made in, whenever every
// character of the record has a byte there; a record with any other character is
// written as UTF-8 instead. A file is read as UTF-8 when all of its fields are valid
// UTF-8 and as Windows-1252 otherwise. A record that would read back as UTF-8 although
// it was written as Windows-1252 (its bytes happen to be valid UTF-8, as "Ã©" is) is
// written as UTF-8, so whatever is saved reads back as the same text.
//
// Reading rules, in order of precedence:
//  - blanks (space, tab) before a field are skipped;
//  - a comma, CR, LF or CR LF separates fields, so fields may stand on several lines;
//  - a field that begins with a double quote ends at the first double quote that is
//    followed by a separator or by the end of input. A quote followed by anything else
//    belongs to the value, so "The "Best" FM" reads back as The "Best" FM;
//  - if a separator or the end of input comes before such a closing quote but after
//    an inner quote (a
//    hand-edited line such as "abc"xyz,"next"), the field ends there, its
//    value is the text up to the last inner quote and the stray text is dropped, so the
//    following fields keep their order;
//  - a field without quotes runs to the next separator, taken as it stands;
//  - missing fields (a short or empty file) read as empty text.
// Only `count` fields are read; the rest of the input is never looked at. A field
// keeps at most kMaxFieldBytes bytes; the rest of an oversized field is skipped, so a
// huge or binary file is read in bounded memory.
inline constexpr qsizetype kMaxFieldBytes = qsizetype{64} * 1024;

QStringList readQuotedFields(QIODevice& in, int count);
QStringList readQuotedFields(const QByteArray& bytes, int count);

// What reading a data file gave: always `count` fields, and when the file exists but
// could not be read, a phrase saying why (empty otherwise).
struct DataFileRead {
    QStringList fields;
    QString problem;
};

// Reads `count` fields of a data file through the file gate (common/file_gate.h); a
// missing file gives `count` empty fields and no problem.
DataFileRead readDataFile(const QString& path, int count);

// readDataFile() without the reason.
QStringList readQuotedFieldFile(const QString& path, int count);

// The Windows-1252 bytes of `text`, or nothing when some character has no byte there.
std::optional<QByteArray> toWindows1252(const QString& text);
QString fromWindows1252(const QByteArray& bytes);

// Text from outside whose encoding nobody stated (a data file's record, a station's
// title): valid UTF-8 as such, anything else as Windows-1252, which gives every byte a
// character, so that nothing shows as a replacement box.
QString decodeText(const QByteArray& bytes);

// The bytes of one record: "f1","f2",...,"fn" CR LF, in the encoding described above.
// A double quote inside a value is written unchanged (the format has no escape), so not
// every text reads back as written: writableRecord() says which do.
QByteArray quotedFieldLine(const QStringList& fields);

// What a field of a data file holds, for the rule that every road into the data files
// shares (typing, Import, Find Stations, the links window, the options panel):
//  - a name keeps no double quote: each one is shown and stored as ' (storableName(), and
//    on screen common::keepNameStorable() in text_field.h);
//  - an address with a double quote is refused with addressRefusal()'s reason: no web or
//    stream address needs one (it is written %22);
//  - any other text (a flag) is stored if it reads back as written.
enum class FieldKind { Name, Address, Other };

struct RecordField {
    QString text;
    FieldKind kind = FieldKind::Other;
    QString label; // the field in words, as a sentence starts: "The address of favourite 3"
};

QString storableName(QString name);
// Why `address` cannot be stored, as the end of a sentence that begins with the field's
// label ("holds a double quote ..."), or empty when it can.
QString addressRefusal(const QString& address);

// The line that holds `fields`, or why it cannot be written: an address the rule refuses,
// or text that would read back as other text (a double quote before a comma or line
// break, a field longer than kMaxFieldBytes, a broken surrogate pair, a record larger
// than the gate reads of a data file). Whatever it gives reads back, field for field, as
// the texts it was given.
struct WritableRecord {
    QByteArray line;
    QString problem; // a whole sentence, empty when `line` may be written
};
WritableRecord writableRecord(const QList<RecordField>& fields);

// The one writer of data files: writableRecord(), then saveFileAtomically(). Returns an
// empty string, or why nothing was written.
QString saveRecord(const QString& path, const QList<RecordField>& fields);

// Replaces `path` whole with `bytes`: written beside it under a hidden name of this
// program's own (".korvant-save.", the file's name, a dot and six random letters or
// digits), then renamed over it, so the file is always either the old or the new whole
// file. Creates a missing folder. Returns an empty string on success, otherwise a plain
// sentence saying why it failed. Never writes through a link: refuses to replace a link,
// anything but a regular file, and a file that the file gate could not read (unless it
// has since gone). Removes stale temporaries of this program's earlier saves of the same
// file that were cut short (by a kill or a power cut); no other file.
QString saveFileAtomically(const QString& path, const QByteArray& bytes);

// Whether `name` is the name of a temporary that a save of `fileName` makes.
bool isSaveTemporaryName(const QString& name, const QString& fileName);

} // namespace common
