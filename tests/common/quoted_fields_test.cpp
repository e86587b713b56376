// The record format of the data files: exact bytes written, and what hand-edited,
// truncated, oversized or foreign files read as.
#include "common/quoted_fields.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds n null strings; they compare equal to the empty strings the reader fills in for missing
// fields.
QStringList empties(int n) {
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QString();
    return list;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// --- Writing --------------------------------------------------------------------------

TEST(QuotedFieldLine, TheSettingsLineWithEverythingEmptyAndOffIsTwentyTwoBytes) {
    // 22 bytes: 6 characters, 10 quotes, 4 commas and CR LF.
    const QByteArray line = common::quotedFieldLine({"", "no", "no", "", "no"});
    EXPECT_EQ(line, QByteArray("\"\",\"no\",\"no\",\"\",\"no\"\r\n"));
    EXPECT_EQ(line.size(), 22);
}

TEST(QuotedFieldLine, TwentyEmptyFieldsAreSixtyOneBytes) {
    // 40 quotes from 20 empty fields, 19 commas and CR LF make 61 bytes.
    const QByteArray line = common::quotedFieldLine(empties(20));
    EXPECT_EQ(line.size(), 61);
    EXPECT_TRUE(line.endsWith("\"\"\r\n"));
    EXPECT_EQ(line.count(','), 19);
    EXPECT_EQ(line.count('"'), 40);
}

TEST(QuotedFieldLine, TheJazzCafeExampleIsByteExact) {
    QStringList fields = empties(20);
    fields[0] = "Jazz Cafe";
    fields[1] = "Talk 24";
    fields[10] = "stream-one";
    fields[11] = "stream-two";
    const QByteArray expected =
        "\"Jazz Cafe\",\"Talk 24\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
        "\"stream-one\",\"stream-two\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";
    const QByteArray line = common::quotedFieldLine(fields);
    EXPECT_EQ(line, expected);
    // 97 bytes: 36 characters of text, 40 quotes, 19 commas and CR LF.
    EXPECT_EQ(line.size(), 97);
    EXPECT_EQ(common::readQuotedFields(line, 20), fields);
}

// é is stored as the single byte E9 when every character of the line exists in Windows-1252.
TEST(QuotedFieldLine, TextIsStoredAsWindows1252WhenTheCodePageHoldsEveryCharacterOfTheLine) {
    EXPECT_EQ(common::quotedFieldLine({QStringLiteral("Caf\u00e9")}),
              QByteArray("\"Caf\xe9\"\r\n"));
    // The characters Windows-1252 keeps where Latin-1 has control codes.
    EXPECT_EQ(common::quotedFieldLine({QStringLiteral("\u20ac \u201e\u2026\u201c\u201d"),
                                       QStringLiteral("\u2018\u2019 \u2013\u2014 \u0152")}),
              QByteArray("\"\x80 \x84\x85\x93\x94\",\"\x91\x92 \x96\x97 \x8c\"\r\n"));
}

TEST(QuotedFieldLine, ALineWithACharacterOutsideWindows1252IsStoredWholeAsUtf8) {
    // € alone would fit Windows-1252, but the two CJK characters do not, so the whole line is
    // written as UTF-8, including é as C3 A9 and € as E2 82 AC.
    const QStringList fields{QStringLiteral("Caf\u00e9 \u20ac"), QStringLiteral("\u65e5\u672c")};
    const QByteArray line = common::quotedFieldLine(fields);
    EXPECT_EQ(line, QByteArray("\"Caf\xc3\xa9 \xe2\x82\xac\",\"\xe6\x97\xa5\xe6\x9c\xac\"\r\n"));
    EXPECT_EQ(common::readQuotedFields(line, 2), fields);
}

TEST(QuotedFieldLine, ALineWhoseWindows1252BytesWouldReadAsUtf8IsStoredAsUtf8) {
    // "\xc3\xa9" is what "Ã©" is in Windows-1252, and valid UTF-8 for "é".
    const QStringList fields{QStringLiteral("\u00c3\u00a9"), QStringLiteral("plain")};
    const QByteArray line = common::quotedFieldLine(fields);
    // Ã and © are each encoded as two UTF-8 bytes, C3 83 and C2 A9, so reading the line back
    // cannot turn them into é.
    EXPECT_EQ(line, QByteArray("\"\xc3\x83\xc2\xa9\",\"plain\"\r\n"));
    EXPECT_EQ(common::readQuotedFields(line, 2), fields);
}

// --- Round trips ----------------------------------------------------------------------

TEST(QuotedFieldRoundTrip, CommasAndLeadingAndTrailingBlanksSurvive) {
    // Commas, a lone comma, tabs, padding blanks, an address with a comma and mixed scripts must
    // all read back exactly.
    const QStringList fields = {"Rock, Pop",  "  spaced  ",
                                "\tTabbed\t", ",",
                                " , ",        "http://127.0.0.1:8000/a,b",
                                "",           "Caf\u00e9 \u65e5\u672c"};
    EXPECT_EQ(common::readQuotedFields(common::quotedFieldLine(fields), int(fields.size())),
              fields);
}

TEST(QuotedFieldRoundTrip, AValueWithDoubleQuotesIsWrittenUnchangedAndReadBackWhole) {
    const QStringList fields = {"The \"Best\" FM", "after"};
    const QByteArray line = common::quotedFieldLine(fields);
    // The writer does not escape quotes: the inner quotes are written as they are, and the reader
    // still recovers the value in full.
    EXPECT_EQ(line, QByteArray("\"The \"Best\" FM\",\"after\"\r\n"));
    EXPECT_EQ(common::readQuotedFields(line, 2), fields);
}

TEST(QuotedFieldRoundTrip, AQuoteAtTheStartOrEndOfAValueIsReadBackWhole) {
    const QStringList fields = {"\"Quoted\" start", "ends \"quoted\"x", "next"};
    EXPECT_EQ(common::readQuotedFields(common::quotedFieldLine(fields), 3), fields);
}

// --- Reading hand-edited and unusual input ----------------------------------------------

TEST(QuotedFieldReading, StrayTextAfterAClosingQuoteIsDroppedAndLaterFieldsKeepTheirOrder) {
    // Text between a closing quote and the next comma is dropped. The third case shows that a line
    // break after such text also ends the field.
    EXPECT_EQ(common::readQuotedFields(QByteArray("\"abc\"xyz,\"next\",\"last\"\r\n"), 3),
              QStringList({"abc", "next", "last"}));
    EXPECT_EQ(common::readQuotedFields(QByteArray("\"a\" ,\"b\"\r\n"), 2), QStringList({"a", "b"}));
    EXPECT_EQ(common::readQuotedFields(QByteArray("\"abc\"xyz\r\n\"next\""), 2),
              QStringList({"abc", "next"}));
}

// Each of CR LF, LF and a lone CR separates fields just as a comma does, so a file with one field
// per line reads like the one-line form.
TEST(QuotedFieldReading, FieldsOnePerLineReadAsTheOneLineFormWhateverTheLineEnd) {
    const QStringList expected = {"one", "two", "", "four"};
    for (const char* end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(QByteArray(end).toHex().toStdString());
        QByteArray bytes;
        for (const QString& f : expected)
            bytes += "\"" + f.toUtf8() + "\"" + end;
        EXPECT_EQ(common::readQuotedFields(bytes, 4), expected);
    }
}

TEST(QuotedFieldReading, ShortEmptyAndMissingInputGivesEmptyFields) {
    // Missing fields are filled with empty ones, an unclosed quote runs to the end of the input,
    // and a file that cannot be opened reads as all empty fields.
    EXPECT_EQ(common::readQuotedFields(QByteArray(), 5), empties(5));
    EXPECT_EQ(common::readQuotedFields(QByteArray("\"only\""), 3), QStringList({"only", "", ""}));
    EXPECT_EQ(common::readQuotedFields(QByteArray("\"a\",\"b"), 3), QStringList({"a", "b", ""}));
    EXPECT_EQ(common::readQuotedFieldFile(QStringLiteral("/nonexistent-korvant-dir/none.dat"), 4),
              empties(4));
}

TEST(QuotedFieldReading, UnquotedFieldsLoseLeadingBlanksAndRunToTheNextSeparator) {
    // Spaces and tabs before an unquoted value are skipped, but the blank before its comma is
    // kept. A line break only separates fields, so "last" on the next line becomes field 4.
    EXPECT_EQ(common::readQuotedFields(QByteArray("   plain text , \t\"quoted\",yes\r\nlast"), 4),
              QStringList({"plain text ", "quoted", "yes", "last"}));
}

TEST(QuotedFieldReading, OnlyTheRequestedFieldsAreReadAndLaterLinesAreIgnored) {
    // Reading stops once the requested number of fields is found, so "c" and "d" are never
    // reached.
    EXPECT_EQ(common::readQuotedFields(QByteArray("\"a\",\"b\"\r\n\"c\",\"d\"\r\n"), 2),
              QStringList({"a", "b"}));
}

TEST(QuotedFieldReading, BytesThatAreNotUtf8ReadAsWindows1252) {
    // E9 and DF are not valid UTF-8, so that input reads as Windows-1252; the second input is
    // valid UTF-8 and reads as é.
    EXPECT_EQ(common::readQuotedFields(QByteArray("\"Caf\xe9\",\"Stra\xdf"
                                                  "e\""),
                                       2),
              QStringList({QStringLiteral("Caf\u00e9"), QStringLiteral("Stra\u00dfe")}));
    EXPECT_EQ(common::readQuotedFields(QByteArray("\"Caf\xc3\xa9\""), 1),
              QStringList({QStringLiteral("Caf\u00e9")}));
}

TEST(QuotedFieldReading, Windows1252PunctuationReadsAsItselfNotAsControlCharacters) {
    EXPECT_EQ(common::readQuotedFields(
                  QByteArray("\"\x80 \x82\x84\x85 \x91\x92\x93\x94 \x96\x97\"\r\n"), 1),
              QStringList({QStringLiteral("\u20ac \u201a\u201e\u2026 \u2018\u2019\u201c\u201d "
                                          "\u2013\u2014")}));
    // The five bytes the code page leaves undefined keep their values, as on Windows.
    EXPECT_EQ(common::readQuotedFields(QByteArray("\"\x81\x8d\x8f\x90\x9d\""), 1),
              QStringList({QStringLiteral("\u0081\u008d\u008f\u0090\u009d")}));
}

TEST(QuotedFieldReading, AFileWithOneFieldThatIsNotUtf8ReadsWholeAsWindows1252) {
    // Read field by field, the first would turn into "é" and change on the next save.
    EXPECT_EQ(common::readQuotedFields(QByteArray("\"\xc3\xa9\",\"\x80\"\r\n"), 2),
              QStringList({QStringLiteral("\u00c3\u00a9"), QStringLiteral("\u20ac")}));
}

TEST(QuotedFieldRoundTrip, AWindows1252FileIsSavedBackByteForByte) {
    // Every byte the format lets a value hold, spread over the five settings fields.
    QByteArray values[5];
    // Bytes 1 to 255, minus the quote, CR and LF, dealt out over five fields by their value modulo
    // 5.
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '"' && byte != '\r' && byte != '\n')
            values[byte % 5] += static_cast<char>(byte);
    QByteArray file;
    for (int i = 0; i < 5; ++i)
        file += (i > 0 ? ",\"" : "\"") + values[i] + "\"";
    file += "\r\n";
    const QStringList fields = common::readQuotedFields(file, 5);
    EXPECT_EQ(fields[0].size(), values[0].size()) << "one character per byte";
    // Read as Windows-1252, every byte becomes one character, so the writer picks Windows-1252
    // again and reproduces the input byte for byte.
    EXPECT_EQ(common::quotedFieldLine(fields), file);
}

