#pragma once
// Encrypting an entry's text with a password, without a window: the 6144-byte
// block of the key check (the padded password), the text and blanks, framed
// by the cipher; decrypting proves the password by the key check. The block
// is a stored format, so the padding constant is fixed for good: a block
// written by one version decrypts in every later one.
//
//   SecretText password = SecretText::fromText(typed.trimmed());
//   int r = encryptEntryText(entry.nNote, password);   // 2: encrypted, 1: nothing to encrypt
//   r = decryptEntryText(entry.nNote, password);       // 1: plain again, 2: wrong password
#include "notes/encryption/secrettext.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kn {

enum EncryptionMode { DecryptText = 1, EncryptText = 2 };
// What the text is after a run: plain (decrypted, or nothing was encrypted),
// encrypted (encrypted, or the password did not decrypt it), or cancelled.
enum EncryptionResult { TextIsPlain = 1, TextIsEncrypted = 2, EncryptionCancelled = 4 };

inline constexpr int kEncryptionBlockBytes = 6144;
inline constexpr int kKeyCheckBytes = 32;
inline constexpr int kBlockNoteBytes = 6096;     // the text's room in the block
inline constexpr int kEncryptableBytes = 6088;   // what the frame carries of it
inline constexpr int kPasswordChars = 32;

// The password without trailing blanks, followed by the padding constant, cut
// to 32 bytes: the key check and the key.
SecretText paddedPassword(const SecretText& password);

// Encrypts `text` in place. Plain, with nothing changed, when the password or
// the text is blank, or when the text does not fit the block (it is never cut).
int encryptEntryText(QByteArray& text, const SecretText& password);
// Decrypts `text` in place when the key check proves the password; else the
// text stays as it was (also for a damaged block) and the result is encrypted.
// The decrypted text has no trailing blanks.
int decryptEntryText(QByteArray& text, const SecretText& password);

// The run of a call that needs no window: a blank text is plain; a password
// the caller passes is used at once. Empty when the window must ask.
std::optional<int> encryptionWithoutWindow(int mode, QByteArray& text, const SecretText& password);

// A text is blank when nothing but spaces remains.
bool isBlankText(const QByteArray& text);

// ---- The entry form's part ---------------------------------------------------

// The text of the entry form that may be encrypted: its length in stored bytes
// without trailing blanks is at most this.
inline constexpr int kEncryptLimit = 6000;

struct EncryptRefusal {
    QString text;
    QString caption;
};
// Why the entry form does not encrypt a text: there is none, or it is too long.
std::optional<EncryptRefusal> encryptRefusal(const QByteArray& text);

// The password the entry form keeps for one call: a text decrypted in the
// form is encrypted again with it on OK, without asking again.
class KeptPassword {
public:
    SecretText password;
    bool decryptedHere = false;

    // After the decrypt button: result 1 or 2 of the run and the password that worked.
    void afterDecrypt(int result);
    // Before the encrypt button's run: the text is encrypted anew.
    void beforeEncrypt();
    // OK's step before the write: a text decrypted here is encrypted again.
    // `encrypt` is the entry's flag, set by what the text now is. False stops
    // OK (a text too long for the block: the message is shown, nothing cut).
    bool reencryptOnOk(QByteArray& text, uint8_t& encrypt);
    // The form closes: the password is overwritten.
    void forget();
};

} // namespace kn
