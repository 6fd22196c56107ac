// Labels printed to a real PDF file and read back with pdftotext -bbox: every
// word inside its label cell and inside the paper, thirty labels a sheet on an
// upright page whatever orientation was chosen, fewer on small paper.
#include "exchange/printhelp/ui/labelprint.h"
#include "exchange/printhelp/ui/labelpreview.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Prints address labels to a PDF through paintAddressLabels, has pdftotext list the words with
// their boxes, and checks where those words landed. printAndCheck drives this: it sets up a
// printer, paints, reads the file back through pdfWords and compares the boxes with the cells that
// labelSheetOrigin and labelGrid give for the same paper and offsets. The PDF tests vary the
// number of labels, the offsets, the paper and the orientation. The last test needs no PDF: it
// opens a LabelPreview on a made-up source of 600,000 labels and jumps between far sheets at
// several zoom levels.
struct Word {
    int page;
    double xMin, yMin, xMax, yMax;   // points from the paper's top-left
    QString text;
};

// Runs pdftotext, which must be on the path, and scans its output line by line. The page size is
// handed back through the two pointers, which keep the size of the last page read and stay
// untouched if no page is found.
std::vector<Word> pdfWords(const QString& pdf, double* pageWidth, double* pageHeight)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<Word> words;
    // Starts before the first page, so the first page tag makes it 0 and the words after it carry
    // a zero-based page number.
    int page = -1;
    static const QRegularExpression pageRe(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordRe(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (const QString& line : html.split(QLatin1Char('\n'))) {
        if (const auto m = pageRe.match(line); m.hasMatch()) {
            ++page;
            *pageWidth = m.captured(1).toDouble();
            *pageHeight = m.captured(2).toDouble();
        } else if (const auto w = wordRe.match(line); w.hasMatch()) {
            words.push_back({page, w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                             w.captured(4).toDouble(), w.captured(5)});
        }
    }
    return words;
}

// The number goes into each line, so labels with different numbers differ throughout. The blanks
// before the ZIP make it a word of its own in the PDF, such as "98052-7", which printAndCheck
// counts. The long unbroken words press against the right edge of the label.
kn::LabelLines label(int n)
{
    const QString k = QString::number(n);
    return {QStringLiteral("Contact") + k + QStringLiteral(" Wolfeschlegelsteinhausen"),
            QStringLiteral("12345 Extraordinarily Long Avenue") + k, QStringLiteral("Suite WWWWWWWWWWWWWWWWWWWWWWW") + k,
            QStringLiteral("Llanfairpwllgwyngyl, WA  98052-") + k};
}

struct PageSetup {
    QPageSize::PageSizeId paper = QPageSize::Letter;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

// Prints the labels and checks every word; returns the number of pages.
int printAndCheck(const std::vector<kn::LabelLines>& labels, int down, int right, PageSetup setup = {})
{
    ktest::TempDataDir dir;
    const QString pdf = dir.file(QStringLiteral("labels.pdf"));
    {
        // The printer lives in a block of its own, so it is destroyed and done with the file
        // before pdftotext opens it.
        QPrinter printer(QPrinter::HighResolution);
        kn::prepareLabelPrinter(printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // What the printer set-up may have chosen.
        printer.setPageSize(QPageSize(setup.paper));
        // Set after prepareLabelPrinter, so a landscape choice is still on the printer when
        // painting starts, and paintAddressLabels has to bring the page upright itself.
        printer.setPageOrientation(setup.orientation);
        kn::paintAddressLabels(printer, labels, down, right);
    }
    double pw = 0, ph = 0;
    const std::vector<Word> words = pdfWords(pdf, &pw, &ph);
    // The paper chosen, always upright.
    const QSizeF paper = QPageSize(setup.paper).size(QPageSize::Point);
    EXPECT_NEAR(pw, paper.width(), 1);
    EXPECT_NEAR(ph, paper.height(), 1);
    const QSizeF inches = QPageSize(setup.paper).size(QPageSize::Inch);
    // Label geometry is in thousandths of an inch: Letter, 8.5 by 11 inches, becomes 8500 by
    // 11000.
    const QSize page(int(inches.width() * 1000), int(inches.height() * 1000));
    const QPoint origin = kn::labelSheetOrigin(page, down, right);
    const kn::LabelGrid grid = kn::labelGrid(page, origin);
    int pages = 0;
    int zips = 0;
    for (const Word& w : words) {
        // Pages are counted by the words on them, so a blank sheet at the end would not show in
        // this number.
        pages = std::max(pages, w.page + 1);
        EXPECT_GE(w.xMin, 0);
        EXPECT_LE(w.xMax, pw);
        EXPECT_GE(w.yMin, 0);
        EXPECT_LE(w.yMax, ph);
        // The cell the word's centre lies in holds the whole word.
        const double cx = (w.xMin + w.xMax) / 2 / 72 * 1000, cy = (w.yMin + w.yMax) / 2 / 72 * 1000;
        // 72 points are 1000 label units, so the centre and the origin share one scale, and
        // dividing by the cell size gives the column and row.
        const int col = int((cx - origin.x()) / kn::kLabelWidth), row = int((cy - origin.y()) / kn::kLabelHeight);
        EXPECT_TRUE(col >= 0 && col < grid.across && row >= 0 && row < grid.down) << w.text.toStdString();
        const QRect cell(origin.x() + col * kn::kLabelWidth, origin.y() + row * kn::kLabelHeight, kn::kLabelWidth,
                         kn::kLabelHeight);
        EXPECT_GE(w.xMin / 72 * 1000, cell.left() - 1) << w.text.toStdString();
        // The right limit is the end of the label's text line, not the edge of the cell. The extra
        // unit here and in the checks around it allows for rounding.
        EXPECT_LE(w.xMax / 72 * 1000, cell.left() + kn::kLabelLineLeft + kn::kLabelLineWidth + 1) << w.text.toStdString();
        EXPECT_GE(w.yMin / 72 * 1000, cell.top() - 1) << w.text.toStdString();
        // QRect::bottom() is top plus height minus one, so adding 1 gives the true lower edge.
        EXPECT_LE(w.yMax / 72 * 1000, cell.bottom() + 1) << w.text.toStdString();
        if (w.text.startsWith(QStringLiteral("98052-")))
            ++zips;
    }
    EXPECT_EQ(zips, int(labels.size())) << "every label shows its ZIP";
    // Division rounded up: 35 labels at 30 a sheet give (35 + 29) / 30 = 2 pages, and at 16 a
    // sheet (35 + 15) / 16 = 3.
    EXPECT_EQ(pages, (int(labels.size()) + grid.across * grid.down - 1) / (grid.across * grid.down));
    return pages;
}

TEST(LabelPdf, SevenTaggedContactsOnOneSheet)
{
    std::vector<kn::LabelLines> labels;
    for (int i = 1; i <= 7; ++i)
        labels.push_back(label(i));
    EXPECT_EQ(printAndCheck(labels, 0, 0), 1);
}

TEST(LabelPdf, ThirtyFiveReturnLabelsOnTwoSheetsWithOffsets)
{
    // The same label 35 times over, as return labels are. The ZIP count still has to reach 35,
    // because it counts words and not different texts.
    const std::vector<kn::LabelLines> labels(35, label(9));
    EXPECT_EQ(printAndCheck(labels, -50, 30), 2);
    // A shift of two inches to the right. The expected grid is worked out from the same offsets,
    // and two pages fit any grid of 18 to 34 cells.
    EXPECT_EQ(printAndCheck(labels, 120, 2000), 2);
}

TEST(LabelPdf, ALandscapePageSetUpStillPrintsTheWholeUprightSheet)
{
    // Thirty-five different labels: each one's ZIP is found whole in its cell.
    std::vector<kn::LabelLines> labels;
    for (int i = 1; i <= 35; ++i)
        labels.push_back(label(i));
    EXPECT_EQ(printAndCheck(labels, 0, 0, {QPageSize::Letter, QPageLayout::Landscape}), 2);
    EXPECT_EQ(printAndCheck(labels, -50, 30, {QPageSize::A4, QPageLayout::Landscape}), 2);
    EXPECT_EQ(printAndCheck(labels, 0, 0, {QPageSize::A4, QPageLayout::Portrait}), 2);
}

TEST(LabelPdf, PaperSmallerThanTheSheetTakesTheLabelsThatFitWhole)
{
    // A5 (5.8 x 8.3 in) holds two columns of eight rows: 35 labels on three pages.
    std::vector<kn::LabelLines> labels;
    for (int i = 1; i <= 35; ++i)
        labels.push_back(label(i));
    EXPECT_EQ(printAndCheck(labels, 0, 0, {QPageSize::A5, QPageLayout::Landscape}), 3);
}

} // namespace

namespace {

// As many labels as 600,000 contacts give, made up as they are asked for.
class ManyLabels final : public kn::LabelSource {
public:
    // 600,000 labels at 30 a sheet make the 20,000 sheets expected below.
    int count() const override { return 600000; }
    std::vector<kn::LabelLines> read(int first, int n) override
    {
        std::vector<kn::LabelLines> out;
        // Stops at the end of the run, so the last read may return fewer than n: read(599990, 30)
        // gives 10 labels.
        for (int i = first; i < std::min(first + n, count()); ++i)
            out.push_back({QStringLiteral("Contact %1").arg(i), QStringLiteral("1 Main St"), QStringLiteral("Salem"), QString()});
        return out;
    }
};

} // namespace

// Every sheet of a long run can be shown, the last one too, at every zoom.
TEST(LabelPreviewSheets, TheLastOfTwentyThousandSheetsCanBeShown)
{
    // Declared before the preview, which holds a pointer to it, so it is destroyed after the
    // preview.
    QPrinter printer(QPrinter::HighResolution);
    kn::prepareLabelPrinter(printer);
    kn::LabelPreview preview(&printer, std::make_shared<ManyLabels>(), 0, 0);
    preview.show();
    ASSERT_EQ(preview.sheetCount(), 20000);
    QLabel* text = nullptr;
    // The sheet counter is found by how its text begins, since it is not looked up by an object
    // name.
    for (QLabel* l : preview.findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral("Sheet ")))
            text = l;
    ASSERT_TRUE(text);
    for (int zoom : {0, 3, 5}) {
        SCOPED_TRACE(zoom);
        preview.zoom(zoom);
        // Sheets are numbered from 0 here and from 1 in the text, so 19999 is shown as "Sheet
        // 20000".
        preview.showSheet(19999);
        QCoreApplication::processEvents();
        EXPECT_EQ(text->text(), QStringLiteral("Sheet 20000 of 20000"));
        // Moving back to the middle makes the jump to the last sheet a real move again at the next
        // zoom level.
        preview.showSheet(10000);
        QCoreApplication::processEvents();
        EXPECT_EQ(text->text(), QStringLiteral("Sheet 10001 of 20000"));
    }
}
