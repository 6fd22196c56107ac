#pragma once
// Every window of the program, opened as the program opens it: the list the
// test of every window walks, offscreen and on a desktop with a window manager.
#include "drawers/drawerfixture.h"
#include "drawers/viewers/viewerblock.h"
#include "exchange/csv/ui/csvwindows.h"
#include "exchange/options/colourgroup.h"

#include <QPrinter>
#include <QWidget>

#include <functional>
#include <vector>

namespace kn {
class MainWindow;
}

namespace ktest {

// The screen less the panel a desktop keeps at its bottom.
inline const QRect kWorkArea(0, 0, 1024, 768 - 24);

struct WindowCase {
    const char* name;
    std::function<void()> open;   // opens the window as the program does
    QString place;                // its INI section, when it keeps its place
    bool escapeCloses = true;     // it has Close or Cancel
};

class AllWindows : public ktest::DrawerFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Closes every window but the host, a few passes.
    void closeAll();
    kn::ViewerBlock block(int32_t id, const QString& title, int drawer = 2);
    // The window that `open` shows: the newest shown top-level window.
    QWidget* opened(const std::function<void()>& open);

    std::vector<WindowCase> windowList();
    // The form of a repeating appointment with its times and a reminder:
    // the form that shows every date, time and number field of an entry.
    WindowCase repeatingAppointmentForm();

    QString csvFile;
    kn::CsvFileDialogs savedDialogs = kn::csvFileDialogs();
    QWidget host;
    int32_t contact = 0, appointment = 0;
    kn::MainWindow* main = nullptr;
    kn::ColourGroup colours;
    QPrinter printer;
};

} // namespace ktest
