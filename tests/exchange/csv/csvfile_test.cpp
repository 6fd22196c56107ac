// The CSV reader and writer: a table of tricky lines, encodings, stepping
// back, and the writer's quoting and pictures.
#include "exchange/csv/csvfile.h"

#include "support/testsupport.h"

#include <QFile>
#include <QStringDecoder>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace kn;

struct Field {
    CsvFieldResult kind;
    QString text;
};

std::vector<Field> fieldsOf(CsvReader& r)
{
    std::vector<Field> out;
    QString f;
    for (CsvFieldResult k; (k = r.nextField(f)) != CsvNoField;)
        out.push_back({k, f});
    return out;
}

// One record as read: its bytes, its line number and its fields.
struct Record {
    qint64 bytes;
    int line;
    std::vector<Field> fields;
};

// Records read another way hold the same bytes, lines and fields.
void expectSameRecords(const std::vector<Record>& got, const std::vector<Record>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].bytes, expected[i].bytes);
        EXPECT_EQ(got[i].line, expected[i].line);
        ASSERT_EQ(got[i].fields.size(), expected[i].fields.size());
        for (size_t k = 0; k < got[i].fields.size(); ++k) {
            EXPECT_EQ(got[i].fields[k].kind, expected[i].fields[k].kind);
            EXPECT_EQ(got[i].fields[k].text, expected[i].fields[k].text);
        }
    }
}

QString u(const char* s) { return QString::fromUtf8(s); }

struct LineCase {
    const char* name;
    QByteArray bytes;
    std::vector<std::pair<CsvFieldResult, const char*>> fields;   // of the first record
    int records;
};

TEST(CsvReader, TrickyLines)
{
    const std::vector<LineCase> cases = {
        {"two commas", "a,,b\r\n", {{CsvPlainField, "a"}, {CsvPlainField, ""}, {CsvPlainField, "b"}}, 1},
        {"trailing comma", "a,b,\r\n", {{CsvPlainField, "a"}, {CsvPlainField, "b"}}, 1},
        {"doubled quotes", "\"x\"\"y\",z\r\n", {{CsvQuotedField, "x\"y"}, {CsvPlainField, "z"}}, 1},
        {"quote in plain field", "ab\"c,d\r\n", {{CsvPlainField, "ab\"c"}, {CsvPlainField, "d"}}, 1},
        {"blank before opening quote", "a, \"b\"\r\n", {{CsvPlainField, "a"}, {CsvPlainField, " \"b\""}}, 1},
        {"empty quoted", "\"\",\"b\"\r\n", {{CsvQuotedField, ""}, {CsvQuotedField, "b"}}, 1},
        {"only blanks", "   \r\nx\r\n", {}, 2},
        {"embedded CRLF", "\"a\r\nb\",c\r\nnext\r\n", {{CsvQuotedField, "a\r\nb"}, {CsvPlainField, "c"}}, 2},
        {"embedded LF", "\"a\nb\"\nnext\n", {{CsvQuotedField, "a\r\nb"}}, 2},
        {"unterminated quote", "\"abc,def\r\n\"x\",\"y\"\r\n", {{CsvQuotedField, "abc,def"}}, 2},
        {"unterminated at end", "x,\"abc", {{CsvPlainField, "x"}, {CsvQuotedField, "abc"}}, 1},
        {"no final line break", "a,b", {{CsvPlainField, "a"}, {CsvPlainField, "b"}}, 1},
        {"lone LF and CR", "a\nb\rc", {{CsvPlainField, "a"}}, 3},
        // After a closing quote blanks up to the separator are left out and
        // other characters up to it join the field; the fields after it keep
        // their columns.
        {"blank after closing quote", "\"Ann\" ,\"Lee\",x\r\n", {{CsvQuotedField, "Ann"}, {CsvQuotedField, "Lee"}, {CsvPlainField, "x"}}, 1},
        {"character after closing quote", "\"Cy\"x,\"Dee\"\r\n", {{CsvQuotedField, "Cyx"}, {CsvQuotedField, "Dee"}}, 1},
        {"blanks and characters after closing quote", "\"Cy\" x ,b\r\n", {{CsvQuotedField, "Cy x "}, {CsvPlainField, "b"}}, 1},
        {"quotes after closing quote", "\"a\"b\"c\",d\r\n", {{CsvQuotedField, "ab\"c\""}, {CsvPlainField, "d"}}, 1},
        {"doubled quote then characters", "\"a\"\"\"b,c\r\n", {{CsvQuotedField, "a\"b"}, {CsvPlainField, "c"}}, 1},
        {"blanks ending the line", "\"a\",\"b\"   \r\nx\r\n", {{CsvQuotedField, "a"}, {CsvQuotedField, "b"}}, 2},
        {"blank, comma, end of line", "\"a\" ,\r\n", {{CsvQuotedField, "a"}}, 1},
        {"characters to the end of the line", "\"a\"bc\r\nx\r\n", {{CsvQuotedField, "abc"}}, 2},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        CsvReader r;
        r.openBytes(c.bytes);
        ASSERT_GT(r.nextLine(), 0);
        const auto got = fieldsOf(r);
        ASSERT_EQ(got.size(), c.fields.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.fields[i].first) << i;
            EXPECT_EQ(got[i].text, u(c.fields[i].second)) << i;
        }
        int records = 1;
        while (r.nextLine() > 0)
            ++records;
        EXPECT_EQ(records, c.records);
    }
}

