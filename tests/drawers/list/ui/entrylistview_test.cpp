#include "drawers/list/ui/entrylistview.h"
#include "drawers/list/ui/lettertabbar.h"

#include "core/look/ui/windowlook.h"
#include "support/testsupport.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <set>

using namespace kn;

namespace {

// A list of millions of rows that counts which rows were asked for.
class ManyRows : public QAbstractTableModel {
public:
    explicit ManyRows(int rows) : m_rows(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        asked.insert(index.row());
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("row %1").arg(index.row())) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        return o == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(QStringLiteral("col %1").arg(section)) : QVariant();
    }
    mutable std::set<int> asked;

private:
    int m_rows;
};

struct ShownList {
    explicit ShownList(int rows) : model(rows)
    {
        view.setModel(&model);
        view.setRowHeight(20);
        view.resize(400, 300);
        view.show();
        ktest::settle();
    }
    void key(int k)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
    }
    int current() const { return view.currentIndex().row(); }
    bool chosen(int row) const { return view.selectionModel()->isRowSelected(row, {}); }
    bool inSight(int row) const
    {
        return view.viewport()->rect().contains(view.visualRect(model.index(row, 0)));
    }
    ManyRows model;
    EntryListView view;
};

} // namespace

// Five million rows: shown and walked by key, with a header section per
// column only and no more rows read than are in sight.
TEST(EntryListView, MillionsOfRowsCostOnlyTheRowsInSight)
{
    constexpr int kRows = 5'000'000;
    ShownList l(kRows);
    EXPECT_EQ(l.view.horizontalHeader()->count(), 3);
    for (const QHeaderView* h : l.view.findChildren<QHeaderView*>())
        EXPECT_LE(h->count(), 3);
    const int page = l.view.visibleRows();
    EXPECT_GT(page, 5);
    EXPECT_EQ(l.view.verticalScrollBar()->maximum(), kRows - page);
    // A paint reads the rows in sight (and one cut by the bottom edge).
    EXPECT_FALSE(l.model.asked.empty());
    EXPECT_LE(*l.model.asked.rbegin(), page);

    l.view.setFocus();
    l.key(Qt::Key_Down);
    EXPECT_EQ(l.current(), 1);
    l.key(Qt::Key_End);
    EXPECT_EQ(l.current(), kRows - 1);
    EXPECT_TRUE(l.chosen(kRows - 1));
    EXPECT_FALSE(l.chosen(0));
    EXPECT_TRUE(l.inSight(kRows - 1));
    EXPECT_EQ(l.view.firstVisibleRow(), kRows - page);
    l.model.asked.clear();
    l.view.viewport()->repaint();
    ASSERT_FALSE(l.model.asked.empty());
    EXPECT_GE(*l.model.asked.begin(), kRows - page);
    EXPECT_LE(l.model.asked.size(), size_t(page + 1));

    // Page keys move by the rows in sight and stop at the ends.
    l.key(Qt::Key_PageUp);
    EXPECT_EQ(l.current(), kRows - 1 - page);
    EXPECT_TRUE(l.inSight(l.current()));
    l.key(Qt::Key_Home);
    EXPECT_EQ(l.current(), 0);
    EXPECT_EQ(l.view.firstVisibleRow(), 0);
    l.key(Qt::Key_Up);
    EXPECT_EQ(l.current(), 0);
    l.key(Qt::Key_PageDown);
    EXPECT_EQ(l.current(), page);
    EXPECT_TRUE(l.inSight(page));

    // A column sized to its contents measures the rows in sight only.
    l.model.asked.clear();
    l.view.horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ktest::settle();
    EXPECT_GT(l.view.horizontalHeader()->sectionSize(1), 0);
    EXPECT_LE(l.model.asked.size(), size_t(page + 1));
}

