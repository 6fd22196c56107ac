#pragma once
// The program's SMTP client: messages go out one by one on a worker thread of
// its own, over one connection that libcurl keeps open between them, so the
// windows stay responsive however slow the server is. The connection is
// encrypted as the settings say (TLS from the first byte, STARTTLS required,
// STARTTLS when offered, or none), and a password is only ever sent over an
// encrypted connection: with a password and a server that offers no
// encryption nothing is sent, and the error says why. The password lives in
// this object's memory and nowhere else.
//
// The server's certificate is trusted when the system's certificates, or
// those of the CA file the user chose, vouch for it and it names the server;
// or when it is exactly the one certificate the user trusted, recognised by
// its SHA-256 fingerprint. Any other certificate stops the sending, and the
// outcome describes it so that the user can decide whether to trust it.
//
//   kn::SmtpSender sender(settings);
//   connect(&sender, &kn::SmtpSender::messageSent, ...);
//   sender.send({1, from, rcpt, shownTo, mime});
//
// A message's attachments are read on that thread as it goes out, a chunk at
// a time; an attachment that cannot be read as it was when its message
// began stops that message before its end, so the server takes none of it.
#include "exchange/email/mailmessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace kn {

// How the connection is encrypted.
enum class SmtpTls {
    Implicit,        // TLS from the first byte ("smtps")
    StartTls,        // STARTTLS, and nothing is sent when the server does not offer it
    StartTlsIfOffered,   // STARTTLS when offered (a password still needs it)
    Off,             // plain SMTP; refused with a user name
};

struct SmtpSettings {
    QString server;
    uint16_t port = 25;
    QString helo;             // the name the client greets with; blank: the machine's
    QString user;             // log on only with both user and password
    QString password;
    SmtpTls tls = SmtpTls::StartTlsIfOffered;
    QString caFile;           // certificates trusted besides the system's
    QString trustedCertificate;   // SHA-256 fingerprint of the one certificate the user trusted
    long timeoutSeconds = 60;
};

// A server certificate that was not trusted, as the user is shown it.
struct ServerCertificate {
    QString fingerprint;      // SHA-256, "AB:CD:..." (95 characters)
    QString subject;
    QString issuer;
    QDateTime validFrom, validTo;   // UTC
    QString problem;          // why it was not trusted
    QString trustedBefore;    // the fingerprint trusted in the settings, when it differs
};


struct SmtpMessage {
    int number = 0;           // the caller's number of the message
    QString envelopeFrom;     // bare addresses
    QString recipient;
    QString shownTo;          // the recipient as the windows show it
    MimeMessage mime;         // the MIME text, CRLF line ends, its attachments read as it goes
};

// How a transfer ended, as the windows report it.
struct SmtpOutcome {
    // NotRead: an attachment could not be read as it was; the message did
    // not go, the next ones may.
    enum Kind { Sent, Refused, Fatal, NotRead };
    Kind kind = Sent;
    QString error;            // a sentence naming the problem (never the password)
    std::optional<ServerCertificate> certificate;   // the certificate that was not trusted
};

class SmtpSender final : public QObject {
    Q_OBJECT
public:
    explicit SmtpSender(SmtpSettings settings, QObject* parent = nullptr);
    ~SmtpSender() override;

    // The settings' problem that stops any sending before a connection is
    // tried (no server, a HELO name that is not a host name); empty when none.
    static QString settingsProblem(const SmtpSettings& settings);
    // Whether the client library could be initialised; its message when not.
    static QString initialisationError();

    // Queues a message; it is sent after those queued before it.
    void send(SmtpMessage message);
    // Messages queued and not yet reported sent, refused or dropped.
    int queued() const { return m_queued; }
    // The share of the message going out now that has been sent, 0 to just
    // under 1; 0 when none is going out.
    double currentShare() const;
    // The certificate that stopped the sending, when one did; set before `failed`.
    std::optional<ServerCertificate> untrustedCertificate() const { return m_certificate; }
    // Drops what is still queued and breaks off a transfer under way; the
    // messages dropped are reported through `dropped`.
    void stop();

signals:
    void messageSent(int number);
    void messageRefused(int number, const QString& error);
    // An attachment could not be read (gone, changed or unreadable part way):
    // the error names it; the server was given none of the message.
    void notRead(int number, const QString& error);
    // Sending stopped: the connection, the log-on or the encryption failed.
    // Every message still queued is reported dropped after it.
    void failed(int number, const QString& error);
    void dropped(int number);
    void progressed();

private:
    void run();
    // tls: the certificate check, which lives as long as the connection.
    SmtpOutcome transfer(void* curl, const SmtpMessage& m, void* tls);
    void finished(int number, const SmtpOutcome& outcome);

    const SmtpSettings m_settings;
    int m_queued = 0;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<SmtpMessage> m_waiting;
    bool m_stop = false;
    bool m_halted = false;      // a fatal failure waits for finished() to drop the rest
    qint64 m_currentSent = 0;   // bytes of the transfer under way (under m_lock)
    qint64 m_currentSize = 0;   // and its size
    // A progress report waits for the windows' thread: no second one is
    // posted meanwhile (a large message would post thousands a second).
    std::atomic<bool> m_progressPosted{false};
    std::optional<ServerCertificate> m_certificate;
    std::thread m_thread;
};

// The outcome of one libcurl transfer, from its result code, the server's
// last reply code and its error text; serverReply is the server's last reply
// line (its own words for a refusal); atGreeting, that reply was the one the
// server greeted the connection with.
SmtpOutcome smtpOutcome(int curlCode, long replyCode, const QString& detail, const SmtpSettings& settings,
                        const QString& serverReply = {}, bool atGreeting = false);

} // namespace kn
