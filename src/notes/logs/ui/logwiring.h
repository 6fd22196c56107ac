#pragma once
// Connects the log windows to the windows above them. The program's main code
// calls it once, before the viewers are wired:
//
//   kn::wireLogs(program, services, kn::viewerServices());
//
// It fills the main window's logForm (a new log of the selected entry) and
// logBrowse (the one log browse of the program), the entry form's logForm,
// the desktop note's add-log button, and what the log windows reach: the
// category lookup, documents, the calendar, help and the calculator (the
// viewers' wiring fills their image view). Any objects with the same members
// will do.
#include "calculator/ui/calculatorwindow.h"
#include "dates/ui/calendarwindow.h"
#include "exchange/printhelp/ui/printhelpwindows.h"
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
    LogServices& logs = logServices();
    logs.categoryLookup = main.categoryLookup;
    logs.openDocument = main.openDocument;
    logs.calendar = [](Context& ctx, QWidget* parent, int date, std::function<void(int)> done) {
        openCalendar(ctx, parent, date, std::move(done));
    };
    logs.help = [](Context& ctx, const QString& doc) { callHelpDoc(ctx, doc); };
    logs.calculator = [&program](const QString& drawer) { startCalculator(program, drawer); };
}

} // namespace kn