// The lines the reader took a liberty with are noted, each once, also when
// a line is read again: an unclosed quote, and something other than a comma
// after a closing quote (blanks that end the line change nothing).
TEST(CsvReader, UnclosedQuotesAndWhatFollowsAClosingQuoteAreNotedWithTheirLines)
{
    CsvReader r;
    r.openBytes("\"ok\"\r\n\"open,x\r\n\"a\" ,\"b\"\r\n\"c\",\"d\"  \r\n\"e\"f,\"g\"\r\n\"Cy\"x,\"Dee\"\r\n");
    while (r.nextLine() > 0)
        fieldsOf(r);
    r.prevLine();
    fieldsOf(r);
    EXPECT_EQ(r.unclosedQuoteLines(), QList<int>{2});
    EXPECT_EQ(r.afterQuoteLines(), (QList<int>{3, 5, 6}));
}

// A closed quoted field is one field however many lines and bytes it runs
// over (here 2 MB, past any window); a quote that nothing closes takes the
// rest of its line, one such line after another.
TEST(CsvReader, ClosedQuotedFieldOfMegabytesIsOneField)
{
    QByteArray note;
    for (int i = 0; i < 100000; ++i)
        note += "line " + QByteArray::number(i) + " of the \"\"note\"\"\r\n";
    const QByteArray data = "\"Lee, Ann\",\"" + note + "end\",x\r\n\"Ray, Bob\",\"short\",y\r\n";
    ktest::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("field.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    for (qint64 window : {qint64(4096), qint64(1) << 20}) {
        SCOPED_TRACE(window);
        CsvReader r;
        r.setWindowBytes(window);
        ASSERT_TRUE(r.open(path));
        ASSERT_GT(r.nextLine(), 0);
        const auto first = fieldsOf(r);
        ASSERT_EQ(first.size(), 3u);
        EXPECT_EQ(first[1].text, QString::fromUtf8(note.replace("\"\"", "\"") + "end"));
        ASSERT_GT(r.nextLine(), 0);
        EXPECT_EQ(r.lineNumber(), 100002);
        EXPECT_EQ(fieldsOf(r).at(0).text, u("Ray, Bob"));
        EXPECT_EQ(r.nextLine(), 0);
        EXPECT_TRUE(r.unclosedQuoteLines().isEmpty());
        note.replace("\"", "\"\"");
    }
    QByteArray unclosed;
    for (int i = 0; i < 20000; ++i)
        unclosed += "\"open " + QByteArray::number(i) + ",x\r\n";
    for (qint64 window : {qint64(64), qint64(1) << 20}) {
        CsvReader r;
        r.setWindowBytes(window);
        r.openBytes(unclosed);
        int records = 0;
        while (r.nextLine() > 0) {
            const auto fields = fieldsOf(r);
            ASSERT_EQ(fields.size(), 1u);
            EXPECT_EQ(fields[0].text, QStringLiteral("open %1,x").arg(records));
            ++records;
        }
        EXPECT_EQ(records, 20000);
        EXPECT_EQ(r.unclosedQuoteLines().size(), 20000);
    }
}

