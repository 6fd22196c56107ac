/*
 * Lays out list headers with the header view that installListHeader puts on a table and checks the
 * cells, lines and colours that come out. HeaderFixture builds the chain the tests start from:
 * model, table, header, then setFormat with the columns and the groups they refer to by number.
 * After changing a setting, a test calls layoutCells() to get the geometry that follows from it;
 * one test also compares painted pixels. Cells appear in column order, with a group's title cell
 * ahead of its columns.
 */
#include "core/look/ui/listheader.h"
#include "core/look/ui/windowlook.h"
#include "platform/ui/systemcolour.h"
#include "sampledrawers.h"

#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kn;

namespace {

struct HeaderFixture {
    HeaderFixture(const QList<HeaderColumn>& columns, const QMap<int, HeaderGroup>& groups) : view(&window)
    {
        model.setColumnCount(int(columns.size()));
        model.setRowCount(3);
        view.setModel(&model);
        header = installListHeader(&view);
        header->setFormat(columns, groups);
        for (int i = 0; i < columns.size(); ++i)
            view.setColumnWidth(i, 80);
        window.resize(440, 220);
        view.setGeometry(10, 10, 420, 200);
        window.show();
    }
    // The view is both a child of window and a member. Members are destroyed in reverse order, so
    // the view goes first and detaches from window, which then does not delete it; keep model and
    // window declared above it.
    QStandardItemModel model;
    QWidget window;
    QTableView view;
    ListHeaderView* header = nullptr;
};

// Group 0 means outside any group; lastOnLine ends the current line inside a group, so the group's
// next column starts a new one.
HeaderColumn col(const char* title, int group = 0, bool lastOnLine = false, bool fixed = false)
{
    HeaderColumn c;
    c.title = QString::fromLatin1(title);
    c.group = group;
    c.lastOnLine = lastOnLine;
    c.fixed = fixed;
    return c;
}

// Name | Address: (Street) / (City Zip)
QList<HeaderColumn> twoLineGroup()
{
    return {col("Name"), col("Street", 1, true), col("City", 1), col("Zip", 1)};
}
QMap<int, HeaderGroup> addressGroup()
{
    HeaderGroup g;
    g.title = QStringLiteral("Address");
    // The key 1 must match the group number given to the columns in twoLineGroup().
    return {{1, g}};
}

bool hasColour(const QImage& img, const QRect& area, const QColor& c, int tolerance = 40)
{
    // bottom() and right() of a QRect are inclusive, so the loops use <=, and an area of one pixel
    // is still tested once.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue())
                <= tolerance)
                return true;
        }
    return false;
}

TEST(ListHeader, TitledTwoLineGroupRendersInTheDrawerColours)
{
    HeaderFixture f(twoLineGroup(), addressGroup());
    const Settings s = looktest::sampleSettings();
    prepareWindow(&f.window, s, 3);   // a flat list in the orange drawer
    // Comes after prepareWindow, which sets the flat look for this drawer and would otherwise undo
    // it.
    f.header->setFlat(0);           // raised cells
    EXPECT_EQ(f.header->lineCount(), 3);

    const ListHeaderView::Layout l = f.header->layoutCells();
    // Four columns give five cells, because the group adds one for its title.
    ASSERT_EQ(l.cells.size(), 5);
    const auto& name = l.cells[0];
    const auto& title = l.cells[1];
    const auto& street = l.cells[2];
    const auto& city = l.cells[3];
    const auto& zip = l.cells[4];
    EXPECT_EQ(name.text, QStringLiteral("Name"));
    EXPECT_TRUE(title.groupTitle);
    EXPECT_EQ(title.text, QStringLiteral("Address"));
    // The title row, then the two lines of column cells; the last reaches the bottom.
    EXPECT_GT(street.rect.top(), title.rect.bottom());
    EXPECT_GT(city.rect.top(), street.rect.bottom());
    EXPECT_EQ(city.rect.top(), zip.rect.top());
    EXPECT_EQ(city.rect.bottom(), name.rect.bottom());
    EXPECT_EQ(street.rect.right(), zip.rect.right());   // the line's last cell reaches the group's right
    EXPECT_LT(city.rect.right(), zip.rect.left());
    // A column outside groups fills the whole height.
    EXPECT_LE(name.rect.top(), title.rect.top());

    const QImage shot = f.view.grab().toImage();
    const QColor back = resolvedColour(0xDDE9FF), text = resolvedColour(0x001337);
    // The picture is of the whole view, so header cell positions need the header's offset within
    // the view added.
    const QRect headerArea(f.header->mapTo(&f.view, QPoint(0, 0)), f.header->size());
    // Cell background: a pixel inside the title cell away from its text.
    const QPoint inTitle = headerArea.topLeft() + QPoint(title.rect.right() - 3, title.rect.center().y());
    EXPECT_TRUE(hasColour(shot, QRect(inTitle, QSize(1, 1)), back, 6))
        << shot.pixelColor(inTitle).name().toStdString();
    const QPoint inCity = headerArea.topLeft() + QPoint(city.rect.right() - 3, city.rect.center().y());
    EXPECT_TRUE(hasColour(shot, QRect(inCity, QSize(1, 1)), back, 6));
    // The titles are written in the header text colour.
    EXPECT_TRUE(hasColour(shot, title.rect.translated(headerArea.topLeft()), text));
    EXPECT_TRUE(hasColour(shot, street.rect.translated(headerArea.topLeft()), text));
    shot.save(QStringLiteral("/tmp/kestrelon-look-header.png"));
    EXPECT_EQ(f.view.property("kn_LineHeight").toInt(), 10);   // size 10 plus 2 extra
}

