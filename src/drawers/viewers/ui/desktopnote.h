#pragma once
// The desktop note ("Post It", window type 1): one entry of any drawer as a
// small window on the desktop — its name, for appointments the date line, its
// category, and up to three tabs (note text, contact data, picture) — with
// buttons for its links, e-mail, a new appointment, a new log entry,
// decryption, the timer, editing and closing. With "S&ync" checked it follows
// the entry selected in the main window (codes 10 and 12).
//
//   kn::startDesktopNote(program, kn::viewerBlockFor(entry, program.mainThread, drawer));
//
// The note never writes its entry: changes go through the forms it opens. A
// decrypted text lives only in the note's text box.
#include "drawers/viewers/ui/followingviewer.h"
#include "drawers/viewers/ui/imageview.h"

#include <QWidget>

#include <array>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kn {

class Program;

class DesktopNote final : public FollowingViewer {
    Q_OBJECT
public:
    DesktopNote(Context& ctx, const ViewerBlock& block);

    Context& context() { return m_ctx; }
    // The entry shown (the context's current entry).
    const NotesRecord& entry() const;
    QWidget* control(const QString& name) const;
    QTabWidget* sheet() const { return m_sheet; }
    QPlainTextEdit* noteText() const { return m_note; }
    QLabel* image() const { return m_image; }

    // Reads the entry again and shows it with its tabs and buttons.
    void showAll();
    // ThisWindow.Refresh.
    void refreshView();

    // NotifyTarget
    void notify(int code, int senderThread, int32_t parameter) override;
    // RegisteredWindow

private:
    friend DesktopNote* startDesktopNote(Program& program, const ViewerBlock& block);
    void build();
    QPushButton* button(const QString& name, const QString& text, const QString& tip, QKeySequence key = {});
    void open();
    bool loadEntry();
    void showEntry();
    void setupTabs();
    void setupContact();
    void showPicture();
    void colourTabs();
    void followBlock(const ViewerBlock& block);
    void refreshFromRecord(bool loaded);
    // Buttons.
    void sendEmail();
    void createAppointment();
    void addLog();
    void timerOptions();
    void decrypt();
    void edit();
    void openEntryForm(const QString& name, int drawerOrDate, std::function<void(int)> done);
    void finished() override;
    bool busy() const override { return m_busy; }

    Program* m_program;
    bool m_busy = false;          // a form opened by the note is open
    bool m_decrypted = false;     // the text box shows a decrypted text
    ScaledPicture m_picture;

    QLabel* m_name = nullptr;
    QLabel* m_dateLine = nullptr;
    QLabel* m_category = nullptr;
    QTabWidget* m_sheet = nullptr;
    std::array<QWidget*, 3> m_tabs{};
    QPlainTextEdit* m_note = nullptr;
    QLabel* m_cryptic = nullptr;
    std::array<QLabel*, 4> m_phonePrompts{};
    std::array<QLabel*, 4> m_phones{};
    std::array<QPushButton*, 3> m_calls{};
    std::array<QString, 3> m_callLinks;
    QLabel* m_emailPrompt = nullptr;
    QLabel* m_email = nullptr;
    QLabel* m_address = nullptr;
    QWidget* m_imageArea = nullptr;
    QLabel* m_image = nullptr;
};

// Win:PostIt: opens a desktop note of the block's entry on a new context.
// Null when no window opened: the entry cannot be read, or a desktop note of
// that entry is open already (it is brought to the front). When the block's
// callbackId is set, the caller is sent Notify::NextViewer either way.
DesktopNote* startDesktopNote(Program& program, const ViewerBlock& block);

} // namespace kn
