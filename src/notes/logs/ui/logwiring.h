#pragma once
// Connects the log windows to the windows above them. The program's main code
// calls it once, before the viewers are wired:
//
//   kn::wireLogs(program, services, kn::viewerServices());
//
// It fills the main window's logForm (a new log of the selected entry) and
// logBrowse (the one log browse of the program), the entry form's logForm and
// the desktop note's add-log button. Any objects with the same members will do.
#include "notes/logs/ui/logbrowse.h"
#include "notes/logs/ui/logform.h"
#include "notes/ui/noteform.h"

namespace kn {

template <class MainServices, class ViewerServices>
void wireLogs(Program& program, MainServices& main, ViewerServices& viewers)
{
    main.logForm = [](Context& ctx, QWidget* parent, std::function<void(int)> done) { openLogForm(ctx, parent, std::move(done)); };
    main.logBrowse = [&program](const QString& drawer, const QString& date) { startLogBrowse(program, drawer, date); };
    noteFormServices().logForm = main.logForm;
    viewers.logForm = main.logForm;
    logBrowseServices().categoryLookup = main.categoryLookup;
    logBrowseServices().openDocument = main.openDocument;
}

} // namespace kn
