/*
 * Carries out the entry form's button actions on the record of the form's session. Most handlers
 * first call saveFields so that the record matches the screen, then act, then refresh the form's
 * view. Work that belongs to other windows goes through the hooks of noteFormServices(), which may
 * be unset and are tested before use. File choices finish later in a callback, after the handler
 * has returned, so those callbacks check first that the form still exists.
 */
#include "notes/buttons/ui/noteformbuttons.h"

#include "core/look/message.h"
#include "core/util/mailrecipient.h"
#include "core/util/pathhelpers.h"
#include "notes/ui/noteform.h"
#include "platform/picture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kn {

namespace {

// Ties a link field to its buttons by their object names. lookUp takes the dialog kind from the
// row, and refresh walks the rows to set the buttons' state.
struct LinkRow {
    NoteField field;
    const char* openButton;
    const char* lookUpButton;   // null: none
    FileLookup lookup;
    int iconKind;                // Src:FieldIcons: 1 application, 2 folder, 3 web, 4 document
};

// A null name means the form has no such button for that field. The picture row has no open
// button, so refresh passes over its icon kind.
const LinkRow kLinks[] = {
    {NoteField::Folder, "FOLDERBUTTON", "LOOKUPFILE:FOLDER", FileLookup::Folder, 2},
    {NoteField::Document, "DOCUMENTNAME:BUTTON", "LOOKUPFILE:DOCUMENT", FileLookup::Document, 4},
    {NoteField::Internet, "INTERNET:BUTTON", nullptr, FileLookup::Document, 3},
    {NoteField::Application, "APPNAME:BUTTON", "LOOKUPFILE:APPLICATION", FileLookup::Application, 1},
    {NoteField::ImageName, nullptr, "LOOKUPFILE:PICTURE", FileLookup::Picture, 5},
};

const LinkRow* linkRow(NoteField f)
{
    for (const LinkRow& r : kLinks)
        if (r.field == f)
            return &r;
    // Null for a field that is not a link, such as a phone number; lookUp then does nothing.
    return nullptr;
}

// The file a stored path names: relative ones from the program folder.
QString existingFile(const QString& stored)
{
    // Blank names, missing files and folders all give an empty string, so a caller needs one test.
    // A name that does not expand is tried as it was typed.
    const QString name = stored.trimmed();
    if (name.isEmpty())
        return {};
    const QString expanded = expandPath(name);
    const QString path = expanded.isEmpty() ? name : expanded;
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace

// Only a reference is kept, so the form has to outlive this object.
NoteFormButtons::NoteFormButtons(NoteForm& form) : m_form(form) {}

QFileDialog* NoteFormButtons::fileDialog() const
{
    return m_dialog;
}

void NoteFormButtons::dial(NoteField phone)
{
    // Typed text is saved even when the dialling itself is then refused below.
    m_form.saveFields();
    NotesRecord& r = m_form.session().rec();
    if (m_form.session().registry().noSkype != 0 || m_form.session().viewOnly())
        return;
    // The link replaces whatever the web page field held. It is written to the record, so the form
    // has to be shown from the record again.
    r.internet = dialLink(*textField(phone, r));
    m_form.showRecord();
    m_form.refreshView();
}

void NoteFormButtons::sendEmail()
{
    m_form.saveFields();
    const NoteFormServices& sv = noteFormServices();
    Context& ctx = m_form.context();
    const QString recipient = entryMailRecipient(m_form.session().rec());
    if (recipient.isEmpty())
        return;
    // The setting alone picks the hook. If the chosen one is unset nothing is sent, and the other
    // is not tried in its place.
    if (m_form.session().registry().useDefaultMail == 0) {
        if (sv.mailSubject)
            sv.mailSubject(ctx, &m_form, recipient);
    } else if (sv.sendEmail) {
        sv.sendEmail(ctx, &m_form, formatNumber(qint64(ctx.currentDrawer), u"N2"), recipient);
    }
    m_form.refreshView();
}

void NoteFormButtons::openLink(NoteField link)
{
    m_form.saveFields();
    const QString target = textField(link, m_form.session().rec())->trimmed();
    // The last argument is true only for the folder field and tells the hook that the target is a
    // folder.
    if (!target.isEmpty() && noteFormServices().openDocument)
        noteFormServices().openDocument(m_form.context(), target, link == NoteField::Folder);
    m_form.refreshView();
}

void NoteFormButtons::accepted(NoteField link)
{
    NotesRecord& r = m_form.session().rec();
    // A web address is not a file path, so it is left out of the shortening.
    if (link != NoteField::Internet) {
        QString* value = textField(link, r);
        const QString shortened = shortenPath(*value);
        // Record and widget are changed together, or a later save would bring the long path back.
        // An unchanged path leaves the widget alone.
        if (shortened != *value) {
            *value = shortened;
            m_form.field(link)->setText(shortened);
        }
    }
    m_form.refreshView();
}

void NoteFormButtons::lookUp(NoteField link)
{
    const LinkRow* row = linkRow(link);
    if (!row || m_form.session().viewOnly())
        return;
    m_form.saveFields();
    // The choice arrives after this method has returned, and the form may be gone by then. The
    // guard must be tested before this or m_form is used.
    QPointer<NoteForm> form(&m_form);
    chooseFile(row->lookup, *textField(link, m_form.session().rec()), [this, form, link](const QString& chosen) {
        if (!form)
            return;
        const QString path = shortenPath(chosen);
        if (!path.isEmpty()) {
            // Saved once more, because the fields may have changed since the dialog was opened;
            // the new path then goes into both the record and the widget.
            m_form.saveFields();
            *textField(link, m_form.session().rec()) = path;
            m_form.field(link)->setText(path);
        }
        m_form.refreshView();
        m_form.field(link)->setFocus();
    });
}

void NoteFormButtons::importText()
{
    m_form.saveFields();
    if (m_form.session().viewOnly())
        return;
    // Asked before the dialog, so the user does not pick a file in vain. importTextFile tests it
    // again with the state at the time of the choice.
    if (m_form.session().rec().encrypt) {
        const TextImport refused = textImportRefusedWhileEncrypted();
        myMessage(refused.message, refused.caption, QStringLiteral("ICON:Asterisk"));
        return;
    }
    QPointer<NoteForm> form(&m_form);
    chooseFile(FileLookup::TextImport, QString(), [this, form](const QString& chosen) {
        if (!form || chosen.isEmpty() || !QFileInfo(chosen).isFile())
            return;
        const TextImport t = importTextFile(chosen, m_form.session().rec().encrypt != 0);
        if (!t.ok) {
            myMessage(t.message, t.caption, QStringLiteral("ICON:Exclamation"));
            return;
        }
        // The imported text replaces all of the entry's text. It goes into the widget first, and
        // saveFields then carries it into the record.
        m_form.noteText()->setPlainText(t.text);
        m_form.saveFields();
        m_form.refreshView();
        if (t.cut)
            myMessage(t.message, t.caption, QStringLiteral("ICON:Asterisk"));
    });
}

void NoteFormButtons::viewImage()
{
    m_form.saveFields();
    const NotesRecord& r = m_form.session().rec();
    // Without a picture file to show, the focus goes to the field where its name can be put right.
    if (existingFile(r.imageName).isEmpty()) {
        m_form.field(NoteField::ImageName)->setFocus();
        return;
    }
    if (noteFormServices().imageView)
        noteFormServices().imageView(m_form.context(), r);
}

void NoteFormButtons::refresh()
{
    const NoteFormServices& sv = noteFormServices();
    NotesRecord& r = m_form.session().rec();
    const bool edit = !m_form.session().viewOnly();
    const bool noSkype = m_form.session().registry().noSkype != 0;
    // A button that the form does not have is skipped, so the table may name more than is on
    // screen.
    for (const LinkRow& row : kLinks) {
        const QString link = textField(row.field, r)->trimmed();
        if (row.lookUpButton)
            if (auto* b = m_form.findChild<QAbstractButton*>(QLatin1String(row.lookUpButton)))
                b->setEnabled(edit);
        auto* open = row.openButton ? m_form.findChild<QAbstractButton*>(QLatin1String(row.openButton)) : nullptr;
        if (!open)
            continue;
        if (sv.fieldIcons) {
            sv.fieldIcons(m_form.context(), open, row.iconKind, link, QString(), QStringLiteral("Click to test"));
        } else {
            const bool callOff = noSkype && link.startsWith(QLatin1String("CALLTO"), Qt::CaseInsensitive);
            open->setVisible(!link.isEmpty() && !callOff);
        }
        // Opening a link changes nothing in the entry, so this does not depend on view-only as the
        // look-up buttons do.
        open->setEnabled(bool(sv.openDocument));
    }
    for (const char* name : {"SKYPEOUT", "SKYPEOUT:PH2", "SKYPEOUT:CELL"})
        if (auto* b = m_form.findChild<QAbstractButton*>(QLatin1String(name)))
            b->setEnabled(edit && !noSkype);
    if (auto* b = m_form.findChild<QAbstractButton*>(QStringLiteral("LOOKUPTXTFILE")))
        b->setEnabled(edit);
    // Follows the same setting as sendEmail, so the button is enabled only if the hook it would
    // call is there.
    if (auto* b = m_form.findChild<QAbstractButton*>(QStringLiteral("EMAIL:BUTTON")))
        b->setEnabled(m_form.session().registry().useDefaultMail == 0 ? bool(sv.mailSubject) : bool(sv.sendEmail));
    // Only the name is tested here; whether the file exists is found out by viewImage.
    const bool picture = !r.imageName.trimmed().isEmpty();
    for (const char* name : {"EDIT:IMAGE", "COPY"})
        if (auto* b = m_form.findChild<QAbstractButton*>(QLatin1String(name)))
            b->setVisible(picture);
    if (auto* b = m_form.findChild<QAbstractButton*>(QStringLiteral("EDIT:IMAGE")))
        b->setEnabled(bool(sv.imageView));
}

void NoteFormButtons::chooseFile(FileLookup kind, const QString& fieldValue, std::function<void(const QString&)> done)
{
    const FileDialogPlan plan = fileDialogPlan(kind, m_form.session().registry(), m_form.session().ns(), fieldValue,
                                               StandardFolders::ofDesktop());
    // A chooseFile hook takes the place of the whole dialog and receives the same plan and
    // callback.
    if (const auto& choose = noteFormServices().chooseFile) {
        choose(&m_form, plan, std::move(done));
        return;
    }
    // At most one dialog is kept per form, so an earlier one gives way.
    if (m_dialog)
        m_dialog->close();
    // A start folder that does not exist (no Documents folder) would become the file name.
    const QString start = QFileInfo(plan.startFolder).isDir() ? plan.startFolder : QDir::homePath();
    auto* d = new QFileDialog(&m_form, plan.title, start);
    // The dialog deletes itself on closing, and the QPointer m_dialog then becomes null on its
    // own.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("FILEDIALOG"));
    if (plan.chooseFolder) {
        d->setFileMode(QFileDialog::Directory);
        d->setOption(QFileDialog::ShowDirsOnly);
    } else {
        d->setFileMode(QFileDialog::ExistingFile);
        d->setNameFilters(plan.filters);
    }
    // Once the dialog is gone: what the choice says (a message) stands alone.
    QObject::connect(d, &QFileDialog::fileSelected, &m_form, [done = std::move(done)](const QString& file) { done(file); },
                     Qt::QueuedConnection);
    m_dialog = d;
    // Returns at once. A cancelled dialog does not emit fileSelected, so done is then not called
    // at all.
    d->open();
}

} // namespace kn
