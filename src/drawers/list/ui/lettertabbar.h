#pragma once
// The letter tabs over the main window's list: a change of the current letter
// repaints the two tabs that change and their neighbours, not all 26 (each
// drawn through a style sheet), and no tab's letter is shaped again at each
// paint.
#include <QTabBar>

#include <vector>

namespace kn {

class LetterTabBar : public QTabBar {
public:
    // Its font is the window's, drawn without shaping: each tab is a single
    // letter, whose one glyph and advance shaping leaves as they are.
    explicit LetterTabBar(QWidget* parent = nullptr);

    // Makes the tab current, repainting only what changes.
    void showTab(int index);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // No base, no scroll buttons, no moving, and every tab whole in the bar.
    bool plain() const;
    std::vector<QRect> tabRects() const;
};

} // namespace kn
