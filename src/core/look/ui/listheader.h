#pragma once
// The header row of the program's lists, drawn in the drawer's list-header
// colours: every column title in a raised cell (in flat lists an unframed
// one), column groups with a title cell spanning their columns, and groups
// whose columns stand on several lines with header cells on as many lines.
// Fixed columns stay in place when the list scrolls sideways. With triangle
// markers on, a title holding "[+" or "[-" shows only the text before the
// marker and a small triangle beside it, pointing up or down (sort order).
#include "core/settings/settings.h"
#include "platform/colour.h"

#include <QHeaderView>
#include <QMap>

class QTableView;
class QTreeView;

namespace kn {

enum class HeaderJustify { Left, Right, Centre, Other };

// One column of the list format.
struct HeaderColumn {
    QString title;
    HeaderJustify justify = HeaderJustify::Left;
    int indent = 2;            // pixels in from the side it is justified to
    bool rightBorder = true;   // a vertical line at its right
    bool fixed = false;        // does not scroll sideways
    bool lastOnLine = false;   // the next column of its group starts a new line
    int group = 0;             // the group it belongs to (consecutive columns); 0 = none
    int width = -1;            // pixels; -1 = the view's section size
};

struct HeaderGroup {
    QString title;
    HeaderJustify justify = HeaderJustify::Centre;
    int indent = 2;
    bool rightBorder = true;
    int width = -1;            // pixels; -1 = its widest line
};

class ListHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit ListHeaderView(QWidget* parent = nullptr);

    // The list format. Without one, every model column is a column of its own
    // with the model's header text.
    void setFormat(const QList<HeaderColumn>& columns, const QMap<int, HeaderGroup>& groups = {});
    QList<HeaderColumn> columns() const;

    // The header colours of a drawer: with `noThemeColours` (the usual case)
    // a drawer without theme shows window text on the menu colour; without it
    // the drawer's own header colours are taken as they are. The grid
    // colour is the drawer's border colour.
    void setDrawerLook(const DrawerSettings& ns, bool noThemeColours = true);
    void setColours(ColourValue text, ColourValue back, ColourValue grid);
    ColourValue textColour() const { return m_text; }
    ColourValue backColour() const { return m_back; }

    // -1 (default): flat when the list is flat (its "kn_Flat" property).
    void setFlat(int flat) { m_flat = flat; update(); }
    bool isFlat() const;
    void setTriangleMarkers(bool on) { m_triangles = on; update(); }

    // How many columns or groups are scrolled out of sight to the left;
    // -1 (default): worked out from the view's horizontal offset.
    void setScrollSteps(int steps) { m_steps = steps; viewport()->update(); }
    int scrollSteps() const;

    // Header lines: the most lines any group needs (a titled group counts its
    // title line).
    int lineCount() const;

    // A laid-out header cell.
    struct Cell {
        QRect rect;
        QString text;
        HeaderJustify justify = HeaderJustify::Left;
        int indent = 0;
        bool groupTitle = false;
        int column = -1;       // the column (of a group title: its first column)
        int triangle = 0;      // 1 up ("[+"), -1 down ("[-")
    };
    struct Layout {
        QList<QRect> edges;                  // raised edges around group and column cells
        QList<Cell> cells;
        QList<QLine> gridLines;
        int right = 0;                       // right end of the last cell
    };
    Layout layoutCells() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    HeaderColumn columnAt(int i) const;
    int columnWidth(int i) const;
    int columnCount() const;

    QList<HeaderColumn> m_columns;
    QMap<int, HeaderGroup> m_groups;
    ColourValue m_text = ColourValue(0x80000008u);
    ColourValue m_back = ColourValue(0x80000004u);
    ColourValue m_grid = 0x808080;
    int m_flat = -1;
    bool m_triangles = false;
    int m_steps = -1;
};

// Gives a list the program's header painter and returns it.
ListHeaderView* installListHeader(QTableView* view);
ListHeaderView* installListHeader(QTreeView* view);

// A title without its "[+n"/"[-n" marker, and which way the marker points
// (1 up, -1 down, 0 none).
QString headerTitleWithoutMarker(const QString& title, int* triangle = nullptr);

} // namespace kn
