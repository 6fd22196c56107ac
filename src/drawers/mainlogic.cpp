/*
 * Keeps the state behind a main window: the drawer, its date range and filter, the selected entry
 * and the texts and buttons derived from it. Each drawer has its own list model, and m_model
 * points to the one in use. Choosing a drawer, date or filter sets the fields first; refill then
 * turns them into a query and emits listRefilled, and newSelection derives the rest from a row.
 * The context's settings hold one drawer's settings at a time in ns, so code that loads another
 * drawer's must load the current one again. skipFollow keeps one selection from moving the working
 * date.
 */
#include "drawers/mainlogic.h"

#include "core/look/message.h"
#include "core/settings/drawerlook.h"
#include "core/startup/program.h"
#include "drawers/startupdata.h"
#include "platform/daynumber.h"
#include "platform/trace.h"

namespace kn {

QString drawerButtonIcon(int drawer, const QString& drawerIcon, bool current)
{
    return drawerBoxButtonIcon(drawer, drawerIcon, current);
}

QString mainWindowTitle(const QString& drawerName)
{
    // The caption is padded or cut to 31 characters and followed by 38 spaces, so the drawer name
    // starts after 69 characters whatever the caption's length.
    return programCaption().leftJustified(31, u' ', true) + QString(38, u' ') + drawerName.trimmed();
}

bool checkScreenFont(RegistrySettings& r, const std::function<QString(const QString&)>& setFont,
                     const std::function<void(const QString& caption, const QString& text)>& message)
{
    const QString tahoma = QStringLiteral("Tahoma");
    // A blank font gets Tahoma without a message, and the false result means the member function
    // does not save.
    if (r.screenFont.trimmed().isEmpty()) {
        r.screenFont = setFont(tahoma).left(35);
        return false;
    }
    // setFont answers with the name really taken; a difference beyond upper and lower case means
    // the wanted font was not accepted.
    const QString taken = setFont(r.screenFont.trimmed());
    if (taken.compare(r.screenFont.trimmed(), Qt::CaseInsensitive) == 0)
        return false;
    if (message)
        message(QStringLiteral("SCreen font error"), QStringLiteral("The defined screen font was invalid and was reset to Tahoma"));
    r.screenFont = setFont(tahoma).left(35);
    return true;
}

QString resetGeneratedFilter(int32_t baseId)
{
    return QString(QStringLiteral("NOT3:SySID <> ") + QString::number(baseId)).left(44);
}

MainWindowLogic::MainWindowLogic(Context& ctx, QObject* parent)
    : QObject(parent), m_ctx(ctx)
{
    // refill calls dropPages on m_model before it changes the pointer, so there must be a model
    // from the start.
    m_model = modelFor(8);
}

EntryListModel* MainWindowLogic::modelFor(int drawer)
{
    // Created on first request and kept, so returning to a drawer gets the same model and the
    // pointer stays good.
    std::unique_ptr<EntryListModel>& m = m_models[drawer];
    if (!m)
        m = std::make_unique<EntryListModel>(m_ctx.program().storage(), m_ctx.program().tables());
    return m.get();
}

int MainWindowLogic::today() const
{
    return dayNumberFromDate(m_ctx.program().clock().today());
}

void MainWindowLogic::fetchCurrentSettings()
{
    // Both marks must match the drawer, otherwise the settings are read again; nothing is read
    // before they are loaded.
    if (m_ctx.settings.loaded() && (m_ctx.settings.settingsDrawer != m_ctx.currentDrawer || m_ctx.settings.ns.id != m_ctx.currentDrawer))
        getNSettings(m_ctx.settings, m_ctx.currentDrawer);
}

void MainWindowLogic::init()
{
    writeTrace(QStringLiteral("MainWindow"), QStringLiteral("ThisWindow.Init - In"));
    // The drawer comes first because fetchCurrentSettings goes by it, and the working date is set
    // before the format context and the range that use it.
    m_ctx.currentDrawer = 8;
    appliedDrawer = 8;
    workingDate = today();
    workingMonth = monthOf(workingDate);
    fetchCurrentSettings();
    formats = ListFormatState{};
    drawerNames();
    setupData(m_ctx.program().storage(), m_ctx.program().tables(), m_ctx.settings,
              [](const QString& caption, const QString& text) { myMessage(text, caption); });
    // setupData worked on the same settings object, so ns is brought back to the current drawer if
    // it has moved.
    fetchCurrentSettings();
    // The lambda looks at m_tags when it is called, so tag functions set after init still count.
    m_model->setFormatContext({&m_ctx.settings.registry, &m_ctx.settings.ns, workingDate,
                               [this](int32_t id) { return m_tags.isTagged && m_tags.isTagged(id); }});
    showDateRange(workingDate);
}

void MainWindowLogic::drawerNames()
{
    Settings& s = m_ctx.settings;
    // Drawers are numbered from 1, the arrays from 0. A drawer the settings do not have gets an
    // empty icon.
    for (int d = 1; d <= 8; ++d)
        drawerIcons[size_t(d - 1)] = (size_t(d) <= s.drawers.size()) ? s.drawers[size_t(d - 1)].icon : QString();
    settleContactFormat(s.registry, formats);
    fetchCurrentSettings();
}

void MainWindowLogic::afterOptions()
{
    addDrawerNames(m_ctx.settings, m_ctx.program().tables(),
                   [](const QString& caption, const QString& text) { myMessage(text, caption); });
    // Read unconditionally: fetchCurrentSettings would skip the read, as the drawer has not
    // changed, only its settings may have.
    getNSettings(m_ctx.settings, m_ctx.currentDrawer);
    drawerNames();
}

bool MainWindowLogic::checkScreenFont(const std::function<QString(const QString&)>& setFont,
                                      const std::function<void(const QString& caption, const QString& text)>& message)
{
    // The kn:: prefix picks the free function; without it the call would find this member. Only a
    // reset font is saved.
    if (!kn::checkScreenFont(m_ctx.settings.registry, setFont, message))
        return false;
    saveSettings(m_ctx);
    return true;
}

void MainWindowLogic::saveContactFormat()
{
    const QString current = m_currentFormat ? m_currentFormat() : QString();
    if (!kn::saveContactFormat(m_ctx.currentDrawer, m_ctx.settings.registry, formats, current))
        return;
    saveSettings(m_ctx);
    // Leaves drawer 2's settings in ns. selectDrawer goes on to applyDrawer, which loads the
    // chosen drawer's.
    getNSettings(m_ctx.settings, 2);
}

void MainWindowLogic::selectDrawer(int drawer)
{
    if (drawer < 1 || drawer > 8)
        return;
    // Must precede the change of currentDrawer, since the format is saved for the drawer being
    // left.
    saveContactFormat();
    m_ctx.currentDrawer = drawer;
    applyDrawer();
}

void MainWindowLogic::reselectDrawer()
{
    selectDrawer(m_ctx.currentDrawer);
}

void MainWindowLogic::clearSelection()
{
    m_selected = NotesRecord{};
    m_ctx.cursors().notes.clear();
    m_ctx.cat = CategoryRecord{};
}

void MainWindowLogic::applyDrawer()
{
    writeTrace(QStringLiteral("MainWindow"), QStringLiteral("Common:Buttons - In"));
    const int drawer = m_ctx.currentDrawer;
    appliedDrawer = drawer;
    Settings& s = m_ctx.settings;
    // Each round loads another drawer into ns to get its name, so the current drawer's settings
    // are read again after the loop. The first button's tip ends in "(Alt 1)".
    for (size_t i = 0; i < kNoteDrawerButtons.size(); ++i) {
        if (getNSettings(s, kNoteDrawerButtons[i]))
            drawerTips[i] = s.ns.nName.trimmed() + QStringLiteral("\n(Alt ") + QString::number(i + 1) + QLatin1Char(')');
    }
    getNSettings(s, drawer);

    // The count may be stale, so it is refreshed before the test, and again after the tags are
    // freed.
    tagCountText();
    if (tagCount >= 1) {
        if (m_tags.freeTags)
            m_tags.freeTags();
        tagCountText();
        refillSwitch = !refillSwitch;
    }
    // keepList holds for one call: filter, selection and column format survive this time, and the
    // flag is reset below.
    if (!keepList) {
        categoryFilter = 0;
        noCategory = false;
        filterDesc.clear();
        clearSelection();
    }
    sendEmailOffset = drawer == 8 ? 19 : 38;
    if (drawer <= 7) {
        // Drawers 1 to 7 have no dates; their number stands in the date fields, so drawer 3
        // queries from 3 to 3. The working date is overwritten too, which is why drawer 8 starts
        // again from today.
        firstDate = endDate = workingDate = drawer;
        followList = false;
        letterTabsVisible = true;
        // State 3 makes settleLetterTabs go back to the first tab.
        letterTabState = 3;
    } else {
        letterTabsVisible = false;
        // The contact fields show in the appointments drawer whatever its settings say.
        s.ns.hideContact = 0;
        followList = true;
        skipFollow = true;
    }
    const bool kept = keepList;
    keepList = false;
    if (!kept)
        formats.formatPending = true;
    if (drawer == 8) {
        gotoToday();   // makes today the working date, refills and positions the list
    } else {
        refill();
    }
}

std::optional<QString> MainWindowLogic::listFormats()
{
    const QString current = m_currentFormat ? m_currentFormat() : QString();
    // No result means the columns stay as they are.
    auto f = formats.apply(m_ctx.currentDrawer, m_ctx.settings.registry, current);
    if (f)
        m_model->setColumns(parseListFormat(*f));
    return f;
}

ListQuery MainWindowLogic::currentQuery() const
{
    ListQuery q;
    q.drawer = m_ctx.currentDrawer;
    q.firstDate = firstDate;
    q.endDate = endDate;
    q.categoryFilter = categoryFilter;
    q.noCategory = noCategory;
    q.hiddenCategories = hiddenCategoryIds(m_ctx.program().tables(), q.drawer >= 8 ? 8 : q.drawer);
    return q;
}

void MainWindowLogic::refill()
{
    // An entry form run on this context may have changed the drawer.
    m_ctx.currentDrawer = appliedDrawer;
    fetchCurrentSettings();
    // The old model drops its pages before the pointer moves, and modelChanged is emitted before
    // the new model gets its query.
    if (EntryListModel* model = modelFor(appliedDrawer); model != m_model) {
        m_model->dropPages();
        m_model = model;
        emit modelChanged();
    }
    m_model->setFormatContext({&m_ctx.settings.registry, &m_ctx.settings.ns, workingDate,
                               [this](int32_t id) { return m_tags.isTagged && m_tags.isTagged(id); }});
    m_model->setQuery(currentQuery());
    rowCount = m_model->rowCount();
    if (rowCount == 0) {
        // With no rows the description survives only while a category is chosen.
        filterDesc = categoryFilter ? filterDesc : QString();
        m_ctx.cat.decription.clear();
    }
    emit listRefilled();
}

void MainWindowLogic::setCategoryFilter(const CategoryRecord& chosen)
{
    // The "no category" choice is recognised by its text. It sets categoryFilter to 0 and
    // noCategory to true; a real category does the reverse, so the two never filter together.
    if (chosen.decription == noCategoryText()) {
        noCategory = true;
        categoryFilter = 0;
        filterDesc = noCategoryText();
    } else {
        categoryFilter = chosen.sysId;
        filterDesc = chosen.decription.left(25);
        noCategory = false;
    }
    // Tags are freed before the refill, when the list still shows the old filter.
    tagCountText();
    if (tagCount > 0 && m_tags.freeTags) {
        m_tags.freeTags();
        tagCountText();
    }
    refill();
}

void MainWindowLogic::clearCategoryFilter()
{
    categoryFilter = 0;
    filterDesc.clear();
    noCategory = false;
    refill();
}

int MainWindowLogic::letterLocate(int tab)
{
    // Any state but 0 keeps newSelection from moving the tab to the selected entry's letter. It is
    // set even when the tab is refused.
    letterTabState = 1;
    if (tab < 0 || tab > 25)
        return -1;
    letterTab = tab;
    if (currentQuery().sortOrder() != 1)
        return -1;
    // Tab 2 looks for "C". The search is made only in sort order 1; otherwise the answer is -1.
    return m_model->rowOfName(QString(QChar(u'A' + tab)));
}

int MainWindowLogic::typedLocate(const QString& typed)
{
    if (typed.isEmpty() || currentQuery().sortOrder() != 1)
        return -1;
    return m_model->rowOfName(typed);
}

void MainWindowLogic::tagCountText()
{
    const int n = m_tags.count ? m_tags.count() : 0;
    // The text is rebuilt only when the count has changed.
    if (n == tagCount)
        return;
    tagCount = n;
    tagCountStr = kn::tagCountText(n);
}

void MainWindowLogic::newSelection(int row)
{
    rowCount = m_model->rowCount();
    // A row outside the list gives an empty record, whose id 0 skips the full read below. If that
    // read fails, the list's partial record stays selected.
    m_selected = (row >= 0 && row < rowCount) ? m_model->entryAt(row) : NotesRecord{};
    // The selected row is the context's current entry: forms work on it.
    m_ctx.cursors().notes.rec() = m_selected;
    // The list keeps only its own columns of an entry: the selected one is read whole.
    if (m_selected.sysId != 0 && m_ctx.cursors().notes.fetch(SysIdKey) == DbOk)
        m_selected = m_ctx.cursors().notes.rec();
    // Category 0 means none, so it is never looked up.
    const auto cat = m_ctx.program().tables().categories.find(
        [&](const CategoryRecord& c) { return m_selected.category != 0 && c.sysId == m_selected.category; });
    m_ctx.cat = cat ? *cat : CategoryRecord{};

    appointment = appointmentText(m_selected, rowCount != 0);

    const DrawerSettings& ns = m_ctx.settings.ns;
    // While a category filter is on, its description and colours stay. Otherwise they come from
    // the selection: no rows, a category with a description, or neither.
    if (categoryFilter == 0) {
        if (rowCount == 0) {
            categoryUncat = true;
            categoryFg = ns.fg;
            categoryBg = ns.bg;
            filterDesc = QStringLiteral("-- No Records --");
        } else if (cat && !cat->decription.trimmed().isEmpty()) {
            categoryUncat = false;
            categoryFg = cat->foreColor;
            categoryBg = cat->backColor;
            filterDesc = cat->decription;
        } else {
            categoryUncat = true;
            categoryFg = ns.browseUncatF;
            categoryBg = ns.browseUncat;
            filterDesc = noCategoryText();
        }
    }

    // Moving through the appointments drags the working date along, unless skipFollow is set; the
    // else branch then clears it, so the next selection follows again.
    if (!skipFollow && followList && m_ctx.currentDrawer == 8 && isRealDate(m_selected.nDate)) {
        const int oldMonth = workingMonth;
        workingDate = m_selected.nDate;
        workingMonth = monthOf(workingDate);
        captions = rangeCaptions(workingDate);
        arrows = arrowTips(workingDate);
        Q_UNUSED(oldMonth);
        emit monthChanged();
    } else {
        skipFollow = false;
    }

    buttons = panelButtons(m_selected, rowCount, tagCount, m_ctx.currentDrawer, ns, m_ctx.settings.registry);
    contactFields = contactFieldsShown(m_selected, ns);
    // Only a settled tab bar follows the selection. A name without a tab letter leaves the tab
    // where it is.
    if (letterTabState == 0 && m_ctx.currentDrawer != 8 && rowCount != 0) {
        const int t = letterTabOf(m_selected.nName);
        if (t >= 0)
            letterTab = t;
        letterTabState = 1;
        settleLetterTabs();
    }
    // Entries of drawers 1 to 7 are queried by drawer number in place of a date, so such small
    // values are not appointments. For a real date the old address stays.
    if (m_selected.nDate <= 10)
        addressBox = addressBlock(m_selected);
}

void MainWindowLogic::settleLetterTabs()
{
    if (m_ctx.currentDrawer == 8 || letterTabState == 0)
        return;
    if (letterTabState == 3)
        letterTab = 0;
    letterTabState = 0;
}

void MainWindowLogic::showDateRange(int date, bool refillWhenChanged)
{
    const DateRange r = dateRangeFor(date, dateRange, {firstDate, endDate});
    // Compared before the fields are overwritten. Outside drawer 8 only the fields, captions and
    // arrows change.
    const bool changed = r.first != firstDate || r.end != endDate;
    firstDate = r.first;
    endDate = r.end;
    captions = rangeCaptions(date);
    arrows = arrowTips(date);
    if (m_ctx.currentDrawer == 8 && changed && refillWhenChanged)
        refill();
}

int MainWindowLogic::locateWorkingDate()
{
    if (m_ctx.currentDrawer != 8 || rowCount == 0)
        return -1;
    const int row = m_model->rowOfDate(workingDate);
    // The row found may belong to another date, so it counts only on an exact match.
    if (row < 0 || m_model->entryAt(row).nDate != workingDate)
        return -1;
    skipFollow = true;
    return row;
}

void MainWindowLogic::gotoToday()
{
    // Set before the refill, so that a selection made during it does not replace today with the
    // entry's date.
    skipFollow = true;
    workingDate = today();
    workingMonth = monthOf(workingDate);
    // The refill is held back here because the next step does it whether or not the range changed;
    // otherwise the list would be filled twice.
    showDateRange(workingDate, false);
    if (m_ctx.currentDrawer == 8)
        refill();
    emit monthChanged();
}

// The four moves differ only in step, which maps the working date to the new one. The month is
// derived before the range is shown, and skipFollow keeps the next selection from undoing the
// move.
#define KN_NAVIGATE(name, step)             \
    void MainWindowLogic::name()            \
    {                                       \
        skipFollow = true;                  \
        workingDate = step(workingDate);    \
        workingMonth = monthOf(workingDate); \
        showDateRange(workingDate);         \
        emit monthChanged();                \
    }
KN_NAVIGATE(prevMonth, prevMonthDate)
KN_NAVIGATE(nextMonth, nextMonthDate)
KN_NAVIGATE(prevYear, prevYearDate)
KN_NAVIGATE(nextYear, nextYearDate)
#undef KN_NAVIGATE

void MainWindowLogic::clickDate(int date)
{
    // 0 is the value of a grid cell without a day.
    if (date == 0)
        return;
    workingDate = date;
    showDateRange(workingDate);
    if (monthOf(date) != workingMonth)
        workingMonth = monthOf(date);
    skipFollow = true;
    emit monthChanged();
}

void MainWindowLogic::setDateRangeChoice(int choice)
{
    // Choosing the year range keeps the tags; the other choices free them before the list changes.
    if (choice != RangeYear) {
        tagCountText();
        if (tagCount > 0 && m_tags.freeTags) {
            m_tags.freeTags();
            tagCountText();
        }
    }
    dateRange = choice;
    // A day range needs a date to start from, so a working date of 0 becomes today.
    if (choice == RangeDay && workingDate == 0)
        workingDate = today();
    showDateRange(workingDate);
}

bool MainWindowLogic::beforeUpdate(int request)
{
    m_multiTagDelete = false;
    m_updateRequest = request;
    tagCountText();
    // With two or more entries tagged the deletion is marked as a multiple one and false is
    // returned, before the context gets a request. One tagged entry goes the ordinary way.
    if (request == DeleteRecord && tagCount > 1) {
        m_multiTagDelete = true;
        refillSwitch = !refillSwitch;
        return false;
    }
    m_ctx.request = uint8_t(request);
    // Cleared so that an earlier form's answer is not taken for this one's.
    m_ctx.response = NoResponse;
    return true;
}

void MainWindowLogic::afterUpdate(int)
{
    // The drawer is put back first, because fetchCurrentSettings reads the settings of
    // currentDrawer.
    m_ctx.currentDrawer = appliedDrawer;
    fetchCurrentSettings();
    m_updateRequest = 0;
}

QString MainWindowLogic::title() const
{
    return mainWindowTitle(m_ctx.settings.ns.nName);
}

} // namespace kn