TEST(CsvReader, RecordsSpanningLinesCountLinesAndBytes)
{
    const QByteArray data = "\"a\r\nb\r\nc\",x\r\nnext\r\n";
    CsvReader r;
    r.openBytes(data);
    const qint64 first = r.nextLine();
    EXPECT_EQ(r.lineNumber(), 1);
    const qint64 second = r.nextLine();
    EXPECT_EQ(r.lineNumber(), 4);
    EXPECT_EQ(first + second, data.size());
    EXPECT_EQ(r.nextLine(), 0);
}

// A line holds at most 16,000 characters: a longer one is skipped whole and
// noted with its number; the cap is per line, so a quoted field may run over
// many shorter lines.
TEST(CsvReader, LinesLongerThanTheCapAreSkippedAndNamed)
{
    const QByteArray max = "\"" + QByteArray(15998, 'x') + "\"";
    const QByteArray over = QByteArray(16001, 'y');
    const QByteArray accents = QString(16000, QChar(0xE9)).toUtf8();   // 32,000 bytes, 16,000 characters
    QByteArray manyLines = "\"";
    for (int i = 0; i < 2000; ++i)
        manyLines += "a line of a long note\r\n";
    manyLines += "end\",z";
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<int> lines;      // line number of each record read
        QList<int> longLines;
        std::vector<qsizetype> firstFieldSizes;
    } cases[] = {
        {"exactly the cap", max + "\r\nnext\r\n", {1, 2}, {}, {15998, 4}},
        {"cap in characters, not bytes", accents + "\r\n", {1}, {}, {16000}},
        {"one over", over + "\r\nnext\r\n", {2}, {1}, {4}},
        {"over in Windows-1252", "\xE9" + over + "\r\nnext\r\n", {2}, {1}, {4}},
        {"in the middle", "a\r\n" + over + "\r\nb\r\n" + over + "\nc", {1, 3, 5}, {2, 4}, {1, 1, 1}},
        {"last line, no break", "a\r\n" + over, {1}, {2}, {1}},
        {"line of a quoted field", "\"a\r\n" + over + "\"\r\nnext\r\n", {3}, {2}, {4}},
        {"a field over many short lines", manyLines + "\r\nnext\r\n", {1, 2002}, {}, {2000 * 23 + 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvReader r;
        ASSERT_TRUE(r.openBytes(c.bytes));
        std::vector<int> lines;
        std::vector<qsizetype> sizes;
        qint64 bytes = 0;
        int skipped = 0;
        for (qint64 n; (n = r.nextLine()) > 0;) {
            bytes += n;
            skipped += r.skippedLines();
            lines.push_back(r.lineNumber());
            QString f;
            r.nextField(f);
            sizes.push_back(f.size());
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(r.longLines(), c.longLines);
        EXPECT_EQ(sizes, c.firstFieldSizes);
        // Lines skipped before a record count in its bytes and in skippedLines().
        if (c.bytes.endsWith('\n') || c.longLines.isEmpty() || c.longLines.last() < c.lines.back()) {
            EXPECT_EQ(bytes, c.bytes.size());
            EXPECT_EQ(skipped, c.longLines.size());
        }
    }
}

// What a file holds besides lines of text: an end-of-file mark, a byte-order
// mark of UTF-16, a zero byte, a field's own U+FEFF.
TEST(CsvReader, MarksAndEncodingsOfTheContent)
{
    static const char* const kNotUtf16 = "The file begins as UTF-16 text but is not readable as such.";
    auto utf16 = [](const QString& text, bool little) {
        QByteArray out = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out.append(little ? lo : hi).append(little ? hi : lo);
        }
        return out;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        bool opens;
        std::vector<const char*> firstFields;   // of every record
        QList<int> endMarks;
        const char* refusal = "The file holds binary data, not text.";
    } cases[] = {
        {"end mark at the end", "a\r\nb\r\n\x1A", true, {"a", "b"}, {}},
        {"end mark, then breaks", "a\r\nb\x1A\r\n\x1A\x1A", true, {"a", "b"}, {}},
        {"end mark inside a quoted field", "\"a\x1A" "b\",x\r\nc\r\n", true, {"a\x1A" "b", "c"}, {}},
        {"end mark before more lines", "a\r\nb\x1A" "c\r\nd\r\n", true, {"a", "b\x1A" "c", "d"}, {2}},
        {"UTF-16 little-endian", utf16(QString::fromUtf8("\"M\xC3\xBCller\",x\r\n\xE2\x82\xAC\r\n"), true), true, {"Müller", "€"}, {}},
        {"UTF-16 big-endian", utf16(QString::fromUtf8("\"a\r\nb\"\r\nc\r\n"), false), true, {"a\r\nb", "c"}, {}},
        {"UTF-16 holding a zero", utf16(QString(QChar(0)) + QStringLiteral("a\r\n"), true), false, {}, {}},
        {"zero byte", "a\r\nb\0c\r\n", false, {}, {}},
        {"field starting with U+FEFF", "\xEF\xBB\xBF\"\xEF\xBB\xBF" "a\",\xEF\xBB\xBF" "b\r\n", true, {"\xEF\xBB\xBF" "a"}, {}},
        // However many line breaks follow the end mark, it ends the text.
        {"end mark, then 70,000 line breaks", "a\r\nb\r\n\x1A" + QByteArray(140000, '\n'), true, {"a", "b"}, {}},
        {"end mark, CR LF and marks past 64 KiB", "a\r\n\x1A" + QByteArray("\r\n\x1A").repeated(30000), true, {"a"}, {}},
        {"UTF-16 with a lone high surrogate", utf16(QString(QChar(0xD800)) + QStringLiteral("a\r\n"), true), false, {}, {}, kNotUtf16},
        {"UTF-16 with a lone low surrogate", utf16(QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("\r\n"), false), false, {}, {}, kNotUtf16},
        {"UTF-16 ending in a high surrogate", utf16(QStringLiteral("a\r\n") + QChar(0xDBFF), true), false, {}, {}, kNotUtf16},
        {"UTF-16 with an odd last byte", utf16(QStringLiteral("a\r\nb"), true) + "c", false, {}, {}, kNotUtf16},
        {"UTF-16 with a surrogate pair", utf16(QStringLiteral("a") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("\r\n"), true), true,
         {"a\xF0\x9F\x98\x80"}, {}},
    };
    cases[7].bytes = QByteArray("a\r\nb\0c\r\n", 8);
    ktest::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("content.csv"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        CsvReader inMemory;
        EXPECT_EQ(inMemory.openBytes(c.bytes), c.opens);
        for (qint64 window : {8, 1 << 20}) {
            CsvReader r;
            r.setWindowBytes(window);
            ASSERT_EQ(r.open(path), c.opens);
            if (!c.opens) {
                EXPECT_EQ(r.errorNumber(), 0);
                EXPECT_EQ(r.errorText(), QString::fromLatin1(c.refusal));
                continue;
            }
            std::vector<QString> got;
            while (r.nextLine() > 0) {
                QString field;
                r.nextField(field);
                got.push_back(field);
            }
            std::vector<QString> want;
            for (const char* w : c.firstFields) {
                QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
                want.push_back(utf8(QByteArrayView(w)));   // a leading U+FEFF kept
            }
            EXPECT_EQ(got, want);
            EXPECT_EQ(r.endMarkLines(), c.endMarks);
        }
    }
    // The second field of the U+FEFF line keeps its mark too.
    CsvReader r;
    r.openBytes("\"a\",\xEF\xBB\xBF" "b\r\n");
    r.nextLine();
    QString f;
    r.nextField(f);
    r.nextField(f);
    EXPECT_EQ(f, QString(QChar(0xFEFF)) + u("b"));
}

TEST(CsvReader, PrevLineStepsBackAndDoesNothingOnTheFirst)
{
    CsvReader r;
    r.openBytes("one\r\ntwo\r\nthree\r\n");
    r.nextLine();
    EXPECT_EQ(r.prevLine(), 0);
    r.nextLine();
    r.nextLine();
    EXPECT_EQ(r.prevLine(), 5);
    QString f;
    r.nextField(f);
    EXPECT_EQ(f, u("two"));
    r.rewind();
    r.nextLine();
    r.nextField(f);
    EXPECT_EQ(f, u("one"));
}

TEST(CsvReader, EncodingByContent)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool utf8;
        const char* text;
    } cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF\"M\xC3\xBCller\"\r\n", true, "Müller"},
        {"UTF-8 without BOM", "Ren\xC3\xA9\r\n", true, "René"},
        {"Windows-1252", "Ren\xE9 \x80\x96\r\n", false, "René €–"},
        {"ASCII", "plain\r\n", true, "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvReader r;
        r.openBytes(c.bytes);
        EXPECT_EQ(r.isUtf8(), c.utf8);
        r.nextLine();
        QString f;
        r.nextField(f);
        EXPECT_EQ(f, u(c.text));
    }
}

