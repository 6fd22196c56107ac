// The quick note's rules: the drawer of its look, its caption, and filing the
// note as a new entry through the Notes file manager over a real SQLite file.
#include "drawers/quicknote/quicknote.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/util/storedtext.h"
#include "drawers/drawerfixture.h"

using namespace kn;
using ktest::q;

namespace {

TEST(QuickNoteRules, DrawerOfTheParameter)
{
    const struct {
        const char* parameter;
        int drawer;
    } cases[] = {{"9", 4}, {"3", 3}, {"1", 1}, {"8", 8}, {"0", 4}, {"12", 4}, {"", 4}, {"x", 4}};
    for (const auto& c : cases)
        EXPECT_EQ(quickNoteDrawer(q(c.parameter)), c.drawer) << c.parameter;
}

TEST(QuickNoteRules, CaptionShowsTheTrimmedTitleAndWhenTheNoteWasStarted)
{
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(quickNoteCaption(QString(), at), q("Note - 3/5/2026 - 2:07 PM"));
    EXPECT_EQ(quickNoteCaption(q("   "), at), q("Note - 3/5/2026 - 2:07 PM"));
    EXPECT_EQ(quickNoteCaption(q("  Shopping  "), at), q("Shopping - 3/5/2026 - 2:07 PM"));
}

class QuickNoteSave : public ktest::DrawerFixture {
protected:
    int notesCount()
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        return c.count();
    }
    NotesRecord stored(int32_t id)
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().sysId = id;
        EXPECT_EQ(c.fetch(SysIdKey), DbOk);
        return c.rec();
    }
};

TEST_F(QuickNoteSave, FilesTheNoteInTheChosenDrawerWithItsFlags)
{
    QuickNoteFields f{q("Call the plumber"), q("Tuesday\nafter 3"), true, true, false};
    const QuickNoteSaved r = saveQuickNote(*ctx, f, 5);
    ASSERT_EQ(r.result, QuickNoteResult::Saved);
    const NotesRecord e = stored(r.id);
    EXPECT_EQ(e.nDate, 5);
    EXPECT_EQ(e.nName.trimmed(), q("Call the plumber"));
    EXPECT_EQ(QString::fromUtf8(e.nNote).left(15), q("Tuesday\nafter 3"));
    EXPECT_EQ(e.fixedFont, 1);
    EXPECT_EQ(e.lrScroll, 1);
    EXPECT_EQ(e.udScroll, 0);
    EXPECT_EQ(e.specialGroup, 1);

    // A second note is a separate entry.
    const QuickNoteSaved second = saveQuickNote(*ctx, QuickNoteFields{q("Other"), q("x")}, 7);
    ASSERT_EQ(second.result, QuickNoteResult::Saved);
    EXPECT_NE(second.id, r.id);
    EXPECT_EQ(notesCount(), 2);
}

TEST_F(QuickNoteSave, TheTextIsFiledWholeOrNotAtAll)
{
    // Every script reads back as typed; 1999 characters fit.
    const QString text = q("Café crème, Ελληνικά 👍🏽\n") + QString(1999 - 24, QLatin1Char('a'));
    ASSERT_EQ(storedTextCharacters(text), kQuickNoteTextMax);
    const QuickNoteSaved r = saveQuickNote(*ctx, QuickNoteFields{q("Long"), text}, 1);
    ASSERT_EQ(r.result, QuickNoteResult::Saved);
    EXPECT_EQ(decodeStoredText(stored(r.id).nNote), text);

    // One character more, or more bytes than an entry holds: nothing is written, nothing cut.
    for (const QString& tooLong : {QString(text + q("b")), q("👍").repeated(1537)}) {
        EXPECT_EQ(saveQuickNote(*ctx, QuickNoteFields{q("Too long"), tooLong}, 1).result, QuickNoteResult::TooLong);
        EXPECT_EQ(notesCount(), 1);
    }
    EXPECT_EQ(limitQuickNoteText(q("👍").repeated(1537)), q("👍").repeated(1536)) << "6144 bytes, whole characters";
}

TEST_F(QuickNoteSave, NothingStaysBehindWhenRefused)
{
    QStringList messages;
    setMessageHook([&](const MessageRequest& m) {
        messages << m.text;
        return 1;
    });
    // A blank title writes nothing.
    EXPECT_EQ(saveQuickNote(*ctx, QuickNoteFields{q("   "), q("text")}, 1).result, QuickNoteResult::NoTitle);
    // No note drawer (a cancelled pick, or a drawer that holds no notes): the number is given back.
    EXPECT_EQ(saveQuickNote(*ctx, QuickNoteFields{q("T"), q("text")}, 0).result, QuickNoteResult::NoDrawer);
    EXPECT_EQ(saveQuickNote(*ctx, QuickNoteFields{q("T"), q("text")}, 2).result, QuickNoteResult::NoDrawer);
    // A refused completion gives the primed number back too.
    managers(*ctx).notes.hooks.beforeUpdate = [](NotesRecord&) { return false; };
    EXPECT_EQ(saveQuickNote(*ctx, QuickNoteFields{q("T"), q("text")}, 1).result, QuickNoteResult::Failed);
    EXPECT_EQ(notesCount(), 0);
    setMessageHook({});
}

} // namespace
