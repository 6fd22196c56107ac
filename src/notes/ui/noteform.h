#pragma once
// FRM:MyNotes, the form of one entry of any drawer. It runs on its caller's
// window context, window-modal to the caller: it opens with open() and reports
// its end through a callback and the finished() signal, never through a
// nested event loop, so windows on other contexts keep working.
//
// How a caller opens it:
//
//   ctx.request = kn::InsertRecord;            // 1 insert, 2 change, 3 delete, 6 view
//   // change, delete, view: the entry is in ctx.cursors().notes (read by its id)
//   kn::openNoteForm(ctx, callerWidget, name, drawerOrDate, dateOverride,
//                    [](int response) { /* 1 completed, 2 cancelled */ });
//
// The callback runs once: at once when no window opens (delete done, edit
// lock refused), else when the window closes. ctx.response holds the same value.
#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "core/util/ui/storedtextedit.h"
#include "notes/buttons/formbuttons.h"
#include "notes/noteformsession.h"
#include "platform/ui/inputhold.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

namespace kn {

using FormDone = std::function<void(int response)>;

// The windows the form reaches beyond itself. A button whose entry point is
// empty is shown disabled; the part that builds the tool fills it in.
struct NoteFormServices {
    // Brw:Categories in select mode (ctx.request = 4); the choice in ctx.cat, response 1.
    std::function<void(Context&, QWidget* parent, FormDone done)> categoryLookup;
    // Win:TimePick on the entry's date and times; done(1) when accepted.
    std::function<void(Context&, QWidget* parent, NotesRecord& entry, FormDone done)> timePick;
    // Frm:LogFile for the log list (requests 1 to 3).
    std::function<void(Context&, QWidget* parent, FormDone done)> logForm;
    // Src:OpenDocument, the address block, the map, e-mail, help and the calculator.
    std::function<void(Context&, const QString& target, bool isFolder)> openDocument;
    std::function<void(Context&, QWidget* parent, const NotesRecord& entry)> addressBlock;
    std::function<void(Context&, const NotesRecord& entry)> mapQuest;
    // The e-mail button: SendTheEMail on a context of its own (drawer "N2",
    // recipient) or Win:GetMailSubject (recipient), by USEDEFAULTMAIL.
    std::function<void(Context&, QWidget* parent, const QString& drawer, const QString& recipient)> sendEmail;
    std::function<void(Context&, QWidget* parent, const QString& recipient)> mailSubject;
    // Src:FieldIcons on a link's open button (kind 1 application, 2 folder,
    // 3 web, 4 document) with the given text and key text; empty: the button
    // only shows while its field is set.
    std::function<void(Context&, QAbstractButton* button, int kind, const QString& link, const QString& text,
                       const QString& keyText)> fieldIcons;
    // Win:ImageView of the entry's picture, on a context of its own.
    std::function<void(Context&, const NotesRecord& entry)> imageView;
    // The file dialog of a look-up or the text import; empty: the form's own.
    std::function<void(QWidget* parent, const FileDialogPlan& plan, std::function<void(const QString& chosen)> done)> chooseFile;
    std::function<void(const QString& document)> help;
    std::function<void(const QString& drawer)> calculator;
};
// The process's entry points of the form (filled at start-up and by tests).
NoteFormServices& noteFormServices();

class LogListPanel;
class NoteForm;
class NoteFormButtons;
class NoteTextEncryption;
class RepeatTab;

// Opens the form; returns it while its window is open, null when none opened.
NoteForm* openNoteForm(Context& ctx, QWidget* caller, const QString& name, int drawerOrDate, int dateOverride,
                       FormDone done = {});

class NoteForm final : public QDialog, public RegisteredWindow, public NotifyTarget {
    Q_OBJECT
public:
    NoteForm(Context& ctx, QWidget* caller, NoteFormCall call, FormDone done);
    ~NoteForm() override;

    // The opening steps; false when no window opens (the call has ended then).
    bool start();
    // start() was false because a delete is under way: the form, never
    // shown, holds the program's input until the delete has ended, then
    // reports and deletes itself.
    bool waitsForDelete() const { return m_deleteHold != nullptr; }

