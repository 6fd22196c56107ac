#pragma once
// The main window's entry list as a view whose cost does not grow with its
// rows: every row is as tall as the next, so a row's place is reckoned from
// its number, and only the rows in sight are painted (through the entry
// delegate). The columns keep a header of their own (a section per column,
// never one per row). One row is chosen at a time; the vertical bar moves a
// row per step.
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QStringList>

#include <functional>

class QHeaderView;

namespace kn {

class EntryListView : public QAbstractItemView {
    Q_OBJECT
    // The height of every row, in pixels (the look's line height sets it).
    Q_PROPERTY(int rowHeight READ rowHeight WRITE setRowHeight)
public:
    explicit EntryListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    QHeaderView* horizontalHeader() const { return m_header; }
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int px);

    // The row at a height of the viewport, or -1 below the last row.
    int rowAt(int y) const;
    // The column at a place across the viewport, or -1 past the last.
    int columnAt(int x) const;
    // The first row in sight (the vertical bar's value).
    int firstVisibleRow() const;
    // How many rows fit whole in the viewport (at least 1).
    int visibleRows() const;
    // Makes the row the current and only chosen one.
    void selectRow(int row);
    // Where text typed in the list goes: the row it names, or -1 for none.
    // Without it the list searches its rows one by one, as lists do.
    void setTypeAhead(std::function<int(const QString& typed)> rowOf) { m_typeAhead = std::move(rowOf); }
    void keyboardSearch(const QString& search) override;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    int sizeHintForRow(int row) const override;
    int sizeHintForColumn(int column) const override;

signals:
    // The list's font changed (its header follows it): the columns sized
    // by the font can be sized again.
    void fontChanged();

protected:
    void changeEvent(QEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // The scroll bars' ranges for the rows and the columns' width.
    void updateScrollRanges();
    int headerHeight() const;

    QHeaderView* m_header;
    int m_rowHeight;
    bool m_inGeometries = false;
    std::function<int(const QString&)> m_typeAhead;
    QList<QMetaObject::Connection> m_modelRows;   // to the model shown, dropped when another is shown
    QString m_typed;          // the letters typed in quick succession
    QElapsedTimer m_typedAt;
    // What the header height was measured for.
    mutable QStringList m_headerTitles;
    mutable QFont m_headerFont;
    mutable const QStyle* m_headerStyle = nullptr;
    mutable int m_headerHeight = -1;
};

} // namespace kn
