// The cipher against the published Blowfish test vectors, seen through the
// stored byte order, and the string framing of an entry's text.
#include "notes/encryption/blowfish.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace kn;

namespace {

// Checks the cipher on two levels. Raw buffers are compared with published vectors, whose blocks
// are first turned into the stored byte order, then enciphered and deciphered in place. Above
// that, encryptString packs a text into a frame of 6144 bytes: an enciphered length block, the
// enciphered text, zero bytes and blanks. The later tests take such frames apart, send texts
// through both directions and feed decryptString frames it must reject. A cipher object needs a
// key before its buffer calls work, whereas the string calls take the key with them.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// The first array is taken by value, so appending leaves the caller's own array unchanged.
QByteArray cat(QByteArray a, const QByteArray& b) { return a.append(b); }

// A published block (two big-endian words) as the stored buffer holds it:
// each 4-byte half little-endian.
QByteArray stored(QByteArray block)
{
    // Reverses each group of four bytes: 01234567 89ABCDEF becomes 67452301 EFCDAB89. Doing it
    // twice restores the input, and the size must be a multiple of four.
    for (int i = 0; i < block.size(); i += 4)
        std::reverse(block.begin() + i, block.begin() + i + 4);
    return block;
}

// All three are hex digits in published order. The two blocks pass through stored before use, the
// key does not.
struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Eric Young's table: variable keys and variable texts.
const Vector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// The same author's keys of 1 to 24 bytes on one text.
const char* const kSetKeyCiphers[] = {
    "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05", "B39E44481BDB1E6E",
    "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82", "15750E7A4F4EC577", "122BA70B3AB64AE0",
    "3A833C9AFFC537F6", "9409DA87A90F6BF2", "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
    "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
    "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
};

// Checks both directions with one key schedule: the buffer is enciphered in place, compared, and
// deciphered back to where it began. A failed assertion ends only this helper, so the loops go on
// to the next vector, and the label tells which one failed.
void expectVector(const QByteArray& key, const QByteArray& plain, const QByteArray& cipher, const char* what)
{
    BlowfishCipher c;
    ASSERT_TRUE(c.setKey(key.constData(), int(key.size()))) << what;
    QByteArray buffer = stored(plain);
    ASSERT_TRUE(c.encipherBuffer(buffer.data(), buffer.size())) << what;
    EXPECT_EQ(buffer.toHex().toUpper(), stored(cipher).toHex().toUpper()) << what;
    ASSERT_TRUE(c.decipherBuffer(buffer.data(), buffer.size())) << what;
    EXPECT_EQ(buffer, stored(plain)) << what;
}

QByteArray randomText(QRandomGenerator& rng, int length)
{
    QByteArray t(length, 'x');
    // The upper bound of bounded is exclusive, so the values run from 1 to 255.
    for (char& c : t)
        c = char(rng.bounded(1, 256));   // every byte value but zero
    // Trailing blanks do not survive the string calls, so a random text that ended in one could
    // not come back equal.
    if (length > 0 && t.back() == ' ')
        t.back() = '.';
    return t;
}

} // namespace

TEST(Blowfish, PublishedVectorsHoldThroughTheStoredByteOrder)
{
    for (const Vector& v : kEcbVectors)
        expectVector(hex(v.key), hex(v.plain), hex(v.cipher), v.key);
    // The key of length n is the first n bytes of this one, and its expected cipher stands at
    // index n - 1.
    const QByteArray longKey = hex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    for (int n = 1; n <= 24; ++n)
        expectVector(longKey.left(n), hex("FEDCBA9876543210"), hex(kSetKeyCiphers[n - 1]), kSetKeyCiphers[n - 1]);
    // Blocks in a row are enciphered one by one (electronic codebook).
    BlowfishCipher c;
    const QByteArray key = hex(kEcbVectors[6].key);
    ASSERT_TRUE(c.setKey(key.constData(), int(key.size())));
    // The same plain block twice must give the same cipher block twice; any chaining between
    // blocks would change the second.
    QByteArray two = stored(cat(hex(kEcbVectors[6].plain), hex(kEcbVectors[6].plain)));
    ASSERT_TRUE(c.encipherBuffer(two.data(), two.size()));
    EXPECT_EQ(two, stored(cat(hex(kEcbVectors[6].cipher), hex(kEcbVectors[6].cipher))));
}