// A file is read through a window that moves along it: records, fields,
// line numbers, unclosed quotes, the encoding and stepping back come out the
// same whatever the window's size and wherever it cuts a record or a character.
TEST(CsvReader, ReadingThroughASmallWindowGivesTheSameRecords)
{
    QByteArray tricky = "\xEF\xBB\xBF\"M\xC3\xBCller\",\"a\r\nb\r\nc\",x\r\n"
                        "a,,b\r\n\"x\"\"y\",z\r\n   \r\n\"open,x\r\n\"\xE2\x82\xAC\",\"\xF0\x9F\x98\x80\"\n"
                        "lone\rcr\r\n" + QByteArray(40, 'w') + ",\"" + QByteArray(30, 'q') + "\r\n" + QByteArray(30, 'r') + "\"\r\n"
                        "\"a\"x,b\r\n\"c\" ,\"d\"  \r\n\"e\"" + QByteArray(20, ' ') + "f,g\r\n" + QByteArray(16001, 'L') + "\r\n\"" + QByteArray(20, 'q') + "\r\n" + QByteArray(16001, 'M')
                        + "\"\r\nx,\"abc";
    QByteArray cp1252 = tricky;
    cp1252.replace("\xC3\xBC", "\xFC");
    ktest::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("window.csv"));
    for (const QByteArray& bytes : {tricky, cp1252, QByteArray(tricky + "\x1A" "after the end mark")}) {
        CsvReader whole;
        whole.openBytes(bytes);
        auto readAll = [](CsvReader& r) {
            std::vector<Record> out;
            for (qint64 n; (n = r.nextLine()) > 0;)
                out.push_back({n, r.lineNumber(), fieldsOf(r)});
            return out;
        };
        const std::vector<Record> expected = readAll(whole);
        ASSERT_GT(expected.size(), 8u);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        for (qint64 window : {8, 9, 13, 32, 1 << 20}) {
            SCOPED_TRACE(window);
            CsvReader r;
            r.setWindowBytes(window);
            ASSERT_TRUE(r.open(path));
            EXPECT_EQ(r.isUtf8(), whole.isUtf8());
            EXPECT_EQ(r.size(), whole.size());
            const std::vector<Record> got = readAll(r);
            expectSameRecords(got, expected);
            ASSERT_EQ(got.size(), expected.size());
            EXPECT_EQ(r.unclosedQuoteLines(), whole.unclosedQuoteLines());
            EXPECT_EQ(r.afterQuoteLines(), whole.afterQuoteLines());
            EXPECT_EQ(r.afterQuoteLines().size(), 3);
            EXPECT_EQ(r.longLines(), whole.longLines());
            EXPECT_EQ(r.longLines().size(), 2);
            EXPECT_EQ(r.prevLine(), expected[expected.size() - 2].bytes);
            EXPECT_EQ(fieldsOf(r).size(), expected[expected.size() - 2].fields.size());
            r.rewind();
            ASSERT_EQ(r.nextLine(), expected[0].bytes);
            EXPECT_EQ(fieldsOf(r)[0].text, expected[0].fields[0].text);
        }
    }
}