// A click chooses the row under it wherever the list is scrolled; the row
// and the cell are reckoned from the place, and back.
TEST(EntryListView, ClickChoosesTheRowUnderItAfterAScroll)
{
    ShownList l(1'000'000);
    l.view.scrollTo(l.model.index(600'000, 1), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(l.view.firstVisibleRow(), 600'000);
    const QRect cell = l.view.visualRect(l.model.index(600'003, 1));
    EXPECT_EQ(cell.top(), 3 * 20);
    EXPECT_EQ(l.view.indexAt(cell.center()), l.model.index(600'003, 1));
    QMouseEvent press(QEvent::MouseButtonPress, cell.center(), l.view.viewport()->mapToGlobal(cell.center()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(l.view.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, cell.center(), l.view.viewport()->mapToGlobal(cell.center()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(l.view.viewport(), &release);
    EXPECT_EQ(l.current(), 600'003);
    EXPECT_TRUE(l.chosen(600'003));
    // Below the last row there is no row.
    ShownList few(2);
    EXPECT_EQ(few.view.rowAt(2 * 20 + 1), -1);
    EXPECT_FALSE(few.view.indexAt(QPoint(5, 2 * 20 + 1)).isValid());
}

// Columns wider than the list scroll sideways, the header with them.
TEST(EntryListView, WideColumnsScrollSidewaysWithTheirHeader)
{
    ShownList l(100);
    for (int c = 0; c < 3; ++c)
        l.view.horizontalHeader()->resizeSection(c, 300);
    ktest::settle();
    const int width = l.view.viewport()->width();
    EXPECT_EQ(l.view.horizontalScrollBar()->maximum(), 900 - width);
    const QModelIndex far = l.model.index(50, 2);
    l.view.scrollTo(far);
    const QRect cell = l.view.visualRect(far);
    EXPECT_EQ(cell.right(), width - 1);
    EXPECT_EQ(l.view.horizontalHeader()->offset(), l.view.horizontalScrollBar()->value());
    EXPECT_EQ(l.view.indexAt(cell.center()), far);
    l.view.scrollTo(l.model.index(50, 0));
    EXPECT_EQ(l.view.horizontalScrollBar()->value(), 0);
}

// The look's line height reaches the list, which lays its rows out again.
TEST(EntryListView, TakesTheLooksLineHeight)
{
    ShownList l(1000);
    changeControlProp(&l.view, LookProp::LineHeight, 20, QStringLiteral("test"));
    const int px = dialogUnitsToPixelsY(&l.view, 20);
    EXPECT_EQ(l.view.rowHeight(), px);
    EXPECT_EQ(l.view.visualRect(l.model.index(2, 0)).top(), 2 * px);
    EXPECT_EQ(l.view.verticalScrollBar()->maximum(), 1000 - l.view.viewport()->height() / px);
}

// The letter tabs are drawn without shaping: each is one letter, which
// shaping leaves as it is. They look exactly as shaped ones, at any size,
// and the bar takes the window's font as a bar of the window's own font
// does, also when the window's font changes.
TEST(LetterTabBar, LettersDrawnUnshapedLookAsShapedAndTakeTheWindowsFont)
{
    int widthBefore = 0;
    for (int size : {9, 11, 15}) {
        QWidget window;
        QFont f = window.font();
        f.setPointSize(size);
        window.setFont(f);
        auto* unshaped = new LetterTabBar(&window);
        // The window's font as it is, shaped.
        auto* shaped = new LetterTabBar(&window);
        shaped->setFont(QFont());
        ASSERT_FALSE(shaped->font().styleStrategy() & QFont::PreferNoShaping);
        for (LetterTabBar* bar : {unshaped, shaped}) {
            bar->setExpanding(false);
            bar->setUsesScrollButtons(false);
            bar->setDrawBase(false);
            bar->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 1px 3px; min-width: 10px; }"));
            for (char16_t c = u'A'; c <= u'Z'; ++c)
                bar->addTab(QString(QChar(c)));
            bar->setCurrentIndex(12);
        }
        window.resize(900, 80);
        window.show();
        EXPECT_TRUE(unshaped->font().styleStrategy() & QFont::PreferNoShaping);
        EXPECT_EQ(unshaped->font().pointSize(), size);
        ASSERT_EQ(unshaped->sizeHint(), shaped->sizeHint()) << size;
        EXPECT_GT(unshaped->sizeHint().width(), widthBefore);
        widthBefore = unshaped->sizeHint().width();
        unshaped->resize(unshaped->sizeHint());
        shaped->resize(shaped->sizeHint());
        for (int i = 0; i < unshaped->count(); ++i)
            EXPECT_EQ(unshaped->tabRect(i), shaped->tabRect(i)) << i;
        EXPECT_TRUE(unshaped->grab().toImage() == shaped->grab().toImage()) << size;

        f.setPointSize(size + 3);
        window.setFont(f);
        EXPECT_EQ(unshaped->font().pointSize(), shaped->font().pointSize()) << size;
        EXPECT_EQ(unshaped->font().family(), shaped->font().family()) << size;
    }
}
