/*
 * Lays out and paints a horizontal list header whose cells come from a column format or, without
 * one, from the model's header texts. layoutCells() turns columns, groups, widths and the scroll
 * position into plain rectangles, cells and lines; paintEvent() only draws that result and keeps
 * no layout between paints. lineCount() ties the two ends together: sizeHint() uses it for the
 * header's height and layoutCells() divides the same height by it. Consecutive columns with the
 * same non-zero group number form one unit, which scrolls and is framed as a whole.
 */
#include "core/look/ui/listheader.h"

#include "core/look/lookrules.h"
#include "platform/ui/systemcolour.h"

#include <QAbstractItemModel>
#include <QPaintEvent>
#include <QPainter>
#include <QTableView>
#include <QTreeView>

#include <cmath>

namespace kn {

namespace {

constexpr int kEdge = 2;   // thickness of a raised edge

// The columns of one unit (a group, or a column outside groups) split into
// lines at the columns marked last on line.
struct Unit {
    // Both ends are inclusive; a column outside groups has first equal to last.
    int first = 0;
    int last = 0;
    int group = 0;
    QList<QList<int>> lines;
    // True when at least one column has a title. Otherwise a group's title cell takes the full
    // height and no column cells are made.
    bool columnTitles = false;
};

// Halves go up, so 20.5 becomes 21.
int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }

Qt::Alignment alignmentOf(HeaderJustify j)
{
    switch (j) {
    case HeaderJustify::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case HeaderJustify::Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The indent applies to left and right only; centred and other titles keep the whole cell.
QRect justified(QRect r, HeaderJustify j, int indent)
{
    if (j == HeaderJustify::Left)
        r.setLeft(r.left() + indent);
    else if (j == HeaderJustify::Right)
        r.setRight(r.right() - indent);
    return r;
}

} // namespace

// The marker that comes first decides the direction. Only one digit after it is dropped and the
// text behind is kept: "Date[+1 x" gives "Date x" and 1. Without a marker the title comes back
// unchanged and the triangle is 0.
QString headerTitleWithoutMarker(const QString& title, int* triangle)
{
    qsizetype up = title.indexOf(QLatin1String("[+"));
    qsizetype down = title.indexOf(QLatin1String("[-"));
    int t = 0;
    qsizetype at = -1;
    if (up >= 0 && (down < 0 || up < down)) {
        t = 1;
        at = up;
    } else if (down >= 0) {
        t = -1;
        at = down;
    }
    if (triangle)
        *triangle = t;
    if (at < 0)
        return title;
    // The marker and the digit after it are not shown.
    qsizetype end = at + 2;
    if (end < title.size() && title[end].isDigit())
        ++end;
    return title.left(at) + title.mid(end);
}

ListHeaderView::ListHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

void ListHeaderView::setFormat(const QList<HeaderColumn>& columns, const QMap<int, HeaderGroup>& groups)
{
    m_columns = columns;
    m_groups = groups;
    // A new format can change the number of header lines and so the size hint, so the view has to
    // ask for it again.
    updateGeometry();
    viewport()->update();
}

QList<HeaderColumn> ListHeaderView::columns() const
{
    QList<HeaderColumn> out;
    for (int i = 0; i < columnCount(); ++i)
        out << columnAt(i);
    return out;
}

void ListHeaderView::setDrawerLook(const DrawerSettings& ns, bool noThemeColours)
{
    if (noThemeColours) {
        const GridColours g = gridColours(ns);
        setColours(g.text, g.back, ns.border);
    } else {
        setColours(ns.browseGridF, ns.browseGrid, ns.border);
    }
}

void ListHeaderView::setColours(ColourValue text, ColourValue back, ColourValue grid)
{
    m_text = text;
    m_back = back;
    m_grid = grid;
    viewport()->update();
}

bool ListHeaderView::isFlat() const
{
    if (m_flat >= 0)
        return m_flat != 0;
    return parentWidget() && parentWidget()->property("kn_Flat").toBool();
}

// A format, once set, decides the column count, even when the model has more or fewer sections.
int ListHeaderView::columnCount() const
{
    if (!m_columns.isEmpty())
        return int(m_columns.size());
    return count();
}

// With a format set, i must be below columnCount(), as the list is indexed directly.
HeaderColumn ListHeaderView::columnAt(int i) const
{
    if (!m_columns.isEmpty())
        return m_columns[i];
    HeaderColumn c;
    if (model())
        c.title = model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    return c;
}

// A width in the format wins over the section size, even for a hidden section. A result of 0 keeps
// an ungrouped column out of the layout.
int ListHeaderView::columnWidth(int i) const
{
    const HeaderColumn c = columnAt(i);
    if (c.width >= 0)
        return c.width;
    if (i < count() && !isSectionHidden(i))
        return sectionSize(i);
    return 0;
}

// Columns outside groups need one line. In a group, lines after the last titled column do not
// count: a titled group with A on line one and B on line two needs 3 lines, but only 2 when B has
// no title.
int ListHeaderView::lineCount() const
{
    int lines = 1;
    const int n = columnCount();
    for (int i = 0; i < n;) {
        const HeaderColumn c = columnAt(i);
        if (c.group == 0) {
            ++i;
            continue;
        }
        int count = m_groups.value(c.group).title.isEmpty() ? 0 : 1;
        int line = 1, lastTitled = 0;
        int j = i;
        for (; j < n && columnAt(j).group == c.group; ++j) {
            const HeaderColumn cj = columnAt(j);
            if (!cj.title.isEmpty())
                lastTitled = line;
            // The mark on a group's final column starts no new line, as nothing of the group
            // follows.
            if (cj.lastOnLine && j + 1 < n && columnAt(j + 1).group == c.group)
                ++line;
        }
        count += lastTitled;
        lines = qMax(lines, qMax(count, 1));
        i = j;
    }
    return lines;
}

// Turns the pixel offset into whole units. With units of 100 and 50 and an offset of 120, the
// first is passed and the second, ending at 150, is not, so the result is 1. Fixed units and those
// without width are not counted; a group goes by its first column's fixed mark.
int ListHeaderView::scrollSteps() const
{
    if (m_steps >= 0)
        return m_steps;
    const int off = offset();
    if (off <= 0)
        return 0;
    // Count whole columns or groups scrolled past.
    int steps = 0, acc = 0;
    const int n = columnCount();
    for (int i = 0; i < n;) {
        const HeaderColumn c = columnAt(i);
        int j = i + 1;
        int w = columnWidth(i);
        if (c.group != 0) {
            while (j < n && columnAt(j).group == c.group)
                w += columnWidth(j++);
        }
        if (!c.fixed && w > 0) {
            if (acc + w > off)
                break;
            acc += w;
            ++steps;
        }
        i = j;
    }
    return steps;
}

ListHeaderView::Layout ListHeaderView::layoutCells() const
{
    Layout out;
    const int n = columnCount();
    // Before the header has been given a height, the size hint stands in for it.
    const int height = this->height() > 0 ? this->height() : sizeHint().height();
    const int lines = lineCount();
    const bool flat = isFlat();
    const int steps = scrollSteps();

    // The units in format order.
    QList<Unit> units;
    for (int i = 0; i < n;) {
        Unit u;
        u.first = i;
        u.group = columnAt(i).group;
        int j = i + 1;
        if (u.group != 0)
            while (j < n && columnAt(j).group == u.group)
                ++j;
        u.last = j - 1;
        QList<int> line;
        for (int k = u.first; k <= u.last; ++k) {
            line << k;
            if (!columnAt(k).title.isEmpty())
                u.columnTitles = true;
            // The test against the unit's last column avoids an empty line at the end.
            if (columnAt(k).lastOnLine && k < u.last) {
                u.lines << line;
                line.clear();
            }
        }
        u.lines << line;
        units << u;
        i = j;
    }

    // A group's own width comes first; otherwise its widest line counts, since its lines stand
    // below each other.
    auto unitWidth = [&](const Unit& u) {
        if (u.group == 0)
            return columnWidth(u.first);
        const HeaderGroup g = m_groups.value(u.group);
        if (g.width >= 0)
            return g.width;
        int widest = 0;
        for (const QList<int>& line : u.lines) {
            int w = 0;
            for (int c : line)
                w += columnWidth(c);
            widest = qMax(widest, w);
        }
        return widest;
    };

    int x = 0;
    int skipped = 0;
    for (const Unit& u : units) {
        int w = unitWidth(u);
        if (w <= 0)
            continue;
        const HeaderColumn first = columnAt(u.first);
        // Units scrolled past are left out and x does not advance, so the next one moves up to
        // take their place. With a fixed unit F, then A and B, and one step, F stays at the left
        // and B follows it directly.
        if (!first.fixed && skipped < steps) {
            ++skipped;
            continue;
        }
        const bool grouped = u.group != 0;
        const HeaderGroup g = grouped ? m_groups.value(u.group) : HeaderGroup{};
        const bool border = grouped ? g.rightBorder : first.rightBorder;
        if (n > 1) {
            // Gives up one pixel for the border line drawn to the right of the unit: at x 0 and
            // width 100 the unit covers 0 to 98, the line stands at 99 and the next unit starts at
            // 100.
            if (border || (grouped && flat))
                --w;
            if (u.last == n - 1 && steps == 0)
                ++w;
        }
        // A flat unit starts one pixel above the header so that its border line reaches the top;
        // the inner rectangle is moved back to 0.
        QRect r(x, flat ? -1 : 0, w, height - (flat ? -1 : 0));
        QRect in;
        if (flat) {
            in = r.adjusted(0, 1, 0, 0);
        } else {
            out.edges << r;
            in = r.adjusted(kEdge, kEdge, -kEdge, -kEdge);
        }
        const int interiorTop = in.top();
        const int interiorHeight = in.height();
        const int h = roundHalfUp(double(interiorHeight) / lines);
        const bool titled = grouped && !g.title.isEmpty();
        if (titled) {
            QRect t = in;
            // The title keeps to the first line only when column cells follow beneath it.
            if (u.columnTitles)
                t.setHeight(h);
            Cell c;
            c.rect = t;
            c.text = g.title;
            c.justify = g.justify;
            c.indent = g.indent;
            c.groupTitle = true;
            c.column = u.first;
            out.cells << c;
            if (u.columnTitles) {
                out.gridLines << QLine(t.left(), t.bottom(), in.right() - 1, t.bottom());
                in.setTop(t.bottom() + 1);
            }
        }
        int right = r.x() + r.width();
        if (border) {
            out.gridLines << QLine(right, r.top(), right, r.bottom() - 1);
            right += 1;
        }
        if (!grouped || u.columnTitles) {
            int lineNo = titled ? 1 : 0;
            int top = in.top();
            for (int li = 0; li < u.lines.size(); ++li) {
                const bool lastLine = li == u.lines.size() - 1;
                ++lineNo;
                // Each line's end is worked out from the full height, so rounding does not add up.
                // An interior of 41 with 3 lines ends at 14, 27 and 41, giving heights of 14, 13
                // and 14. The last line takes whatever is left.
                const int bottom = lastLine ? in.bottom()
                                            : interiorTop + roundHalfUp(double(lineNo) * interiorHeight / lines) - 1;
                int cx = in.left();
                const QList<int>& line = u.lines[li];
                for (int k = 0; k < line.size(); ++k) {
                    const int col = line[k];
                    const HeaderColumn hc = columnAt(col);
                    // The raised edge has already used the first pixels of the line. Taking them
                    // off keeps column boundaries in place: a 60 pixel column at 0 starts its cell
                    // at 2, is 58 wide, and the next begins at 60.
                    int cw = columnWidth(col) - (k == 0 ? kEdge * (flat ? 0 : 1) : 0);
                    const bool lastOfLine = k == line.size() - 1;
                    // The last cell of a line is stretched or cut to the unit's inner right edge,
                    // whatever its own width.
                    if (lastOfLine || !grouped)
                        cw = in.right() - cx + 1;
                    Cell c;
                    c.rect = QRect(cx, top, qMax(0, cw), qMax(0, bottom - top + 1));
                    c.text = hc.title;
                    c.justify = hc.justify;
                    c.indent = hc.indent;
                    c.column = col;
                    if (m_triangles)
                        c.text = headerTitleWithoutMarker(hc.title, &c.triangle);
                    out.cells << c;
                    // The line lies on the cell's own last pixel, so it takes no extra width. A
                    // line's last column has none here, since the unit's border stands there.
                    if (grouped && hc.rightBorder && !lastOfLine)
                        out.gridLines << QLine(cx + cw - 1, top, cx + cw - 1, bottom);
                    cx += cw;
                }
                top = bottom + 1;
            }
        }
        x = right;
    }
    out.right = x;
    if (flat && x > 1) {
        out.gridLines << QLine(0, height - 1, x - 2, height - 1);
        out.gridLines << QLine(x - 2, 0, x - 2, height - 1);
    }
    return out;
}

QSize ListHeaderView::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    const QFontMetrics fm(font());
    // Each line gets the font height plus 4, and the raised edges are added once: a font height of
    // 16 and two lines give 44.
    s.setHeight(lineCount() * (fm.height() + 4) + 2 * kEdge);
    return s;
}

// Paints from back to front: background, raised edges, cells, then grid lines. The cells fill
// their rectangles, so grid lines drawn earlier would be covered where they overlap.
void ListHeaderView::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    p.setFont(font());
    const QColor text = resolvedColour(m_text);
    const QColor back = resolvedColour(m_back);
    const QColor grid = resolvedColour(m_grid);
    const Layout l = layoutCells();
    const QPalette& pal = palette();

