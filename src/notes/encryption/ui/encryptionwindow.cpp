/*
 * Runs the encryption or decryption of one text and reports its result through a callback.
 * winEncryption first tries to do the work without a window and otherwise opens a window-modal
 * dialog that owns its copies of text and password. OK retries on those copies until a password
 * works; OK, Cancel, Escape, the close button and destruction all end in finish(), which lets the
 * first of them through, reports it unless the window is being destroyed, and wipes the fields and
 * copies.
 */
#include "notes/encryption/ui/encryptionwindow.h"

#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "platform/trace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kn {

namespace {

const QString kProcedure = QStringLiteral("Win:Encryption");

// The typed password without leading and trailing blanks, taken without a
// trimmed copy; the field's own buffer is overwritten when the window closes.
SecretText takePassword(QLineEdit* field)
{
    const QString typed = field->text();
    QByteArray bytes = QStringView(typed).trimmed().toUtf8();
    SecretText p(bytes);
    // SecretText made its own copy, so this one has to be overwritten separately.
    wipeBytes(bytes);
    return p;
}

QIcon lockIcon(const char* theme, const QString& builtin)
{
    // An icon theme without this name gives a null icon, and the built-in picture steps in.
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(theme));
    return themed.isNull() ? iconFor(builtin) : themed;
}

} // namespace

EncryptionWindow* winEncryption(Context& ctx, QWidget* parent, int mode, QByteArray text, bool hideRemoval,
                                SecretText password, EncryptionDone done)
{
    writeTrace(kProcedure, QStringLiteral("mode %1").arg(mode));
    ctx.request = NoRequest;
    ctx.response = NoResponse;
    // Here `done` runs before winEncryption returns, with this call's own copies of text and
    // password. A caller must therefore be ready for its callback before it calls.
    if (const auto result = encryptionWithoutWindow(mode, text, password)) {
        if (done)
            done(*result, text, password);
        wipeBytes(text);
        return nullptr;
    }
    // The window deletes itself on close, so the returned pointer is good just until then. open()
    // returns at once; the result comes later through `done`.
    auto* w = new EncryptionWindow(ctx, parent, mode, std::move(text), hideRemoval, std::move(password), std::move(done));
    w->open();
    w->password()->setFocus();
    return w;
}

void decryptEntryForViewer(Context& ctx, QWidget* parent, const NotesRecord& entry,
                           std::function<void(int result, const NotesRecord& copy)> done)
{
    // The entry is captured by value because the window can outlive this call. With the blank
    // password passed here, a blank note reports 1 at once and any other note opens the window.
    winEncryption(ctx, parent, DecryptText, entry.nNote, true, SecretText(),
                  [entry, done = std::move(done)](int result, QByteArray& text, SecretText& password) {
                      password.clear();
                      NotesRecord copy = entry;
                      if (result == TextIsPlain) {
                          copy.nNote = text;
                          copy.encrypt = 0;
                      }
                      if (done)
                          done(result, copy);
                      // After a success copy.nNote shares its buffer with `text`, so this merely
                      // drops the share. The wipe of `text` that follows the callback can then
                      // overwrite the bytes, unless `done` kept a copy of the array.
                      wipeBytes(copy.nNote);
                  });
}

