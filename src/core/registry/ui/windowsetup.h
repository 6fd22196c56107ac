#pragma once
// What every window shares, set up in one call after it has built its
// controls: its place (kept in the INI file under its procedure name and on
// the work area), Escape and Enter, and its Alt letters.
//
//     kn::setUpWindow(this, {.place = QStringLiteral("Win:TimePick")});
//
// The place is read as the window opens and written back once whenever the
// window is hidden or closed, by the kit alone: no window reads or writes its
// place itself.
//
// Escape presses the window's Close or Cancel button (a dialog without one is
// rejected, as always); Enter in a window that is not a dialog presses its
// default button. A window whose Escape means something else says so.
// Enter keeps its meaning in a multi-line text. Tab leaves a list of rows
// for the next control, as it leaves every other control.
//
// A button's key (its Alt letter, an F key, or its prompt's Alt letter)
// clicks it as the key is pressed, without Qt's tenth of a second of the
// pressed look first (platform/ui/clickatonce.h), in every window. An Alt
// chord that no control answers types nothing into the field that has the
// focus; AltGr, and the Ctrl+Alt chords keyboard layouts type characters
// with (@, €, ą), type what they always type.
#include <QChar>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace kn {

struct WindowSetup {
    // The INI section of the window's place: the window opens there, or
    // centred on the screen of `near` when none is stored; kept on the work
    // area. A window without a place of its own opens centred over `near`
    // when it is given, else where the window system puts it.
    QString place;
    // The window reads its place and never writes it (the desktop note, the
    // quick note: a place put in the INI file by hand is used).
    bool readOnlyPlace = false;
    // The width, in dialog units, the window reopens at whatever width it
    // was left at (the day view's 430).
    int reopenWidth = 0;
    // The window's size is its own (a message box sized to its text): only
    // its corner and maximised state are kept.
    bool keepsSize = true;
    // A window that opens while others of its kind (its place) are shown
    // (desktop notes and the reminders popping them up, quick notes,
    // calculators, day views) steps down and right until it covers no title
    // bar of another of its kind, whatever their sizes.
    bool stepAside = true;
    // Without a stored place the window stays where the window system puts
    // it, instead of centred (the main window).
    bool centreWhenNone = true;
    // Escape and Enter are the window's own (the main window's list and
    // locator take them).
    bool ownKeys = false;
    QWidget* near = nullptr;
    // Escape presses this button; by default the shown Close or Cancel button.
    QAbstractButton* closeButton = nullptr;
    // What Escape does where it is not the Close or Cancel button: the close
    // box's work, or the window's own.
    enum class Escape { CloseButton, CloseBox, Own } escape = Escape::CloseButton;
};

// file and line default to where it is called from.
void setUpWindow(QWidget* window, const WindowSetup& setup, const char* file = __builtin_FILE(), int line = __builtin_LINE());

// Where setUpWindow was called from, file and line, for every window set up
// so far: the test of every window checks that its list reaches each place.
struct WindowSetUpSite {
    QString file;
    int line = 0;
};
const QList<WindowSetUpSite>& windowSetUpSites();

// Gives a field of the window the focus as Tab gives it: its text selected,
// so what is typed at once replaces it. A window gives its first field the
// focus this way as it opens.
void focusAsTab(QWidget* field);

// The Alt letter of a control's text ("Ch&ange" -> 'A'), upper-cased; null
// when it has none ("&&" is a plain "&").
QChar altLetter(const QString& text);
// The Alt letter a control answers to: a button's, or a prompt's that has a
// buddy; null for a hidden prompt or one without a buddy.
QChar altLetterOf(const QWidget* control);

// A prompt and the button beside it that take the same key count as one: the
// key presses the button.
void shareAltKey(QLabel* prompt, QAbstractButton* button);

// Where a window of the frame `frame` opens while windows of its kind are
// shown (desktop notes, reminder pop-ups): moved down and right by a small
// step until it covers none of their `titleBars`. `keep` gives where a place
// is kept on the work area: a window stopped at the work area's edge steps
// on along the other side.
QPoint offsetFromOpen(QRect frame, const QList<QRect>& titleBars, const std::function<QPoint(QPoint)>& keep = {});

// The column a small window of its own lays its controls out in (the quick
// note, the calculator): its text in 10 points, the controls 8 pixels from
// the window's edges and 4 apart.
QVBoxLayout* smallWindowColumn(QWidget* window);

} // namespace kn