// Reading ahead in small pieces (as a window does between its slices) gives
// the same records as reading at once, from memory and through a small
// window; a record of megabytes takes many pieces, and how far the reading
// never goes back on the way.
TEST(CsvReader, ReadingAheadInPiecesGivesTheSameRecords)
{
    QByteArray big = "\"Lee, Ann\",\"";
    for (int i = 0; i < 40000; ++i)
        big += "line " + QByteArray::number(i) + " of a \"\"note\"\"\r\n";
    big += "end\",x\r\n";
    const QByteArray bytes = "\"M\xC3\xBC" "ller\",\"a\r\nb\",x\r\n\"open,x\r\n\"y\r\n" + big + QByteArray(16001, 'L') + "\r\n\"q\r\n"
        + QByteArray(16001, 'M') + "\"\r\na,,b\r\n\"tail";
    auto readAll = [](CsvReader& r, qint64 piece, int* pauses) {
        std::vector<Record> out;
        for (;;) {
            qint64 at = r.readingAt();
            while (!r.readAhead(piece)) {
                ++*pauses;
                EXPECT_GE(r.readingAt(), at);
                at = r.readingAt();
            }
            const qint64 n = r.nextLine();
            if (n == 0)
                return out;
            out.push_back({n, r.lineNumber(), fieldsOf(r)});
        }
    };
    CsvReader whole;
    whole.openBytes(bytes);
    int none = 0;
    const std::vector<Record> expected = readAll(whole, qint64(1) << 40, &none);
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(none, 0);
    ktest::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("pieces.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    for (qint64 window : {qint64(8), qint64(4096), qint64(1) << 20}) {
        for (qint64 piece : {1, 7, 4096, 100000}) {
            SCOPED_TRACE(QStringLiteral("window %1, piece %2").arg(window).arg(piece).toStdString());
            CsvReader r;
            r.setWindowBytes(window);
            ASSERT_TRUE(r.open(path));
            int pauses = 0;
            const std::vector<Record> got = readAll(r, piece, &pauses);
            EXPECT_GE(pauses, int(big.size() / std::max<qint64>(piece, 2 * window) / 2));
            expectSameRecords(got, expected);
            EXPECT_EQ(r.unclosedQuoteLines(), whole.unclosedQuoteLines());
            EXPECT_EQ(r.longLines(), whole.longLines());
        }
    }
}

