#pragma once
// Texts that fit: a label's text cut with "…" to the label's width, with the
// whole text as its tip, and a window wide enough that the desktop shows its
// title whole in the title bar.
#include <QString>

class QLabel;
class QWidget;

namespace kn {

// Shows `text` in one line, cut with "…" when the label is too narrow; the
// whole text is then the label's tip. The label no longer widens its window
// for a long text, and follows its own width when resized.
void setElidedText(QLabel* label, const QString& text);
// The whole text last given to setElidedText() (the label's text otherwise).
QString fullText(const QLabel* label);

// The width a window needs for the desktop to show its title whole: the
// title in the title bar's font and room for the icon and the buttons.
int titleBarWidth(const QString& title);

// Keeps a framed window at least titleBarWidth() wide whenever it is shown or
// its title changes (at most two thirds of its screen). Idempotent.
void keepTitleWhole(QWidget* window);

} // namespace kn
