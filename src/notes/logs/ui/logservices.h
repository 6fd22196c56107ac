#pragma once
// What the log windows (the log browse, the log form and the entry form's log
// list) reach beyond themselves, filled by the program's wiring; an empty
// entry point leaves its button disabled. Also the looks the log lists share.
#include "core/registry/context.h"

#include <QColor>
#include <QLineEdit>
#include <QString>

#include <functional>
#include <optional>

class QAbstractItemView;
class QFontMetrics;
class QPushButton;
class QSplitter;

namespace kn {

struct CategoryRecord;
struct DrawerSettings;
struct Look;
struct LogFileRecord;
struct LogColumn;

// A log's picture for the image view: the fields of a viewer block that a log
// fills (its prefix is always "LOG").
struct LogImage {
    QString imageName;
    QString imageTitle;       // the log's description
    int32_t logSysId = 0;
    int32_t caller = 0;       // the context the image view tells
    int32_t category = 0;     // the drawer
    uint8_t noSync = 1;       // 1: the view offers no following
};

struct LogServices {
    // Brw:Categories in select mode on the caller's context: the choice in ctx.cat, response 1.
    std::function<void(Context&, QWidget* parent, std::function<void(int)> done)> categoryLookup;
    std::function<void(Context&, const QString& target, bool isFolder)> openDocument;
    // Win:Calculator with the drawer ("N_2"); the help document ("Logs").
    std::function<void(const QString& drawer)> calculator;
    std::function<void(Context&, const QString& document)> help;
    // MH::calendar from a date: done(the chosen date), 0 when none was chosen.
    std::function<void(Context&, QWidget* parent, int date, std::function<void(int)> done)> calendar;
    // Win:ImageView on a context of its own.
    std::function<void(Context&, const LogImage&)> imageView;
    // Tells the image view on context `follower` to show another log's picture
    // (notification 11); it is handed a copy of the block.
    std::function<void(Context&, int32_t follower, const LogImage&)> followImage;
};
LogServices& logServices();

// A log's block: its picture and description, the caller's context and the drawer.
LogImage logImageOf(const LogFileRecord& log, int32_t caller, int32_t drawer, uint8_t noSync);
// The image view of a log's picture when its file exists; false when it does not.
bool viewLogImage(Context& ctx, const LogImage& image);

// The green-bar look of a log list: odd rows NS:GRB1, even rows NS:GRB2, text
// NS:BROWSEUNCATF, the selected row NS:BROWSEGRID on NS:BROWSEGRIDF. The rows
// carry their colours themselves (the window's look keeps the list's own), and
// are coloured by position, so a sorted list keeps its bars.
struct GreenBar {
    QColor odd, even, text;
    QColor back(int row) const { return row % 2 == 0 ? odd : even; }   // row 0 is the first, odd row
};
GreenBar greenBarOf(const DrawerSettings& ns);
// The list's selected colours, through the window's look, and the painting
// of each cell's own selected colours (the roles below).
void applyGreenBar(QAbstractItemView* list, const DrawerSettings& ns);

// A log list cell's four colours: text and back, and text and back while its
// row is selected. A cell gives its selected pair through these roles.
struct LogCellColours {
    QColor text, back, selectedText, selectedBack;
};
inline constexpr int kSelectedTextRole = Qt::UserRole + 20;
inline constexpr int kSelectedBackRole = Qt::UserRole + 21;
// Every column of the entry form's list, and every column but the name in the
// log browse: the green bar by the row's place, and NS:BROWSEGRID on
// NS:BROWSEGRIDF while selected.
LogCellColours barCellColours(const DrawerSettings& ns, int row);
// The log browse's name column: the colours of the entry's category, selected
// or not; without a category (or with one whose text and back are the same)
// NS:BROWSEUNCATF on NS:BROWSEUNCAT, where a transparent NS:BROWSEUNCAT lets
// the bar (or, selected, NS:BROWSEGRIDF) show.
LogCellColours nameCellColours(const DrawerSettings& ns, int row, int32_t categoryId, int32_t fore, int32_t back);

// A text on its frame box in a category's colours: the category's text colour
// over its back colour. Without a category (or with one whose two colours are
// the same, which would hide the text) NS:BROWSEUNCATF on the uncategorised
// box colours.
void showCategoryColours(QWidget* control, const Look& look, const CategoryRecord* category);

// The splitter bar of a log window: filled NS:FG with a line of NS:BG, the two
// exchanged while the mouse button is down on it.
void colourSplitter(QSplitter* splitter, const DrawerSettings& ns);

// A log list column's width in pixels: its width in the format, but never
// narrower than its header or than the widest value its picture shows (a
// date, a time, the largest amount), so no value is cut.
int logColumnPixels(const LogColumn& column, const QFontMetrics& metrics, const DrawerSettings& ns);

// A log date field: it shows its date through the picture "D17b" and reads
// typed, pasted or dropped text back through the same picture, as the
// program's other date fields do ("3/15/2024", "15 March 2024", "3-15-24",
// "Mar 15 2024" in an English locale). Text that is not a date is refused with
// a message at the field and the field keeps its date. A paste replaces the
// whole value (the selection, when what results is a date). Its right-click
// menu is "Cut|Copy|Paste|Delete|Select All"; Copy and Cut give the date as
// the field shows it.
class LogDateField final : public QLineEdit {
    Q_OBJECT
public:
    // blankAllowed: a blank field is the date 0 ("no date"); otherwise a blank is refused.
    LogDateField(Context& ctx, const QString& name, bool blankAllowed);

    int day() const { return m_day; }
    // Shows a date (0 = blank) without telling anybody.
    void setDay(int day);
    // Takes the typed text: true when it is the field's date now, false after
    // the refusal (the field shows its date again, selected).
    bool commit();
    // Takes pasted text as the field's whole value; false after the refusal
    // (the field keeps its text and date).
    bool paste(const QString& text);
    // "Cut", "Copy", "Paste", "Delete" or "Select All", as the right-click menu does it.
    void editMenuAction(const QString& item);
    // A range field: Enter takes the date and goes no further (it does not
    // press the window's default button).
    void setEnterStays(bool stays) { m_enterStays = stays; }

signals:
    // The user changed the date (typing, a paste, the menu, the calendar).
    void dayChanged(int day);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    std::optional<int> read(const QString& text) const;
    void refuse(const QString& text);
    void take(int day);

    Context& m_ctx;
    bool m_blankAllowed = false;
    bool m_refusing = false;
    bool m_enterStays = false;
    int m_day = 0;
};

// A money field of the log form: its right-click menu is
// "Cut|Copy|Paste|Delete|Select All", and a paste is read as a number through
// the field's picture ("$1,234.50" and "(12.5)" are numbers); text that is
// not a number is refused with a message and the field keeps its value.
class LogNumberField final : public QLineEdit {
    Q_OBJECT
public:
    LogNumberField(const QString& name, const QString& picture);
    void editMenuAction(const QString& item);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    QString m_picture;
};

// The same menu on a text field: a paste replaces the whole value.
void attachLogEditMenu(QLineEdit* field);

// A calendar button beside a date field ("Select date"): the calendar starts
// at the field's date (0 when it is blank) and a chosen date replaces it.
QPushButton* calendarButton(Context& ctx, LogDateField* field, const QString& name);

} // namespace kn
