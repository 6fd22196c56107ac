// The log windows' entry points and the looks their lists share.
#include "notes/logs/ui/logservices.h"

#include "core/dictionary/records.h"
#include "core/look/message.h"
#include "core/startup/program.h"
#include "core/util/typedvalues.h"
#include "core/util/ui/typedfield.h"
#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/windowlook.h"
#include "core/settings/settings.h"
#include "notes/logs/logrules.h"
#include "platform/daynumber.h"
#include "platform/picture.h"
#include "platform/ui/systemcolour.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyledItemDelegate>

namespace kn {

// Gives the log windows their shared entry points, list colours, column widths and edit fields.
// Colour helpers turn drawer settings into a cell's plain and selected pairs; a list shows the
// selected pair only once applyGreenBar has installed the delegate that reads it from the cell's
// roles. In a date field, typed, pasted and dropped text is read back through one picture, then
// either stored by take(), which signals a real change, or refused with a message. Number and
// plain text fields share the same right-click menu but handle Paste in their own way.
LogServices& logServices()
{
    // Built on the first call and shared by every caller; an entry stays empty until something is
    // assigned to it, so callers test it before use.
    static LogServices s;
    return s;
}

// The name is trimmed so that one made only of spaces counts as empty in viewLogImage.
LogImage logImageOf(const LogFileRecord& log, int32_t caller, int32_t drawer, uint8_t noSync)
{
    LogImage b;
    b.imageName = log.imageName.trimmed();
    b.imageTitle = log.description;
    b.logSysId = log.sysId;
    b.caller = caller;
    b.category = drawer;
    b.noSync = noSync;
    return b;
}

// Also false when no image view is wired; true means only that the view was called.
bool viewLogImage(Context& ctx, const LogImage& image)
{
    if (image.imageName.isEmpty() || !QFileInfo::exists(image.imageName) || !logServices().imageView)
        return false;
    logServices().imageView(ctx, image);
    return true;
}

GreenBar greenBarOf(const DrawerSettings& ns)
{
    return {resolvedColour(ns.grb1), resolvedColour(ns.grb2), resolvedColour(ns.browseUncatF)};
}

namespace {

// Paints a selected cell that carries its own selected colours as a plain
// cell in those colours, so the list's selection look does not cover them.
class SelectedCellColours final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call must come first because it fills the option from the index and would overwrite
    // the colours set here. A cell lacking either role keeps the list's normal selection look.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(option->state & QStyle::State_Selected))
            return;
        const QVariant text = index.data(kSelectedTextRole), back = index.data(kSelectedBackRole);
        if (!text.isValid() || !back.isValid())
            return;
        // With the flag left on, the style would paint its highlight over the brush and use the
        // highlighted text colour instead of Text.
        option->state &= ~QStyle::State_Selected;
        option->backgroundBrush = back.value<QColor>();
        option->palette.setColor(QPalette::Text, text.value<QColor>());
    }
};

// Paints a splitter's handle in the drawer's colours.
class SplitterColours final : public QObject {
public:
    // The handle is the parent, so the filter goes when the handle does. The object name is what
    // colourSplitter searches for when it replaces the colours.
    SplitterColours(QWidget* handle, QColor fill, QColor line) : QObject(handle), m_fill(fill), m_line(line)
    {
        setObjectName(QStringLiteral("kn_splitterColours"));
        handle->installEventFilter(this);
        handle->update();
    }

protected:
    // Mouse events return false so the handle still gets them and can be dragged; Paint returns
    // true so the handle's own painting does not cover this one.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* handle = static_cast<QWidget*>(watched);
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            m_pressed = e->type() == QEvent::MouseButtonPress;
            handle->update();
            return false;
        case QEvent::Paint: {
            QPainter p(handle);
            const QColor fill = m_pressed ? m_line : m_fill, line = m_pressed ? m_fill : m_line;
            p.fillRect(handle->rect(), fill);
            if (line.alpha() != 0) {
                p.setPen(line);
                // A one-pixel pen draws the right and bottom edges one pixel outside the
                // rectangle, hence the shrink: a handle 5 wide gets a rectangle 4 wide, covering
                // columns 0 to 4.
                p.drawRect(handle->rect().adjusted(0, 0, -1, -1));
            }
            return true;
        }
        default: return false;
        }
    }

private:
    QColor m_fill, m_line;
    bool m_pressed = false;
};

} // namespace

