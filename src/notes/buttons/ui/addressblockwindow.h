#pragma once
// The "Address block" window: the contact's postal address as an editable
// block, capitalised on request and copied to the clipboard. It opens
// window-modal to the entry form, on the form's context.
#include "core/dictionary/records.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace kn {

class AddressBlockWindow final : public QDialog {
public:
    AddressBlockWindow(const NotesRecord& entry, QWidget* parent);

    QPlainTextEdit* box() const { return m_box; }
    QPushButton* formatButton() const { return m_format; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void build(bool format);

    NotesRecord m_entry;
    QPlainTextEdit* m_box = nullptr;
    QPushButton* m_format = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Opens the window on the entry (deleted when closed) and returns it.
AddressBlockWindow* openAddressBlock(const NotesRecord& entry, QWidget* parent);

} // namespace kn