    p.fillRect(e->rect(), pal.brush(QPalette::Button));
    for (const QRect& r : l.edges) {
        p.fillRect(r, back);
        // A raised edge: light outside top and left, dark outside bottom and right.
        const QRect o = r.adjusted(0, 0, -1, -1);
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(o.topLeft(), o.topRight());
        p.drawLine(o.topLeft(), o.bottomLeft());
        p.setPen(pal.color(QPalette::Shadow));
        p.drawLine(o.bottomLeft(), o.bottomRight());
        p.drawLine(o.topRight(), o.bottomRight());
        const QRect i = o.adjusted(1, 1, -1, -1);
        p.setPen(pal.color(QPalette::Midlight));
        p.drawLine(i.topLeft(), i.topRight());
        p.drawLine(i.topLeft(), i.bottomLeft());
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(i.bottomLeft(), i.bottomRight());
        p.drawLine(i.topRight(), i.bottomRight());
    }
    const QFontMetrics fm(font());
    for (const Cell& c : l.cells) {
        p.fillRect(c.rect, back);
        p.setPen(text);
        const QRect tr = justified(c.rect, c.justify, c.indent);
        p.save();
        // Keeps a long title out of the neighbouring cell; the save and restore around it undo the
        // clip for the next one.
        p.setClipRect(c.rect);
        p.drawText(tr, int(alignmentOf(c.justify)) | Qt::TextSingleLine, c.text);
        if (c.triangle != 0) {
            const int tw = fm.horizontalAdvance(c.text);
            int tx;
            // A right-justified title has its triangle to the left of the text, the others to the
            // right.
            if (c.justify == HeaderJustify::Right)
                tx = tr.right() - tw - 10;
            else if (c.justify == HeaderJustify::Centre)
                tx = tr.center().x() + tw / 2 + 3;
            else
                tx = tr.left() + tw + 3;
            tx = qBound(c.rect.left() + 1, tx, c.rect.right() - 8);
            const int cy = c.rect.center().y();
            QPolygon tri;
            if (c.triangle > 0)
                tri << QPoint(tx + 3, cy - 3) << QPoint(tx + 7, cy + 3) << QPoint(tx, cy + 3);
            else
                tri << QPoint(tx, cy - 3) << QPoint(tx + 7, cy - 3) << QPoint(tx + 3, cy + 3);
            p.setBrush(Qt::NoBrush);
            p.setPen(QColor(0x00, 0x00, 0x80));
            p.drawPolygon(tri);
            p.setPen(Qt::white);
            // Points 1 and 2 are the bottom side of an upward triangle and the right side of a
            // downward one; that side is redrawn in white.
            p.drawLine(tri.point(1), tri.point(2));
        }
        p.restore();
    }
    p.setPen(grid);
    for (const QLine& line : l.gridLines)
        p.drawLine(line);
}

// Can be called repeatedly: a header already installed is returned with its format and colours
// intact. Otherwise the view's previous header is replaced, so connections made to that object do
// not carry over.
ListHeaderView* installListHeader(QTableView* view)
{
    if (auto* h = qobject_cast<ListHeaderView*>(view->horizontalHeader()))
        return h;
    auto* h = new ListHeaderView(view);
    view->setHorizontalHeader(h);
    return h;
}

// Works like the table version; a tree view only names its header accessors differently.
ListHeaderView* installListHeader(QTreeView* view)
{
    if (auto* h = qobject_cast<ListHeaderView*>(view->header()))
        return h;
    auto* h = new ListHeaderView(view);
    view->setHeader(h);
    return h;
}

} // namespace kn
