#include "core/startup/ui/selectcolor.h"

#include "core/startup/program.h"
#include "platform/colour.h"
#include "platform/ui/systemcolour.h"

#include <QColorDialog>

namespace kn {

void initCustomColors(Program& program)
{
    for (int32_t& c : program.customColors)
        c = 0xFFFFFF;
}

int selectColor(Program& program, int32_t& colour, const QString& title, QWidget* parent)
{
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, resolvedColour(program.customColors[i]));
    QColorDialog dialog(isTransparent(colour) ? QColor(Qt::white) : resolvedColour(colour), parent);
    const QString caption = title.trimmed().left(128);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    const int rc = dialog.exec();
    // Custom colours the user defined stay for the rest of the run, also after Cancel.
    for (int i = 0; i < 16; ++i)
        program.customColors[i] = colourValueOf(QColorDialog::customColor(i));
    if (rc != QDialog::Accepted)
        return 0;
    colour = colourValueOf(dialog.selectedColor());
    return 1;
}

} // namespace kn
