#pragma once
// The e-mail windows: "Send An Email" (one message to a contact or to every
// contact tagged in the main window's list), "Sending Email" (the bulk
// sender's progress) and "What is the subject of the EMail?" (a mail link for
// the desktop's own mail program). Only one send window exists at a time.
//
//   kn::emailServices().tags = ...;          // the main window's tags
//   kn::sendTheEMail(ctx, mainWindow, "08", "Ann Lee <ann@example.com>");
//   kn::sendTheEMailOnOwnContext(program, "02", recipient);   // desktop note, entry form, day view
//   kn::getMailSubject(ctx, mainWindow, recipient);
#include "core/registry/context.h"
#include "exchange/email/bulkemail.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace kn {

class Program;

// What the e-mail windows reach beyond themselves. An empty options entry
// point leaves the settings button disabled.
struct EmailServices {
    EmailTags tags;
    // Win:Config with mode 1 on the caller's context; done when it closed.
    std::function<void(Context&, QWidget* parent, std::function<void()> done)> options;
};
EmailServices& emailServices();

class SendEmailWindow;
class BulkEmailWindow;
class MailSubjectWindow;

// SendTheEMail on the caller's context, window-modal to parent. A call while a
// send window is open brings that one back and opens nothing.
SendEmailWindow* sendTheEMail(Context& ctx, QWidget* parent, const QString& drawer, const QString& recipient);
// SendTheEMail on a context of its own (started from a window that runs on
// its own): a single message goes to the recipient handed over.
SendEmailWindow* sendTheEMailOnOwnContext(Program& program, const QString& drawer, const QString& recipient);
// Win:GetMailSubject on the caller's context, window-modal to parent.
MailSubjectWindow* getMailSubject(Context& ctx, QWidget* parent, const QString& recipient);
// The open send window, if any.
SendEmailWindow* openSendEmailWindow();

// Right-click menu "Cut|Copy|Paste|Delete|Select All" on the field's whole value.
void attachEditMenu(QLineEdit* field);

class SendEmailWindow final : public QDialog {
    Q_OBJECT
public:
    SendEmailWindow(Context& ctx, QWidget* parent, const QString& drawer, const QString& recipient, bool ownContext);
    ~SendEmailWindow() override;

    QWidget* control(const QString& name) const;
    QLineEdit* to() const { return m_to; }
    QLineEdit* subject() const { return m_subject; }
    QLineEdit* password() const { return m_password; }
    QPlainTextEdit* message() const { return m_text; }
    QLineEdit* signature() const { return m_signature; }
    QLineEdit* attachments() const { return m_attachments; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* configButton() const { return m_config; }
    BulkEmailWindow* bulkWindow() const { return m_bulk; }
    QString userMailFolder() const { return m_userFolder; }

    // ?SENDMAIL, ?CANCEL, a chosen signature file and chosen or dropped attachments.
    void pressSend();
    void pressCancel();
    void signatureChosen(const QString& file);
    void attachmentsChosen(const QStringList& files);

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;

private:
    // Closes the sending window first; false when it stays open.
    bool mayClose();
    // The close-down: tags, the e-mail group, the password field, the place.
    void finish();
    void build();
    void showSettings();
    void copyToGroup();

    Context& m_ctx;
    QPointer<Context> m_ownCtx;   // the context this window started, ended with it
    Program* m_program;
    std::optional<QString> m_handedOver;
    NotesRecord m_openingEntry;   // the caller's entry when the window opened
    bool m_toFromTags = false;    // the To field names the tagged contacts
    QString m_userFolder;
    bool m_closing = false;
    QPointer<BulkEmailWindow> m_bulk;

    QLabel* m_server = nullptr;
    QLabel* m_helo = nullptr;
    QLabel* m_from = nullptr;
    QPushButton* m_config = nullptr;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_subject = nullptr;
    QLabel* m_user = nullptr;
    QLabel* m_passwordPrompt = nullptr;
    QLineEdit* m_password = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLineEdit* m_signature = nullptr;
    QLineEdit* m_attachments = nullptr;
    QCheckBox* m_appendNote = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_cancel = nullptr;
};

class BulkEmailWindow final : public QDialog {
    Q_OBJECT
public:
    BulkEmailWindow(Context& ctx, QWidget* parent, std::optional<QString> handedOver, std::function<void(bool stopped)> done);
    ~BulkEmailWindow() override;

    BulkEmailRun& run() { return *m_run; }
    QWidget* control(const QString& name) const;
    QListWidget* notSentList() const { return m_notSent; }
    // Opens the window and runs BulkEmail:Prepare.
    void start();

protected:
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

private:
    void refresh();
    void finish();
    // Asks the close question while messages are still to go; false keeps the window.
    bool mayClose();

    Context& m_ctx;
    std::unique_ptr<BulkEmailRun> m_run;
    std::function<void(bool)> m_done;
    bool m_closing = false;

    QLabel* m_subject = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_to = nullptr;
    QLabel* m_leftToQueue = nullptr;
    QLabel* m_elapsed = nullptr;
    QLabel* m_queued = nullptr;
    QLabel* m_endTime = nullptr;
    QLabel* m_beginTime = nullptr;
    QLabel* m_sendCount = nullptr;
    QLabel* m_tagged = nullptr;
    QListWidget* m_notSent = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_cancel = nullptr;
};

class MailSubjectWindow final : public QDialog {
    Q_OBJECT
public:
    MailSubjectWindow(Context& ctx, QWidget* parent, const QString& recipient);
    ~MailSubjectWindow() override;

    QLineEdit* mailTo() const { return m_mailTo; }
    QLineEdit* subject() const { return m_subject; }
    void pressCompose();
    void pressCancel();

private:
    Context& m_ctx;
    QString m_recipient;
    QLineEdit* m_mailTo = nullptr;
    QLineEdit* m_subject = nullptr;
};

} // namespace kn