void applyGreenBar(QAbstractItemView* list, const DrawerSettings& ns)
{
    // The cells bring their own bar colours, so Qt's alternating rows stay off.
    list->setAlternatingRowColors(false);
    changeControlProp(list, LookProp::SelectedColor, int(ns.browseGrid));
    changeControlProp(list, LookProp::SelectedFillColor, int(ns.browseGridF));
    // The test lets this run again with new settings without adding another delegate. The list is
    // made the parent because setItemDelegate takes no ownership.
    if (!dynamic_cast<SelectedCellColours*>(list->itemDelegate()))
        list->setItemDelegate(new SelectedCellColours(list));
}

LogCellColours barCellColours(const DrawerSettings& ns, int row)
{
    const GreenBar bar = greenBarOf(ns);
    return {bar.text, bar.back(row), resolvedColour(ns.browseGrid), resolvedColour(ns.browseGridF)};
}

LogCellColours nameCellColours(const DrawerSettings& ns, int row, int32_t categoryId, int32_t fore, int32_t back)
{
    // Equal colours would hide the name, so such a category is treated like none. Otherwise both
    // pairs are the same and selecting the row leaves the name's colours unchanged.
    if (categoryId != 0 && fore != back) {
        const QColor f = resolvedColour(fore), b = resolvedColour(back);
        return {f, b, f, b};
    }
    LogCellColours c = barCellColours(ns, row);
    c.text = c.selectedText = resolvedColour(ns.browseUncatF);
    // When transparent, the backs from barCellColours stay: the bar for a plain row, browseGridF
    // for a selected one.
    if (ns.browseUncat != kTransparent)
        c.back = c.selectedBack = resolvedColour(ns.browseUncat);
    return c;
}

void showCategoryColours(QWidget* control, const Look& look, const CategoryRecord* category)
{
    LookBox* box = makeBox(control, look, {});
    // A null category takes the uncategorised path below.
    if (category && category->foreColor != category->backColor) {
        setCategoryColor(control, *category);
        setCategoryBoxColors(box, *category, look);
        return;
    }
    changeControlProp(control, LookProp::Trn, true, QStringLiteral("SetCategoryColor"));
    changeControlProp(control, LookProp::FontColor, look.ns.browseUncatF, QStringLiteral("SetCategoryColor"));
    setUncatBoxColors(box, look);
}

void colourSplitter(QSplitter* splitter, const DrawerSettings& ns)
{
    // Starts at 1 because Qt keeps handle 0 hidden; handle i lies before widget i.
    for (int i = 1; i < splitter->count(); ++i) {
        QSplitterHandle* handle = splitter->handle(i);
        // Removes the filter of an earlier call so that only one paints each handle; on the first
        // call there is none and deleting null does nothing.
        delete handle->findChild<QObject*>(QStringLiteral("kn_splitterColours"), Qt::FindDirectChildrenOnly);
        new SplitterColours(handle, resolvedColour(ns.fg), resolvedColour(ns.bg));
    }
}

int logColumnPixels(const LogColumn& column, const QFontMetrics& metrics, const DrawerSettings& ns)
{
    // The widest values: a date with a wide month, an afternoon time, the largest amounts.
    LogFileRecord widest;
    widest.logDate = dayNumberFromDate(QDate(2088, 9, 28));
    // 23:58:58 in hundredths of a second, plus 1: 8633801.
    widest.logTime = 23 * 360000 + 58 * 6000 + 58 * 100 + 1;
    widest.elapsedTime = 9999999;
    widest.rate = 999999999;
    widest.expense = -999999999;
    int text = 0;
    // Descriptions and names have no widest value to measure, so only the format's width and the
    // header decide theirs.
    if (column.field != FieldDescription && column.field != FieldName)
        text = metrics.horizontalAdvance(logCellText(widest, QString(), column, ns));
    const int header = metrics.horizontalAdvance(column.header.trimmed()) + 16;
    // The largest of the three wins: a format width of 50 pixels, a value of 70 and a header of 60
    // give max(50, 84, 76) = 84.
    return std::max({dialogUnitsToPixels(column.width, metrics.averageCharWidth()), text + 14, header});
}

