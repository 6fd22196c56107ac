/*
 * Keeps one set of 16 custom colours for the colour dialogs: Program holds them, QColorDialog's
 * static slots are filled from it just before a dialog opens, and they are copied back when it
 * finishes. colourChoiceOf wraps selectColor in a callable, so a window can ask for a colour
 * without handling Program itself.
 */
#include "core/startup/ui/selectcolor.h"

#include "core/registry/ui/windowsetup.h"
#include "core/startup/program.h"
#include "platform/colour.h"
#include "platform/ui/systemcolour.h"

#include <QColorDialog>
#include <QPointer>

namespace kn {

void initCustomColors(Program& program)
{
    for (int32_t& c : program.customColors)
        c = 0xFFFFFF;
}

QColorDialog* selectColor(Program& program, int32_t colour, const QString& title, QWidget* parent,
                          std::function<void(int32_t chosen)> chosen)
{
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, resolvedColour(program.customColors[i]));
    // A transparent colour has nothing visible to start from, so the dialog opens on white.
    auto* dialog = new QColorDialog(isTransparent(colour) ? QColor(Qt::white) : resolvedColour(colour), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString caption = title.trimmed().left(128);
    if (!caption.isEmpty())
        dialog->setWindowTitle(caption);
    // The lambda holds program by reference, so program must outlive the dialog.
    QObject::connect(dialog, &QDialog::finished, dialog, [&program, dialog, chosen = std::move(chosen)](int rc) {
        // Custom colours the user defined stay for the rest of the run, also after Cancel.
        for (int i = 0; i < 16; ++i)
            program.customColors[i] = colourValueOf(QColorDialog::customColor(i));
        if (rc == QDialog::Accepted && chosen)
            chosen(colourValueOf(dialog->selectedColor()));
    });
    setUpWindow(dialog, {});
    dialog->open();
    return dialog;
}

ColourChoice colourChoiceOf(Program& program, QWidget* parent)
{
    return [&program, parent = QPointer<QWidget>(parent)](int32_t colour, const QString& title,
                                                          std::function<void(int32_t)> chosen) {
        // The QPointer turns null once the parent is destroyed; a request after that opens nothing
        // and leaves chosen uncalled.
        if (parent)
            selectColor(program, colour, title, parent, std::move(chosen));
    };
}

} // namespace kn
