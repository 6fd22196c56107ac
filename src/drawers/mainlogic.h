#pragma once
// What the main window does, without its widgets: the drawer it shows, the
// entry list's query, format and filter, the working date and its range, the
// selected entry with its panel, the letter tabs, the title and the rules of
// the update calls. The widget (ui/mainwindow) shows this state and calls
// these operations; tests drive them without a display.
#include "core/registry/context.h"
#include "drawers/list/entrylist.h"
#include "drawers/list/listformat.h"
#include "drawers/list/monthgrid.h"
#include "drawers/panel/entrypanel.h"

#include <QObject>

#include <array>
#include <functional>
#include <map>
#include <memory>

namespace kn {

// The note-drawer buttons in their order on the toolbar, and the drawer each
// selects (Alt+1 .. Alt+6).
inline constexpr std::array<int, 6> kNoteDrawerButtons = {7, 3, 1, 5, 4, 6};

// The icon a note-drawer button shows: the drawer's own icon when it differs
// from the drawer's small default box or when the drawer is current, else the
// big box icon of its colour.
QString drawerButtonIcon(int drawer, const QString& drawerIcon, bool current);

// The title: the program caption in 31 characters, 38 blanks, the drawer name.
QString mainWindowTitle(const QString& drawerName);

// The screen-font check. setFont sets the system font to a family and returns
// the family it took. Returns true when the message was shown.
bool checkScreenFont(RegistrySettings& r, const std::function<QString(const QString&)>& setFont,
                     const std::function<void(const QString& caption, const QString& text)>& message);

// The filter text Src:ResetGenerated takes for a deleted repeating base.
QString resetGeneratedFilter(int32_t baseId);

// What the tag manager gives the main window: tag table 1 (wireTags fills it;
// left empty, no entry is ever tagged).
struct TagAccess {
    std::function<int()> count;                 // entries tagged in table 1
    std::function<bool(int32_t)> isTagged;
    std::function<void()> freeTags;
    std::function<void(int32_t)> clearTag;     // one entry's tag goes
};

class MainWindowLogic : public QObject {
    Q_OBJECT
public:
    explicit MainWindowLogic(Context& ctx, QObject* parent = nullptr);

    Context& context() { return m_ctx; }
    EntryListModel& model() { return *m_model; }
    void setTagAccess(TagAccess t) { m_tags = std::move(t); }
    // The list's format as the list holds it now (widths the user left).
    void setCurrentFormatReader(std::function<QString()> f) { m_currentFormat = std::move(f); }

    // The opening steps that need no widgets: drawer 8, today as the working
    // date, the list formats, the drawer names, the start-up data.
    void init();

    int drawer() const { return m_ctx.currentDrawer; }
    int today() const;

    // ---- Drawers ----------------------------------------------------------
    void selectDrawer(int drawer);
    void reselectDrawer();
    // Applies the current drawer to the whole window (Common:Buttons).
    void applyDrawer();
    // The list format to apply when one is pending (nothing when it did not change).
    std::optional<QString> listFormats();
    // Keeps the contact layout; saves the settings when it changed.
    void saveContactFormat();
    // The screen-font check at start; a refused font's replacement is saved
    // at once, so that the next start finds it and says nothing.
    bool checkScreenFont(const std::function<QString(const QString&)>& setFont,
                         const std::function<void(const QString& caption, const QString& text)>& message);
    // The drawer icons and the contact format buffers.
    void drawerNames();
    // After the options window: blank drawer names take their default names
    // again (the settings were read from the file after Cancel), then
    // drawerNames().
    void afterOptions();

    // ---- The list ---------------------------------------------------------
    // Reads the list again for the current drawer, range and filter.
    void refill();
    ListQuery currentQuery() const;
    void setCategoryFilter(const CategoryRecord& chosen);  // the completed category lookup
    void clearCategoryFilter();
    // The row a letter tab (0 = "A") positions the list on; -1 in date order.
    int letterLocate(int tab);
    // The row the text typed in the list positions it on (the first entry
    // whose name is at or after it, case ignored); -1 in date order.
    int typedLocate(const QString& typed);
    void tagCountText();

    // ---- Selection and panel ----------------------------------------------
    // The list's selection moved to `row` (-1: none).
    void newSelection(int row);
    const NotesRecord& selected() const { return m_selected; }
    // Settles the letter tabs after a drawer switch or a tab choice.
    void settleLetterTabs();

    // ---- Month grid and range ---------------------------------------------
    void gotoToday();
    void prevMonth();
    void nextMonth();
    void prevYear();
    void nextYear();
    void clickDate(int date);               // a day cell of the grid
    void setDateRangeChoice(int choice);    // a radio of the range option
    void showDateRange(int date, bool refillWhenChanged = true);
    // The row of the first entry of the working date, or -1.
    int locateWorkingDate();

    // ---- Update calls ---------------------------------------------------------
    // Before the entry form runs for a request. Returns false when the call is
    // answered here (deleting with two or more tagged entries goes to the
    // delete of tagged entries, and the browse deletes nothing).
    bool beforeUpdate(int request);
    // After the form answered. (A deleted repeating base has handed its dates
    // on in the form's own delete.)
    void afterUpdate(int response);
    bool multiTagDeletePending() const { return m_multiTagDelete; }

    QString title() const;

    // ---- State the window shows (the window's locals) --------------------------
    int appliedDrawer = 8;
    int workingDate = 0;
    int workingMonth = 0;
    int firstDate = 0;
    int endDate = 0;
    int dateRange = RangeMonth;
    int32_t categoryFilter = 0;
    bool noCategory = false;
    QString filterDesc;
    int tagCount = 0;
    QString tagCountStr;
    int rowCount = 0;
    bool refillSwitch = false;
    bool keepList = false;
    int letterTabState = 0;
    int letterTab = -1;          // the selected letter tab, -1 none
    bool letterTabsVisible = false;
    bool followList = false;
    bool skipFollow = false;
    int sendEmailOffset = 19;
    ListFormatState formats;
    std::array<QString, 8> drawerIcons;   // NS:ICON of drawers 1..8
    std::array<QString, 6> drawerTips;    // the note-drawer buttons' tips
    QString appointment;
    QString addressBox;
    PanelButtons buttons;
    ContactFieldsShown contactFields;
    int32_t categoryFg = 0, categoryBg = 0;   // the selected entry's category colours
    bool categoryUncat = true;
    RangeCaptions captions;
    ArrowTips arrows;

signals:
    // model() is another drawer's list model now; the window shows it before
    // the model is filled.
    void modelChanged();
    // The list was read again (new rows); the window resets its view.
    void listRefilled();
    // The working date or its month changed; the window redraws the grid.
    void monthChanged();

private:
    EntryListModel* modelFor(int drawer);
    void fetchCurrentSettings();
    void clearSelection();

    Context& m_ctx;
    // A list model for each drawer: a table view and its row header come back
    // to a drawer's model without counting its rows again (Qt's row header
    // keeps an item per row, made anew whenever the row count changes).
    std::map<int, std::unique_ptr<EntryListModel>> m_models;
    EntryListModel* m_model = nullptr;
    TagAccess m_tags;
    std::function<QString()> m_currentFormat;
    NotesRecord m_selected;
    int m_updateRequest = 0;
    bool m_multiTagDelete = false;
};

} // namespace kn