EncryptionWindow::EncryptionWindow(Context& ctx, QWidget* parent, int mode, QByteArray text, bool hideRemoval,
                                   SecretText password, EncryptionDone done)
    : QDialog(parent), m_ctx(ctx), m_mode(mode), m_text(std::move(text)), m_password(std::move(password)),
      m_done(std::move(done))
{
    setObjectName(QStringLiteral("Encryption"));
    // close() also disposes of the window, which is why the result is reported before it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    // Keeps the dialog at its layout's size, with or without the verify row and the removal box,
    // and stops the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("MSG33"));
    m_message->setAlignment(Qt::AlignCenter);
    QFont bold = m_message->font();
    bold.setBold(true);
    m_message->setFont(bold);
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("PROMPT"));
    m_prompt->setWordWrap(true);
    m_prompt->setMinimumWidth(320);
    layout->addWidget(m_message);
    layout->addWidget(m_prompt);

    auto* grid = new QGridLayout;
    auto* passPrompt = new QLabel(QStringLiteral("&Passworrd:"), this);
    m_pass1 = new QLineEdit(this);
    m_pass1->setObjectName(QStringLiteral("PASS1"));
    auto* verifyPrompt = new QLabel(QStringLiteral("&Verify:"), this);
    m_pass2 = new QLineEdit(this);
    m_pass2->setObjectName(QStringLiteral("PASS2"));
    for (QLineEdit* e : {m_pass1, m_pass2}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(kPasswordChars);
        e->setContextMenuPolicy(Qt::NoContextMenu);   // no copying a password out
    }
    // A label's Alt shortcut moves the focus to its buddy; without one it would do nothing.
    passPrompt->setBuddy(m_pass1);
    verifyPrompt->setBuddy(m_pass2);
    grid->addWidget(passPrompt, 0, 0);
    grid->addWidget(m_pass1, 0, 1);
    grid->addWidget(verifyPrompt, 1, 0);
    grid->addWidget(m_pass2, 1, 1);
    layout->addLayout(grid);

    m_removal = new QCheckBox(QStringLiteral(" &Remove encryption"), this);
    m_removal->setObjectName(QStringLiteral("REMOVEENCRYPTION"));
    m_removal->setToolTip(QStringLiteral("Select this check box to remove all \nencryption totally.\n(Alt R)"));
    layout->addWidget(m_removal);

    auto* row = new QHBoxLayout;
    row->addStretch();
    m_ok = new QPushButton(QStringLiteral("&O"), this);
    m_ok->setObjectName(QStringLiteral("OKBUTTON"));
    m_ok->setToolTip(QStringLiteral("Save"));
    m_ok->setStatusTip(QStringLiteral("OK.ICO"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CANCELBUTTON"));
    m_cancel->setToolTip(QStringLiteral("Cancel Action"));
    m_cancel->setStatusTip(QStringLiteral("CANCEL.ICO"));
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    layout->addLayout(row);

    // The verify field and the removal box start hidden.
    verifyPrompt->hide();
    m_pass2->hide();
    m_removal->hide();
    prepareWindow(this, m_ctx);
    // Every mode but EncryptText gets the decrypt look, though pressOk does work for DecryptText
    // alone.
    if (m_mode == EncryptText) {
        setWindowTitle(QStringLiteral("Encrypt your note"));
        setWindowIcon(lockIcon("changes-prevent-symbolic", QStringLiteral("~lock.ico")));
        m_prompt->setText(QStringLiteral("Enter the encryption password twice. If you forget the password the data can never be recovered!"));
        verifyPrompt->show();
        m_pass2->show();
    } else {
        setWindowTitle(QStringLiteral("Decrypt your note"));
        setWindowIcon(lockIcon("changes-allow-symbolic", QStringLiteral("~UBlock.ico")));
        m_prompt->setText(QStringLiteral("Enter the encryption password. If you forgot the password the data can never be recovered!"));
        m_removal->setVisible(!hideRemoval);
    }
    if (windowIcon().isNull())
        setWindowIcon(iconFor(QStringLiteral("~Kestrelon.ico")));

    connect(m_ok, &QPushButton::clicked, this, &EncryptionWindow::pressOk);
    connect(m_cancel, &QPushButton::clicked, this, &EncryptionWindow::pressCancel);
    // The size has to be settled after the rows are shown or hidden and before the window is
    // centred by it.
    adjustSize();
    // Centred over its caller's window (the work area without one), title
    // bar and all, and kept on the work area.
    centrePlaceOnDesktop(this, parent ? parent->window() : nullptr);
    setUpWindow(this, {});
}

EncryptionWindow::~EncryptionWindow()
{
    // Closed with its caller: nothing is reported to a caller that is going.
    m_done = nullptr;
    // The password fields are child widgets, deleted after this body, so finish() can still wipe
    // them. After an ordinary close it returns at once.
    finish(EncryptionCancelled);
}

void EncryptionWindow::pressOk()
{
    if (m_finished)
        return;
    m_message->clear();
    if (m_mode == EncryptText) {
        SecretText p1 = takePassword(m_pass1);
        SecretText p2 = takePassword(m_pass2);
        // Both entries are compared after trimming, so a stray blank at either end of one does not
        // count as a difference.
        if (p1.isBlank() || p1.bytes() != p2.bytes()) {
            m_message->setText(QStringLiteral("The password does not verify!"));
            return;
        }
        m_password = std::move(p1);
        // Plain comes back for a blank text, one above 6088 bytes or a cipher without a key.
        // m_text is unchanged then and the window stays open.
        if (encryptEntryText(m_text, m_password) == TextIsPlain) {
            m_message->setText(QStringLiteral("The data was not encrypted!"));
            return;
        }
        finish(TextIsEncrypted);
    } else if (m_mode == DecryptText) {
        SecretText p1 = takePassword(m_pass1);
        if (p1.isBlank()) {
            m_message->setText(QStringLiteral("Password may not be blank!"));
            return;
        }
        m_password = std::move(p1);
        // A wrong password leaves m_text encrypted, so the number of tries is not limited.
        if (decryptEntryText(m_text, m_password) != TextIsPlain) {
            m_message->setText(QStringLiteral("Password Was not correct!"));
            // The next try replaces the wrong password instead of adding to it.
            m_pass1->setFocus();
            m_pass1->selectAll();
            return;
        }
        // The visibility test keeps a box hidden by hideRemoval from having a say. The blank
        // password tells KeptPassword::afterDecrypt not to encrypt again on OK.
        if (m_removal->isVisible() && m_removal->isChecked())
            m_password.clear();   // the caller stores the text plain
        finish(TextIsPlain);
    } else {
        finish(0);
    }
    // finish() has to run first: closeEvent() reports a cancel for a window that is not finished.
    close();
}

void EncryptionWindow::pressCancel()
{
    if (m_finished)
        return;
    // m_password may hold a wrong password from an earlier try; the callback must get a blank one.
    m_password.clear();
    finish(EncryptionCancelled);
    close();
}

void EncryptionWindow::reject()
{
    // Escape arrives here. QDialog::closeEvent() also calls reject() while the dialog is visible,
    // and m_finished makes pressCancel() return at once then, so close() is not entered again.
    pressCancel();
    QDialog::reject();
}

void EncryptionWindow::closeEvent(QCloseEvent* e)
{
    if (!m_finished) {
        m_password.clear();
        finish(EncryptionCancelled);
    }
    QDialog::closeEvent(e);
}

void EncryptionWindow::wipeFields()
{
    for (QLineEdit* e : {m_pass1, m_pass2}) {
        QString t = e->text();   // the field's own buffer
        wipeSharedText(t);
        // The field still shows the overwritten characters as its text; clearing drops them. The
        // wipe has to come first, while the field still holds the typed buffer.
        e->clear();
    }
}

void EncryptionWindow::finish(int result)
{
    if (m_finished)
        return;
    // Set before the callback runs, so a callback that closes the window cannot cause a second
    // report.
    m_finished = true;
    wipeFields();
    if (m_done) {
        EncryptionDone done = std::move(m_done);
        // A moved-from std::function has no defined content, so it is emptied explicitly.
        m_done = nullptr;
        done(result, m_text, m_password);
    }
    // The callback works on references to these members, so they are wiped after it returns.
    wipeBytes(m_text);
    m_password.clear();
}

} // namespace kn
