#pragma once
// The entry form's side of encryption: its Encrypt and Decrypt buttons, and
// the password it keeps so that a text decrypted in the form is stored
// encrypted again on OK without asking. The kept password lives only as long
// as the form's call and is overwritten when the form closes.
//
//   m_encryption = std::make_unique<NoteTextEncryption>(*this);   // in the form
//   connect(lock, &QPushButton::clicked, [this] { m_encryption->encrypt(); });
#include "notes/encryption/entryencryption.h"

class QWidget;

namespace kn {

class NoteForm;

class NoteTextEncryption {
public:
    // Hooks the re-encryption into the form's OK.
    explicit NoteTextEncryption(NoteForm& form);
    ~NoteTextEncryption();
    NoteTextEncryption(const NoteTextEncryption&) = delete;
    NoteTextEncryption& operator=(const NoteTextEncryption&) = delete;

    // ?LOCK: the text is checked (none, over 6,000 characters) and encrypted
    // with a password typed twice.
    void encrypt();
    // ?UNLOCK: the text is decrypted with the kept password, else with one typed in.
    void decrypt();
    // The form closes: the password is overwritten and an open password window goes.
    void forget();

    const KeptPassword& kept() const { return m_kept; }

private:
    NoteForm& m_form;
    KeptPassword m_kept;
};

} // namespace kn
