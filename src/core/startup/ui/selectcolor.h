#pragma once
// The program's colour dialog: every colour choice of every window comes here.
#include <QString>

#include <cstdint>

class QWidget;

namespace kn {

class Program;

// Shows the colour dialog with colour as its first choice and the run's 16
// shared custom colours. On OK stores the choice in colour and returns 1; on
// Cancel returns 0 and leaves colour as it was. A title that is not blank is
// the dialog's caption (at most 128 characters).
int selectColor(Program& program, int32_t& colour, const QString& title, QWidget* parent = nullptr);

// Sets all 16 custom colours to white.
void initCustomColors(Program& program);

} // namespace kn
