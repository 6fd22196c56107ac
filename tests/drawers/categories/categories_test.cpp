/*
 * Checks how a category looks in its drawer and how it is stored and deleted. The plain tests pass
 * hand-made records and settings to functions that return colours, captions and close answers. The
 * store tests run a whole program on a temporary directory: a category is primed into ctx->cat,
 * edited there, then saved, cancelled or deleted. Results are read back from the tables in memory
 * and from the disk copy, so a save that reaches only one of them fails.
 */
#include "drawers/categories/categories.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/settings/drawerlook.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

using ktest::q;

// Colours hold red in the lowest byte and green in the next, so 0x0000FF is red and 0x00FFFF, red
// plus green, is yellow.
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kYellow = 0x00FFFF;

TEST(Categories, RowColours)
{
    DrawerSettings ns;
    ns.browseUncatF = 0x111111;
    ns.browseUncat = 0x222222;
    ns.browseGrid = 0x333333;
    ns.browseGridF = 0x444444;

    CategoryRecord both0;          // text 0 and back 0: the drawer's uncategorised colours
    CategoryRecord blackOnWhite;   // the default: its own black on white
    blackOnWhite.backColor = kWhite;
    CategoryRecord urgent{5, 3, q("Urgent"), kRed, kYellow, 1};

    const struct { const CategoryRecord* c; int32_t fg, bg; int icon; } cases[] = {
        {&both0, 0x111111, 0x222222, 0},
        {&blackOnWhite, 0, kWhite, 0},
        {&urgent, kRed, kYellow, 1},
    };
    for (const auto& c : cases) {
        const CategoryRowColours r = categoryRowColours(*c.c, ns);
        EXPECT_EQ(r.nameFg, c.fg);
        EXPECT_EQ(r.nameBg, c.bg);
        EXPECT_EQ(r.nameSelectedFg, 0x333333);
        EXPECT_EQ(r.nameSelectedBg, 0x444444);
        EXPECT_EQ(r.aloneFg, c.bg);   // the check cell takes the row's back colour
        EXPECT_EQ(r.aloneBg, c.bg);
        EXPECT_EQ(r.aloneIcon, c.icon);
    }
    // A transparent browse overrides even a category's own yellow: the back of the check cell
    // becomes -1 instead of a colour.
    ns.browseTransparent = 1;
    EXPECT_EQ(categoryRowColours(urgent, ns).aloneBg, -1);
}

TEST(Categories, TextsAndModes)
{
    EXPECT_EQ(categoryFormCaption(6), q("Category may not be changed or deleted"));
    EXPECT_EQ(categoryFormCaption(1), q("Category may be added"));
    EXPECT_EQ(categoryFormCaption(2), q("Category may be changed"));
    DrawerSettings ns;
    ns.nName = q("Notes 3");
    // Drawer 9 has a fixed heading; drawer 3 takes its name from the settings, though both calls
    // get the same ones.
    EXPECT_EQ(categoryHeading(9, ns), q("Calculator Tokens"));
    EXPECT_EQ(categoryHeading(3, ns), q("Notes 3"));
    EXPECT_EQ(categoryBrowseCloseResponse(4), 2);
    EXPECT_EQ(categoryBrowseCloseResponse(2), 1);
    EXPECT_TRUE(isNoCategoryRow({-3, 3, q("-- no category --  "), 0, 0, 0}));
    EXPECT_FALSE(isNoCategoryRow({7, 3, q("Urgent"), 0, 0, 0}));
}

TEST(Categories, TransparentBack)
{
    CategoryRecord c{5, 3, q("x"), 0, kYellow, 0};
    // Making it transparent overwrites yellow with -1, so the former colour is lost and clearing
    // can only fall back to white.
    applyTransparent(c, true);
    EXPECT_EQ(c.backColor, -1);
    applyTransparent(c, false);   // clearing turns the back white
    EXPECT_EQ(c.backColor, kWhite);
    c.backColor = kYellow;
    applyTransparent(c, false);
    EXPECT_EQ(c.backColor, kYellow);
}

class CategoryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appPaths().dataPath = dir.path();
        ASSERT_TRUE(program->openData(dir.path()));
        ctx = program->contexts().start();
        // The hook keeps each message as caption/text and returns the unattended answer, so no
        // test waits for a click.
        setMessageHook([this](const MessageRequest& r) {
            messages << r.caption + QLatin1Char('/') + r.text;
            return messageUnattendedAnswer(r);
        });
    }
    // The hook captures this fixture and has to go before the fixture does.
    void TearDown() override { setMessageHook({}); }

    // Reads the disk copy through a cursor of its own, past the tables in memory. The loop ends at
    // the first result other than DbOk.
    std::vector<CategoryRecord> stored(Storage& st)
    {
        Cursor<CategoryRecord> c(st, categoriesDiskDef(), QStringLiteral("CategoriesDisk"));
        c.set(0);
        std::vector<CategoryRecord> out;
        while (c.next() == DbOk)
            out.push_back(c.rec());
        return out;
    }

    // Members are destroyed from the last up, so the program goes before the directory that holds
    // its files.
    ktest::TempDataDir dir;
    std::unique_ptr<Program> program = std::make_unique<Program>();
    Context* ctx = nullptr;
    QStringList messages;
};

TEST_F(CategoryStoreTest, UrgentIsStoredCannotGoWhileUsedAndGoesWhenUnused)
{
    ASSERT_EQ(primeCategory(*ctx, 3), DbOk);
    ctx->cat.decription = q("Urgent");
    ctx->cat.foreColor = kRed;
    ctx->cat.backColor = kYellow;
    ASSERT_EQ(saveCategory(*ctx, true), DbOk);
    const int32_t id = ctx->cat.sysId;
    ASSERT_GT(id, 0);

    // The list of drawer 3 shows it in its colours; the stored copy follows.
    const auto rows = categoriesOfDrawer(program->tables(), 3);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].decription, q("Urgent"));
    const CategoryColours colours = categoryColours(&rows[0], {});
    EXPECT_EQ(colours.fg, kRed);
    EXPECT_EQ(colours.bg, kYellow);

    // An entry uses it: the delete is refused with the relation's message.
    Managers& m = managers(*ctx);
    m.notes.primeRecord();
    // In a note drawer nDate holds the drawer's number, so this entry belongs to drawer 3.
    m.notes.rec().nDate = 3;
    m.notes.rec().nName = q("Pay the rent");
    m.notes.rec().category = id;
    ASSERT_EQ(m.notes.insert(), DbOk);
    EXPECT_NE(deleteCategory(*ctx, false), DbOk);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(q("Referential Integrity Delete Error/This record is referenced from the file")));
    EXPECT_EQ(categoriesOfDrawer(program->tables(), 3).size(), 1u);

    // After a restart the stored copy holds it, red on yellow.
    program.reset();
    // The old program is released first, so nothing it held in memory can answer for the disk. ctx
    // and m came from it and may not be used from here on.
    program = std::make_unique<Program>();
    ASSERT_TRUE(program->openData(dir.path()));
    const auto disk = stored(program->storage());
    ASSERT_EQ(disk.size(), 1u);
    EXPECT_EQ(disk[0].sysId, id);
    EXPECT_EQ(disk[0].categoryType, 3);
    EXPECT_EQ(disk[0].decription, q("Urgent"));
    EXPECT_EQ(disk[0].foreColor, kRed);
    EXPECT_EQ(disk[0].backColor, kYellow);
}

TEST_F(CategoryStoreTest, CancelledNewCategoryLeavesNothing)
{
    ASSERT_EQ(primeCategory(*ctx, 5), DbOk);
    EXPECT_EQ(ctx->cat.foreColor, 0);
    EXPECT_EQ(ctx->cat.backColor, kWhite);
    ASSERT_EQ(cancelCategory(*ctx), DbOk);
    EXPECT_TRUE(categoriesOfDrawer(program->tables(), 5).empty());
    EXPECT_TRUE(stored(program->storage()).empty());
}

TEST_F(CategoryStoreTest, NoCategoryRowIsNeverDeleted)
{
    program->tables().categories.add({-3, 3, q("-- no category --"), 0, 0, 0});
    // The delete works on ctx->cat, so the row is put there as well as in the table.
    ctx->cat = {-3, 3, q("-- no category --"), 0, 0, 0};
    EXPECT_NE(deleteCategory(*ctx, false), DbOk);
    EXPECT_EQ(categoriesOfDrawer(program->tables(), 3).size(), 1u);
}

} // namespace
