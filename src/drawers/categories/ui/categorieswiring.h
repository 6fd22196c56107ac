#pragma once
// Connects the entry form and the category lookup to the main window's entry
// points, and the lookup to the entry form's category button. The program's
// main code calls it once, after filling its other services:
//
//   kn::MainWindowServices services;
//   services.openDocument = ...;
//   kn::wireEntryForms(services);
//   kn::MainWindow mainWindow(ctx, std::move(services));
#include "drawers/ui/mainwindow.h"

namespace kn {

void wireEntryForms(MainWindowServices& services);

} // namespace kn
