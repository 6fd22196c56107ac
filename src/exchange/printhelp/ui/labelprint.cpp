#include "exchange/printhelp/ui/labelprint.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace kn {

namespace {

constexpr int kFullSize = 125;   // 9 points in thousandths of an inch
constexpr int kSmallest = 83;    // 6 points

QFont labelFont(int line, int size)
{
    QFont f(line == 1 ? QStringLiteral("Liberation Sans") : QStringLiteral("DejaVu Sans"));
    f.setPixelSize(size);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Draws text inside rect, in a smaller size (and at last cut short) when it is too wide.
void drawFitted(QPainter& p, const QRect& rect, int line, const QString& text)
{
    int size = kFullSize;
    QFont font = labelFont(line, size);
    while (size > kSmallest && QFontMetricsF(font).horizontalAdvance(text) > rect.width()) {
        size -= 4;
        font = labelFont(line, size);
    }
    p.setFont(font);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace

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
    keepLabelSheetUpright(printer);
    QPainter p;
    if (!p.begin(&printer))
        return;
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Inch).size();
    const QSize page(int(paper.width() * 1000), int(paper.height() * 1000));
    const QPoint origin = labelSheetOrigin(page, labelsDown, labelsRight);
    const LabelGrid grid = labelGrid(page, origin);
    const double scale = printer.resolution() / 1000.0;
    // With the whole paper addressable the painter's origin is the paper's corner.
    const QRectF paperPixels = printer.pageLayout().fullRectPixels(printer.resolution());
    const QRectF printable = printer.pageLayout().paintRectPixels(printer.resolution());
    const QPointF shift = printer.fullPage() ? QPointF() : paperPixels.topLeft() - printable.topLeft();
    int page0 = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        const LabelPlace place = labelPlace(origin, int(i), grid);
        if (place.page != page0) {
            printer.newPage();
            page0 = place.page;
        }
        p.save();
        p.translate(shift);
        p.scale(scale, scale);
        for (int line = 0; line < 4; ++line)
            if (!labels[i][size_t(line)].isEmpty())
                drawFitted(p, labelLineRect(place.cell, line), line, labels[i][size_t(line)]);
        p.restore();
    }
    p.end();
}

} // namespace kn
