// Save tags with "Clear previously saved tags first?" answered Yes, broken
// off at every sync of the save by a kill, and by a power cut that loses or
// reorders what was not synced. Whatever the point, the list is left whole:
// its count is the ids it holds, and they are ids of the old list or of the
// new one; a save that was done holds the new ids alone.
#include "core/look/message.h"
#include "core/registry/context.h"
#include "core/startup/program.h"
#include "drawers/tags/tagmanager.h"
#include "drawers/tags/tagsets.h"
#include "support/powercutdisk.h"
#include "support/storecheck.h"
#include "support/testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <optional>
#include <set>

using namespace kn;
using namespace ktest::powercut;

namespace {

constexpr int kToday = 80000;
constexpr int16_t kList = -1;

// The program on a data folder, with its main context.
struct Session {
    explicit Session(const QString& dataDir)
    {
        opened = program.openData(dataDir);
        ctx = program.contexts().start();
        program.mainThread = ctx->threadNumber();
    }
    ~Session() { program.contexts().end(ctx); }
    Program program;
    Context* ctx = nullptr;
    bool opened = false;
};

std::vector<int32_t> idsFrom(int32_t first, int n)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n; ++i)
        out.push_back(first + i);
    return out;
}

// What the cut left of the list: empty when it is whole.
QString listProblems(const QString& folder, const std::set<int32_t>& old, const std::set<int32_t>& now, bool done)
{
    Storage st;
    if (!st.open(folder))
        return st.errorText();
    QStringList wrong;
    std::set<int32_t> held;
    SqlStatement* q = st.db().prepare(QStringLiteral("SELECT PTR FROM tagfile.TagFile_ WHERE Usr=0 AND Tbl=?"));
    q->bind({int64_t(kList)});
    while (q->step() == 1)
        held.insert(int32_t(q->columnInt(0)));
    q->reset();
    const int64_t count = ktest::scalar(st, QStringLiteral("SELECT COUNT FROM tagset.TagSet_ WHERE TBL=?"), kList);
    if (count != int64_t(held.size()))
        wrong << QStringLiteral("the list counts %1 and holds %2 ids").arg(count).arg(held.size());
    for (int32_t id : held)
        if (!old.count(id) && !now.count(id)) {
            wrong << QStringLiteral("it holds %1, of neither list").arg(id);
            break;
        }
    if (done && held != now)
        wrong << QStringLiteral("the save was done, and the list holds %1 ids").arg(held.size());
    if (const QString v = ktest::integrity(st, "tagfile"); v != QLatin1String("ok"))
        wrong << v;
    return wrong.join(u'\n');
}

TEST(TagSaveCut, AClearingSaveBrokenOffAnywhereLeavesAListThatCountsWhatItHolds)
{
    setMessageHook([](const MessageRequest& r) { return messageUnattendedAnswer(r); });
    ktest::TempDataDir dir;
    const QString original = dir.file(QStringLiteral("original"));
    const QString work = dir.file(QStringLiteral("work"));
    const std::vector<int32_t> old = idsFrom(1, 3000);
    // A batch takes at least 1024 ids and at first 4096: the clearing, then
    // 4096 ids, then the 904 left, whatever the machine's speed.
    const std::vector<int32_t> now = idsFrom(5001, 5000);
    {
        Session s(original);
        ASSERT_TRUE(s.opened);
        ASSERT_EQ(addTagSet(*s.ctx, 3, QStringLiteral("Customers"), kToday - 10), kList);
        tagManager().freeAllTags();
        tagManager().setTags(kMainTagTable, old);
        ASSERT_TRUE(saveTagSet(*s.ctx, kList, true, kToday - 10));
        tagManager().freeAllTags();
    }
    // The save as Save tags runs it, in its batches (each as short as it
    // goes, so that there are several).
    std::optional<Session> session;
    const auto open = [&session, &work, &now] {
        session.emplace(work);
        tagManager().freeAllTags();
        tagManager().setTags(kMainTagTable, now);
    };
    const auto save = [&session](QByteArray& said) {
        if (!session->opened)
            return 90;
        TagListSave run(*session->ctx, kList, true, kToday);
        int batches = 0;
        for (; run.step(0); ++batches)
            ;
        said = QByteArray::number(batches + 1);
        return run.failed() ? 1 : 0;
    };
    const std::set<int32_t> oldSet(old.begin(), old.end()), nowSet(now.begin(), now.end());

    copyFolder(original, work);
    const ChildRun clean = runInChild(work, 0, Cut::Kill, save, open);
    ASSERT_EQ(clean.exitCode, 0);
    ASSERT_EQ(clean.said.toInt(), 3) << "the clearing and the ids in batches of their own";
    ASSERT_GT(clean.syncs, 3);
    EXPECT_EQ(listProblems(work, oldSet, nowSet, true).toStdString(), "");
    RecordProperty("syncs", clean.syncs);
    forEveryCut(clean.syncs, [&](int at, Cut cut, const std::string& where) {
        SCOPED_TRACE(where);
        copyFolder(original, work);
        const ChildRun run = runInChild(work, at, cut, save, open);
        EXPECT_TRUE(run.exitCode == 77 || run.exitCode == 0) << run.exitCode;
        EXPECT_EQ(listProblems(work, oldSet, nowSet, run.exitCode == 0).toStdString(), "");
    });
    setMessageHook({});
}

} // namespace
