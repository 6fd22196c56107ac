#pragma once
// The program's one message box, as seen by logic code: the request, the rules
// that turn it into what the box shows (text, buttons, layout), and the hook
// through which the box is shown. Logic code calls myMessage() and never knows
// about widgets; the widget installs itself as the hook at start-up.
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kn {

// Bits of a numeric buttons argument; the result of such a button is its bit.
namespace MessageButton {
inline constexpr int Ok = 1;
inline constexpr int Yes = 2;
inline constexpr int No = 4;
inline constexpr int Abort = 8;
inline constexpr int Retry = 16;
inline constexpr int Ignore = 32;
inline constexpr int Cancel = 64;
inline constexpr int Help = 128;
} // namespace MessageButton

struct MessageRequest {
    QString text;      // "|" starts a new line, "<9>" is a tab
    QString caption;   // the window title
    QString icon;      // "Question", "Exclamation", "ICON:Hand", ... or a "~" built-in icon
    QString buttons;   // empty: "&OK" alone; a plain number: its bits; else "|"-separated labels
    int defaultButton = 0; // the answer when the box is closed without a button
    int style = 0;     // accepted and not used
    // The answer when the box is closed without a button (Escape, close box)
    // where that must differ from the default: a delete asked with Yes as
    // its default answers No when the user backs out. 0: the default button.
    int closeButton = 0;
};

// Buttons argument from a set of MessageButton bits.
QString messageButtons(int bits);

// ---- Text --------------------------------------------------------------

inline constexpr int kMessageTextLimit = 5000;

// The text as the box shows it: leading and trailing spaces dropped, every
// "|" a line break, every "<9>" a tab, at most 5000 characters.
QString messageText(const QString& text);

// The shown lines of a message text (split at its line breaks).
QStringList messageLines(const QString& shownText);

// ---- Icon --------------------------------------------------------------

// What the box shows left of its text for its icon argument: the question,
// warning, information or error sign ("ICON:" may lead, case does not
// count), or the built-in icon a "~" name gives; None for anything else.
enum class MessageIconKind { None, Question, Warning, Information, Error, Builtin };
MessageIconKind messageIconKind(const QString& icon);

// ---- Buttons -----------------------------------------------------------

enum class MessageButtonIcon { None, Ok, Close, Help };

// One shown button: its place among the eight positions (1 to 8, the order in
// which they are laid out), its label, the answer it gives and its icon.
struct MessageButtonSpec {
    int position = 0;
    QString label;
    int result = 0;
    MessageButtonIcon icon = MessageButtonIcon::None;
    bool operator==(const MessageButtonSpec&) const = default;
};

// The buttons a buttons argument shows, in position order.
QList<MessageButtonSpec> messageButtonSpecs(const QString& buttons);

// The answer when the box is closed without a button: the close button when
// one is given, else the default button, 0 when none.
int messageCloseAnswer(const MessageRequest& request);

// The answer given without asking anybody (message log, standard box): the
// default button, else the result of the first shown button, else 0.
int messageUnattendedAnswer(const MessageRequest& request);

// ---- Layout ------------------------------------------------------------

// The box's design geometry. Across values and down values are in whatever
// unit the caller measures in; the defaults are dialog units (a quarter of the
// average character width across, an eighth of the character height down).
struct MessageDesign {
    int windowWidth = 268;     // window width before widening
    int textX = 6;             // the text control
    int textY = 6;
    int textWidth = 249;       // lines up to this width fit without widening
    int maxExtraWidth = 200;   // the text widens by at most this
    int buttonWidth = 48;      // design width of a button ...
    int labelAllowance = 21;   // ... of which this much is meant for its label
    int buttonHeight = 14;
    int buttonGap = 2;         // after a button in a row
    int rowGap = 14;           // between the text and the button row (room for the toggles)
    int bottomMargin = 6;
    int secondRowOffset = 16;  // the second row below the first
    int lineSlack = 5;         // added to the height of the shown lines
    int oneLineNarrowing = 9;  // a one-line box is this much narrower
    int toggleWidth = 12;      // the two scroll toggles
    int toggleHeight = 11;

    // Right edge of position 5 less the x of position 1 in the design: the
    // length a first row may have before the window widens.
    int begin() const { return 5 * buttonWidth + 4 * buttonGap; }
    int firstRowX() const { return textX; }

    // The same design with across values times sx and down values times sy.
    MessageDesign scaled(double sx, double sy) const;
};

// What the box measured of its request, in the design's unit.
struct MessageMeasures {
    QList<int> labelWidths;   // the label width of each shown button, in order
    int widestLine = 0;       // the widest line as a one-line text control shows it
    int textHeight = 0;       // the text control's height for one line
    double lineHeight = 0;    // the height of one line of text
    // Number of lines the text takes in a text control of this width.
    std::function<int(int textWidth)> lineCount;
};

struct MessageLayout {
    int windowWidth = 0;
    int windowHeight = 0;
    QRect text;                // the text control
    // The text's frame: the text control and, below it unless the text is
    // one line, the strip that holds the two scroll toggles at its right.
    QRect frame;
    int extraWidth = 0;        // what the text control grew across
    int addedHeight = 0;       // what the text control grew down
    int lineCount = 1;         // lines of the text
    int shownLines = 1;        // lines shown without scrolling (at most 18)
    bool oneLine = true;       // text centred, no scroll toggles
    bool verticalScroll = false;
    bool secondRow = false;
    QList<QRect> buttons;      // the shown buttons, in order
    QRect upDownToggle;
    QRect leftRightToggle;
};

inline constexpr int kMessageMaxShownLines = 18;

// Lays the box out: widens it for wide lines and long button rows, grows it
// for up to 18 lines, and centres the one or two button rows.
MessageLayout layoutMessage(const MessageDesign& design, const MessageMeasures& measures);

// ---- Showing -----------------------------------------------------------

using MessageHook = std::function<int(const MessageRequest&)>;

// Every later message goes to this hook; an empty hook restores the standard box.
void setMessageHook(MessageHook hook);

// Shows the message through the hook and returns the answer. Without a hook
// (the standard box): with KESTRELON_MESSAGE_LOG set, the line is logged;
// otherwise caption and text go to standard error; either way the answer is
// messageUnattendedAnswer().
int myMessage(const MessageRequest& request);
int myMessage(const QString& text, const QString& caption, const QString& icon = {},
              const QString& buttons = {}, int defaultButton = 0, int style = 0);
int myMessage(const QString& text, const QString& caption, const QString& icon,
              int buttonBits, int defaultButton = 0, int style = 0);

// The standard box that myMessage() uses without a hook (also the fallback of
// a hook that cannot show a window).
int standardMessageBox(const MessageRequest& request);

// With KESTRELON_MESSAGE_LOG set: logs the message and returns its unattended
// answer. Without it: nothing, and no answer.
std::optional<int> answerFromMessageLog(const MessageRequest& request);

} // namespace kn
