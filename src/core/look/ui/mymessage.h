#pragma once
// The program's message box window: the text in the drawer's font and
// colours, up to eight buttons in up to two centred rows, two toggles for the
// text's scroll bars, sized to its text and kept at its place in the INI file
// (section "MyMessage").
#include "core/look/message.h"

#include <QColor>
#include <QDialog>
#include <QFont>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kn {

// The font and colours of the message text and the box; invalid colours take
// the palette's. Another part feeds the current drawer's look in here.
struct MessageLook {
    QFont font;
    QColor text;
    QColor back;
};

// Process-wide: every later box uses this look. Until set, the application
// font and palette.
void setMessageLook(const MessageLook& look);
void resetMessageLook();
MessageLook messageLook();

class MyMessage : public QDialog {
    Q_OBJECT
public:
    explicit MyMessage(const MessageRequest& request, QWidget* parent = nullptr);

    // The answer: the pressed button's result, else the default button (0 when none).
    int answer() const { return m_answer; }

    // The button at a position (1 to 8); hidden when the request does not show it.
    QPushButton* button(int position) const;
    QList<QPushButton*> shownButtons() const;
    QPlainTextEdit* textControl() const { return m_text; }
    // The text's frame: the text's background, with the scroll toggles inside it.
    QWidget* textFrame() const { return m_frame; }
    QToolButton* upDownToggle() const { return m_upDown; }
    QToolButton* leftRightToggle() const { return m_leftRight; }
    bool verticalScroll() const { return m_vScroll; }
    bool horizontalScroll() const { return m_hScroll; }
    const MessageLayout& laidOut() const { return m_layout; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void lay(const QList<MessageButtonSpec>& buttonList);
    void applyScrollFlags();

    QPlainTextEdit* m_text = nullptr;
    QWidget* m_frame = nullptr;
    QList<QPushButton*> m_buttons;      // the eight positions
    QList<QPushButton*> m_shown;        // the shown ones, in layout order
    QList<int> m_results;               // per position, 0 = hidden
    QLabel* m_icon = nullptr;           // the sign left of the text, when the request has one
    QToolButton* m_upDown = nullptr;
    QToolButton* m_leftRight = nullptr;
    MessageLayout m_layout;
    int m_answer = 0;
    bool m_vScroll = false;
    bool m_hScroll = false;
};

// Shows the box modally on the calling window and returns its answer.
// The window that owns a box of the program: the modal or active window;
// when no shown window has the keys, the nearest shown caller of the window
// that last had them; else a shown one. A box with an owner is a dialog of
// that window to the window manager (no taskbar entry, kept above it).
QWidget* messageOwner();
int showMyMessage(const MessageRequest& request, QWidget* parent = nullptr);

// Makes every later myMessage() go through this box. With
// KESTRELON_MESSAGE_LOG set the message is logged, its default button
// answered and nothing shown.
void installMyMessage();

} // namespace kn
