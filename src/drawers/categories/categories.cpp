/*
 * Picks, colours and captions the categories of one drawer, and writes them through the file
 * managers. The functions that read take their records and settings as arguments and share no
 * state. The functions that write all work on ctx.cat, so the order of calls matters: prime, let
 * the caller fill in the buffer, then save or cancel, while a change or a deletion needs its
 * record in ctx.cat beforehand. DbOk stands for success.
 */
#include "drawers/categories/categories.h"

#include "core/dictionary/managers.h"
#include "core/registry/context.h"
#include "core/settings/drawerlook.h"

namespace kn {

std::vector<CategoryRecord> categoriesOfDrawer(const MemoryTables& tables, int drawer)
{
    return tables.categories.rows([drawer](const CategoryRecord& c) { return c.categoryType == drawer; },
                                  [](const CategoryRecord& a, const CategoryRecord& b) {
                                      return MemoryTables::categoryKeyLess(a, b);
                                  });
}

bool isNoCategoryRow(const CategoryRecord& c)
{
    // Trailing blanks come off a copy, so a name padded with spaces still counts as the row; the
    // rest must match exactly, case included.
    QString name = c.decription;
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name == noCategoryText();
}

CategoryRowColours categoryRowColours(const CategoryRecord& c, const DrawerSettings& ns)
{
    CategoryRowColours r;
    // One nonzero colour is enough to keep the category's pair: 0 on 16777215 stays black on
    // white, but 0 and 0 takes the uncategorised colours.
    if (c.foreColor != 0 || c.backColor != 0) {
        r.nameFg = c.foreColor;
        r.nameBg = c.backColor;
    } else {
        r.nameFg = ns.browseUncatF;
        r.nameBg = ns.browseUncat;
    }
    r.nameSelectedFg = ns.browseGrid;
    r.nameSelectedBg = ns.browseGridF;
    if (ns.browseTransparent) {
        r.aloneFg = r.aloneBg = -1;
    } else {
        r.aloneFg = r.aloneBg = r.nameBg;
    }
    r.aloneSelectedFg = r.aloneSelectedBg = ns.browseGrid;
    r.aloneIcon = c.hidden == 1 ? 1 : 0;
    return r;
}

CategoryColours categoryColours(const CategoryRecord* c, const DrawerSettings& ns)
{
    if (!c || c->sysId <= 0)
        return {ns.browseUncatF, ns.browseUncat};
    return {c->foreColor, c->backColor};
}

QString categoryHeading(int settingsDrawer, const DrawerSettings& ns)
{
    return settingsDrawer == 9 ? QStringLiteral("Calculator Tokens") : ns.nName;
}

QString categoryFormCaption(int request)
{
    switch (request) {
    case 6: return QStringLiteral("Category may not be changed or deleted");
    case 1: return QStringLiteral("Category may be added");
    case 2: return QStringLiteral("Category may be changed");
    default: return {};
    }
}

int categoryBrowseCloseResponse(int request)
{
    return request == 4 ? 2 : 1;
}

void applyTransparent(CategoryRecord& c, bool transparent)
{
    // The earlier colour is not remembered: 255 becomes -1 when set and 16777215 when cleared.
    // Clearing leaves other colours alone, so repeated calls do no harm.
    if (transparent)
        c.backColor = -1;
    else if (c.backColor == -1)
        c.backColor = kWhite;
}

int primeCategory(Context& ctx, int drawer)
{
    Managers& m = managers(ctx);
    const int rc = m.categories.primeRecord();
    if (rc != DbOk)
        return rc;
    ctx.cat.categoryType = drawer;
    ctx.cat.foreColor = 0;
    ctx.cat.backColor = kWhite;
    return DbOk;
}

int saveCategory(Context& ctx, bool inserting)
{
    Managers& m = managers(ctx);
    ctx.cat.decription = ctx.cat.decription.left(25);
    return inserting ? m.categories.insert() : m.categories.update();
}

int cancelCategory(Context& ctx)
{
    return managers(ctx).categories.cancelAutoInc();
}

int deleteCategory(Context& ctx, bool confirm)
{
    // Refused before the relation manager is reached, so confirm asks nothing for these rows.
    if (isNoCategoryRow(ctx.cat) || ctx.cat.sysId <= 0)
        return DbRefused;
    return managers(ctx).relations.deleteCategory(confirm);
}

} // namespace kn
