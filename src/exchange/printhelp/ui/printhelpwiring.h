#pragma once
// Connects the print menu and the help to the windows above them. The
// program's main code calls it once, after the main window's tags are wired:
//
//   kn::wirePrintHelp(program, services, kn::calculatorServices(),
//                     kn::threadsViewServices(), kn::noteFormServices());
//
// It fills the main window's print and help entry points and the help entry
// point of every window that has a help button (helpDocEntry() and the
// windows' own ones). Any objects with the same
// members can be passed, so this layer needs none of the windows above.
#include "core/look/ui/helpbutton.h"
#include "core/registry/registry.h"
#include "core/startup/program.h"
#include "exchange/printhelp/ui/printhelpwindows.h"

#include <QApplication>

namespace kn {

template <class MainServices, class CalculatorServices, class ThreadsServices, class NoteServices>
void wirePrintHelp(Program& program, MainServices& main, CalculatorServices& calculator, ThreadsServices& threads,
                   NoteServices& notes)
{
    // Notify:ClearTags: the main window frees its tags and shows its list without them.
    printTags() = {main.tags.count, main.tags.isTagged,
                   [&program] { program.contexts().notify(program.mainThread, Notify::ClearTags, 0, 0); }};
    // The print menu opens beside the Print button of the window that asked for it.
    main.printReports = [&program](const QString& drawer) {
        QWidget* window = QApplication::activeWindow();
        startPrintReports(program, drawer, window ? window->findChild<QWidget*>(QStringLiteral("PRINT")) : nullptr);
    };
    main.help = [&program] { startMainHelp(program); };
    helpDocEntry() = [](Context& ctx, const QString& doc) { callHelpDoc(ctx, doc); };
    calculator.helpDoc = helpDocEntry();
    threads.helpDoc = helpDocEntry();
    // The entry form runs on its caller's context; the main context's settings are
    // the ones the help documents need (XPS or PDF).
    notes.help = [&program](const QString& doc) {
        Context* ctx = program.contexts().start();
        loadSettings(*ctx);
        callHelpDoc(*ctx, doc);
        program.contexts().end(ctx);
    };
}

} // namespace kn
