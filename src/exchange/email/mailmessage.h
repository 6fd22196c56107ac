#pragma once
// One outgoing message: the body the bulk sender builds for a contact (its
// greeting, the text and the signature), the attachment list as the send
// window keeps it, and the MIME text that goes on the wire: CRLF line ends
// only, a UTF-8 text part in quoted-printable, attachments in base64, and
// encoded subject and names.
#include "exchange/email/mailaddress.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kn {

struct NotesRecord;

inline constexpr int kBodyLimit = 16384;       // characters of a built body
inline constexpr int kSignatureLimit = 5000;   // bytes of a signature file

// ---- The attachment list ------------------------------------------------------
// Paths joined with ","; a path that holds a comma or a double quote is written
// in double quotes (a quote inside doubled), so any file name survives.
QStringList splitAttachmentList(const QString& list);
QString joinAttachmentList(const QStringList& files);
// The list with one more file at its end (blank names are not added).
QString appendAttachment(const QString& list, const QString& file);

// ---- The body ---------------------------------------------------------------------
// The first 5000 bytes of the signature file, trailing blanks trimmed; a cut
// that falls inside a character drops that character. Empty when the file is
// blank, missing, not a file (a pipe, a device) or unreadable (the message
// then goes without it).
QString readSignature(const QString& path, bool* loaded = nullptr);

// The body: greeting, text and signature, each trimmed, with blank lines
// between them; CR LF, LF CR and lone CR become LF; at most 16384 characters.
QString buildBody(const QString& greeting, const QString& text, const QString& signature, bool withSignature);

// Who a contact's message goes to and how it greets: an e-mail field that
// already holds a name in angle brackets is used as it stands, without a
// greeting; otherwise "first last <address>" and "first last,", any control
// character of the names a blank.
struct Recipient {
    QString toText;     // as shown
    QString greeting;
};
Recipient recipientOf(const QString& firstName, const QString& lastName, const QString& eMail);

// ---- The message -----------------------------------------------------------------
struct OutgoingMail {
    MailAddress from;
    MailAddress to;
    QString subject;
    QString body;
    QStringList attachments;   // full paths
    QDateTime date;
    QString heloDomain;        // for the Message-ID
};

// Quoted-printable for a UTF-8 text (LF line ends in, CRLF hard breaks out,
// lines of at most 76 characters, a leading "." encoded).
QByteArray quotedPrintable(const QString& text);

// The whole message. False with the problem in *error when an attachment
// cannot be read.
bool buildMimeMessage(const OutgoingMail& mail, QByteArray* out, QString* error);

} // namespace kn