TEST(QuotedFieldReading, AHugeSingleFieldIsCappedAndTheNextFieldIsStillFound) {
    // A 20 MiB first field, read through a QBuffer rather than a file.
    QByteArray bytes = "\"" + QByteArray(20 * 1024 * 1024, 'x') + "\",\"next\"\r\n";
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const QStringList fields = common::readQuotedFields(buffer, 2);
    // The first field is cut at kMaxFieldBytes characters. The reader still skips past the rest of
    // it and finds the second field.
    EXPECT_EQ(fields[0].size(), common::kMaxFieldBytes);
    EXPECT_EQ(fields[1], "next");
}

TEST(QuotedFieldReading, BinaryGarbageWithNulBytesReadsInBoundedFields) {
    QByteArray bytes;
    bytes.reserve(3 * 1024 * 1024);
    quint32 seed = 12345;
    while (bytes.size() < 3 * 1024 * 1024) {
        // A fixed seed makes the pseudo-random bytes the same on every run; each byte is the top 8
        // bits of the state.
        seed = seed * 1664525u + 1013904223u;
        const char c = static_cast<char>(seed >> 24);
        // Keep separators rare so that some fields run far past the cap.
        bytes += (c == ',' || c == '\r' || c == '\n') ? '\0' : c;
    }
    // A leading run of 200 KiB of NUL bytes, which the last check expects to read as one field.
    bytes.insert(0, QByteArray(200 * 1024, '\0'));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("garbage.dat");
    writeBytes(path, bytes);
    const QStringList fields = common::readQuotedFieldFile(path, 20);
    // Exactly 20 fields come back however malformed the input, and none of them is longer than the
    // cap.
    ASSERT_EQ(fields.size(), 20);
    for (const QString& f : fields)
        EXPECT_LE(f.size(), common::kMaxFieldBytes);
    EXPECT_EQ(fields[0],
              QString::fromLatin1(QByteArray(200 * 1024, '\0').left(common::kMaxFieldBytes)))
        << "the leading run of NUL bytes is one field, kept up to the cap";
}

