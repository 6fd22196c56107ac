/*
 * Sends queued mail over SMTP with libcurl on a worker thread. The owner's thread hands messages
 * to send(); run() takes them in order, transfer() sets up the handle and performs, and the result
 * returns as a queued call to finished(), which emits the signals. During a transfer libcurl calls
 * back into helpers that feed the MIME text, count bytes, answer whether to stop, collect the
 * server's replies and install the certificate check. The queue, the stop and halt flags and the
 * byte counts are shared under m_lock; m_queued and m_certificate stay on the owner's thread.
 * smtpOutcome() turns libcurl's codes into an outcome with its wording.
 */
#include "exchange/email/smtpsender.h"

#include "exchange/email/mailaddress.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <mutex>

namespace kn {

namespace {

// call_once keeps the global set-up from racing when several senders are built. The code is kept
// in a static, so initialisationError() can report the first call's result at any later time.
CURLcode globalInit()
{
    static std::once_flag once;
    static CURLcode rc = CURLE_OK;
    std::call_once(once, [] { rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return rc;
}

// The message as libcurl asks for it; an attachment that cannot be read as
// it was stops the transfer before the message's end.
size_t readMessage(char* buffer, size_t size, size_t n, void* user)
{
    // A return of 0 tells libcurl that the data has ended, so a failed read must give the abort
    // code: as 0 it would look like the message's normal end.
    const qint64 got = static_cast<MimeReader*>(user)->read(buffer, qint64(size * n));
    return got < 0 ? size_t(CURL_READFUNC_ABORT) : size_t(got);
}

// Lets the plain libcurl callback reach the sender's private members. transfer() fills it with
// pointers to them; the stop flag and the byte count are touched under the lock, while posted is
// atomic because the queued lambda clears it without the lock.
struct Progress {
    SmtpSender* sender;
    std::mutex* lock;
    bool* stop;
    qint64* sent;
    std::atomic<bool>* posted;
};

int xferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    auto* p = static_cast<Progress*>(user);
    std::lock_guard<std::mutex> g(*p->lock);
    // libcurl calls this often, also when nothing has moved; an unchanged count posts nothing.
    if (*p->sent != qint64(ulnow)) {
        *p->sent = qint64(ulnow);
        // exchange(true) returns the old value, so a new report is posted only once the last one
        // has run. The lambda clears the flag before it emits, so bytes counted while the slots
        // run can post again. The call must be queued: run directly it would emit on the worker
        // thread with the lock held, and a slot asking currentShare() takes that same lock.
        if (!p->posted->exchange(true))
            QMetaObject::invokeMethod(
                p->sender,
                [s = p->sender, posted = p->posted] {
                    posted->store(false);
                    emit s->progressed();
                },
                Qt::QueuedConnection);
    }
    return *p->stop ? 1 : 0;   // non-zero breaks the transfer off
}

QString serverName(const SmtpSettings& s)
{
    return s.server.trimmed() + QLatin1Char(':') + QString::number(s.port);
}

bool validHelo(const QString& helo)
{
    // Accepts dot-separated labels that begin and end with a letter or digit, or an address in
    // square brackets. "mail.example.com" passes; "-mail", "a..b" and "my_host" do not. The name
    // becomes the path of the SMTP URL in transfer(), so a slash or a space must not get through.
    static const QRegularExpression re(QStringLiteral(R"(^([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*|\[[0-9A-Fa-f:.]+\])$)"));
    return re.match(helo).hasMatch();
}

QString hexFingerprint(const unsigned char* md, unsigned int n)
{
    QString out;
    for (unsigned int i = 0; i < n; ++i) {
        if (i)
            out += QLatin1Char(':');
        // Two digits per byte with a leading zero: 0x0A gives "0A". The 32 bytes of a SHA-256
        // digest make 64 digits and 31 colons, 95 characters.
        out += QStringLiteral("%1").arg(md[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString fingerprintOf(X509* cert)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(cert, EVP_sha256(), md, &n) != 1)
        return {};
    return hexFingerprint(md, n);
}

QString nameText(const X509_NAME* name)
{
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio)
        return {};
    // Clearing the ESC_MSB flag leaves non-ASCII letters as UTF-8 instead of backslash escapes,
    // which is what fromUtf8 below expects.
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own memory, so the text has to be copied before BIO_free.
    const QString text = QString::fromUtf8(data, qsizetype(n));
    BIO_free(bio);
    return text;
}

QDateTime timeOf(const ASN1_TIME* t)
{
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    // struct tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 0 is January
    // 2025. A missing or unreadable time gives an invalid QDateTime instead.
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

// What the TLS handshake needs beyond libcurl's own checks, and what it found.
struct TlsCheck {
    QByteArray host;
    QString trusted;            // the fingerprint trusted in the settings
    QByteArray caFile;
    // Owned here and loaded once by setUpTls(), then used again for later connections of the same
    // sender.
    X509_STORE* caStore = nullptr;
    // This flag and refused describe a single transfer, so transfer() clears both before it
    // starts; the fields above them stay for the sender's whole life.
    bool caFileUnreadable = false;
    std::optional<ServerCertificate> refused;

    ~TlsCheck() { X509_STORE_free(caStore); }
};

void expectHost(X509_STORE_CTX* sc, const TlsCheck& check)
{
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(sc);
    // The first call succeeds only when the host is written as an IP address, which is matched
    // against the certificate's address entries. Anything else is set as a DNS name.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, check.host.constData()) != 1)
        X509_VERIFY_PARAM_set1_host(param, check.host.constData(), size_t(check.host.size()));
}

// Replaces OpenSSL's chain check for the connection: the system's
// certificates, then the chosen CA file, then the one trusted fingerprint.
// Every check includes the server's name, except the fingerprint's: that
// certificate was trusted as it is.
int verifyServer(X509_STORE_CTX* sc, void* user)
{
    auto* check = static_cast<TlsCheck*>(user);
    expectHost(sc, *check);
    if (X509_verify_cert(sc) == 1)
        return 1;
    const int error = X509_STORE_CTX_get_error(sc);
    // Two errors are kept apart: shownError is the one put before the user and may be replaced by
    // the CA file's result, while error goes back to OpenSSL at the end.
    int shownError = error;
    X509* leaf = X509_STORE_CTX_get0_cert(sc);
    if (!leaf)
        return 0;
    // A second, independent check against the CA file alone. It reuses the intermediate
    // certificates the server sent, and "ssl_server" demands a certificate fit for a server. It
    // needs its own context because the first one has already run against the system's store.
    if (check->caStore) {
        X509_STORE_CTX* own = X509_STORE_CTX_new();
        bool ok = own && X509_STORE_CTX_init(own, check->caStore, leaf, X509_STORE_CTX_get0_untrusted(sc)) == 1
            && X509_STORE_CTX_set_default(own, "ssl_server") == 1;
        if (ok) {
            expectHost(own, *check);
            ok = X509_verify_cert(own) == 1;
            if (!ok)
                shownError = X509_STORE_CTX_get_error(own);   // the user's own CA file says more
        }
        X509_STORE_CTX_free(own);
        if (ok) {
            // The failed system check left its error in sc. OpenSSL takes the connection's verify
            // result from there, so it must be cleared along with returning 1.
            X509_STORE_CTX_set_error(sc, X509_V_OK);
            return 1;
        }
    }
    const QString fingerprint = fingerprintOf(leaf);
    // The isEmpty test matters: a digest that failed gives an empty string, which would otherwise
    // equal a blank setting and accept the certificate. Spaces around the setting and the case of
    // its hex digits do not count.
    if (!fingerprint.isEmpty() && fingerprint.compare(check->trusted.trimmed(), Qt::CaseInsensitive) == 0) {
        X509_STORE_CTX_set_error(sc, X509_V_OK);
        return 1;
    }
    ServerCertificate c;
    c.fingerprint = fingerprint;
    c.subject = nameText(X509_get_subject_name(leaf));
    c.issuer = nameText(X509_get_issuer_name(leaf));
    c.validFrom = timeOf(X509_get0_notBefore(leaf));
    c.validTo = timeOf(X509_get0_notAfter(leaf));
    c.problem = QString::fromUtf8(X509_verify_cert_error_string(shownError));
    if (!check->trusted.trimmed().isEmpty())
        c.trustedBefore = check->trusted.trimmed().toUpper();
    // Left for transfer(), which finds it after curl_easy_perform has failed and builds the
    // outcome from it. A trustedBefore that is set selects the "different certificate" wording
    // there.
    check->refused = c;
    X509_STORE_CTX_set_error(sc, error);
    return 0;
}

// libcurl calls this while it prepares a TLS connection, before the handshake, so a CA file that
// fails to load ends the transfer before any certificate is looked at. caStore then stays null and
// the next transfer tries the file again.
CURLcode setUpTls(CURL*, void* sslContext, void* user)
{
    auto* check = static_cast<TlsCheck*>(user);
    if (!check->caFile.isEmpty() && !check->caStore) {
        X509_STORE* store = X509_STORE_new();
        if (!store || X509_STORE_load_file(store, check->caFile.constData()) != 1) {
            X509_STORE_free(store);
            check->caFileUnreadable = true;
            return CURLE_SSL_CACERT_BADFILE;
        }
        check->caStore = store;
    }
    // From here on verifyServer() alone decides about the chain; check is handed to it as its user
    // pointer and must live as long as connections made from this context.
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), verifyServer, check);
    return CURLE_OK;
}

// What the server said in one transfer: its last reply lines (its own words
// for a refusal), and the code of its greeting, the reply it gave before the
// program sent any command.
struct ServerTalk {
    QStringList lines;
    bool commandSent = false;
    // Stays 0 on a connection that is being reused, since there a command goes out before any
    // reply comes in.
    long greeting = 0;
};

int debugData(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* talk = static_cast<ServerTalk*>(user);
    // Replies that arrive after this are answers to commands and can no longer be the greeting.
    if (type == CURLINFO_HEADER_OUT)
        talk->commandSent = true;
    if (type != CURLINFO_HEADER_IN)
        return 0;
    // libcurl's data has no terminating zero, so the length must be given. Filtering by isPrint
    // also removes the carriage return at each line's end and any control characters the server
    // sent.
    const QString text = QString::fromUtf8(data, qsizetype(size));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString shown;
        for (QChar c : line)
            if (c.isPrint())
                shown += c;
        if (!shown.trimmed().isEmpty())
            talk->lines << shown.trimmed().left(300);
    }
    // Keeps the newest 16 lines, each at most 300 characters, so a talkative server cannot make
    // the list grow without end.
    while (talk->lines.size() > 16)
        talk->lines.removeFirst();
    // The first three characters are the reply code: "554 No service" gives 554. Text that is not
    // a number gives 0, and the greeting counts as not yet seen.
    if (!talk->commandSent && talk->greeting == 0 && text.size() >= 3)
        talk->greeting = text.left(3).toLong();
    return 0;
}

// The server's last reply with this code (a QUIT's answer may follow it).
QString replyWithCode(const QStringList& lines, long code)
{
    const QString prefix = QString::number(code);
    // Searching backwards also picks the last line of a multi-line reply, the one after "550-..."
    // lines. With code 0, when no reply came, there is normally no match and the result is empty.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines[i].startsWith(prefix))
            return lines[i];
    return {};
}

} // namespace

QString SmtpSender::settingsProblem(const SmtpSettings& s)
{
    // The checks run in order and the first problem found is returned. transfer() calls this again
    // before each message, so a caller that skips it still gets a Fatal outcome and no connection
    // is made.
    const QString server = s.server.trimmed();
    if (server.isEmpty())
        return QStringLiteral("No SMTP server is set in the e-mail settings.");
    QUrl u;
    u.setScheme(QStringLiteral("smtp"));
    u.setHost(server, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return QStringLiteral("The SMTP server in the e-mail settings is not a host name: ") + server;
    if (s.port == 0)
        return QStringLiteral("The SMTP port in the e-mail settings is 0.");
    if (!s.helo.trimmed().isEmpty() && !validHelo(s.helo.trimmed()))
        return QStringLiteral("The HELO name in the e-mail settings is not a host name: ") + s.helo.trimmed();
    // A user name alone is enough to be refused here, even with no password set.
    if (s.tls == SmtpTls::Off && !s.user.isEmpty())
        return QStringLiteral("The connection security in the e-mail settings is \"None\", but a user name is set: the password "
                              "would go out unencrypted. Choose STARTTLS or TLS from the start, or clear the user name.");
    if (!s.caFile.trimmed().isEmpty() && !QFileInfo(s.caFile.trimmed()).isReadable())
        return QStringLiteral("The CA certificate file in the e-mail settings could not be read: ") + s.caFile.trimmed();
    return {};
}

QString SmtpSender::initialisationError()
{
    const CURLcode rc = globalInit();
    return rc == CURLE_OK ? QString() : QString::fromUtf8(curl_easy_strerror(rc));
}

SmtpOutcome smtpOutcome(int curlCode, long replyCode, const QString& detail, const SmtpSettings& settings, const QString& serverReply,
                        bool atGreeting)
{
    // Starts out as Sent with no error, which is what CURLE_OK returns unchanged. The branches
    // below set Fatal, which makes run() halt the queue, or Refused, after which the next message
    // is tried.
    SmtpOutcome o;
    const auto code = CURLcode(curlCode);
    const QString server = serverName(settings);
    const QString more = detail.trimmed().isEmpty() ? QString() : QStringLiteral(" (") + detail.trimmed() + QLatin1Char(')');
    switch (code) {
    case CURLE_OK:
        return o;
    case CURLE_COULDNT_RESOLVE_HOST:
        o.kind = SmtpOutcome::Fatal;
        o.error = QStringLiteral("The mail server ") + settings.server.trimmed() + QStringLiteral(" was not found.");
        return o;
    case CURLE_COULDNT_CONNECT:
        o.kind = SmtpOutcome::Fatal;
        o.error = QStringLiteral("Could not connect to the mail server ") + server + QStringLiteral(": the connection was refused") + more + QLatin1Char('.');
        return o;
    case CURLE_OPERATION_TIMEDOUT:
        o.kind = SmtpOutcome::Fatal;
        o.error = QStringLiteral("The mail server ") + server + QStringLiteral(" did not answer in time.");
        if (settings.tls != SmtpTls::Implicit && replyCode == 0)
            // A server that speaks TLS from the start waits as silently as one
            // that is gone; one that answered in plain text does not.
            o.error += QStringLiteral(" If it expects TLS from the start, choose \"TLS from the start\" as the connection security on "
                                      "the e-mail page.");
        return o;
    case CURLE_LOGIN_DENIED:
        o.kind = SmtpOutcome::Fatal;
        // The server's own reply is preferred; libcurl's error text stands in when no reply line
        // was found.
        o.error = QStringLiteral("The mail server ") + server + QStringLiteral(" refused the user name or password")
            + (serverReply.trimmed().isEmpty() ? more : QStringLiteral(" (") + serverReply.trimmed() + QLatin1Char(')')) + QLatin1Char('.');
        return o;
    case CURLE_USE_SSL_FAILED:
        o.kind = SmtpOutcome::Fatal;
        o.error = QStringLiteral("The mail server ") + server
            + (settings.user.isEmpty() ? QStringLiteral(" offers no encrypted connection (STARTTLS), which the e-mail settings require, so no mail went out.")
                                       : QStringLiteral(" offers no encrypted connection (STARTTLS), so the password was not sent and no mail went out."));
        return o;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        o.kind = SmtpOutcome::Fatal;
        o.error = QStringLiteral("The secure connection to the mail server ") + server
            + QStringLiteral(" failed: its certificate could not be verified or the encryption could not be agreed") + more + QLatin1Char('.');
        return o;
    case CURLE_AUTH_ERROR:
        o.kind = SmtpOutcome::Fatal;
        o.error = QStringLiteral("The mail server ") + server + QStringLiteral(" offers no way of logging on that the program knows") + more + QLatin1Char('.');
        return o;
    case CURLE_SEND_ERROR:
    case CURLE_UPLOAD_FAILED:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_QUOTE_ERROR:
        // With code 550 after a recipient was named, the message is Refused and the queue goes on.
        // With 554 as the greeting, or 421 at any point, the outcome is Fatal. A code below 400
        // explains nothing, so it falls through to the general error at the end.
        if (replyCode >= 400) {
            // The server's own words when it gave them ("550 5.1.1 Mailbox unavailable").
            const QString reply = serverReply.trimmed();
            const QString words = reply.startsWith(QString::number(replyCode)) ? reply : QString::number(replyCode) + more;
            // A server that refuses the connection at its greeting, or ends
            // the session (421), takes no message from this run: it stops
            // here rather than being tried once for each contact left.
            if (atGreeting || replyCode == 421) {
                o.kind = SmtpOutcome::Fatal;
                o.error = QStringLiteral("The mail server ") + server
                    + (atGreeting ? QStringLiteral(" refused the connection: ") : QStringLiteral(" closed the connection: ")) + words
                    + QLatin1Char('.');
                return o;
            }
            o.kind = SmtpOutcome::Refused;
            o.error = QStringLiteral("refused by the server: ") + words;
            return o;
        }
        break;
    default:
        break;
    }
    o.kind = SmtpOutcome::Fatal;
    o.error = QStringLiteral("Sending through the mail server ") + server + QStringLiteral(" failed: ")
        + QString::fromUtf8(curl_easy_strerror(code)) + more + QLatin1Char('.');
    return o;
}

SmtpSender::SmtpSender(SmtpSettings settings, QObject* parent) : QObject(parent), m_settings(std::move(settings))
{
    globalInit();
    // Started in the body, once every member exists, since run() uses the lock, the queue and the
    // settings at once. m_settings is const, so the worker reads it without the lock.
    m_thread = std::thread([this] { run(); });
}

SmtpSender::~SmtpSender()
{
    {
        // The lock must be released again before join(): the worker needs it to see m_stop, both
        // in its wait and in xferInfo, which then breaks off a running transfer. Unlike stop(),
        // this emits nothing for the messages it clears.
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
        m_waiting.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SmtpSender::send(SmtpMessage message)
{
    // m_queued has no lock, so this, stop() and queued() belong on the thread where finished()
    // runs, the sender's own.
    ++m_queued;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_waiting.push_back(std::move(message));
    }
    m_wake.notify_one();
}

double SmtpSender::currentShare() const
{
    std::lock_guard<std::mutex> g(m_lock);
    // The size is 0 until the attachments are open, which would make the division meaningless. The
    // cap keeps a message whose bytes are all out below 1 while the server's answer is awaited:
    // 1000 of 1000 gives 0.999.
    if (m_currentSize <= 0)
        return 0;
    return std::min(0.999, double(m_currentSent) / double(m_currentSize));
}

void SmtpSender::stop()
{
    std::deque<SmtpMessage> dropped;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
        // The messages are moved out under the lock and reported after it is released, because a
        // slot that calls back into the sender, such as currentShare(), would otherwise wait for a
        // lock its own thread holds.
        dropped.swap(m_waiting);
    }
    m_wake.notify_all();
    for (const SmtpMessage& m : dropped) {
        --m_queued;
        // this-> is needed: the local deque of the same name hides the signal.
        emit this->dropped(m.number);
    }
}

void SmtpSender::finished(int number, const SmtpOutcome& outcome)
{
    // Runs on the sender's own thread (the windows' thread).
    --m_queued;
    switch (outcome.kind) {
    case SmtpOutcome::Sent: emit messageSent(number); break;
    case SmtpOutcome::Refused: emit messageRefused(number, outcome.error); break;
    case SmtpOutcome::NotRead: emit notRead(number, outcome.error); break;
    case SmtpOutcome::Fatal: {
        // Set before failed is emitted so that a slot can read untrustedCertificate(). A Fatal
        // outcome without a certificate clears an earlier one.
        m_certificate = outcome.certificate;
        emit failed(number, outcome.error);
        std::deque<SmtpMessage> rest;
        {
            std::lock_guard<std::mutex> g(m_lock);
            // Emptying the queue and lifting the halt happen under one lock, so the worker cannot
            // wake to a message that is about to be dropped. With messages 1 to 3 queued and 1
            // failing, the signals are failed(1), dropped(2), dropped(3), and m_queued goes from 3
            // to 0. A message sent from here on is tried afresh.
            rest.swap(m_waiting);
            m_halted = false;
        }
        for (const SmtpMessage& m : rest) {
            --m_queued;
            emit dropped(m.number);
        }
        break;
    }
    }
    emit progressed();
}

void SmtpSender::run()
{
    CURL* curl = curl_easy_init();
    // Outlives every connection the handle keeps: OpenSSL holds on to it.
    TlsCheck check;
    check.host = m_settings.server.trimmed().toUtf8();
    check.trusted = m_settings.trustedCertificate;
    check.caFile = m_settings.caFile.trimmed().toLocal8Bit();
    for (;;) {
        SmtpMessage m;
        {
            std::unique_lock<std::mutex> g(m_lock);
            // While m_halted is set the queue may hold messages that finished() has yet to drop,
            // so a filled queue is not enough to go on. m_stop comes first and ends the wait in
            // any state.
            m_wake.wait(g, [this] { return m_stop || (!m_halted && !m_waiting.empty()); });
            if (m_stop)
                break;
            m = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_currentSent = 0;
            m_currentSize = 0;   // known once its attachments are open
        }
        SmtpOutcome outcome;
        if (!curl) {
            outcome.kind = SmtpOutcome::Fatal;
            outcome.error = QStringLiteral("The internal Email application fail to initialize please contact customer support");
        } else {
            outcome = transfer(curl, m, &check);
        }
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_stop)
                break;   // closing: nobody waits for the answer
            m_currentSent = 0;
            m_currentSize = 0;
            // A failed connection or log-on is not tried again for every
            // message: finished() drops the rest on the windows' side.
            if (outcome.kind == SmtpOutcome::Fatal)
                m_halted = true;
        }
        const int number = m.number;
        // Queued, so the worker does not wait for finished() and may begin the next message before
        // it runs; m_halted is what holds it back after a fatal failure. The lambda owns copies of
        // the number and the outcome, as m ends with this round of the loop.
        QMetaObject::invokeMethod(this, [this, number, outcome] { finished(number, outcome); }, Qt::QueuedConnection);
    }
    if (curl)
        curl_easy_cleanup(curl);
}

