#pragma once
// The parts of the drawer look that windows call for themselves, whenever
// the state they show changes: check-box state icons, the two scroll toggles
// beside a note text, hiding controls, box, tab and category colours, the
// note font, and copying a shown picture to the clipboard.
#include "core/dictionary/memorytables.h"
#include "core/look/ui/windowlook.h"

class QAbstractButton;
class QAbstractScrollArea;
class QFont;
class QLabel;

namespace kn {

// The state look of every visible check box of the window: "~rndb-16.ico"
// when checked, "~rnds-16.ico" when not (a box 13 to 30 dialog units wide
// keeps its own icon), black text when checked, the window text colour when
// not, on the drawer's entry background.
void checkBoxState(QWidget* window, const Look& look);

// The text's scroll bars and the look of its two toggles. The toggles are
// placed once per window, just below and right of the text's frame box, with
// their tips and keys (Alt+U, Alt+R); later calls only change their icons.
// `skipLeftRight` leaves the left/right toggle's icon alone, `skipUpDown` the
// up/down toggle's icon and the placing.
void setScrollButtons(QAbstractScrollArea* text, bool vertical, bool horizontal, QAbstractButton* upDown,
                      bool skipLeftRight, QAbstractButton* leftRight, bool skipUpDown);

// Hides or shows a control; buttons and images are disabled while hidden.
void myHide(bool hidden, QWidget* control);

void setBoxColors(LookBox* box, const Look& look);
void setCategoryBoxColors(LookBox* box, const CategoryRecord& category, const Look& look);
void setUncatBoxColors(LookBox* box, const Look& look);

// The drawer's note font (or its fixed-pitch font) on a text in the entry
// text colour; transparency 0 or 1 sets the text's transparency, 3 leaves it.
// Every window that shows an entry's note text gives it this font.
void setNoteFont(QWidget* text, const Look& look, bool fixedFont, int transparency);
// A stored font as the font dialog opens on it: the installed style of the
// typeface that has the stored weight and slant is named, so the dialog shows
// the font as it is (it would otherwise fall back to the typeface's first
// style, "Oblique" for a regular font).
// With `fixedPitch`, a family that is not installed gives way to the
// system's fixed-pitch font, not to whatever face the font system substitutes.
QFont fontForDialog(const QString& family, int size, int32_t style, bool fixedPitch = false);
// The stored style value of a font: weight, italic, underline, strike-out.
int32_t storedFontStyle(const QFont& f);
// The font dialog with `title` on `font`; false when cancelled. OK without a
// change leaves `font` exactly as it was given (also a typeface that is not
// installed, which the dialog shows as its substitute).
bool chooseFont(QWidget* parent, const QString& title, QFont& font);

// A colour button shows the colour itself, at full strength whether the
// button is enabled or not; -1 shows the text "T" on a transparent button.
void showColourSwatch(QAbstractButton* button, ColourValue colour);
// The colour a button's swatch shows (-1 when it shows "T" or none).
ColourValue swatchColour(const QAbstractButton* button);

// Transparent, with the text in the category's colour.
void setCategoryColor(QWidget* control, const CategoryRecord& category);

// The tabs of every visible sheet of the window: the selected tab bold in the
// selected colours, the others normal. With `useDrawerColours` the colours
// come from the drawer and the four colour arguments are not used.
void setTabColors(QWidget* window, const Look& look, ColourValue back, bool useDrawerColours, ColourValue text,
                  ColourValue selectedText, ColourValue selectedBack);

// Copies the picture shown in `image` to the clipboard when the file is a
// BMP, PCX, GIF or JPG picture; otherwise shows the refusal and returns false.
bool image2ClipBoard(QLabel* image, const QString& fileName);

} // namespace kn