// A field read with a limit keeps its leading blanks and then at least that
// many characters; it is cut only when what is left out holds more than
// blanks. The field after it is read as without the limit, also after a
// long field whose closing quote is far past the window.
TEST(CsvReader, FieldKeepsItsStartWhenALimitIsGiven)
{
    QByteArray longNote;
    for (int i = 0; i < 20000; ++i)
        longNote += "line " + QByteArray::number(i) + "\r\n";
    struct Case {
        const char* name;
        QByteArray field;   // as written in the file, quotes included
        qsizetype keep;
        const char* kept;
        bool cut;
    } cases[] = {
        {"plain", "abcdef", 3, "abc", true},
        {"plain, blanks left out", "abc    ", 3, "abc", false},
        {"leading blanks kept besides", "  abcd", 2, "  ab", true},
        {"doubled quotes", "\"a\"\"b\"\"c\"", 2, "a\"", true},
        {"line breaks become CR LF", "\"a\nb\rc\"", 3, "a\r\n", true},
        {"whole when it fits", "\"a\"\"b\"", 5, "a\"b", false},
        {"characters, not bytes", "\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9", true},
        {"nothing kept", "\"xyz\"", 0, "", true},
        {"a long field", "\"" + longNote + "end\"", 12, "line 0\r\nline", true},
    };
    for (qint64 window : {qint64(64), qint64(1) << 20}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " / window " + std::to_string(window));
            const QByteArray bytes = "x," + c.field + ",\"after\"\r\nnext\r\n";
            ktest::TempDataDir dir;
            const QString path = dir.file(QStringLiteral("keep.csv"));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            CsvReader r;
            r.setWindowBytes(window);
            ASSERT_TRUE(r.open(path));
            ASSERT_GT(r.nextLine(), 0);
            QString field;
            r.nextField(field, 1);
            EXPECT_EQ(field, u("x"));
            EXPECT_FALSE(r.fieldCut());
            r.nextField(field, c.keep);
            EXPECT_EQ(field, u(c.kept));
            EXPECT_EQ(r.fieldCut(), c.cut);
            EXPECT_EQ(r.nextField(field, 2), CsvQuotedField);
            EXPECT_EQ(field, u("af"));
            EXPECT_EQ(r.nextField(field), CsvNoField);
            ASSERT_GT(r.nextLine(), 0);
            r.nextField(field);
            EXPECT_EQ(field, u("next"));
        }
    }
}

