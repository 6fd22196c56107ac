#pragma once
// A real SMTP server on loopback (aiosmtpd under /usr/bin/python3, started for
// each test on a free port) and a program with contacts to mail. Servers can
// speak STARTTLS or implicit TLS with a self-signed certificate made for the
// test run, require a log-on, or refuse one recipient with 550.
#include "drawers/drawerfixture.h"
#include "exchange/email/bulkemail.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <map>
#include <set>
#include <vector>

namespace ktest {

// Runs the queued events until `done` holds (or a generous limit passes,
// so that a fault fails the test instead of hanging it).
inline bool waitFor(const std::function<bool()>& done, int limitMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

class SmtpServer {
public:
    ~SmtpServer() { stop(); }

    // Starts the server with the script's options; false when it did not come up.
    bool start(const QStringList& options)
    {
        const QString script = QStringLiteral(KESTRELON_TESTS_DIR "/exchange/email/smtpserver.py");
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(QStringList{script, m_out.path()} + options);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray line;
        while (!line.contains('\n')) {
            if (!m_process.waitForReadyRead(20000))
                return false;
            line += m_process.readAllStandardOutput();
        }
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() != 2 || parts[0] != "READY")
            return false;
        port = uint16_t(parts[1].toUInt());
        return port != 0;
    }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The messages the server took, in the order it took them.
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> out;
        const QDir d(m_out.path());
        for (const QString& f : d.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile file(d.filePath(f));
            if (file.open(QIODevice::ReadOnly))
                out << QJsonDocument::fromJson(file.readAll()).object();
        }
        return out;
    }
    // How many messages it took, and the last of them (read alone: a long
    // run's messages with large attachments are not all read again).
    int messageCount() const { return int(QDir(m_out.path()).entryList({QStringLiteral("*.json")}, QDir::Files).size()); }
    QJsonObject lastMessage() const
    {
        const QDir d(m_out.path());
        const QStringList files = d.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        QFile file(files.isEmpty() ? QString() : d.filePath(files.last()));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    // The connections a server started with --greeting was given.
    int connections() const
    {
        QFile f(QDir(m_out.path()).filePath(QStringLiteral("connections.log")));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
    QString authLog() const
    {
        QFile f(QDir(m_out.path()).filePath(QStringLiteral("auth.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    uint16_t port = 0;

private:
    QTemporaryDir m_out;
    QProcess m_process;
};

// Self-signed certificates made for the test run, once per name: "127.0.0.1"
// names the loopback address; any other name is a certificate that does not.
struct TestCertificate {
    QString cert, key;
    static const TestCertificate& get(const QString& name = QStringLiteral("127.0.0.1"))
    {
        static QTemporaryDir dir;
        static std::map<QString, TestCertificate> made;
        auto it = made.find(name);
        if (it != made.end())
            return it->second;
        TestCertificate t;
        t.cert = dir.filePath(name + QStringLiteral(".cert.pem"));
        t.key = dir.filePath(name + QStringLiteral(".key.pem"));
        const QString alt = name == QLatin1String("127.0.0.1") ? QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")
                                                               : QStringLiteral("subjectAltName=DNS:") + name;
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);   // its progress lines stay out of the test output
        openssl.start(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                           QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                           QStringLiteral("-keyout"), t.key, QStringLiteral("-out"), t.cert, QStringLiteral("-days"), QStringLiteral("2"),
                           QStringLiteral("-subj"), QStringLiteral("/CN=") + name, QStringLiteral("-addext"), alt});
        openssl.waitForFinished(30000);
        return made.emplace(name, t).first->second;
    }
    // The SHA-256 fingerprint as the program shows it ("AB:CD:...").
    QString fingerprint() const
    {
        QProcess p;
        p.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), cert, QStringLiteral("-noout"),
                                            QStringLiteral("-fingerprint"), QStringLiteral("-sha256")});
        p.waitForFinished(10000);
        const QString out = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
        return out.mid(out.indexOf(QLatin1Char('=')) + 1).toUpper();
    }
    QStringList starttls() const { return {QStringLiteral("--starttls"), cert, key}; }
    QStringList implicitTls() const { return {QStringLiteral("--implicit-tls"), cert, key}; }
};

class EmailFixture : public DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        kn::RegistrySettings& r = ctx->settings.registry;
        r.myServer = QStringLiteral("127.0.0.1");
        r.myFrom = QStringLiteral("Kestrel Office <office@example.com>");
        r.myHelo = QStringLiteral("desk.example.com");
        r.authUser.clear();
        r.authPassword.clear();
        kn::smtpSettingsAdjuster() = [](kn::SmtpSettings& s) { s.timeoutSeconds = 20; };
    }
    void TearDown() override
    {
        kn::smtpSettingsAdjuster() = nullptr;
        DrawerFixture::TearDown();
    }

    // Starts a server and points the settings at it.
    void serve(const QStringList& options)
    {
        ASSERT_TRUE(server.start(options));
        ctx->settings.registry.myEmailPort = server.port;
    }

    int32_t contact(const QString& first, const QString& last, const QString& mail, bool tag = true)
    {
        kn::NotesRecord r;
        r.nDate = 2;
        r.firstName = first;
        r.lastName = last;
        r.nName = QString(first + QLatin1Char(' ') + last).trimmed();
        r.eMail = mail;
        const int32_t id = addEntry(r);
        if (tag)
            tags.insert(id);
        return id;
    }

    // Tagged contacts "C1 X <c1@example.com>" ... "Cn X <cn@example.com>".
    void numberedContacts(int count)
    {
        for (int i = 1; i <= count; ++i)
            contact(QStringLiteral("C%1").arg(i), QStringLiteral("X"), QStringLiteral("c%1@example.com").arg(i));
    }

    // A file of the test's folder holding `bytes`, as an attachment.
    QString attachmentFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return path;
    }

    kn::EmailTags emailTags()
    {
        return {[this] { return int(tags.size()); }, [this](int32_t id) { return tags.count(id) > 0; }, [this] { tags.clear(); },
                [this](int32_t id) { tags.erase(id); }, [this] { return std::vector<int32_t>(tags.begin(), tags.end()); },
                [this](int32_t id) {
                    const auto it = tags.upper_bound(id);
                    return it == tags.end() ? 0 : *it;
                }};
    }

    // A run that has nothing more to do: everything reported.
    static bool settled(const kn::BulkEmailRun& run)
    {
        return run.finished() && run.queued() == 0;
    }

    SmtpServer server;
    std::set<int32_t> tags;
    MessageLogFile messages{dir.file(QStringLiteral("messages.log"))};
};

} // namespace ktest