    NoteFormSession& session() { return *m_session; }
    Context& context() const { return m_ctx; }
    // The action buttons (dial, e-mail, links, text import, image view).
    NoteFormButtons& buttons() { return *m_buttons; }
    QTabWidget* tabs() const { return m_tabs; }
    // The entry control of a field (null when the form has none).
    QLineEdit* field(NoteField f) const;
    // Puts the keyboard in the first field the user fills: the first name of a
    // contact, the date of an appointment, else the name.
    void focusFirstField();
    QPlainTextEdit* noteText() const { return m_note; }
    // The counter under the text: the room its stored limit leaves.
    QLabel* noteCounter() const { return m_noteCounter; }
    QCheckBox* reminderBox() const { return m_reminder; }
    QCheckBox* autoFormatOff() const { return m_autoFormatOff; }
    QLabel* categoryText() const { return m_catText; }
    QLabel* lengthLabel() const { return m_length; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* categoryButton() const { return m_catLookup; }
    RepeatTab* repeatTab() const { return m_repeatTab; }
    // The edit menu's action on a field: "Cut", "Copy", "Paste", "Delete", "Select All".
    void editMenuAction(NoteField f, const QString& item);

    // The text's Encrypt and Decrypt buttons and the password kept for OK.
    NoteTextEncryption& encryption() { return *m_encryption; }

    // The OK and Close buttons.
    void pressOk();
    void pressClose();

    // Copies the controls into the record / the record into the controls.
    void saveFields();
    void showRecord();
    // ThisWindow.Refresh.
    void refreshView();

    // RegisteredWindow
    QString title() const override { return windowTitle(); }
    QRect geometry() const override { return QDialog::geometry(); }
    void setPosition(int x, int y) override { move(x, y); }
    void setSize(int w, int h) override { resize(w, h); }
    bool isMinimized() const override { return false; }
    void setMinimized(bool) override {}
    void bringToFront() override { raise(); activateWindow(); }
    void postClose() override;
    // NotifyTarget
    void notify(int code, int senderThread, int32_t parameter) override;

signals:
    void finishedWith(int response);

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void showPicture();
    void yieldHeadAltKeys();
    void reject() override;

private:
    void build();
    QLineEdit* addEdit(NoteField f, int maxLength);
    void applyPlan();
    void acceptField(NoteField f);
    void lookupCategory(bool fromIdField);
    void spinTime(NoteField f, int direction);
    void launchChosen(uint8_t value);
    void finish(int response);
    void restorePlace();
    QString displayText(NoteField f) const;

    Context& m_ctx;
    QPointer<QWidget> m_caller;
    std::unique_ptr<NoteFormSession> m_session;
    FormDone m_done;
    std::unique_ptr<NoteTextEncryption> m_encryption;
    std::unique_ptr<NoteFormButtons> m_buttons;
    bool m_finished = false;
    std::unique_ptr<InputHold> m_deleteHold;
    bool m_loading = false;

    std::map<NoteField, QLineEdit*> m_edits;
    QLabel* m_drawerName = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_catText = nullptr;
    QPushButton* m_catLookup = nullptr;
    QPushButton* m_calendar = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_length = nullptr;
    QLabel* m_created = nullptr;
    QList<QWidget*> m_dateRow;
    QList<QWidget*> m_nameRow;
    QList<QWidget*> m_namesRow;
    QLabel* m_namePrompt = nullptr;
    QTabWidget* m_tabs = nullptr;
    QList<QPushButton*> m_dialButtons;
    QList<QLabel*> m_dialTexts;
    QCheckBox* m_autoFormatOff = nullptr;
    QPushButton* m_addressBlock = nullptr;
    QPushButton* m_map = nullptr;
    QPushButton* m_email = nullptr;
    StoredTextEdit* m_note = nullptr;
    QLabel* m_noteCounter = nullptr;
    QLabel* m_encrypted = nullptr;
    QCheckBox* m_fixedFont = nullptr;
    QPushButton* m_lock = nullptr;
    QPushButton* m_unlock = nullptr;
    QCheckBox* m_reminder = nullptr;
    QCheckBox* m_popup = nullptr;
    QCheckBox* m_sound = nullptr;
    QList<QRadioButton*> m_launch;
    QLabel* m_image = nullptr;
    QImage m_picture;   // the whole picture, scaled anew whenever its place changes size
    std::vector<std::pair<QLabel*, QString>> m_yieldingPrompts; // the Date, Start and Until prompts with their own texts
    LogListPanel* m_logPanel = nullptr;
    RepeatTab* m_repeatTab = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace kn