// The reader's work grows as the file does, whatever shape its records
// have: plain rows, a quote opened on every line and never closed, and one
// closed field of many short lines. Through a window of a few hundred bytes,
// every byte the reader looks at again further back than that is read from
// the file again, so the bytes it reads count its work; read in the
// import's pieces, four times the lines may cost at most a little more
// than four times the bytes.
TEST(CsvReader, WorkGrowsAsTheFileDoes)
{
    struct Shape {
        const char* name;
        std::function<QByteArray(int)> make;   // of n lines
    } shapes[] = {
        {"plain rows", [](int n) {
             QByteArray b;
             for (int i = 0; i < n; ++i)
                 b += "Lee " + QByteArray::number(100000 + i) + ",Ann,12 High St\r\n";
             return b;
         }},
        {"unclosed quotes", [](int n) {
             QByteArray b;
             for (int i = 0; i < n; ++i)
                 b += "\"Lee " + QByteArray::number(100000 + i) + ",Ann,12 High St\r\n";
             return b;
         }},
        {"a field of many line breaks", [](int n) -> QByteArray {
             return "\"Lee, Ann\",\"" + QByteArray("line 0001\n").repeated(n) + "\",x\r\n\"Ray, Bob\",\"short\",y\r\n";
         }},
    };
    ktest::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("shape.csv"));
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        double perByte[2] = {};
        for (int size : {0, 1}) {
            const QByteArray bytes = shape.make(size ? 20000 : 5000);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
            f.close();
            CsvReader r;
            r.setWindowBytes(256);
            ASSERT_TRUE(r.open(path));
            // A reader gone quadratic is stopped well before it takes minutes.
            const qint64 enough = 100 * bytes.size();
            qint64 fields = 0;
            QString field;
            for (;;) {
                while (!r.readAhead(4096) && r.bytesRead() < enough) {
                }
                if (r.bytesRead() >= enough || r.nextLine() == 0)
                    break;
                while (r.nextField(field) != CsvNoField && r.bytesRead() < enough)
                    ++fields;
            }
            ASSERT_LT(r.bytesRead(), enough) << "past 100 bytes read for each byte of " << bytes.size();
            EXPECT_GT(fields, 0);
            perByte[size] = double(r.bytesRead()) / double(bytes.size());
        }
        EXPECT_LT(perByte[1], 1.25 * perByte[0]) << "bytes read for each byte of the file: " << perByte[0] << " at 5,000 lines, "
                                                 << perByte[1] << " at 20,000";
    }
}

TEST(CsvReader, MissingFileGivesItsError)
{
    CsvReader r;
    EXPECT_FALSE(r.open(QStringLiteral("/nonexistent/dir/file.csv")));
    EXPECT_NE(r.errorNumber(), 0);
    EXPECT_FALSE(r.errorText().isEmpty());
}

TEST(CsvReader, DevicesPipesAndFoldersAreRefusedByName)
{
    // The pipe has a writer holding it open and a line waiting in it, so that
    // opening it as a file would not wait for one.
    ktest::TempDataDir dir;
    const QString pipe = dir.file(QStringLiteral("contacts.csv"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "a,b\r\n", 5), 5);
    const QString notFile = QStringLiteral("It is a device, a pipe or a socket, not a file.");
    for (const QString& path : {pipe, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        CsvReader r;
        EXPECT_FALSE(r.open(path));
        EXPECT_EQ(r.errorNumber(), 0);
        EXPECT_EQ(r.errorText(), notFile);
    }
    CsvReader r;
    EXPECT_FALSE(r.open(dir.path()));
    EXPECT_NE(r.errorNumber(), 0);
    EXPECT_TRUE(r.errorText().contains(QStringLiteral("directory"))) << r.errorText().toStdString();
    ::close(writer);
}

TEST(CsvWriter, QuotingAndPictures)
{
    ktest::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("out.csv"));
    CsvWriter w;
    ASSERT_TRUE(w.create(path));
    w.startLine();
    w.appendField(QStringLiteral("John"), QStringLiteral("@s40"));
    w.appendField(QStringLiteral("5551234567"), QStringLiteral("@P(###) ###-####Pb"));
    w.appendField(QString(), QStringLiteral("@P(###) ###-####Pb"));
    w.appendField(QStringLiteral("  12.5"), QStringLiteral("@N30.9"));
    w.appendField(u("a\r\nb \"q\""), QStringLiteral("@S255"));
    w.appendField(u("ü"), QStringLiteral("@s1"));
    ASSERT_TRUE(w.addLine());
    w.startLine();
    w.appendField(QStringLiteral("MYN:NName"), QStringLiteral("@s50"), true);
    ASSERT_TRUE(w.addLine());
    w.close();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\"John\",\"(555) 123-4567\",\"              \",\"12.5\",\"a|b \"\"q\"\"\",\"\xC3\xBC\"\r\n"
                                      "\"MYN:NName\"\r\n"));
}