namespace {

// Showing and reading must use the same picture, since commit() recognises an unchanged field by
// comparing its text with the formatted date.
const QString kDatePicture = QStringLiteral("D17b");

// The right-click menu of a log field; the chosen item goes to `act`.
void showEditMenu(QLineEdit* field, const QPoint& globalPos, const std::function<void(const QString&)>& act)
{
    QMenu menu(field);
    for (const char* item : {"Cut", "Copy", "Paste", "Delete", "Select All"}) {
        QAction* a = menu.addAction(QString::fromLatin1(item));
        // A read-only field offers just Copy and Select All. The string_view makes this a
        // comparison of characters, not of pointers.
        a->setEnabled(!field->isReadOnly() || item == std::string_view("Copy") || item == std::string_view("Select All"));
    }
    // exec() blocks until the menu closes and gives null when nothing was picked, so `act` runs
    // while the caller's field is still in scope.
    if (QAction* a = menu.exec(globalPos))
        act(a->text());
}

// What a menu item does to a field's whole value; Paste is the field's own.
void plainMenuAction(QLineEdit* field, const QString& item, const std::function<void(const QString&)>& paste)
{
    // Cut copies here, before the clear below empties the field.
    if (item == QLatin1String("Copy") || item == QLatin1String("Cut"))
        QGuiApplication::clipboard()->setText(field->text());
    if (item == QLatin1String("Select All")) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
    if (field->isReadOnly())
        return;
    if (item == QLatin1String("Cut") || item == QLatin1String("Delete"))
        field->clear();
    else if (item == QLatin1String("Paste"))
        paste(QGuiApplication::clipboard()->text());
}

} // namespace

LogDateField::LogDateField(Context& ctx, const QString& name, bool blankAllowed)
    : m_ctx(ctx), m_blankAllowed(blankAllowed)
{
    setObjectName(name);
    setMaxLength(40);
    // Room for the widest date the picture shows.
    setMinimumWidth(fontMetrics().horizontalAdvance(formatDate(dayNumberFromDate(QDate(2088, 12, 28)), kDatePicture)) + 16);
    // Text that is no date stays for correction with its message when the field is left.
    checkDateField(this, kDatePicture, [this] { return m_ctx.program().clock().today(); }, m_blankAllowed);
    // Qt emits this on Enter and when the field loses focus, so both end in commit().
    connect(this, &QLineEdit::editingFinished, this, [this] { commit(); });
}

void LogDateField::setDay(int day)
{
    // Negative days become 0. No signal is sent here; take() and the calendar button send it
    // themselves.
    m_day = day > 0 ? day : 0;
    setText(formatDate(m_day, kDatePicture));
}

std::optional<int> LogDateField::read(const QString& text) const
{
    const auto d = deformatDate(text.trimmed(), kDatePicture, m_ctx.program().clock().today().year());
    // An empty result means refusal, while 0 is a valid "no date" where blanks are allowed.
    if (!d || (*d == 0 && !m_blankAllowed))
        return std::nullopt;
    return d;
}

void LogDateField::take(int day)
{
    // Compared before setDay overwrites m_day. The text is rewritten even for the same day, so
    // another spelling of it returns to the picture's form.
    const bool changed = day != m_day;
    setDay(day);
    if (changed)
        emit dayChanged(m_day);
}

void LogDateField::refuse(const QString& text)
{
    // The message box takes the focus, which can fire editingFinished and call commit() again; the
    // flag stops a second message and is reset on every way out.
    const QScopedValueRollback<bool> refusing(m_refusing, true);
    myMessage(dateRefusal(text, kDatePicture, m_ctx.program().clock().today(), m_blankAllowed)
                  .value_or(QStringLiteral("\"%1\" is not a date.").arg(text.simplified())),
              typedFieldCaption(), QStringLiteral("Exclamation"));
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

bool LogDateField::commit()
{
    if (m_refusing)
        return false;
    const QString typed = text();
    // Untouched text ends here, so leaving the field neither rereads it nor signals.
    if (typed == formatDate(m_day, kDatePicture))
        return true;
    // A text it cannot take stays in the field for correction.
    if (!read(typed)) {
        refuse(typed);
        return false;
    }
    take(*read(typed));
    return true;
}

bool LogDateField::paste(const QString& pasted)
{
    if (isReadOnly() || m_refusing)
        return false;
    // A part of the date replaced by the paste, when that makes a date; else the pasted text alone.
    std::optional<int> d;
    // With "15" selected in "3/15/2024", pasting "20" tries "3/20/2024" first. A full selection
    // skips this and reads the pasted text alone.
    if (hasSelectedText() && selectedText() != text())
        d = read(QString(text()).replace(selectionStart(), selectedText().size(), pasted));
    if (!d)
        d = read(pasted);
    if (!d) {
        refuse(pasted);
        return false;
    }
    take(*d);
    return true;
}

void LogDateField::editMenuAction(const QString& item)
{
    // Copies the stored date, not text still being typed.
    if (item == QLatin1String("Copy") || item == QLatin1String("Cut"))
        QGuiApplication::clipboard()->setText(formatDate(m_day, kDatePicture));
    if (isReadOnly())
        return;
    if (item == QLatin1String("Cut") || item == QLatin1String("Delete")) {
        clear();
        // Where blanks are not allowed, m_day keeps its old date under the emptied text until
        // commit() judges it.
        if (m_blankAllowed)
            take(0);
    } else if (item == QLatin1String("Paste")) {
        // Selecting everything makes paste() skip the partial replacement.
        selectAll();
        paste(QGuiApplication::clipboard()->text());
    } else if (item == QLatin1String("Select All")) {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    }
}

void LogDateField::keyPressEvent(QKeyEvent* e)
{
    // Caught here because QLineEdit would insert the text without reading it as a date.
    if (e->matches(QKeySequence::Paste)) {
        paste(QGuiApplication::clipboard()->text());
        e->accept();
        return;
    }
    // Enter takes the typed date first; a refused one keeps the window's default button from acting.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (!commit() || m_enterStays)) {
        // commit() has already run: either the text was refused, or the date was taken and
        // m_enterStays holds the key back.
        e->accept();
        return;
    }
    // Enter may lead to commit() a second time, but the text now matches the stored date and it
    // returns at once.
    QLineEdit::keyPressEvent(e);
}


