#pragma once
// The one stored form of an entry's text: UTF-8. Every writer of a stored text
// encodes it here and every reader decodes it here, so a text reads back as it
// was typed whichever window wrote it. Bytes that are not valid UTF-8 come from
// older or imported data and are read as the Windows Latin-1 code page
// (ISO-8859-1, with the printable characters Windows put at 0x80-0x9F).
//
// Limits on a stored text count bytes of this stored form: a plain letter takes
// one byte, an accented letter two, other scripts three and most emoji four. A
// text is only ever shortened between two characters as the user sees them.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kn {

// The stored form of a text.
QByteArray encodeStoredText(const QString& text);

// The text of a stored form, up to its first zero byte (older fixed-length
// fields are padded with them): UTF-8 when the bytes are valid UTF-8, else
// read byte by byte as Windows Latin-1.
QString decodeStoredText(QByteArrayView bytes);
// The same into `text`, in its own buffer when that is large enough.
void decodeStoredText(QByteArrayView bytes, QString& text);

// Whether the bytes are valid UTF-8 (an empty text is).
bool isValidUtf8(const QByteArray& bytes);

// Bytes the stored form of the text takes.
int storedTextBytes(const QString& text);

// Characters as the user counts them (Unicode code points).
int storedTextCharacters(const QString& text);

// The longest beginning of the text whose stored form takes at most maxBytes
// and that holds at most maxChars characters (0: no character limit); never
// cut inside a character, an emoji sequence or a letter with its accents.
QString fitStoredText(const QString& text, int maxBytes, int maxChars = 0);

// The longest beginning of the text of at most maxUnits UTF-16 units, cut
// between characters only (never between the halves of a surrogate pair or
// inside a letter with its accents).
QString leftWholeCharacters(const QString& text, int maxUnits);

// A text as a field of a table keeps it: cut to whole characters of at most
// maxUnits UTF-16 units (0: no limit), its trailing blanks left out (a
// fixed-width field ignores them).
QString fieldText(const QString& text, int maxUnits);

// The first maxChars characters (code points) of the text; a character
// outside the BMP counts once and is never halved.
QString leftCodePoints(const QString& text, int maxChars);

// What a text limit leaves of an edit: the stored form's bytes and the
// characters in use, and the room left for more.
struct StoredTextUsage {
    int bytes = 0;
    int chars = 0;
    int maxBytes = 0;
    int maxChars = 0;     // 0: no character limit
    bool over() const { return bytes > maxBytes || (maxChars > 0 && chars > maxChars); }
    // Whether the character limit is the one nearer to being reached.
    bool countsChars() const { return maxChars > 0 && qint64(chars) * maxBytes >= qint64(bytes) * maxChars; }
    // Whether not even one more plain letter fits.
    bool full() const { return bytes >= maxBytes || (maxChars > 0 && chars >= maxChars); }
};
StoredTextUsage storedTextUsage(const QString& text, int maxBytes, int maxChars = 0);

// The counter beside a limited text: "120 / 6144 bytes", "Full: 6144 / 6144
// bytes", or for a text that no longer fits "Too long by 37 bytes: shorten
// the text to save it" (characters when that limit is the nearer one).
QString storedTextCounterText(const StoredTextUsage& usage);

// The message when a paste (or drop) would take the text past its limit; the
// text is left as it was.
QString storedTextPasteRefusal(const StoredTextUsage& usage, const QString& pasted);
QString storedTextTooLongCaption();

// The message when a text that does not fit is to be saved; nothing is saved.
QString storedTextSaveRefusal(const StoredTextUsage& usage);

} // namespace kn
