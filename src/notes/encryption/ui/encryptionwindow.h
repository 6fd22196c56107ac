#pragma once
// Win:Encryption, the one place that encrypts and decrypts an entry's text.
// It runs on the caller's context, window-modal to the caller: it opens with
// open() and reports through a callback, never a nested event loop. When the
// text is blank, or the caller passes a password, it works at once without a
// window and calls back before it returns.
//
//   kn::winEncryption(ctx, form, kn::DecryptText, entry.nNote, /*hideRemoval*/ false, kept,
//       [](int result, QByteArray& text, kn::SecretText& password) {
//           // 1 plain, 2 encrypted, 4 cancelled; text and password are the
//           // window's copies, overwritten after this returns: copy what you keep.
//       });
//
// The passwords are typed into masked fields, never traced or logged, and the
// window overwrites its copies when it closes.
#include "core/dictionary/records.h"
#include "core/registry/context.h"
#include "notes/encryption/entryencryption.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kn {

using EncryptionDone = std::function<void(int result, QByteArray& text, SecretText& password)>;

class EncryptionWindow;

// Runs Win:Encryption; returns the window while it is open, null when the
// run ended without one (done has been called then).
EncryptionWindow* winEncryption(Context& ctx, QWidget* parent, int mode, QByteArray text, bool hideRemoval,
                                SecretText password, EncryptionDone done);

// The viewers' decrypt (the desktop note): Win:Encryption in decrypt mode on a
// copy of the entry, without "Remove encryption"; done(1, the copy with its
// text decrypted), else done(2 or 4, the copy as it was).
void decryptEntryForViewer(Context& ctx, QWidget* parent, const NotesRecord& entry,
                           std::function<void(int result, const NotesRecord& copy)> done);

class EncryptionWindow final : public QDialog {
    Q_OBJECT
public:
    EncryptionWindow(Context& ctx, QWidget* parent, int mode, QByteArray text, bool hideRemoval, SecretText password,
                     EncryptionDone done);
    ~EncryptionWindow() override;

    QLabel* message() const { return m_message; }
    QLabel* prompt() const { return m_prompt; }
    QLineEdit* password() const { return m_pass1; }
    QLineEdit* verify() const { return m_pass2; }
    QCheckBox* removal() const { return m_removal; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void pressOk();
    void pressCancel();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void finish(int result);
    void wipeFields();

    Context& m_ctx;
    int m_mode;
    QByteArray m_text;
    SecretText m_password;
    EncryptionDone m_done;
    bool m_finished = false;

    QLabel* m_message = nullptr;
    QLabel* m_prompt = nullptr;
    QLineEdit* m_pass1 = nullptr;
    QLineEdit* m_pass2 = nullptr;
    QCheckBox* m_removal = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace kn
