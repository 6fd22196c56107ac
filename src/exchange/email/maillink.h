#pragma once
// The "mailto:" link that hands a message to the desktop's mail program: the
// bare address (a link has no room for a display name), a subject cut to fit
// ("?Subject=" and the subject keep 99 characters, the whole link 255) before
// anything is encoded, never inside a character, then percent-encoded so that
// no "&", "?", "#" or "%" in a subject can add to or cut off the link.
#include <QString>
#include <QUrl>

namespace kn {

inline constexpr int kMailSubjectPart = 99;   // "?Subject=" and the subject
inline constexpr int kMailLinkLimit = 255;

// Text cut to at most n characters at a character boundary (a letter with its
// marks, a surrogate pair and an emoji sequence are never split).
QString cutAtCharacter(const QString& text, int n);

// The link for an address text ("Ann Lee <ann@example.com>" or the bare
// address) and a subject; an empty URL when the text holds no valid address.
QUrl mailLink(const QString& addressText, const QString& subject);

} // namespace kn
