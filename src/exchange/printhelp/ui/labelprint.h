#pragma once
// Paints mailing labels on a printer (a real one, the print preview or a PDF
// file): thirty to a sheet, as many sheets as the labels need, always on an
// upright page.
#include "exchange/printhelp/labels.h"

#include <QFont>
#include <QFontMetricsF>

#include <map>

class QPainter;
class QPrinter;

namespace kn {

// Where the sheets of a run go on a printer's paper, in thousandths of an inch.
struct LabelSheetLayout {
    QSize page;
    QPoint origin;
    LabelGrid grid;
    // Sheets needed for this many labels.
    int sheets(size_t labels) const;
};
LabelSheetLayout labelSheetLayout(const QPrinter& printer, int labelsDown, int labelsRight);

// The label fonts of each size with their measures, made once for a run of
// labels: a line is measured once in each size it tries and laid out only
// where it is drawn.
class LabelFonts {
public:
    // Draws the line inside rect, in a smaller size (and at last cut short)
    // when it is too wide.
    void drawFitted(QPainter& p, const QRect& rect, int line, const QString& text);

private:
    struct Font {
        QFont font;
        QFontMetricsF metrics;
    };
    const Font& font(int line, int size);
    std::map<int, Font> m_fonts;
};

// Paints one sheet of the run (0 upward) on a painter that draws in
// thousandths of an inch from the paper's corner; reads that sheet's labels alone.
void paintLabelSheet(QPainter& p, LabelSource& labels, const LabelSheetLayout& layout, int sheet, LabelFonts& fonts);
// The same with the sheet's labels read before.
void paintLabelSheet(QPainter& p, const std::vector<LabelLines>& onSheet, const LabelSheetLayout& layout, int sheet, LabelFonts& fonts);
// The labels a sheet holds at most.
int labelsPerSheet(const LabelSheetLayout& layout);

// The fonts of the label lines: the name and the city lines in DejaVu Sans,
// the first address line in Liberation Sans; each line shrinks to fit its cell.
// The labels are read a sheet at a time.
void paintAddressLabels(QPrinter& printer, LabelSource& labels, int labelsDown, int labelsRight);
void paintAddressLabels(QPrinter& printer, const std::vector<LabelLines>& labels, int labelsDown, int labelsRight);

// A printer set up for label sheets: US Letter, the whole paper addressable.
void prepareLabelPrinter(QPrinter& printer);

// Label stock goes through the printer upright, so the labels are laid out on
// an upright page whatever orientation the set-up chose: on a landscape page
// the lower rows would run off, and a sheet laid across it would print over
// the edges of the real labels. The paper size chosen stays.
void keepLabelSheetUpright(QPrinter& printer);

} // namespace kn
