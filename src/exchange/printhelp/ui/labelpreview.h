#pragma once
// The preview of a run of mailing labels: the sheets as they will print,
// each drawn (and its labels read) only while it is in view, so a run of
// thousands of sheets opens at once and keeps no recorded pages; it can open
// while the run is still reading, its sheets growing as the labels come in.
// A sheet whose labels a run reads on its own thread shows blank until they
// have come (labelsRead).
// Print sends every sheet to the printer through the print dialog.
#include "exchange/printhelp/labels.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QPrinter;

namespace kn {

class LabelSheetsView;

class LabelPreview : public QDialog {
    Q_OBJECT
public:
    LabelPreview(QPrinter* printer, std::shared_ptr<LabelSource> labels, int labelsDown, int labelsRight, QWidget* parent = nullptr);
    LabelPreview(QPrinter* printer, std::shared_ptr<const std::vector<LabelLines>> labels, int labelsDown, int labelsRight,
                 QWidget* parent = nullptr);
    QPrinter* printer() const { return m_printer; }
    int sheetCount() const;
    // Sheets painted since the preview opened (each time one comes into
    // view), and of those the ones painted with their labels.
    int sheetsPainted() const;
    int sheetsPaintedWithLabels() const;
    // The run behind the preview found more labels; `complete` once it has
    // read them all. Printing waits for the whole run.
    void labelsGrew(bool complete);
    // Labels of sheets in view that were still being read have come.
    void labelsRead();
    bool complete() const { return m_complete; }
    // Shows the sheet (0 upward) at the top of the view.
    void showSheet(int sheet);
    // Makes the sheets larger (steps > 0) or smaller.
    void zoom(int steps);
    // Asks for the printer (the print dialog), then prints every sheet on it.
    void print();
    // Prints every sheet on the printer as it is set up and closes the preview.
    void printSheets();

private:
    void updateSheetText();

    QPrinter* m_printer;
    std::shared_ptr<LabelSource> m_labels;
    bool m_complete = true;
    int m_down = 0;
    int m_right = 0;
    LabelSheetsView* m_view = nullptr;
    QLabel* m_sheetText = nullptr;
    QPushButton* m_print = nullptr;
};

} // namespace kn
