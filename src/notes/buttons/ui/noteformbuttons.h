#pragma once
// The entry form's action buttons: the dial buttons, e-mail, the open and
// look-up buttons of the four link fields and the picture, the text import
// and the image view. The form places the buttons; this part does what they
// do and gives them their look on every refresh.
//
//   m_buttons = std::make_unique<NoteFormButtons>(*this);    // in the form
//   connect(dial, &QPushButton::clicked, [this] { m_buttons->dial(NoteField::Phone); });
#include "notes/buttons/formbuttons.h"
#include "notes/noteformrules.h"

#include <QPointer>

class QFileDialog;

namespace kn {

class NoteForm;

class NoteFormButtons {
public:
    explicit NoteFormButtons(NoteForm& form);

    // A dial button: the phone's call link into the web page (the web page's
    // open button makes the call).
    void dial(NoteField phone);
    // The e-mail button: the subject window (the desktop's mail program) or
    // the send window, by the program's setting.
    void sendEmail();
    // A link's open button: the field opened as a document, folder, link or program.
    void openLink(NoteField link);
    // A look-up button (folder, document, application or picture): a chosen
    // path goes into the field, relative to the program folder when inside it.
    void lookUp(NoteField link);
    // A link field accepted: its path made relative, its button shown or hidden.
    void accepted(NoteField link);
    // "Import text": a text file read into the entry's text.
    void importText();
    // The image tab's view button.
    void viewImage();
    // The buttons' look from the entry (on every refresh of the form).
    void refresh();

    // The open file dialog, while one is open.
    QFileDialog* fileDialog() const;

private:
    void chooseFile(FileLookup kind, const QString& fieldValue, std::function<void(const QString&)> done);

    NoteForm& m_form;
    QPointer<QFileDialog> m_dialog;
};

} // namespace kn
