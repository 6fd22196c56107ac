/*
 * Turns an entry's text into its enciphered block and back, and keeps the entry form's rules for
 * doing so. Encrypting puts the 32-byte padded password in front of the text and enciphers both;
 * decrypting accepts the result when those 32 bytes match again. Both replace the caller's text
 * only on success, so a failed try can be repeated. KeptPassword joins the two: afterDecrypt notes
 * a text opened in the form, reencryptOnOk encrypts it again before the write.
 */
#include "notes/encryption/entryencryption.h"

#include "core/look/message.h"
#include "notes/encryption/blowfish.h"

#include <algorithm>
#include <cstring>

namespace kn {

namespace {

// Part of the stored format: changing it makes every stored block unreadable.
const char kPadding[] = "Q7mK2vR9xT4bN8pL3wF6hJ1cZ5dG0sYa";
// The 1 is the string's closing zero. An empty password takes all 32 bytes in paddedPassword, so a
// shorter constant would be read past its end.
static_assert(sizeof(kPadding) - 1 == kKeyCheckBytes);

qsizetype trimmedLength(const QByteArray& b)
{
    qsizetype n = b.size();
    while (n > 0 && b.at(n - 1) == ' ')
        --n;
    return n;
}

} // namespace

// Tabs and line breaks count as text: a note of a single newline is not blank.
bool isBlankText(const QByteArray& text) { return trimmedLength(text) == 0; }

SecretText paddedPassword(const SecretText& password)
{
    const QByteArray& p = password.bytes();
    QByteArray padded(kKeyCheckBytes, ' ');
    // The cut counts bytes, not characters: an 8-byte password takes 24 bytes of padding, while 20
    // two-byte letters (40 bytes) keep their first 16 and take none.
    const qsizetype n = std::min<qsizetype>(trimmedLength(p), kKeyCheckBytes);
    std::memcpy(padded.data(), p.constData(), size_t(n));
    std::memcpy(padded.data() + n, kPadding, size_t(kKeyCheckBytes - n));
    SecretText s(padded);
    wipeBytes(padded);
    return s;
}

int encryptEntryText(QByteArray& text, const SecretText& password)
{
    if (password.isBlank() || isBlankText(text))
        return TextIsPlain;
    const qsizetype n = trimmedLength(text);
    // encryptString keeps 6120 bytes of the block and the key check takes 32 of them, which leaves
    // 6088; a longer text would lose its end.
    if (n > kEncryptableBytes)
        return TextIsPlain;
    const SecretText key = paddedPassword(password);
    QByteArray block(kEncryptionBlockBytes, ' ');
    std::memcpy(block.data(), key.bytes().constData(), kKeyCheckBytes);
    std::memcpy(block.data() + kKeyCheckBytes, text.constData(), size_t(n));
    BlowfishCipher cipher;
    QByteArray framed = cipher.encryptString(key.bytes(), block);
    wipeBytes(block);
    // An all-blank frame means that the cipher took no key; the text must survive that.
    if (isBlankText(framed))
        return TextIsPlain;
    wipeBytes(text);
    text = std::move(framed);
    return TextIsEncrypted;
}

int decryptEntryText(QByteArray& text, const SecretText& password)
{
    if (password.isBlank())
        return TextIsEncrypted;
    // A block whose trailing blanks were dropped is the same block; a longer
    // one is damaged.
    if (text.size() > kEncryptionBlockBytes)
        return TextIsEncrypted;
    QByteArray framed = text.leftJustified(kEncryptionBlockBytes, ' ');
    const SecretText key = paddedPassword(password);
    BlowfishCipher cipher;
    bool frameOk = false;
    QByteArray block = cipher.decryptString(key.bytes(), framed, &frameOk);
    block = block.leftJustified(kEncryptionBlockBytes, ' ');
    int result = TextIsEncrypted;
    // The cipher's key is the first 31 bytes, so a password wrong just in byte 32 still deciphers
    // the block; comparing all 32 bytes refuses it.
    if (frameOk && block.left(kKeyCheckBytes) == key.bytes()) {
        QByteArray plain = block.mid(kKeyCheckBytes, kBlockNoteBytes);
        plain.truncate(trimmedLength(plain));
        text = std::move(plain);
        result = TextIsPlain;
    }
    wipeBytes(block);
    return result;
}

std::optional<int> encryptionWithoutWindow(int mode, QByteArray& text, const SecretText& password)
{
    // Tested before the password, so that a blank text never opens a window.
    if (isBlankText(text))
        return TextIsPlain;
    if (password.isBlank())
        return std::nullopt;
    if (mode == DecryptText)
        return decryptEntryText(text, password);
    if (mode == EncryptText)
        return encryptEntryText(text, password);
    return 0;
}

std::optional<EncryptRefusal> encryptRefusal(const QByteArray& text)
{
    const qsizetype n = trimmedLength(text);
    if (n == 0)
        return EncryptRefusal{QStringLiteral("There is no note to encrypt"), QStringLiteral("Warning")};
    // A text of 6,250 bytes is reported as 250 too long. The limit lies below kEncryptableBytes,
    // so a text that passes here also fits the block.
    if (n > kEncryptLimit)
        return EncryptRefusal{QStringLiteral("Encryption is limited to 6,000 characters of text.||Your note is ")
                                  + QString::number(n - kEncryptLimit)
                                  + QStringLiteral(" characters too long.||Please shorten the note."),
                              QStringLiteral("Note is too long!")};
    return std::nullopt;
}

void KeptPassword::afterDecrypt(int result)
{
    // Reads `password`, which must be set before the call. A blank one, as the window hands back
    // when encryption is to be removed, leaves the text plain on OK.
    decryptedHere = result == TextIsPlain && !password.isBlank();
}

void KeptPassword::beforeEncrypt()
{
    decryptedHere = false;
    password.clear();
}

bool KeptPassword::reencryptOnOk(QByteArray& text, uint8_t& encrypt)
{
    // Only a plain text decrypted here: a text encrypted already (OK pressed
    // again after a refused write) is never encrypted twice.
    if (!decryptedHere || password.isBlank() || encrypt != 0)
        return true;
    if (isBlankText(text)) {
        encrypt = 0;   // an emptied text is stored as plain empty text
        return true;
    }
    // Text, password and decryptedHere stay as they are, so OK works again once the note is
    // shortened.
    if (const auto refusal = encryptRefusal(text)) {
        myMessage(refusal->text, refusal->caption, QStringLiteral("ICON:Exclamation"));
        return false;
    }
    const int result = encryptEntryText(text, password);
    encrypt = result == TextIsEncrypted ? 1 : 0;
    if (result == TextIsEncrypted)
        decryptedHere = false;
    return true;
}

void KeptPassword::forget()
{
    password.clear();
    decryptedHere = false;
}

} // namespace kn
