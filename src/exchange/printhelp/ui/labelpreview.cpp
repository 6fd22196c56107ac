/*
 * Shows label sheets in a scrolling column and prints them. The dialog and its view share one
 * LabelSource: the view asks it for a sheet's labels while painting, the dialog hands it to the
 * printing code. While a run is still reading, labelsGrew lengthens the column and holds back
 * printing, and labelsRead repaints sheets that were blank. Sheet positions are worked out from
 * the zoom and the scroll bars, so no sheet has a widget or a stored place.
 */
#include "exchange/printhelp/ui/labelpreview.h"

#include "core/registry/ui/windowsetup.h"
#include "exchange/printhelp/ui/labelprint.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <climits>

namespace kn {

// The column of sheets in a scroll area of its own: the scroll bars count
// the column's pixels (a widget as tall as the column could not hold more
// than 16,777,215 of them: some 16,700 sheets at the first zoom), and only
// the sheets the viewport crosses are painted.
class LabelSheetsView : public QAbstractScrollArea {
public:
    LabelSheetsView(std::shared_ptr<LabelSource> labels, const LabelSheetLayout& layout)
        : m_labels(std::move(labels)), m_layout(layout), m_sheets(sheetsNeeded())
    {
        // Qt no longer clears the viewport before a paint, so paintEvent has to fill the whole
        // exposed area itself.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        viewport()->setBackgroundRole(QPalette::Dark);
        verticalScrollBar()->setSingleStep(40);
        horizontalScrollBar()->setSingleStep(40);
    }
    // The labels grew: the column of sheets grows with them.
    void recount()
    {
        const int sheets = sheetsNeeded();
        if (sheets == m_sheets)
            return;
        // Repainting starts at the sheet that used to be last, since it may have been only partly
        // filled. With 30 labels a sheet, growing from 40 to 70 labels takes the column from 2
        // sheets to 3 and repaints from index 1.
        const int lastBefore = m_sheets - 1;
        m_sheets = sheets;
        fitScrollBars();
        // Only what the column grew by, where it is in view.
        viewport()->update(QRect(0, int(sheetTop(lastBefore) - top()), viewport()->width(), viewport()->height()));
    }
    int sheets() const { return m_sheets; }
    int painted() const { return m_painted; }
    int paintedWithLabels() const { return m_paintedWithLabels; }
    double zoom() const { return m_zoom; }
    // Pixels per thousandth of an inch.
    void setZoom(double z)
    {
        m_zoom = std::clamp(z, 0.02, 0.5);
        fitScrollBars();
        viewport()->update();
    }
    QSize sheetSize() const
    {
        // A page of 8500 x 11000 at the first zoom of 0.09 is 765 x 990 pixels, which makes the
        // pitch 1002.
        return {std::max(1, int(m_layout.page.width() * m_zoom)), std::max(1, int(m_layout.page.height() * m_zoom))};
    }
    // In the column's pixels from its top.
    qint64 sheetTop(int sheet) const { return kGap + qint64(sheet) * pitch(); }
    // Each gap is split between its neighbours. With a pitch of 1002, sheet 0 covers pixels 12 to
    // 1001; pixel 1007 still gives sheet 0 and pixel 1008 gives sheet 1. Positions outside the
    // column give the first or last sheet, which needs m_sheets to be at least 1.
    int sheetAt(qint64 y) const { return int(std::clamp<qint64>((y - kGap / 2) / pitch(), 0, m_sheets - 1)); }
    // The column's pixel at the viewport's top, and the sheet at its middle.
    qint64 top() const { return verticalScrollBar()->value(); }
    int centreSheet() const { return sheetAt(top() + viewport()->height() / 2); }
    // Stops 6 pixels, half a gap, above the paper, so sheetAt(top()) is this very sheet.
    void showSheet(int sheet) { verticalScrollBar()->setValue(int(std::min<qint64>(INT_MAX, std::max<qint64>(0, sheetTop(sheet) - 6)))); }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        fitScrollBars();
    }
    // The viewport holds no widgets to move, and paintEvent reads the scroll bars anew, so a
    // repaint is all that scrolling takes.
    void scrollContentsBy(int, int) override { viewport()->update(); }
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(viewport());
        p.fillRect(e->rect(), palette().color(QPalette::Dark));
        const QSize size = sheetSize();
        // Centred across when it is narrower than the viewport.
        const int left = std::max(0, (viewport()->width() - size.width() - 2 * kGap) / 2) - horizontalScrollBar()->value();
        const qint64 y0 = top();
        for (int sheet = sheetAt(y0 + e->rect().top()); sheet <= sheetAt(y0 + e->rect().bottom()); ++sheet) {
            const QRect paper(left + kGap, int(sheetTop(sheet) - y0), size.width(), size.height());
            // sheetAt also names a sheet when only the gap beside it or the space below the column
            // is exposed; such a sheet is not drawn, read or counted.
            if (!paper.intersects(e->rect()))
                continue;
            p.fillRect(paper.translated(3, 3), Qt::black);
            p.fillRect(paper, Qt::white);
            p.save();
            // The clip is set in viewport pixels, before the painter is moved and scaled. After
            // that, drawing is in thousandths of an inch from the paper's corner, until restore()
            // undoes all three for the next sheet.
            p.setClipRect(paper);
            p.translate(paper.topLeft());
            p.scale(m_zoom, m_zoom);
            p.setPen(Qt::black);
            p.setRenderHint(QPainter::TextAntialiasing);
            // A sheet whose labels are still being read shows blank until they come.
            const int perSheet = labelsPerSheet(m_layout);
            // On the last sheet the range may run past the labels; the source then returns fewer.
            // An AddressLabelReader that returns nothing has queued the read, and the sheet is
            // asked for again at the next repaint.
            if (const auto onSheet = m_labels->readIfReady(sheet * perSheet, perSheet)) {
                paintLabelSheet(p, *onSheet, m_layout, sheet, m_fonts);
                ++m_paintedWithLabels;
            }
            p.restore();
            ++m_painted;
        }
    }

