#pragma once
// How the program connects its windows: the main window's entry points and the
// services of the entry form, the viewers, the logs, mail, the calculator, the
// date tools, the print menu and help, filled as the program runs them. The
// program's main code and the tool that takes the help documents' pictures
// both call it, so the pictures show the windows as the program wires them.
#include "drawers/ui/mainwindow.h"

namespace kn {

class Program;
class ReminderSoundPlayer;

// Fills the shared services of every area and returns the main window's. A
// reminder's sound and a timer's alarm play on `sound`, which outlives the windows.
MainWindowServices wireProgram(Program& program, ReminderSoundPlayer& sound);

} // namespace kn
