/*
 * Fills the "EMAIL" page of the options window with the SMTP server, sender, user name and
 * connection security fields, and moves their values to and from the registry part of the
 * settings. The constructor builds the widgets and then fills them once through show(); take()
 * later writes them back into the settings it is given. Edits stay in the widgets until take()
 * runs. The trusted certificate fingerprint is the exception to reading widgets back: it is held
 * in a string beside its read-only field, and showCertificate() keeps the two in step.
 */
#include "exchange/options/ui/emailfields.h"

#include "exchange/email/ui/emailwindows.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kn {

namespace {

class EmailFields final : public OptionsPage {
public:
    // The settings are only read during construction; no reference to them is kept.
    EmailFields(QWidget* page, const Settings& settings)
    {
        auto* form = new QFormLayout;
        // Takes the member pointer by reference, so each call both creates the edit and stores it
        // in the member that show() and take() use later.
        auto field = [&](QLineEdit*& e, const char* name, const QString& label) {
            e = new QLineEdit(page);
            e->setObjectName(QLatin1String(name));
            attachEditMenu(e);
            form->addRow(label, e);
        };
        field(m_server, "MYSERVER", QStringLiteral("SMTP server:"));
        field(m_port, "MYEMAILPORT", QStringLiteral("SMTP port:"));
        field(m_from, "MYFROM", QStringLiteral("From address:"));
        field(m_helo, "MYHELO", QStringLiteral("HELO name:"));
        field(m_user, "AUTHUSER", QStringLiteral("SMTP user name:"));
        // The cast is unchecked: the page must already have a layout, and it must be a
        // QVBoxLayout.
        auto* layout = static_cast<QVBoxLayout*>(page->layout());
        layout->addLayout(form);
        layout->addWidget(securityGroup(page));
        layout->addStretch();
        // Must come last, since show() writes to widgets that the field calls and securityGroup()
        // create.
        show(settings);
    }

    // How the connection is secured and which server certificates are trusted.
    QGroupBox* securityGroup(QWidget* page)
    {
        auto* box = new QGroupBox(QStringLiteral(" Secure connection"), page);
        box->setObjectName(QStringLiteral("SMTPSECURITYGROUP"));
        auto* form = new QFormLayout(box);
        m_security = new QComboBox(box);
        m_security->setObjectName(QStringLiteral("SMTPSECURITY"));
        // The position of an entry is the value stored in smtpSecurity: 0 automatic, 1 STARTTLS, 2
        // TLS from the start, 3 none. Reordering or inserting entries would change the meaning of
        // saved settings, and a new last entry needs the limit in show() raised.
        m_security->addItems({QStringLiteral("Automatic: TLS from the start on port 465, else STARTTLS"),
                              QStringLiteral("STARTTLS"), QStringLiteral("TLS from the start"),
                              QStringLiteral("None (no encryption, no user name)")});
        m_security->setToolTip(QStringLiteral("Automatic uses STARTTLS when the server offers it, and requires it "
                                              "when a user name is set"));
        auto* securityLabel = new QLabel(QStringLiteral("Connection &security:"), box);
        securityLabel->setBuddy(m_security);
        form->addRow(securityLabel, m_security);

        m_caFile = new QLineEdit(box);
        m_caFile->setObjectName(QStringLiteral("SMTPCAFILE"));
        m_caFile->setMaxLength(255);
        m_caFile->setPlaceholderText(QStringLiteral("none: the system's certificates only"));
        attachEditMenu(m_caFile);
        auto* browse = new QPushButton(QStringLiteral("..."), box);
        browse->setObjectName(QStringLiteral("SMTPCAFILE:LOOKUP"));
        browse->setToolTip(QStringLiteral("Select the certificate file of your mail server's certificate authority"));
        // With box as context object, the connection ends when the group box is destroyed, so the
        // captured pointers are not used after that.
        QObject::connect(browse, &QPushButton::clicked, box, [this, box] {
            auto* dialog = new QFileDialog(box, QStringLiteral("Select CA certificate file"), m_caFile->text(),
                                           QStringLiteral("Certificates (*.pem *.crt *.cer);;All Files (*)"));
            // open() returns at once, so the dialog has to outlive this handler; it lives on the
            // heap and deletes itself when closed.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setFileMode(QFileDialog::ExistingFile);
            // Cancelling sends no fileSelected, which leaves the path in the field as it was.
            QObject::connect(dialog, &QFileDialog::fileSelected, m_caFile, &QLineEdit::setText);
            dialog->open();
        });
        auto* caRow = new QHBoxLayout;
        caRow->addWidget(m_caFile, 1);
        caRow->addWidget(browse);
        auto* caLabel = new QLabel(QStringLiteral("C&A certificate file:"), box);
        caLabel->setBuddy(m_caFile);
        form->addRow(caLabel, caRow);

        m_certificate = new QLineEdit(box);
        m_certificate->setObjectName(QStringLiteral("SMTPCERTIFICATE"));
        m_certificate->setReadOnly(true);
        m_certificate->setPlaceholderText(QStringLiteral("none"));
        m_forget = new QPushButton(QStringLiteral("Fo&rget"), box);
        m_forget->setObjectName(QStringLiteral("SMTPCERTIFICATE:FORGET"));
        m_forget->setToolTip(QStringLiteral("Stop trusting this certificate"));
        // Clears the fingerprint in this page only; the settings keep the old one until take()
        // stores the empty string.
        QObject::connect(m_forget, &QPushButton::clicked, box, [this] { showCertificate(QString()); });
        auto* certRow = new QHBoxLayout;
        certRow->addWidget(m_certificate, 1);
        certRow->addWidget(m_forget);
        auto* certLabel = new QLabel(QStringLiteral("Trusted certificate (SHA-256):"), box);
        certLabel->setBuddy(m_certificate);
        form->addRow(certLabel, certRow);
        return box;
    }