TEST(ListHeader, GroupWithoutColumnTitlesIsOneCell)
{
    HeaderFixture f({col("", 1), col("", 1), col("Other")}, addressGroup());
    const ListHeaderView::Layout l = f.header->layoutCells();
    // Two untitled columns collapse into the group's title cell, so three columns leave two cells
    // on one line.
    ASSERT_EQ(l.cells.size(), 2);
    EXPECT_TRUE(l.cells[0].groupTitle);
    EXPECT_EQ(l.cells[0].rect.top(), l.cells[1].rect.top());
    EXPECT_EQ(l.cells[0].rect.bottom(), l.cells[1].rect.bottom());
    EXPECT_EQ(f.header->lineCount(), 1);
}

TEST(ListHeader, PlainColumnsFlatClosingLinesAndLastCellWider)
{
    HeaderFixture f({col("A"), col("B"), col("C")}, {});
    f.header->setFlat(1);
    f.header->setColours(0x000000, 0xFFFFFF, 0x0000FF);
    const ListHeaderView::Layout l = f.header->layoutCells();
    ASSERT_EQ(l.cells.size(), 3);
    EXPECT_TRUE(l.edges.isEmpty());
    // Each bordered column loses one pixel to its line; the last gains one back.
    EXPECT_EQ(l.cells[0].rect.width(), 79);
    EXPECT_EQ(l.cells[2].rect.width(), 80);
    // The closing lines come last in gridLines, the bottom one before the right one, so the test
    // finds them by position from the end.
    const QLine bottom = l.gridLines[l.gridLines.size() - 2];
    const QLine right = l.gridLines.back();
    EXPECT_EQ(bottom.y1(), f.header->height() - 1);
    EXPECT_EQ(right.x1(), l.right - 2);

    f.header->setFlat(0);
    EXPECT_EQ(f.header->layoutCells().edges.size(), 3);
}

TEST(ListHeader, SideScrollKeepsFixedColumns)
{
    HeaderFixture f({col("Fixed", 0, false, true), col("B"), col("C"), col("D")}, {});
    f.header->setScrollSteps(2);
    const ListHeaderView::Layout l = f.header->layoutCells();
    // Two steps hide the first two columns that are not fixed, B and C; Fixed stays and D moves up
    // beside it.
    ASSERT_EQ(l.cells.size(), 2);
    EXPECT_EQ(l.cells[0].text, QStringLiteral("Fixed"));
    EXPECT_EQ(l.cells[1].text, QStringLiteral("D"));
    EXPECT_EQ(l.cells[0].rect.left() <= 2, true);
}

TEST(ListHeader, NoThemeAndTriangleMarkers)
{
    HeaderFixture f({col("Name [+1"), col("Date[-2")}, {});
    DrawerSettings ns = looktest::sampleSettings().drawers[2];
    ns.noTheme = 1;
    f.header->setDrawerLook(ns);
    EXPECT_EQ(f.header->textColour(), ColourValue(0x80000008u));
    EXPECT_EQ(f.header->backColour(), ColourValue(0x80000004u));
    // The theme-file lists take the drawer's colours as they are.
    f.header->setDrawerLook(ns, false);
    // noTheme is still 1 here; passing false is what stops it from replacing the drawer's colour.
    EXPECT_EQ(f.header->backColour(), 0xDDE9FF);

    f.header->setTriangleMarkers(true);
    const ListHeaderView::Layout l = f.header->layoutCells();
    // The text is cut at the bracket, keeping the blank before it, and the sign alone sets the
    // direction: [+1 gives 1, [-2 gives -1, not -2.
    EXPECT_EQ(l.cells[0].text, QStringLiteral("Name "));
    EXPECT_EQ(l.cells[0].triangle, 1);
    EXPECT_EQ(l.cells[1].text, QStringLiteral("Date"));
    EXPECT_EQ(l.cells[1].triangle, -1);
}

} // namespace