TEST(Blowfish, RefusesWhatItCannotDo)
{
    BlowfishCipher c;
    QByteArray block = stored(hex("0123456789ABCDEF"));
    const QByteArray before = block;
    // No key yet: nothing is enciphered with any built-in key.
    EXPECT_FALSE(c.hasKey());
    EXPECT_FALSE(c.encipherBuffer(block.data(), 8));
    EXPECT_EQ(block, before);
    // One byte more than the longest key accepted, 56. The same array serves the shorter cases
    // through the length argument.
    const QByteArray key(57, 'k');
    EXPECT_FALSE(c.setKey(nullptr, 8));
    EXPECT_FALSE(c.setKey(key.constData(), 0));
    EXPECT_FALSE(c.setKey(key.constData(), -1));
    EXPECT_FALSE(c.setKey(key.constData(), 57));   // the library would take it
    EXPECT_FALSE(c.hasKey());
    EXPECT_TRUE(c.setKey(key.constData(), 56));
    EXPECT_TRUE(c.setKey(key.constData(), 1));
    // A refused key leaves the scheduled one.
    EXPECT_FALSE(c.setKey(key.constData(), 57));
    EXPECT_TRUE(c.hasKey());
    // Only whole blocks of 8 bytes are taken. A length of 12 is refused outright; its first whole
    // block is not enciphered either, as the comparison at the end shows.
    for (int length : {1, 7, 9, 12})
        EXPECT_FALSE(c.encipherBuffer(block.data(), length)) << length;
    EXPECT_FALSE(c.decipherBuffer(block.data(), 7));
    EXPECT_EQ(block, before);
}

TEST(Blowfish, FrameOfATextOfTenAndOfSixteenBytes)
{
    const QByteArray key("a key of the string framing");
    const struct {
        QByteArray text;
        int size;
    } cases[] = {{"0123456789", 16}, {"0123456789abcdef", 24}, {"   leading", 16}};
    // The enciphered size is the next multiple of 8 above the text length, never the length
    // itself: 10 bytes give 16, while 16 bytes gain a full extra block and give 24.
    for (const auto& c : cases) {
        BlowfishCipher cipher;
        const QByteArray framed = cipher.encryptString(key, c.text);
        ASSERT_EQ(framed.size(), 6144);
        // The length block deciphers to the enciphered size, left-aligned.
        BlowfishCipher check;
        // 27 is the full length of the key above, short enough for the string calls to use all of
        // it.
        ASSERT_TRUE(check.setKey(key.constData(), 27));
        QByteArray lengthBlock = framed.left(8);
        check.decipherBuffer(lengthBlock.data(), 8);
        EXPECT_EQ(lengthBlock, QByteArray::number(c.size).leftJustified(8, ' ')) << c.text.constData();
        // Zero bytes after the enciphered part, then blanks to the end.
        const int zeros = c.text.size() + 8 - c.size;
        // For 10 bytes of text the count is 10 + 8 - 16 = 2 zero bytes; for 16 it is 16 + 8 - 24 =
        // 0, so the blanks follow the cipher at once.
        EXPECT_EQ(framed.mid(8 + c.size, zeros), QByteArray(zeros, '\0'));
        EXPECT_EQ(framed.mid(8 + c.size + zeros), QByteArray(6144 - 8 - c.size - zeros, ' '));
        EXPECT_NE(framed.mid(8, c.text.size()), c.text);
        // Leading blanks stay.
        EXPECT_EQ(cipher.decryptString(key, framed), c.text);
    }
}

