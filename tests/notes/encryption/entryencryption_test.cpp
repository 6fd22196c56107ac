// Encrypting an entry's text without a window: the key check, the passwords,
// damaged blocks, the golden block that must decrypt forever, and the entry
// form's re-encryption on OK.
#include "notes/encryption/entryencryption.h"

#include "notes/encryption/blowfish.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace kn;

namespace {

SecretText pw(const char* p) { return SecretText(QByteArray(p)); }

QByteArray cat(QByteArray a, const QByteArray& b) { return a.append(b); }

// The test file kept beside this source.
QString goldenPath()
{
    return QStringLiteral(KESTRELON_TESTS_DIR "/notes/encryption/data/golden-block.bin");
}

const char kGoldenPassword[] = "Harbour lights 42";
const char kGoldenText[] = "Locker code 4411\r\nCaf\xc3\xa9 cr\xc3\xa8me \xe2\x80\x94 \xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac\r\n"
                           "  indented line, trailing text.";

} // namespace

TEST(EntryEncryption, GoldenBlockDecryptsForever)
{
    QFile f(goldenPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << goldenPath().toStdString();
    const QByteArray golden = f.readAll();
    ASSERT_EQ(golden.size(), 6144);
    QByteArray text = golden;
    EXPECT_EQ(decryptEntryText(text, pw("wrong password")), TextIsEncrypted);
    EXPECT_EQ(text, golden);
    EXPECT_EQ(decryptEntryText(text, pw(kGoldenPassword)), TextIsPlain);
    EXPECT_EQ(text, QByteArray(kGoldenText));
    // Encrypting the same text again gives the same block: no salt, one padding.
    EXPECT_EQ(encryptEntryText(text, pw(kGoldenPassword)), TextIsEncrypted);
    EXPECT_EQ(text, golden);
}

TEST(EntryEncryption, BlockLayout)
{
    QByteArray text("A short note");
    ASSERT_EQ(encryptEntryText(text, pw("pass")), TextIsEncrypted);
    ASSERT_EQ(text.size(), 6144);
    // The frame deciphers to the padded password, the text and blanks.
    const SecretText key = paddedPassword(pw("pass"));
    ASSERT_EQ(key.bytes().size(), 32);
    EXPECT_TRUE(key.bytes().startsWith("pass"));
    BlowfishCipher c;
    const QByteArray block = c.decryptString(key.bytes(), text);
    EXPECT_EQ(block, cat(key.bytes(), "A short note"));
    // The last 8 bytes of the frame and everything after the zero bytes are blanks.
    EXPECT_EQ(text.right(8), QByteArray(8, ' '));
}

TEST(EntryEncryption, Passwords)
{
    const QByteArray plain("Bank: 12-34-56");
    const QByteArray p32("abcdefghijklmnopqrstuvwxyz012345");
    const struct {
        QByteArray encryptWith;
        QByteArray decryptWith;
        bool opens;
    } cases[] = {
        {"secret", "secret", true},
        {"secret", "secret   ", true},     // trailing blanks do not count
        {"secret", "Secret", false},
        {"secret", "secre", false},
        {"secret", "secret1", false},
        {p32, p32, true},
        {p32, cat(p32.left(31), "X"), false},  // the 32nd character is in the key check
        {cat(p32, "more"), p32, true},         // the password is 32 characters at most
    };
    for (const auto& c : cases) {
        QByteArray text = plain;
        ASSERT_EQ(encryptEntryText(text, SecretText(c.encryptWith)), TextIsEncrypted) << c.encryptWith.constData();
        const QByteArray block = text;
        const int r = decryptEntryText(text, SecretText(c.decryptWith));
        EXPECT_EQ(r, c.opens ? TextIsPlain : TextIsEncrypted) << c.decryptWith.constData();
        EXPECT_EQ(text, c.opens ? plain : block) << c.decryptWith.constData();
    }
    // Blank passwords: nothing changes.
    QByteArray text = plain;
    EXPECT_EQ(encryptEntryText(text, pw("   ")), TextIsPlain);
    EXPECT_EQ(text, plain);
    ASSERT_EQ(encryptEntryText(text, pw("x")), TextIsEncrypted);
    const QByteArray block = text;
    EXPECT_EQ(decryptEntryText(text, pw("")), TextIsEncrypted);
    EXPECT_EQ(text, block);
}

TEST(EntryEncryption, NeitherBlankNorOverlongTextsAreEncrypted)
{
    for (const QByteArray& blank : {QByteArray(), QByteArray("     ")}) {
        QByteArray text = blank;
        EXPECT_EQ(encryptEntryText(text, pw("p")), TextIsPlain);
        EXPECT_EQ(text, blank);
    }
    // 6088 bytes fit the frame; one more is refused, never cut.
    QByteArray fits(6088, 'f');
    QByteArray text = fits;
    ASSERT_EQ(encryptEntryText(text, pw("p")), TextIsEncrypted);
    ASSERT_EQ(decryptEntryText(text, pw("p")), TextIsPlain);
    EXPECT_EQ(text, fits);
    QByteArray tooLong = cat(fits, "g");
    text = tooLong;
    EXPECT_EQ(encryptEntryText(text, pw("p")), TextIsPlain);
    EXPECT_EQ(text, tooLong);
}

TEST(EntryEncryption, EveryLengthTripsRoundThroughTheWindowlessRun)
{
    QRandomGenerator rng(19);
    const SecretText password = pw("every length");
    for (int n = 1; n <= kEncryptableBytes; n += (n < 64 || n > 6040) ? 1 : 7) {
        QByteArray text(n, 'x');
        for (char& c : text)
            c = char(rng.bounded(1, 256));
        if (text.back() == ' ')
            text.back() = '!';
        const QByteArray plain = text;
        ASSERT_EQ(encryptionWithoutWindow(EncryptText, text, password), TextIsEncrypted) << n;
        ASSERT_EQ(encryptionWithoutWindow(DecryptText, text, password), TextIsPlain) << n;
        ASSERT_EQ(text, plain) << n;
    }
}

TEST(EntryEncryption, DamagedBlocksAreWrongPasswords)
{
    QByteArray good("Damaged blocks never open");
    ASSERT_EQ(encryptEntryText(good, pw("pw")), TextIsEncrypted);
    BlowfishCipher c;
    const SecretText key = paddedPassword(pw("pw"));
    ASSERT_TRUE(c.setKey(key.bytes().constData(), 31));
    auto withLength = [&](const char* digits) {
        QByteArray b = good;
        QByteArray l(digits);
        c.encipherBuffer(l.data(), 8);
        b.replace(0, 8, l);
        return b;
    };
    const QByteArray damaged[] = {
        cat(good, "x"),                 // longer than a block
        good.left(40),              // cut inside the cipher text
        withLength("6152    "),     // past the data
        withLength("20      "),     // no whole number of blocks
        withLength("0       "),
        QByteArray(6144, '\0'),
        QByteArray("never encrypted at all"),
    };
    for (const QByteArray& d : damaged) {
        QByteArray text = d;
        EXPECT_EQ(decryptEntryText(text, pw("pw")), TextIsEncrypted);
        EXPECT_EQ(text, d);
    }
    // A block stored without its trailing blanks is the same block.
    QByteArray trimmed = good;
    while (trimmed.endsWith(' '))
        trimmed.chop(1);
    EXPECT_EQ(decryptEntryText(trimmed, pw("pw")), TextIsPlain);
    EXPECT_EQ(trimmed, QByteArray("Damaged blocks never open"));
}

TEST(EntryEncryption, WindowlessRun)
{
    QByteArray blank("   ");
    EXPECT_EQ(encryptionWithoutWindow(DecryptText, blank, pw("p")), TextIsPlain);
    QByteArray text("text");
    EXPECT_EQ(encryptionWithoutWindow(EncryptText, text, pw("  ")), std::nullopt);
    EXPECT_EQ(encryptionWithoutWindow(3, text, pw("p")), 0);
    EXPECT_EQ(text, QByteArray("text"));
}

TEST(EntryEncryption, EncryptRefusals)
{
    EXPECT_EQ(encryptRefusal("   ")->text, QStringLiteral("There is no note to encrypt"));
    EXPECT_EQ(encryptRefusal("   ")->caption, QStringLiteral("Warning"));
    EXPECT_FALSE(encryptRefusal(cat(QByteArray(6000, 'a'), "   ")).has_value());
    const auto over = encryptRefusal(QByteArray(6001, 'a'));
    ASSERT_TRUE(over.has_value());
    EXPECT_EQ(over->caption, QStringLiteral("Note is too long!"));
    EXPECT_EQ(over->text, QStringLiteral("Encryption is limited to 6,000 characters of text.||Your note is 1 characters too long.||Please shorten the note."));
}

TEST(EntryEncryption, KeptPasswordEncryptsAgainOnOk)
{
    ktest::TempDataDir dir;
    ktest::MessageLogFile log(dir.file(QStringLiteral("messages.log")));
    QByteArray text("first version");
    ASSERT_EQ(encryptEntryText(text, pw("kept")), TextIsEncrypted);

    // Decrypted in the form, edited, OK: encrypted again with the same password.
    KeptPassword kept;
    kept.password = pw("kept");
    ASSERT_EQ(decryptEntryText(text, kept.password), TextIsPlain);
    kept.afterDecrypt(TextIsPlain);
    EXPECT_TRUE(kept.decryptedHere);
    text = "second version";
    uint8_t encrypt = 0;
    ASSERT_TRUE(kept.reencryptOnOk(text, encrypt));
    EXPECT_EQ(encrypt, 1);
    const QByteArray block = text;
    // OK again (the write was refused): never encrypted twice.
    ASSERT_TRUE(kept.reencryptOnOk(text, encrypt));
    EXPECT_EQ(text, block);
    EXPECT_EQ(decryptEntryText(text, pw("kept")), TextIsPlain);
    EXPECT_EQ(text, QByteArray("second version"));

    // An emptied text is stored plain.
    kept.afterDecrypt(TextIsPlain);
    QByteArray empty;
    encrypt = 0;
    EXPECT_TRUE(kept.reencryptOnOk(empty, encrypt));
    EXPECT_EQ(encrypt, 0);
    EXPECT_TRUE(empty.isEmpty());

    // Too long: the message, OK stops, nothing cut.
    QByteArray tooLong(6050, 'z');
    encrypt = 0;
    EXPECT_FALSE(kept.reencryptOnOk(tooLong, encrypt));
    EXPECT_EQ(tooLong, QByteArray(6050, 'z'));
    EXPECT_EQ(encrypt, 0);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().startsWith(QStringLiteral("Note is too long!/Encryption is limited")));

    // Removal of the encryption (blank password) or a text never decrypted here: stays plain.
    for (bool removal : {true, false}) {
        KeptPassword k;
        k.password = pw("kept");
        k.afterDecrypt(removal ? TextIsPlain : TextIsEncrypted);
        if (removal) {
            k.password.clear();
            k.afterDecrypt(TextIsPlain);
        }
        QByteArray t("plain text");
        encrypt = 0;
        EXPECT_TRUE(k.reencryptOnOk(t, encrypt));
        EXPECT_EQ(t, QByteArray("plain text"));
        EXPECT_EQ(encrypt, 0);
    }

    kept.forget();
    EXPECT_TRUE(kept.password.bytes().isEmpty());
    EXPECT_FALSE(kept.decryptedHere);
}

TEST(EntryEncryption, SecretCopiesShareNoBuffer)
{
    SecretText a = pw("hunter2");
    SecretText b = a;
    EXPECT_NE(a.bytes().constData(), b.bytes().constData());
    const char* inB = b.bytes().constData();
    a.clear();
    EXPECT_EQ(QByteArray(inB, 7), QByteArray("hunter2"));
}
