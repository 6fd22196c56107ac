#pragma once
// What the tag actions need of the window whose entry list they tag: its
// rows, the current row, moving the selection, and showing the tags anew.
// The main window fills it; the tag actions know no window beyond it.
#include <functional>

class QWidget;

namespace kn {

class EntryListModel;

struct TagListServices {
    // The window the tag lists' windows open over; a load or save whose
    // window has closed meanwhile does nothing.
    QWidget* window = nullptr;
    std::function<EntryListModel&()> model;   // the list's rows and query
    std::function<int()> currentRow;          // -1 without one
    std::function<void(int row)> selectRow;   // positions the list and takes the row as the selection
    std::function<void()> repaintList;        // draws the rows (their tag marks) anew
    std::function<void()> focusList;
    std::function<void()> refreshDisplay;
};

} // namespace kn
