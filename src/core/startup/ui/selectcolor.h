#pragma once
// The program's colour dialog: every colour choice of every window comes here.
#include <QString>

#include <cstdint>
#include <functional>

class QColorDialog;
class QWidget;

namespace kn {

class Program;

// A colour choice as a window asks for it: the dialog opens on `colour` with
// `title`, and `chosen` runs with the new colour on OK only.
using ColourChoice = std::function<void(int32_t colour, const QString& title, std::function<void(int32_t chosen)> chosen)>;

// Opens the colour dialog window-modal to `parent` (it does not wait) with
// colour as its first choice and the run's 16 shared custom colours. On OK
// `chosen` gets the choice; Cancel leaves it uncalled. A title that is not
// blank is the dialog's caption (at most 128 characters). The dialog deletes
// itself when it closes.
QColorDialog* selectColor(Program& program, int32_t colour, const QString& title, QWidget* parent,
                          std::function<void(int32_t chosen)> chosen);

// The choice of a window whose colour dialog is the program's, over `parent`.
ColourChoice colourChoiceOf(Program& program, QWidget* parent);

// Sets all 16 custom colours to white.
void initCustomColors(Program& program);

} // namespace kn
