#pragma once
// One outgoing message: the body the bulk sender builds for a contact (its
// greeting, the text and the signature), the attachment list as the send
// window keeps it, and the MIME text that goes on the wire: CRLF line ends
// only, a UTF-8 text part in quoted-printable, attachments in base64, and
// encoded subject and names. The attachments are read as the message goes
// out, a chunk at a time, never whole.
#include "exchange/email/mailaddress.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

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

// The message as it goes out: its text (the headers, the text part, each
// attachment's part header and the closing boundary) and, between them, the
// attachments' files, whose base64 lines are made as the message is read.
struct MimeMessage {
    struct Piece {
        QByteArray text;   // the text; for a file, empty
        QString file;      // an attachment's full path; empty for text
    };
    std::vector<Piece> pieces;
    // Its bytes on the wire, with the attachments as large as they are now.
    qint64 size() const;
};

// The base64 lines (76 characters and CRLF) of `bytes` bytes.
qint64 base64LinesSize(qint64 bytes);

// The message, its attachments checked but not read. False with the problem
// in *error when an attachment is not a file that can be opened now.
bool buildMimeMessage(const OutgoingMail& mail, MimeMessage* out, QString* error);

// Reads a message out as the server is given it, a chunk of an attachment at
// a time (a few hundred kilobytes held, whatever its size). Every attachment
// is opened before the first byte, and is read as it was then: one that ends
// early, changes or fails to read part way stops the reading with an error
// that names it, so no message goes out with part of a file or a mix of two
// versions of it. One that is removed after it was opened still goes whole.
class MimeReader {
public:
    explicit MimeReader(const MimeMessage& message);
    ~MimeReader();
    MimeReader(const MimeReader&) = delete;
    MimeReader& operator=(const MimeReader&) = delete;

    // Opens the attachments; false with error() naming the first that cannot be.
    bool open();
    // The whole message, with the attachments' sizes when they were opened.
    qint64 size() const { return m_size; }
    // Up to max bytes of the message into data: the count, 0 at its end, or
    // -1 with error() when an attachment could not be read as it was opened.
    qint64 read(char* data, qint64 max);
    QString error() const { return m_error; }

private:
    struct Source {
        const MimeMessage::Piece* piece;
        std::unique_ptr<QFile> file;
        qint64 size = 0;          // the file's size when it was opened
        qint64 read = 0;          // of it read so far
        qint64 modified = 0;      // its modification time when it was opened (ns)
    };
    bool fill(Source& s);
    bool fail(const QString& error);

    std::vector<Source> m_sources;
    size_t m_at = 0;              // the piece being read
    qint64 m_textAt = 0;          // of a text piece, the bytes given
    QByteArray m_in, m_out;       // a chunk of a file and its base64 lines
    qint64 m_outAt = 0;           // of m_out, the bytes given
    qint64 m_size = 0;
    QString m_error;
};

} // namespace kn
