#include "exchange/email/smtpsender.h"

#include "exchange/email/mailaddress.h"

#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace kn {

namespace {

CURLcode globalInit()
{
    static std::once_flag once;
    static CURLcode rc = CURLE_OK;
    std::call_once(once, [] { rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return rc;
}

struct Upload {
    const QByteArray* data;
    qint64 pos = 0;
};

size_t readData(char* buffer, size_t size, size_t n, void* user)
{
    auto* u = static_cast<Upload*>(user);
    const qint64 room = qint64(size * n);
    const qint64 left = u->data->size() - u->pos;
    const qint64 take = std::min(room, left);
    if (take > 0)
        memcpy(buffer, u->data->constData() + u->pos, size_t(take));
    u->pos += take;
    return size_t(take);
}

struct Progress {
    SmtpSender* sender;
    std::mutex* lock;
    bool* stop;
    qint64* sent;
};

int xferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    auto* p = static_cast<Progress*>(user);
    std::lock_guard<std::mutex> g(*p->lock);
    if (*p->sent != qint64(ulnow)) {
        *p->sent = qint64(ulnow);
        QMetaObject::invokeMethod(p->sender, [s = p->sender] { emit s->progressed(); }, Qt::QueuedConnection);
    }
    return *p->stop ? 1 : 0;   // non-zero breaks the transfer off
}

QString serverName(const SmtpSettings& s)
{
    return s.server.trimmed() + QLatin1Char(':') + QString::number(s.port);
}

bool validHelo(const QString& helo)
{
    static const QRegularExpression re(QStringLiteral(R"(^([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*|\[[0-9A-Fa-f:.]+\])$)"));
    return re.match(helo).hasMatch();
}

} // namespace

QString SmtpSender::settingsProblem(const SmtpSettings& s)
{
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
    return {};
}

QString SmtpSender::initialisationError()
{
    const CURLcode rc = globalInit();
    return rc == CURLE_OK ? QString() : QString::fromUtf8(curl_easy_strerror(rc));
}

SmtpOutcome smtpOutcome(int curlCode, long replyCode, const QString& detail, const SmtpSettings& settings)
{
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
        return o;
    case CURLE_LOGIN_DENIED:
        o.kind = SmtpOutcome::Fatal;
        o.error = QStringLiteral("The mail server ") + server + QStringLiteral(" refused the user name or password") + more + QLatin1Char('.');
        return o;
    case CURLE_USE_SSL_FAILED:
        o.kind = SmtpOutcome::Fatal;
        o.error = QStringLiteral("The mail server ") + server
            + QStringLiteral(" offers no encrypted connection (STARTTLS), so the password was not sent and no mail went out.");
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
        if (replyCode >= 400) {
            o.kind = SmtpOutcome::Refused;
            o.error = QStringLiteral("refused by the server: ") + QString::number(replyCode) + more;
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
    m_thread = std::thread([this] { run(); });
}

SmtpSender::~SmtpSender()
{
    {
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
    ++m_queued;
    m_bytesQueued += message.data.size();
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_waiting.push_back(std::move(message));
    }
    m_wake.notify_one();
}

qint64 SmtpSender::bytesDone() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_bytesFinished + m_currentSent;
}

void SmtpSender::stop()
{
    std::deque<SmtpMessage> dropped;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
        dropped.swap(m_waiting);
    }
    m_wake.notify_all();
    for (const SmtpMessage& m : dropped) {
        --m_queued;
        emit this->dropped(m.number);
    }
}

void SmtpSender::finished(int number, qint64 size, const SmtpOutcome& outcome)
{
    // Runs on the sender's own thread (the windows' thread).
    --m_queued;
    {
        // The progress bar shows what went out: a refused message adds nothing.
        std::lock_guard<std::mutex> g(m_lock);
        if (outcome.kind == SmtpOutcome::Sent)
            m_bytesFinished += size;
        m_currentSent = 0;
    }
    switch (outcome.kind) {
    case SmtpOutcome::Sent: emit messageSent(number); break;
    case SmtpOutcome::Refused: emit messageRefused(number, outcome.error); break;
    case SmtpOutcome::Fatal: {
        emit failed(number, outcome.error);
        std::deque<SmtpMessage> rest;
        {
            std::lock_guard<std::mutex> g(m_lock);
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
    for (;;) {
        SmtpMessage m;
        {
            std::unique_lock<std::mutex> g(m_lock);
            m_wake.wait(g, [this] { return m_stop || (!m_halted && !m_waiting.empty()); });
            if (m_stop)
                break;
            m = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_currentSent = 0;
        }
        SmtpOutcome outcome;
        if (!curl) {
            outcome.kind = SmtpOutcome::Fatal;
            outcome.error = QStringLiteral("The internal Email application fail to initialize please contact customer support");
        } else {
            outcome = transfer(curl, m);
        }
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_stop)
                break;   // closing: nobody waits for the answer
        }
        const int number = m.number;
        const qint64 size = m.data.size();
        if (outcome.kind == SmtpOutcome::Fatal) {
            // A failed connection or log-on is not tried again for every
            // message: finished() drops the rest on the windows' side.
            std::lock_guard<std::mutex> g(m_lock);
            m_halted = true;
        }
        QMetaObject::invokeMethod(this, [this, number, size, outcome] { finished(number, size, outcome); }, Qt::QueuedConnection);
    }
    if (curl)
        curl_easy_cleanup(curl);
}

SmtpOutcome SmtpSender::transfer(void* handle, const SmtpMessage& m)
{
    CURL* curl = static_cast<CURL*>(handle);
    curl_easy_reset(curl);

    if (const QString problem = settingsProblem(m_settings); !problem.isEmpty())
        return {SmtpOutcome::Fatal, problem};

    QUrl url;
    url.setScheme(m_settings.implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(m_settings.server.trimmed());
    url.setPort(m_settings.port);
    if (!m_settings.helo.trimmed().isEmpty())
        url.setPath(QLatin1Char('/') + m_settings.helo.trimmed());
    const QByteArray urlBytes = url.toEncoded();
    const QByteArray from = '<' + m.envelopeFrom.toLatin1() + '>';
    const QByteArray rcpt = '<' + m.recipient.toLatin1() + '>';
    const bool logOn = !m_settings.user.isEmpty() && !m_settings.password.isEmpty();
    QByteArray user = m_settings.user.toUtf8();
    QByteArray password = m_settings.password.toUtf8();
    char errors[CURL_ERROR_SIZE] = {0};

    curl_slist* rcpts = curl_slist_append(nullptr, rcpt.constData());
    Upload upload{&m.data, 0};
    Progress progress{this, &m_lock, &m_stop, &m_currentSent};

    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpts);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readData);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(m.data.size()));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, xferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_settings.timeoutSeconds);
    // STARTTLS whenever the server offers it; required before a password goes out.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(logOn ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    const QByteArray caFile = m_settings.caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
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

    QString detail = QString::fromUtf8(errors);
    if (!m_settings.password.isEmpty())
        detail.replace(m_settings.password, QStringLiteral("****"));
    return smtpOutcome(int(rc), reply, detail, m_settings);
}

} // namespace kn