TEST(CsvWriter, CreateFailureIsReported)
{
    CsvWriter w;
    QString caption;
    w.reportError = [&](const QString& c, const QString&) { caption = c; };
    EXPECT_FALSE(w.create(QStringLiteral("/nonexistent/dir/out.csv")));
    EXPECT_EQ(caption, QStringLiteral("Cannot CREATE /nonexistent/dir/out.csv"));
}

// A file that fills as it is written: the first line that cannot be written
// is asked about with its cause named; once the user gives it up, the lines
// after it are given up without asking again, and the writer says the file
// is not complete.
TEST(CsvWriter, AFullDiskIsAskedAboutOnceWithItsCauseNamed)
{
    struct Case {
        const char* what;
        bool fileSizeLimit;      // a disk that fills part way through a write
        QString causeNamed;
    };
    ktest::TempDataDir dir;
    for (const Case& c : {Case{"/dev/full", false, QStringLiteral("No space left on device")},
                          Case{"file size limit", true, QStringLiteral("File too large")}}) {
        SCOPED_TRACE(c.what);
        const QString path = c.fileSizeLimit ? dir.file(QStringLiteral("limited.csv")) : QStringLiteral("/dev/full");
        if (!c.fileSizeLimit && !QFile::exists(path))
            GTEST_SKIP() << "no /dev/full here";
        rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        if (c.fileSizeLimit) {
            rlimit limited = before;
            limited.rlim_cur = 10000;   // part of the first buffer's worth
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        }
        QStringList asked;
        CsvWriter w;
        w.retryWrite = [&](const QString& caption, const QString& text) {
            asked << caption + QStringLiteral(": ") + text;
            return false;
        };
        QStringList reported;
        w.reportError = [&](const QString& caption, const QString&) { reported << caption; };
        ASSERT_TRUE(w.create(path));
        int written = 0;
        for (int i = 0; i < 2000; ++i) {
            w.startLine();
            w.appendField(QStringLiteral("Person%1, Ann").arg(i), QStringLiteral("@s40"));
            w.appendField(QStringLiteral("ann%1@example.org").arg(i), QStringLiteral("@s40"));
            written += w.addLine() ? 1 : 0;
        }
        w.close();
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldSignal);

        ASSERT_EQ(asked.size(), 1) << asked.mid(0, 3).join(u'\n').toStdString();
        EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Cannot ADD to %1: Error #").arg(path))) << asked[0].toStdString();
        EXPECT_TRUE(asked[0].endsWith(c.causeNamed)) << asked[0].toStdString();
        EXPECT_LT(written, 2000);
        EXPECT_TRUE(w.failed());
        EXPECT_EQ(w.failure(), c.causeNamed);
    }
}

// A disk that fills while the last lines, still in the writer's buffer, go
// to the file at its close: the close says so with the cause named.
TEST(CsvWriter, AFileThatFillsAtItsCloseNamesTheCause)
{
    ktest::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("limited.csv"));
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = 1000;   // part of what the buffer holds at the close
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    QStringList reported;
    CsvWriter w;
    w.retryWrite = [](const QString&, const QString&) { return false; };
    w.reportError = [&](const QString& caption, const QString& text) { reported << caption + QStringLiteral(": ") + text; };
    ASSERT_TRUE(w.create(path));
    for (int i = 0; i < 100; ++i) {
        w.startLine();
        w.appendField(QStringLiteral("Person%1, Ann").arg(i), QStringLiteral("@s40"));
        EXPECT_TRUE(w.addLine());
    }
    w.close();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldSignal);
    const QString cause = QString::fromLocal8Bit(std::strerror(EFBIG));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].startsWith(QStringLiteral("Cannot CLOSE %1: Error #").arg(path))) << reported[0].toStdString();
    EXPECT_TRUE(reported[0].endsWith(cause)) << reported[0].toStdString();
    EXPECT_EQ(w.failure(), cause);
}

TEST(CsvText, PictureKinds)
{
    EXPECT_EQ(csvPictureKind(QStringLiteral("@s40")), CsvPictureKind::Text);
    EXPECT_EQ(csvPictureKind(QStringLiteral("@n30.9")), CsvPictureKind::Number);
    EXPECT_EQ(csvPictureKind(QStringLiteral("@D2")), CsvPictureKind::Format);
}

} // namespace
