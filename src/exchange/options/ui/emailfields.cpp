#include "exchange/options/ui/emailfields.h"

#include "exchange/email/ui/emailwindows.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kn {

namespace {

class EmailFields final : public OptionsPage {
public:
    EmailFields(QWidget* page, const Settings& settings)
    {
        auto* form = new QFormLayout;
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
        auto* layout = static_cast<QVBoxLayout*>(page->layout());
        layout->addLayout(form);
        layout->addStretch();
        show(settings);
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
    }

    void take(Settings& s) override
    {
        RegistrySettings& r = s.registry;
        r.myServer = m_server->text().trimmed();
        r.myEmailPort = uint16_t(m_port->text().toUInt());
        r.myFrom = m_from->text().trimmed();
        r.myHelo = m_helo->text().trimmed();
        r.authUser = m_user->text().trimmed();
    }

private:
    QLineEdit *m_server = nullptr, *m_port = nullptr, *m_from = nullptr, *m_helo = nullptr, *m_user = nullptr;
};

} // namespace

std::unique_ptr<OptionsPage> makeEmailFields(OptionsWindow& window)
{
    return std::make_unique<EmailFields>(window.page(QStringLiteral("EMAIL")), window.context().settings);
}

} // namespace kn
