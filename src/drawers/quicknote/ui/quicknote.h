#pragma once
// The quick note (window type 6 "New note"): a scratch pad on the desktop with
// a name, a text of up to 1999 characters, a fixed-pitch toggle, two scroll
// toggles and the timer button. "Save Note" files it as a new entry of the
// note drawer the user picks, and the window closes. Any number may be open.
//
//   kn::startQuickNote(program, QStringLiteral("9"));   // from the tray: drawer 4's look
//   kn::wireQuickNote(services, program);                // the main window's F3 and tray item
#include "core/registry/ui/registeredwidget.h"
#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "drawers/quicknote/quicknote.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kn {

class Program;
struct MainWindowServices;

// What the quick note reaches beyond itself.
struct QuickNoteServices {
    // Win:ChangeNoteType: lets the user pick one of the six note drawers;
    // `done` gets the drawer, or 0 when cancelled. Empty: the note's own picker.
    std::function<void(Context&, QWidget* parent, std::function<void(int drawer)> done)> changeNoteType;
    // Win:TimerOptions on the note's timer; the timer button is disabled while empty.
    std::function<void(Context&, QWidget* parent, std::function<void()> done)> timerOptions;
};
QuickNoteServices& quickNoteServices();

class QuickNote final : public RegisteredWidget, public NotifyTarget {
    Q_OBJECT
public:
    QuickNote(Context& ctx, int drawer);

    Context& context() { return m_ctx; }
    QWidget* control(const QString& name) const;
    QLineEdit* titleEdit() const { return m_title; }
    QPlainTextEdit* noteText() const { return m_text; }
    QCheckBox* fixedFontBox() const { return m_fixed; }
    QuickNoteFields fields() const;

    // Save Note (control 8); the drawer picker's answer arrives later.
    void save();
    // One command of the name's right-click menu ("Cut", "Copy", "Paste", "Delete", "Select All").
    void titleMenuAction(const QString& item);
    void refreshView();

    void notify(int code, int senderThread, int32_t parameter) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    friend QuickNote* startQuickNote(Program& program, const QString& drawer);
    void build();
    void open();
    void fileIn(int drawer);

    Program* m_program;
    bool m_saving = false;
    bool m_upDown = false;
    bool m_leftRight = false;

    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QToolButton* m_upDownButton = nullptr;
    QToolButton* m_leftRightButton = nullptr;
    QCheckBox* m_fixed = nullptr;
    QPushButton* m_timer = nullptr;
};

// Win:BlankNote: opens a quick note on a new context; `drawer` is the drawer
// number as text (the tray passes "9").
QuickNote* startQuickNote(Program& program, const QString& drawer);

// The note's own drawer picker: the six note drawers by name; `done` gets the
// drawer, or 0 when the window is cancelled.
void pickNoteDrawer(Context& ctx, QWidget* parent, std::function<void(int drawer)> done);

// Fills the main window's blankNote entry point.
void wireQuickNote(MainWindowServices& services, Program& program);

} // namespace kn
