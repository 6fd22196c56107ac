// The one stored form of entry text: UTF-8 written, UTF-8 read with older
#include "support/testsupport.h"
// Latin-1 bytes still readable, and limits that count bytes of the stored form
// and never cut inside a character.
#include "core/util/storedtext.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(StoredText, EveryScriptRoundTripsThroughTheStoredForm)
{
    for (const char* text : {"Café crème", "Ελληνικά", "👍🏽 done", "日本語のメモ", "plain ascii", "", "line 1\nline 2\ttab"}) {
        SCOPED_TRACE(text);
        const QByteArray stored = encodeStoredText(u(text));
        EXPECT_EQ(stored, QByteArray(text)) << "the stored form is UTF-8";
        EXPECT_TRUE(isValidUtf8(stored));
        EXPECT_EQ(decodeStoredText(stored), u(text));
        EXPECT_EQ(storedTextBytes(u(text)), stored.size());
    }
    EXPECT_EQ(storedTextCharacters(u("Café 👍🏽")), 7) << "code points: the emoji and its skin tone are two";
}

TEST(StoredText, OlderBytesThatAreNotUtf8ReadAsWindowsLatin1)
{
    const struct {
        QByteArray stored;
        const char* shown;
    } cases[] = {
        {QByteArray("Caf\xE9 cr\xE8me"), "Café crème"},
        {QByteArray("\x93quoted\x94 \x80 5 \x96 6"), "“quoted” € 5 – 6"},   // Windows' own 0x80-0x9F
        {QByteArray("Stra\xDF" "e \xFC" "ber"), "Straße über"},
        {QByteArray("\x81"), "\xC2\x81"},                                     // unassigned there: Latin-1
        {QByteArray("text\0\0\0garbage", 15), "text"},                         // padded fixed-length field
        {QByteArray("Caf\xC3\xA9\0\xFF", 7), "Café"},                           // UTF-8 up to the zero byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(decodeStoredText(c.stored), u(c.shown));
    }
    EXPECT_FALSE(isValidUtf8(QByteArray("Caf\xE9")));
    EXPECT_FALSE(isValidUtf8(QByteArray("\xED\xA0\x80")));   // an encoded surrogate half
}

TEST(StoredText, FittingCutsOnlyBetweenCharacters)
{
    const struct {
        const char* text;
        int maxBytes;
        int maxChars;
        const char* kept;
    } cases[] = {
        {"abc", 3, 0, "abc"},
        {"abcd", 3, 0, "abc"},
        {"aé", 2, 0, "a"},                 // é takes two bytes
        {"aé", 3, 0, "aé"},
        {"a👍🏽", 8, 0, "a"},                 // the emoji with its skin tone is one character of 8 bytes
        {"a👍🏽", 9, 0, "a👍🏽"},
        {"ae\xCC\x81x", 3, 0, "a"},        // e with a combining accent stays whole
        {"Ελληνικά", 5, 0, "Ελ"},
        {"abcdef", 100, 4, "abcd"},        // the character limit
        {"ééé", 100, 2, "éé"},
        {"", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fitStoredText(u(c.text), c.maxBytes, c.maxChars), u(c.kept));
    }
    // UTF-16 units: never between the halves of a surrogate pair.
    EXPECT_EQ(leftWholeCharacters(u("ab👍"), 3), u("ab"));
    EXPECT_EQ(leftWholeCharacters(u("ab👍"), 4), u("ab👍"));
    EXPECT_EQ(leftWholeCharacters(u("abc"), 2), u("ab"));
    EXPECT_EQ(leftWholeCharacters(u("abc"), 0), QString());
}

// A field's cut in UTF-16 units ends before a character written as two
// units, whatever stands before it: after a letter of a script whose
// letters join (Devanagari) as after a plain one, and inside an emoji with
// its skin tone. Its trailing blanks go with the cut.
TEST(StoredText, AFieldsCutNeverSplitsACharacterOfTwoUnits)
{
    const struct {
        const char* text;
        int maxUnits;
        const char* kept;
    } cases[] = {
        {"क😀x", 1, "क"},
        {"क😀x", 2, "क"},
        {"क😀x", 3, "क😀"},
        {"क😀x", 4, "क😀x"},
        {"क्ष😀", 4, "क्ष"},
        {"a😀", 2, "a"},
        {"😀😀", 1, ""},
        {"😀😀", 3, "😀"},
        {"a 😀", 3, "a"},
        {"x👍🏽y", 2, "x"},
        {"x👍🏽y", 4, "x"},
        {"x👍🏽y", 5, "x👍🏽"},
        {"é😀", 2, "é"},
        {"ק😀", 2, "ק"},
        {"日😀本", 2, "日"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 cut at %2").arg(u(c.text)).arg(c.maxUnits).toStdString());
        const QString kept = fieldText(u(c.text), c.maxUnits);
        EXPECT_EQ(kept, u(c.kept));
        EXPECT_EQ(decodeStoredText(encodeStoredText(kept)), kept) << "stored and read back whole";
    }
}

TEST(StoredText, CounterAndMessagesNameTheLimitThatBinds)
{
    EXPECT_EQ(storedTextCounterText(storedTextUsage(u("Café"), 6144)), u("5 / 6144 bytes"));
    EXPECT_EQ(storedTextCounterText(storedTextUsage(QString(6144, u'a'), 6144)), u("Full: 6144 / 6144 bytes"));
    EXPECT_EQ(storedTextCounterText(storedTextUsage(QString(6140, u'a') + u("éééé"), 6144)),
              u("Too long by 4 bytes: shorten the text to save it"));
    // The quick note: 1999 characters and 6144 bytes; the nearer limit is shown.
    EXPECT_EQ(storedTextCounterText(storedTextUsage(u("abc"), 6144, 1999)), u("3 / 1999 characters"));
    EXPECT_EQ(storedTextCounterText(storedTextUsage(QString(1999, u'a'), 6144, 1999)), u("Full: 1999 / 1999 characters"));
    EXPECT_EQ(storedTextCounterText(storedTextUsage(u("👍").repeated(1000), 6144, 1999)), u("4000 / 6144 bytes"));

    const QString paste = storedTextPasteRefusal(storedTextUsage(QString(100, u'a'), 6144), QString(7000, u'x'));
    EXPECT_TRUE(paste.startsWith(u("The pasted text does not fit.||")));
    EXPECT_TRUE(paste.contains(u("takes 7000 bytes and there is room for 6044 more"))) << paste.toStdString();
    EXPECT_TRUE(paste.endsWith(u("||Nothing was pasted.")));
    const QString chars = storedTextPasteRefusal(storedTextUsage(QString(1990, u'a'), 6144, 1999), QString(20, u'x'));
    EXPECT_TRUE(chars.contains(u("at most 1999 characters. The pasted text has 20 and there is room for 9 more.")))
        << chars.toStdString();
    const QString save = storedTextSaveRefusal(storedTextUsage(QString(6150, u'a'), 6144));
    EXPECT_TRUE(save.contains(u("It takes 6150 bytes and holds at most 6144"))) << save.toStdString();
    EXPECT_TRUE(save.endsWith(u("Shorten it by 6 bytes; nothing was saved.")));
}

} // namespace