private:
    static constexpr int kGap = 12;
    // An empty source still gets one blank sheet, which keeps the clamps to m_sheets - 1 valid.
    int sheetsNeeded() const { return std::max(1, m_layout.sheets(size_t(m_labels->count()))); }
    qint64 pitch() const { return sheetSize().height() + kGap; }
    void fitScrollBars()
    {
        // The top of the sheet after the last one, so the gap below the column is included: two
        // sheets with a pitch of 1002 give 2016 pixels. It is worked out in 64 bits because the
        // scroll bar takes only an int.
        const qint64 height = sheetTop(m_sheets);
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setRange(0, int(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setRange(0, std::max(0, sheetSize().width() + 2 * kGap - viewport()->width()));
    }

    // m_labels and m_layout must stay declared before m_sheets: members are initialised in this
    // order, and sheetsNeeded() uses both.
    std::shared_ptr<LabelSource> m_labels;
    LabelSheetLayout m_layout;
    int m_sheets;
    double m_zoom = 0.09;
    int m_painted = 0;
    int m_paintedWithLabels = 0;
    LabelFonts m_fonts;
};

// Copies the labels into a LabelList, so the pointer must not be null and the caller's vector is
// not held afterwards.
LabelPreview::LabelPreview(QPrinter* printer, std::shared_ptr<const std::vector<LabelLines>> labels, int labelsDown,
                           int labelsRight, QWidget* parent)
    : LabelPreview(printer, std::make_shared<LabelList>(*labels), labelsDown, labelsRight, parent)
{
}

// The printer is kept as a plain pointer and used again when printing, so it must outlive the
// preview.
LabelPreview::LabelPreview(QPrinter* printer, std::shared_ptr<LabelSource> labels, int labelsDown, int labelsRight, QWidget* parent)
    : QDialog(parent), m_printer(printer), m_labels(labels), m_down(labelsDown), m_right(labelsRight)
{
    setWindowTitle(QStringLiteral("Mailing labels"));
    // Comes before labelSheetLayout reads the printer below, so that the layout is made from the
    // printer as this call leaves it.
    keepLabelSheetUpright(*printer);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* print = m_print = new QPushButton(QStringLiteral("&Print..."));
    print->setObjectName(QStringLiteral("PRINT"));
    auto* smaller = new QPushButton(QStringLiteral("Zoom &out"));
    auto* larger = new QPushButton(QStringLiteral("Zoom &in"));
    m_sheetText = new QLabel;
    auto* close = new QPushButton(QStringLiteral("&Close"));
    bar->addWidget(print);
    bar->addWidget(smaller);
    bar->addWidget(larger);
    bar->addSpacing(12);
    bar->addWidget(m_sheetText);
    bar->addStretch(1);
    bar->addWidget(close);
    root->addLayout(bar);

    m_view = new LabelSheetsView(std::move(labels), labelSheetLayout(*printer, labelsDown, labelsRight));
    root->addWidget(m_view, 1);

    connect(print, &QPushButton::clicked, this, &LabelPreview::print);
    connect(smaller, &QPushButton::clicked, this, [this] { zoom(-1); });
    connect(larger, &QPushButton::clicked, this, [this] { zoom(1); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &LabelPreview::updateSheetText);
    updateSheetText();
    print->setDefault(true);
    // Letter-shaped, within the screen.
    QSize size(900, 1000);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    resize(size);
    setUpWindow(this, {});
}

void LabelPreview::labelsRead()
{
    m_view->viewport()->update();
}

void LabelPreview::labelsGrew(bool complete)
{
    m_complete = complete;
    m_view->recount();
    // print() tests m_complete as well, because it is public and can be called without the button.
    m_print->setEnabled(complete);
    // Growth can change the sheet count without moving the scroll bar, and then valueChanged does
    // not refresh the text.
    updateSheetText();
}

int LabelPreview::sheetCount() const
{
    return m_view->sheets();
}

int LabelPreview::sheetsPainted() const
{
    return m_view->painted();
}

int LabelPreview::sheetsPaintedWithLabels() const
{
    return m_view->paintedWithLabels();
}

void LabelPreview::showSheet(int sheet)
{
    m_view->showSheet(std::clamp(sheet, 0, sheetCount() - 1));
}

void LabelPreview::zoom(int steps)
{
    // Taken before the zoom changes, because every sheet's position depends on it. Two steps in go
    // from 0.09 to 0.1125 to 0.140625; setZoom applies the limits. The sheet from the middle then
    // stands at the top of the view.
    const int sheet = m_view->centreSheet();
    double z = m_view->zoom();
    for (int i = 0; i < std::abs(steps); ++i)
        z = steps > 0 ? z * 1.25 : z / 1.25;
    m_view->setZoom(z);
    showSheet(sheet);
    updateSheetText();
}

void LabelPreview::updateSheetText()
{
    const int sheet = m_view->centreSheet();
    m_sheetText->setText(QStringLiteral("Sheet %1 of %2").arg(sheet + 1).arg(sheetCount()));
}

void LabelPreview::print()
{
    if (!m_complete)
        return;
    // open() returns at once: printing starts from the accepted signal, and the dialog deletes
    // itself on closing, so no pointer to it is kept.
    auto* dialog = new QPrintDialog(m_printer, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, &LabelPreview::printSheets);
    dialog->open();
}

void LabelPreview::printSheets()
{
    // Relies on print() having checked that the run is complete; there is no check here.
    paintAddressLabels(*m_printer, *m_labels, m_down, m_right);
    accept();
}

} // namespace kn