void LogDateField::contextMenuEvent(QContextMenuEvent* e)
{
    showEditMenu(this, e->globalPos(), [this](const QString& item) { editMenuAction(item); });
    e->accept();
}

void LogDateField::dropEvent(QDropEvent* e)
{
    // Dropped text takes the same route as a paste, refusal included.
    if (e->mimeData()->hasText()) {
        paste(e->mimeData()->text());
        e->acceptProposedAction();
        return;
    }
    QLineEdit::dropEvent(e);
}


LogNumberField::LogNumberField(const QString& name, const QString& picture) : m_picture(picture)
{
    setObjectName(name);
}

void LogNumberField::editMenuAction(const QString& item)
{
    plainMenuAction(this, item, [this](const QString& pasted) {
        const auto v = deformatNumber(pasted.trimmed(), m_picture);
        // Blank text is refused whatever deformatNumber makes of it; the field's value is not
        // touched.
        if (!v || pasted.trimmed().isEmpty()) {
            QString shown = pasted.simplified();
            if (shown.size() > 40)
                shown = shown.left(40) + QStringLiteral("...");
            myMessage(QStringLiteral("\"%1\" is not a number.").arg(shown), typedFieldCaption(), QStringLiteral("Exclamation"));
            setFocus(Qt::OtherFocusReason);
            return;
        }
        setText(v->toString());
    });
}

void LogNumberField::contextMenuEvent(QContextMenuEvent* e)
{
    showEditMenu(this, e->globalPos(), [this](const QString& item) { editMenuAction(item); });
    e->accept();
}

void attachLogEditMenu(QLineEdit* field)
{
    // This policy makes the widget emit the signal instead of opening its own menu; the point is
    // in the field's coordinates and must be mapped to the screen.
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(field, &QWidget::customContextMenuRequested, field, [field](const QPoint& at) {
        showEditMenu(field, field->mapToGlobal(at), [field](const QString& item) {
            plainMenuAction(field, item, [field](const QString& pasted) { field->setText(pasted.left(field->maxLength())); });
        });
    });
}

QPushButton* calendarButton(Context& ctx, LogDateField* field, const QString& name)
{
    auto* b = new QPushButton(QStringLiteral("..."));
    b->setObjectName(name);
    b->setToolTip(QStringLiteral("Select date"));
    b->setMaximumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    // Decided once, so the calendar entry has to be set before the button is made.
    b->setEnabled(bool(logServices().calendar));
    // `ctx` is held by reference and must outlive the button. The field is held weakly, as it may
    // be gone at the click or when the calendar answers.
    QObject::connect(b, &QPushButton::clicked, b, [&ctx, b, f = QPointer<LogDateField>(field)] {
        if (!f || !logServices().calendar)
            return;
        logServices().calendar(ctx, b->window(), f->day(), [f](int chosen) {
            // 0 means nothing was chosen, and picking the same day sends no signal.
            if (f && chosen != 0 && chosen != f->day()) {
                f->setDay(chosen);
                emit f->dayChanged(chosen);
            }
        });
    });
    return b;
}

} // namespace kn