TEST(Blowfish, StringKeyKeepsItsFirst31Bytes)
{
    const QByteArray key("abcdefghijklmnopqrstuvwxyz012345");
    BlowfishCipher a;
    BlowfishCipher b;
    const QByteArray framed = a.encryptString(key, "some text");
    // The key has 32 bytes. Changing the last one makes no difference, while the next line also
    // changes the 31st and must fail. A second cipher object decrypts, so nothing kept in the
    // first can help.
    EXPECT_EQ(b.decryptString(cat(key.left(31), "X"), framed), QByteArray("some text"));
    EXPECT_NE(b.decryptString(cat(key.left(30), "XX"), framed), QByteArray("some text"));
}

TEST(Blowfish, BlankKeyOrTextAndLongTexts)
{
    BlowfishCipher c;
    // A blank key or a blank text gives a frame of blanks only, with no length block in it.
    EXPECT_EQ(c.encryptString("   ", "text"), QByteArray(6144, ' '));
    EXPECT_EQ(c.encryptString("key", "      "), QByteArray(6144, ' '));
    EXPECT_EQ(c.encryptString("key", {}), QByteArray(6144, ' '));
    // With a blank key, or with data too short to be a frame, the input comes back as it is, less
    // its trailing blanks.
    EXPECT_EQ(c.decryptString("  ", "some text   "), QByteArray("some text"));
    EXPECT_EQ(c.decryptString("key", "short   "), QByteArray("short"));
    // Of 6125 bytes only the first 6120 survive.
    QRandomGenerator rng(7);
    const QByteArray text = randomText(rng, 6125);
    // 6120 bytes are enciphered as 6128; with the length block of 8 that makes 6136, which leaves
    // 8 blanks at the end of the 6144.
    EXPECT_EQ(c.decryptString("key", c.encryptString("key", text)), text.left(6120));
}

TEST(Blowfish, EveryLengthTripsRound)
{
    // A fixed seed gives the same texts on each run, so a failing length can be reproduced.
    QRandomGenerator rng(2026);
    BlowfishCipher c;
    const QByteArray key("round trip key");
    for (int n = 0; n <= BlowfishCipher::kMaxTextBytes; ++n) {
        const QByteArray text = randomText(rng, n);
        const QByteArray framed = c.encryptString(key, text);
        ASSERT_EQ(framed.size(), 6144) << n;
        bool ok = false;
        ASSERT_EQ(c.decryptString(key, framed, &ok), text) << n;
        // An empty text becomes a blank frame, which has no valid length block, so ok is false for
        // it although the returned text is right.
        EXPECT_EQ(ok, n > 0) << n;
    }
}

TEST(Blowfish, WrongKeyOrDamagedFrameStaysInsideTheData)
{
    BlowfishCipher c;
    const QByteArray framed = c.encryptString("right key", "the secret text");
    // Starts as true, so that a false seen later must have been written by decryptString.
    bool ok = true;
    EXPECT_NE(c.decryptString("wrong key", framed, &ok), QByteArray("the secret text"));
    // A length block that names more than the data, or no whole blocks.
    for (const char* length : {"99999999", "6152    ", "13      ", "-8      ", "        "}) {
        BlowfishCipher k;
        ASSERT_TRUE(k.setKey("right key", 9));
        QByteArray damaged = framed;
        QByteArray block(length);
        // The false length is enciphered under the right key, so decryptString reads exactly these
        // digits. 6152 is a whole number of blocks but more than the 6136 bytes behind the length
        // block; 13 is no multiple of 8.
        k.encipherBuffer(block.data(), 8);
        damaged.replace(0, 8, block);
        c.decryptString("right key", damaged, &ok);
        EXPECT_FALSE(ok) << length;
    }
    // Short frames.
    for (const QByteArray& f : {QByteArray(12, 'x'), QByteArray(9, '\0'), QByteArray(300, '\xff')}) {
        // None of the three lengths, 12, 9 and 300, is a multiple of 8. The returned text is not
        // compared; what counts is that ok is false.
        c.decryptString("right key", f, &ok);
        EXPECT_FALSE(ok);
    }
}
