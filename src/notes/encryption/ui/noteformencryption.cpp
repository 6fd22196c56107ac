/*
 * Carries a note's text between the entry form's record and the password window, in both
 * directions. Encrypting and decrypting take the same path: the fields are saved into the record,
 * the window gets the text, and a callback writes the outcome into the record and redraws the
 * form. Both directions and the re-encryption on OK share one kept password, so what one callback
 * stores is what the next call offers.
 */
#include "notes/encryption/ui/noteformencryption.h"

#include "core/look/message.h"
#include "notes/encryption/ui/encryptionwindow.h"
#include "notes/ui/noteform.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace kn {

NoteTextEncryption::NoteTextEncryption(NoteForm& form) : m_form(form)
{
    // The hook holds a bare this, so the session may call it only while this object lives.
    m_form.session().reencryptOnOk = [this](NoteFormSession& s) {
        NotesRecord& r = s.rec();
        return m_kept.reencryptOnOk(r.nNote, r.encrypt);
    };
}

// The form is going: its password windows go with it and report nothing.
NoteTextEncryption::~NoteTextEncryption() { m_kept.forget(); }

void NoteTextEncryption::encrypt()
{
    m_form.saveFields();
    NotesRecord& r = m_form.session().rec();
    if (r.encrypt)
        return;
    if (const auto refusal = encryptRefusal(r.nNote)) {
        myMessage(refusal->text, refusal->caption,
                  refusal->caption == QStringLiteral("Warning") ? QStringLiteral("ICON:Asterisk") : QStringLiteral("ICON:Exclamation"));
        return;
    }
    m_kept.beforeEncrypt();
    // The callback may run after the form is gone. The QPointer is then null, and it is tested
    // before this or the record is touched.
    QPointer<NoteForm> form(&m_form);
    winEncryption(m_form.session().context(), &m_form, EncryptText, r.nNote, false, m_kept.password,
                  [this, form](int result, QByteArray& text, SecretText& password) {
                      if (!form)
                          return;
                      // Taken over before the result is looked at, so a result that changes
                      // neither text nor flag still replaces the kept password.
                      m_kept.password = password;
                      NotesRecord& rec = form->session().rec();
                      if (result == TextIsEncrypted) {
                          rec.nNote = text;
                          rec.encrypt = 1;
                          // The clear text leaves the hidden editor and its undo steps.
                          form->noteText()->clear();
                      } else if (result == TextIsPlain) {
                          rec.encrypt = 0;
                      }
                      form->refreshView();
                  });
}

void NoteTextEncryption::decrypt()
{
    m_form.saveFields();
    NotesRecord& r = m_form.session().rec();
    if (!r.encrypt)
        return;
    QPointer<NoteForm> form(&m_form);
    winEncryption(m_form.session().context(), &m_form, DecryptText, r.nNote, false, m_kept.password,
                  [this, form](int result, QByteArray& text, SecretText& password) {
                      if (!form)
                          return;
                      NotesRecord& rec = form->session().rec();
                      m_kept.password = password;
                      // The record gets the clear text first and showRecord follows, so the
                      // saveFields below does not work from fields filled before the decryption.
                      if (result == TextIsPlain) {
                          rec.nNote = text;
                          rec.encrypt = 0;
                          m_kept.afterDecrypt(result);
                          form->showRecord();
                      } else if (result == TextIsEncrypted) {
                          rec.encrypt = 1;
                          m_kept.decryptedHere = false;
                      }
                      form->saveFields();
                      form->refreshView();
                  });
}

void NoteTextEncryption::forget()
{
    m_kept.forget();
    // findChildren returns its own list, so windows that close during the loop do not disturb it.
    for (EncryptionWindow* w : m_form.findChildren<EncryptionWindow*>())
        w->pressCancel();
}

} // namespace kn
