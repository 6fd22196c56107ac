#pragma once
// E-mail addresses as entries hold them ("ann@example.com", "Ann Lee <ann@example.com>",
// "\"Lee, Ann\" <ann@example.com>"), read into a display name and a bare address,
// and written back as header text that no name can break: names with specials are
// quoted, names beyond ASCII are encoded words, and no CR or LF ever passes.
#include <QByteArray>
#include <QString>

#include <optional>

namespace kn {

struct MailAddress {
    QString name;      // display name, may be empty
    QString address;   // the bare address: local part "@" domain, ASCII
};

// Whether text is a bare address and nothing more (dot-atom local part, a
// domain of letters, digits and hyphens).
bool isValidAddrSpec(const QString& text);

// Reads one mailbox; nothing when the text is blank, holds a line break or a
// control character, names more than one address or its address is not valid.
std::optional<MailAddress> parseMailbox(const QString& text);

// The mailbox as header text: `name <address>` with the name quoted or encoded
// as needed, or the bare address when there is no name.
QByteArray formatMailbox(const MailAddress& mailbox);

// Unstructured header text (a subject): plain when it is printable ASCII, else
// UTF-8 encoded words, each at most 75 characters, never splitting a character,
// folded with CRLF and a blank. Line breaks in the text become blanks. The
// first line already holds firstLineUsed characters (the field name): no line
// of encoded words passes 76 characters.
QByteArray encodeHeaderText(const QString& text, int firstLineUsed = 0);

// A display name as header text: an atom, a quoted string or encoded words.
QByteArray encodeDisplayName(const QString& name);

} // namespace kn
