/*
 * Fills the in-memory category and weekend tables from the stored categories, the settings and
 * fixed rows. Stored categories go in first, so one that already has id 1 keeps the reserved row
 * out. The category and weekend steps look for an existing row before adding theirs, which lets
 * the set-up run again.
 */
#include "drawers/startupdata.h"

#include "core/dictionary/cursor.h"
#include "core/settings/drawerlook.h"

namespace kn {

CategoryRecord reservedCategoryRow()
{
    CategoryRecord r;
    r.sysId = 1;
    r.categoryType = 10;
    r.decription = noCategoryText();
    r.foreColor = 0;
    r.backColor = 0xFFFFFF;
    r.hidden = 1;
    return r;
}

std::vector<WeekendRecord> weekendRules()
{
    return {{QStringLiteral("1"), QStringLiteral("Allow Weekends")},
            {QStringLiteral("2"), QStringLiteral("Move Sat to Fri / Sun to Mon")},
            {QStringLiteral("3"), QStringLiteral("Move Sat / Sun to Fri")},
            {QStringLiteral("4"), QStringLiteral("Move Sat / Sun to Mon")},
            {QStringLiteral("5"), QStringLiteral("Remove all Weekends")}};
}

void setupData(Storage& storage, MemoryTables& tables, Settings& settings, const MessageFn& message)
{
    Cursor<CategoryRecord> disk(storage, categoriesDiskDef(), QStringLiteral("CategoriesDisk"));
    disk.set(0);
    while (disk.next() == DbOk) {
        const CategoryRecord& c = disk.rec();
        if (c.decription.trimmed().isEmpty() || c.sysId == 0)
            continue;
        // The table's key is unique: a second row with the same id is refused.
        const bool added = tables.categories.transact([&](std::vector<CategoryRecord>& rows) {
            // Colours and the hidden flag are not compared: a row differing only there counts as
            // already copied, and the one in memory stays unchanged.
            for (const CategoryRecord& r : rows)
                if (r.sysId == c.sysId)
                    // The same row copied before (a second set-up) is no failure.
                    return r.categoryType == c.categoryType && r.decription == c.decription;
            // Inserting at the upper bound keeps the rows in primary order, behind any that
            // compare equal.
            auto it = std::upper_bound(rows.begin(), rows.end(), c, tables.categories.primaryOrder());
            rows.insert(it, c);
            return true;
        });
        // With id 7 stored under two descriptions, the first stays and the second is reported
        // here.
        if (!added && message)
            message(QStringLiteral("Debug"), QStringLiteral("Add Categories||Creates Duplicate Key in Categories, key \"SysID\" (")
                                                 + QString::number(c.sysId) + QStringLiteral(")"));
    }
    tables.categories.transact([&](std::vector<CategoryRecord>& rows) {
        // This return leaves only the lambda; the drawer names and weekend rules still follow.
        for (const CategoryRecord& r : rows)
            if (r.sysId == 1)
                return;
        const CategoryRecord reserved = reservedCategoryRow();
        rows.insert(std::upper_bound(rows.begin(), rows.end(), reserved, tables.categories.primaryOrder()), reserved);
    });
    addDrawerNames(settings, tables, message);
    // Matched by code alone, so an existing rule keeps its own text.
    for (const WeekendRecord& w : weekendRules())
        if (!tables.weekends.find([&](const WeekendRecord& r) { return r.code == w.code; }))
            tables.weekends.add(w);
}

} // namespace kn