// --- Saving -------------------------------------------------------------------------------

TEST(SaveFileAtomically, ReplacesTheWholeFileAndCreatesAMissingFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two folder levels that do not yet exist; the save must create both.
    const QString path = dir.filePath("new/deeper/file.dat");
    EXPECT_EQ(common::saveFileAtomically(path, "first, a long line\r\n"), QString());
    EXPECT_EQ(common::saveFileAtomically(path, "short\r\n"), QString());
    // The shorter second save replaces the file completely: no tail of the longer first content is
    // left.
    EXPECT_EQ(fileBytes(path), QByteArray("short\r\n"));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would fail the
    // check.
    EXPECT_EQ(QDir(dir.filePath("new/deeper")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"file.dat"}))
        << "no temporary file is left beside the saved one";
}

TEST(SaveFileAtomically, AFolderThatCannotBeMadeGivesAReasonAndWritesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file where the folder should be stops even root.
    const QString blocker = dir.filePath("blocker");
    writeBytes(blocker, "not a folder");
    const QString why = common::saveFileAtomically(blocker + "/Dornel/Drlsets.ini", "data\r\n");
    // The reason comes back as a non-empty string, and the blocking file keeps its bytes.
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(fileBytes(blocker), QByteArray("not a folder"));
}

TEST(SaveFileAtomically, ATargetThatCannotBeReplacedGivesAReasonAndIsLeftUntouched) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder in the file's place: no rename can put a file over it.
    const QString path = dir.filePath("Dornelfavs.dat");
    // A folder with a file inside sits at the target path.
    ASSERT_TRUE(QDir().mkpath(path));
    writeBytes(path + "/inside", "kept");
    const QString why = common::saveFileAtomically(path, "new\r\n");
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(fileBytes(path + "/inside"), QByteArray("kept"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Dornelfavs.dat"}))
        << "no temporary file is left behind";
}

TEST(SaveFileAtomically, NeverWritesThroughALinkAndLeavesWhatItPointsToAsItWas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeBytes(dir.filePath("users-own-file"), "mine");
    const QString path = dir.filePath("Dornelfavs.dat");
    // A symbolic link at the target path points to a file of the user's.
    ASSERT_TRUE(QFile::link(dir.filePath("users-own-file"), path));
    // The save is refused with a reason that mentions the link; the target it points to keeps
    // "mine", and the link stays a link.
    EXPECT_TRUE(common::saveFileAtomically(path, "new\r\n").contains("link"));
    EXPECT_EQ(fileBytes(dir.filePath("users-own-file")), QByteArray("mine"));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
}

// --- The one writer -----------------------------------------------------------------------

QList<common::RecordField> record(const QStringList& texts) {
    QList<common::RecordField> fields;
    for (const QString& text : texts)
        fields.append(
            {text, common::FieldKind::Other, QStringLiteral("Field %1").arg(fields.size() + 1)});
    return fields;
}

// What is written reads back as it was, or is not written and the reason names the field.
TEST(RecordWriter, WritesOnlyWhatReadsBackAsWrittenAndOtherwiseSaysWhichFieldAndWhy) {
    // One character over the cap for a single field.
    const QString tooLong(common::kMaxFieldBytes + 1, QLatin1Char('x'));
    const struct {
        QStringList texts;
        const char* refusal; // empty: written
    } cases[] = {
        {{"The \"Best\" FM", "\"quoted at both ends\"", "a,b", "line\r\nbreak"}, ""},
        // A title that would plant a local address in the next field.
        {{"Nice FM\",\"B\",\"file:///dev/zero", "http://127.0.0.1/legit.mp3"},
         "Field 1 holds a double quote"},
        {{"\"Quoted\", name", "x"}, "Field 1 holds a double quote"},
        {{"ok", "ends in a quote then a break\"\n"}, "Field 2 holds a double quote"},
        {{"ok", QString(QChar(0xD800)) + "half a pair"}, "Field 2 holds a broken character"},
        {{tooLong}, "Field 1 is longer than"},
        {QStringList(20, QString(common::kMaxFieldBytes, QLatin1Char('y'))),
         "longer than the 1 MiB a data file holds"},
    };
    for (const auto& c : cases) {
        const common::WritableRecord written = common::writableRecord(record(c.texts));
        // An empty refusal string marks a case that must be written.
        if (*c.refusal == '\0') {
            EXPECT_EQ(written.problem, QString());
            // A written line must read back as exactly the texts given.
            EXPECT_EQ(common::readQuotedFields(written.line, int(c.texts.size())), c.texts);
        } else {
            EXPECT_TRUE(written.problem.contains(QLatin1String(c.refusal)))
                << written.problem.toStdString();
            // A refused record yields no line at all, only the reason.
            EXPECT_TRUE(written.line.isEmpty());
        }
    }
}

// The rule every road shares: an address with a double quote is refused, a name keeps
// none.
TEST(RecordWriter, AnAddressWithADoubleQuoteIsRefusedWithItsLabelAndANameKeepsNone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("links.dat");
    // The same quote is refused for an Address field, the reason starts with that field's label,
    // and the file is never created.
    const QString why = common::saveRecord(
        path, {{"Radio", common::FieldKind::Name, "The name of link 1"},
               {"http://127.0.0.1/a\"b", common::FieldKind::Address, "The address of link 1"}});
    EXPECT_TRUE(why.startsWith("The address of link 1 holds a double quote")) << why.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    // storableName turns each double quote in a name into a single quote.
    EXPECT_EQ(common::storableName("The \"Best\" FM"), "The 'Best' FM");
}

} // namespace
