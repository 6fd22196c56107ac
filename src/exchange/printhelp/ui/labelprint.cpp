/*
 * Draws mailing labels in thousandths of an inch and leaves it to the painter's transform to turn
 * that into printer pixels. paintAddressLabels turns the page upright, begins the painter, works
 * out one layout from the paper, then has each sheet read from the label source and drawn. One
 * LabelFonts object serves the whole run, so fonts and their measures are kept from sheet to
 * sheet. The page must be set up before the layout is taken, because the layout is computed from
 * the printer's current paper size.
 */
#include "exchange/printhelp/ui/labelprint.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTransform>

#include <map>

namespace kn {

namespace {

constexpr int kFullSize = 125;   // 9 points in thousandths of an inch
constexpr int kSmallest = 83;    // 6 points

QFont labelFont(int line, int size)
{
    QFont f(line == 1 ? QStringLiteral("Liberation Sans") : QStringLiteral("DejaVu Sans"));
    // One painter unit is a thousandth of an inch, so the pixel size is a length on paper; a point
    // size would be converted by the device's resolution and then scaled again.
    f.setPixelSize(size);
    f.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: a PDF of the labels keeps each letter as typed, so a
    // search for "Springfield" finds it (an "fi" ligature is one glyph).
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

} // namespace

void LabelFonts::drawFitted(QPainter& p, const QRect& rect, int line, const QString& text)
{
    int size = kFullSize;
    const Font* f = &font(line, size);
    double width = f->metrics.horizontalAdvance(text);
    // Each step takes 4 off the size and measures again. A text 2100 wide at size 125 in a cell
    // 2000 wide is about 2033 at 121 and 1966 at 117, where it fits.
    while (size > kSmallest && width > rect.width()) {
        size -= 4;
        f = &font(line, size);
        width = f->metrics.horizontalAdvance(text);
    }
    p.setFont(f->font);
    // Only a line too wide even in the smallest size is cut short.
    const QString shown = width > rect.width() ? f->metrics.elidedText(text, Qt::ElideRight, rect.width()) : text;
    // Centred in the line's height on its baseline, as a single-line layout places it.
    const double baseline = rect.top() + (rect.height() - f->metrics.height()) / 2 + f->metrics.ascent();
    p.drawText(QPointF(rect.left(), baseline), shown);
}

// The reference stays valid while more sizes are added, since a std::map does not move its
// entries; drawFitted keeps a pointer to one.
const LabelFonts::Font& LabelFonts::font(int line, int size)
{
    const int key = (line == 1 ? 1000 : 0) + size;
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        const QFont f = labelFont(line, size);
        it = m_fonts.emplace(key, Font{f, QFontMetricsF(f)}).first;
    }
    return it->second;
}

LabelSheetLayout labelSheetLayout(const QPrinter& printer, int labelsDown, int labelsRight)
{
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Inch).size();
    LabelSheetLayout l;
    // Letter paper, 8.5 by 11 inches, gives 8500 by 11000.
    l.page = QSize(int(paper.width() * 1000), int(paper.height() * 1000));
    l.origin = labelSheetOrigin(l.page, labelsDown, labelsRight);
    l.grid = labelGrid(l.page, l.origin);
    return l;
}

int LabelSheetLayout::sheets(size_t labels) const
{
    const int perSheet = grid.across * grid.down;
    // Rounds up: with 30 to a sheet, 31 labels give (31 + 29) / 30 = 2 sheets, and no labels give
    // 0.
    return int((labels + size_t(perSheet) - 1) / size_t(perSheet));
}

int labelsPerSheet(const LabelSheetLayout& layout)
{
    return layout.grid.across * layout.grid.down;
}

void paintLabelSheet(QPainter& p, LabelSource& labels, const LabelSheetLayout& layout, int sheet, LabelFonts& fonts)
{
    const int perSheet = labelsPerSheet(layout);
    paintLabelSheet(p, labels.read(sheet * perSheet, perSheet), layout, sheet, fonts);
}

void paintLabelSheet(QPainter& p, const std::vector<LabelLines>& onSheet, const LabelSheetLayout& layout, int sheet, LabelFonts& fonts)
{
    // Labels are numbered through the whole run, so with 30 to a sheet the first one on sheet 2 is
    // number 60.
    const int first = sheet * labelsPerSheet(layout);
    for (size_t i = 0; i < onSheet.size(); ++i) {
        const LabelPlace place = labelPlace(layout.origin, first + int(i), layout.grid);
        for (int line = 0; line < 4; ++line)
            if (!onSheet[i][size_t(line)].isEmpty())
                fonts.drawFitted(p, labelLineRect(place.cell, line), line, onSheet[i][size_t(line)]);
    }
}

void prepareLabelPrinter(QPrinter& printer)
{
    printer.setPageSize(QPageSize(QPageSize::Letter));
    keepLabelSheetUpright(printer);
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("Mailing labels"));
}

void keepLabelSheetUpright(QPrinter& printer)
{
    if (printer.pageLayout().orientation() != QPageLayout::Portrait)
        printer.setPageOrientation(QPageLayout::Portrait);
}

void paintAddressLabels(QPrinter& printer, const std::vector<LabelLines>& labels, int labelsDown, int labelsRight)
{
    LabelList list(labels);
    paintAddressLabels(printer, list, labelsDown, labelsRight);
}

void paintAddressLabels(QPrinter& printer, LabelSource& labels, int labelsDown, int labelsRight)
{
    // Done before the painter begins, so that the first page already has this orientation.
    keepLabelSheetUpright(printer);
    QPainter p;
    if (!p.begin(&printer))
        return;
    const LabelSheetLayout layout = labelSheetLayout(printer, labelsDown, labelsRight);
    // At 1200 dots per inch this is 1.2 pixels for each thousandth.
    const double scale = printer.resolution() / 1000.0;
    // With the whole paper addressable the painter's origin is the paper's corner.
    const QRectF paperPixels = printer.pageLayout().fullRectPixels(printer.resolution());
    const QRectF printable = printer.pageLayout().paintRectPixels(printer.resolution());
    // Without full page mode the painter starts at the printable area, so a margin of 50 pixels
    // gives a shift of -50, back to the paper's corner.
    const QPointF shift = printer.fullPage() ? QPointF() : paperPixels.topLeft() - printable.topLeft();
    // Every sheet is drawn in thousandths of an inch from the paper's corner.
    const QTransform toPaper = QTransform::fromTranslate(shift.x(), shift.y()).scale(scale, scale);
    LabelFonts fonts;
    const int sheets = layout.sheets(size_t(labels.count()));
    for (int sheet = 0; sheet < sheets; ++sheet) {
        // Beginning the painter has already opened the first page.
        if (sheet > 0)
            printer.newPage();
        p.setTransform(toPaper);
        paintLabelSheet(p, labels, layout, sheet, fonts);
    }
    p.end();
}

} // namespace kn