SmtpOutcome SmtpSender::transfer(void* handle, const SmtpMessage& m, void* tls)
{
    CURL* curl = static_cast<CURL*>(handle);
    TlsCheck& check = *static_cast<TlsCheck*>(tls);
    check.caFileUnreadable = false;
    check.refused.reset();
    // Clears all options of the previous message but keeps the handle's open connections, which is
    // how the next message can go out over the same one.
    curl_easy_reset(curl);

    if (const QString problem = settingsProblem(m_settings); !problem.isEmpty())
        return {SmtpOutcome::Fatal, problem};

    QUrl url;
    url.setScheme(m_settings.tls == SmtpTls::Implicit ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(m_settings.server.trimmed());
    url.setPort(m_settings.port);
    // libcurl takes the name for its greeting from the URL's path; without a path it uses the
    // machine's name.
    if (!m_settings.helo.trimmed().isEmpty())
        url.setPath(QLatin1Char('/') + m_settings.helo.trimmed());
    const QByteArray urlBytes = url.toEncoded();
    const QByteArray from = '<' + m.envelopeFrom.toLatin1() + '>';
    const QByteArray rcpt = '<' + m.recipient.toLatin1() + '>';
    const bool logOn = !m_settings.user.isEmpty() && !m_settings.password.isEmpty();
    QByteArray user = m_settings.user.toUtf8();
    QByteArray password = m_settings.password.toUtf8();
    char errors[CURL_ERROR_SIZE] = {0};

    // The attachments are opened before the server is spoken to: one gone
    // since the message was queued costs no connection.
    MimeReader reader(m.mime);
    if (!reader.open())
        return {SmtpOutcome::NotRead, reader.error()};
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Until now currentShare() has returned 0; from here xferInfo's byte counts have a total
        // to be measured against.
        m_currentSize = reader.size();
    }

    // libcurl does not copy this list, so it has to last until curl_easy_perform returns and be
    // freed on both ways out below.
    curl_slist* rcpts = curl_slist_append(nullptr, rcpt.constData());
    Progress progress{this, &m_lock, &m_stop, &m_currentSent, &m_progressPosted};

    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its time-outs, which is required when it runs outside
    // the main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpts);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(reader.size()));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, xferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // Together with the next option this ends a transfer that stays below one byte a second for
    // timeoutSeconds. A large message that keeps moving may take as long as it needs, since no
    // total time is set.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_settings.timeoutSeconds);
    // STARTTLS as the settings say; always required before a password goes out.
    long useSsl = CURLUSESSL_TRY;
    // StartTlsIfOffered without a log-on stays at TRY and may go out in plain text; with a log-on
    // it becomes ALL, and libcurl gives up before the password when STARTTLS is missing. StartTls
    // and Implicit get ALL either way. Off cannot meet a user name here, because settingsProblem()
    // has turned that away.
    if (m_settings.tls == SmtpTls::Off)
        useSsl = CURLUSESSL_NONE;
    else if (m_settings.tls != SmtpTls::StartTlsIfOffered || logOn)
        useSsl = CURLUSESSL_ALL;
    curl_easy_setopt(curl, CURLOPT_USE_SSL, useSsl);
    // The certificate check: libcurl's, with our chain check in OpenSSL's place
    // (the chosen CA file and the one trusted fingerprint). A library built
    // without that hook sends nothing rather than trust less.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // A trusted fingerprint stands for the certificate whatever name it holds;
    // the name of every other certificate is checked in verifyServer.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, check.trusted.trimmed().isEmpty() ? 2L : 0L);
    if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, setUpTls) != CURLE_OK
        || curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &check) != CURLE_OK) {
        curl_slist_free_all(rcpts);
        return {SmtpOutcome::Fatal, QStringLiteral("The mail library cannot check server certificates here, so no mail was sent.")};
    }
    ServerTalk talk;
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debugData);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &talk);
    // The debug callback is called only in verbose mode, and the server's words and its greeting
    // code come from nowhere else.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    if (logOn) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }

    const CURLcode rc = curl_easy_perform(curl);
    long reply = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    curl_slist_free_all(rcpts);
    // libcurl keeps its own copy for the connection it may reuse; ours goes now.
    password.fill('\0');
    user.fill('\0');

    // Stopped by its own attachment: the server was given no end of data,
    // so it took nothing of the message.
    if (rc != CURLE_OK && !reader.error().isEmpty())
        return {SmtpOutcome::NotRead, reader.error()};
    QString detail = QString::fromUtf8(errors);
    QString serverReply = replyWithCode(talk.lines, reply);
    // A server may echo what it was sent, so the password is masked before either text can reach
    // an error message. The test is needed because replacing an empty string would insert the
    // stars between all the characters.
    if (!m_settings.password.isEmpty()) {
        detail.replace(m_settings.password, QStringLiteral("****"));
        serverReply.replace(m_settings.password, QStringLiteral("****"));
    }
    // The specific causes go first: for an unreadable CA file or a refused certificate, libcurl's
    // code alone would give just the general sentence about a failed secure connection.
    if (rc != CURLE_OK && check.caFileUnreadable)
        return {SmtpOutcome::Fatal, QStringLiteral("The CA certificate file in the e-mail settings holds no certificate that could be read: ")
                                        + m_settings.caFile.trimmed()};
    if (rc != CURLE_OK && check.refused) {
        SmtpOutcome o;
        o.kind = SmtpOutcome::Fatal;
        o.certificate = check.refused;
        o.error = QStringLiteral("The mail server ") + serverName(m_settings);
        if (check.refused->trustedBefore.isEmpty())
            o.error += QStringLiteral(" presented a certificate that is not trusted (") + check.refused->problem
                + QStringLiteral("), so no mail was sent.");
        else
            o.error += QStringLiteral(" presented a different certificate from the one trusted in the e-mail settings (")
                + check.refused->problem + QStringLiteral("), so no mail was sent.");
        return o;
    }
    // atGreeting compares the last reply with the greeting: 554 and 554 means the server turned
    // the connection away. It is also true for 0 and 0, or 220 and 220, but smtpOutcome() looks at
    // it just for codes from 400 up.
    return smtpOutcome(int(rc), reply, detail, m_settings, serverReply, rc != CURLE_OK && reply == talk.greeting);
}

} // namespace kn