    // The one place that sets m_trusted, so the field text and the state of the Forget button
    // always follow it. An empty or blank fingerprint means no certificate: the placeholder shows
    // and the button is disabled.
    void showCertificate(const QString& fingerprint)
    {
        m_trusted = fingerprint.trimmed();
        m_certificate->setText(m_trusted);
        // setText() leaves the cursor at the end; moving it back makes a long fingerprint show
        // from its first characters.
        m_certificate->setCursorPosition(0);
        m_forget->setEnabled(!m_trusted.isEmpty());
    }

    // The group does not change with the edited drawer: the fields show it once.
    void load(Settings&) override {}

    void show(const Settings& s)
    {
        const RegistrySettings& r = s.registry;
        m_server->setText(r.myServer);
        m_port->setText(QString::number(r.myEmailPort));
        m_from->setText(r.myFrom);
        m_helo->setText(r.myHelo);
        m_user->setText(r.authUser);
        // A stored value above 3 has no entry in the list and falls back to automatic; 7, for
        // example, selects index 0.
        m_security->setCurrentIndex(r.smtpSecurity <= 3 ? r.smtpSecurity : 0);
        m_caFile->setText(r.smtpCaFile);
        showCertificate(r.smtpCertificate);
    }

    void take(Settings& s) override
    {
        RegistrySettings& r = s.registry;
        r.myServer = m_server->text().trimmed();
        r.myEmailPort = uint16_t(m_port->text().toUInt());
        r.myFrom = m_from->text().trimmed();
        r.myHelo = m_helo->text().trimmed();
        r.authUser = m_user->text().trimmed();
        // currentIndex() is -1 when nothing is selected; raising it to 0 stores automatic rather
        // than letting the cast turn it into 255.
        r.smtpSecurity = uint8_t(std::max(0, m_security->currentIndex()));
        r.smtpCaFile = m_caFile->text().trimmed();
        r.smtpCertificate = m_trusted;
    }

private:
    QLineEdit *m_server = nullptr, *m_port = nullptr, *m_from = nullptr, *m_helo = nullptr, *m_user = nullptr;
    QComboBox* m_security = nullptr;
    QLineEdit* m_caFile = nullptr;
    QLineEdit* m_certificate = nullptr;
    QPushButton* m_forget = nullptr;
    // The fingerprint that take() stores, trimmed; empty when no certificate is trusted.
    QString m_trusted;
};

} // namespace

// The "EMAIL" page must exist in the window before this is called, because the constructor adds to
// its layout right away.
std::unique_ptr<OptionsPage> makeEmailFields(OptionsWindow& window)
{
    return std::make_unique<EmailFields>(window.page(QStringLiteral("EMAIL")), window.context().settings);
}

} // namespace kn
