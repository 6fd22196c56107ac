// Save tags with "Clear previously saved tags first?" answered Yes, and the
// delete of a saved list, broken off at every sync by a kill, and by a power
// cut that loses or reorders what was not synced (the old ids' clearing
// after the commit included). Whatever the point, the list is the old one
// or the new one, whole and counting its ids (a delete: the list whole, or
// no list); a run that was done leaves the new.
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

// What the cut left of the list "Customers": empty when it is the old one
// or the new one (for a delete, `now` is empty: the list whole, or no list),
// whole and counting its ids. Ids the run left to no list (its old ids after
// the commit) are no list's, and are cleared later.
QString listProblems(const QString& folder, const std::set<int32_t>& old, const std::set<int32_t>& now, bool remove, bool done)
{
    Storage st;
    if (!st.open(folder))
        return st.errorText();
    QStringList wrong;
    const bool listed = ktest::scalar(st, QStringLiteral("SELECT count(*) FROM tagset.TagSet_ WHERE Description='Customers'")) == 1;
    const int64_t number = listed ? ktest::scalar(st, QStringLiteral("SELECT TBL FROM tagset.TagSet_ WHERE Description='Customers'")) : 0;
    std::set<int32_t> held;
    SqlStatement* q = st.db().prepare(QStringLiteral("SELECT PTR FROM tagfile.TagFile_ WHERE Usr=0 AND Tbl=?"));
    q->bind({number});
    while (listed && q->step() == 1)
        held.insert(int32_t(q->columnInt(0)));
    q->reset();
    if (listed) {
        const int64_t count = ktest::scalar(st, QStringLiteral("SELECT COUNT FROM tagset.TagSet_ WHERE TBL=?"), number);
        if (count != int64_t(held.size()))
            wrong << QStringLiteral("the list counts %1 and holds %2 ids").arg(count).arg(held.size());
        if (held != old && (remove || held != now))
            wrong << QStringLiteral("it holds %1 ids, neither the old list (%2) nor the new one (%3)").arg(held.size()).arg(old.size()).arg(now.size());
        if (done && (remove || held != now))
            wrong << QStringLiteral("the run was done, and the list holds %1 ids").arg(held.size());
    } else if (!remove) {
        wrong << QStringLiteral("the list is gone");
    }
    if (const QString v = ktest::integrity(st, "tagfile"); v != QLatin1String("ok"))
        wrong << v;
    return wrong.join(u'\n');
}

// Every cut of the run in the child (a save with clear first, or the
// delete), from the list of `old` ids (the new ones flagged).
void cutEverywhere(bool remove)
{
    setMessageHook([](const MessageRequest& r) { return messageUnattendedAnswer(r); });
    ktest::TempDataDir dir;
    const QString original = dir.file(QStringLiteral("original"));
    const QString work = dir.file(QStringLiteral("work"));
    // The run commits once, however many chunks of ids it writes.
    const std::vector<int32_t> old = idsFrom(1, 3000);
    const std::vector<int32_t> now = remove ? std::vector<int32_t>{} : idsFrom(5001, 5000);
    {
        Session s(original);
        ASSERT_TRUE(s.opened);
        ASSERT_EQ(addTagSet(*s.ctx, 3, QStringLiteral("Customers"), kToday - 10), kList);
        tagManager().freeAllTags();
        tagManager().setTags(kMainTagTable, old);
        ASSERT_TRUE(saveTagSet(*s.ctx, kList, true, kToday - 10));
        tagManager().freeAllTags();
    }
    std::optional<Session> session;
    const auto open = [&session, &work, &now] {
        session.emplace(work);
        tagManager().freeAllTags();
        tagManager().setTags(kMainTagTable, now);
    };
    const auto run = [&session, remove](QByteArray&) {
        if (!session->opened)
            return 90;
        const auto w = remove ? TagListWrite::remove(*session->ctx, kList) : TagListWrite::save(*session->ctx, kList, true, kToday);
        w->runToEnd();
        return w->outcome() == TagListWrite::Outcome::Done ? 0 : 1;
    };
    const std::set<int32_t> oldSet(old.begin(), old.end()), nowSet(now.begin(), now.end());

    copyFolder(original, work);
    const ChildRun clean = runInChild(work, 0, Cut::Kill, run, open);
    ASSERT_EQ(clean.exitCode, 0);
    ASSERT_GT(clean.syncs, 2);
    EXPECT_EQ(listProblems(work, oldSet, nowSet, remove, true).toStdString(), "");
    ::testing::Test::RecordProperty("syncs", clean.syncs);
    forEveryCut(clean.syncs, [&](int at, Cut cut, const std::string& where) {
        SCOPED_TRACE(where);
        copyFolder(original, work);
        const ChildRun cutRun = runInChild(work, at, cut, run, open);
        EXPECT_TRUE(cutRun.exitCode == 77 || cutRun.exitCode == 0) << cutRun.exitCode;
        EXPECT_EQ(listProblems(work, oldSet, nowSet, remove, cutRun.exitCode == 0).toStdString(), "");
    });
    setMessageHook({});
}

TEST(TagSaveCut, AClearingSaveBrokenOffAnywhereLeavesTheOldListOrTheNewWhole)
{
    cutEverywhere(false);
}

TEST(TagSaveCut, ADeleteBrokenOffAnywhereLeavesTheListWholeOrGoneWhole)
{
    cutEverywhere(true);
}

} // namespace
