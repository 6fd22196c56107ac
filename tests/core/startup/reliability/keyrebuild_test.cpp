// The start that builds a file's damaged keys again, broken off at every one
// of its syncs: by a kill, and by a power cut that loses or reorders what was
// not synced. The start after it ends with every key and trigger the files of
// this version hold, whole files, and every row.
#include "core/dictionary/cursor.h"
#include "support/powercutdisk.h"
#include "support/storecheck.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>

using namespace kn;
using namespace ktest::powercut;

namespace {

constexpr int kEntries = 200;
constexpr int kLogs = 400;

// schema.name of every key and trigger the files in the folder hold.
std::set<QString> keysIn(Storage& st)
{
    std::set<QString> out;
    for (const char* schema : {"notes", "logfile", "category", "formulas", "tagset", "tagfile", "tagfilep"}) {
        SqlStatement* q = st.db().prepare(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type IN ('index','trigger') "
                                                         "AND sql IS NOT NULL").arg(QLatin1String(schema)));
        q->bind({});
        while (q->step() == 1)
            out.insert(QLatin1String(schema) + QLatin1Char('.') + q->columnText(0));
        q->reset();
    }
    return out;
}

// Runs a start in a child process whose files go through the power-cut
// layers: the power goes at sync cutAt (0: never, and no sync reaches the
// disk, which keeps the test fast). Answers the syncs made and what work said.
ChildRun inChild(const QString& folder, int cutAt, Cut cut, const std::function<QString()>& work)
{
    ChildRun run = runInChild(folder, cutAt, cut, [&work](QByteArray& said) {
        said = work().toUtf8();
        return 0;
    });
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 77) << run.exitCode;
    return run;
}

TEST(KeyRebuild, BrokenOffAtAnyStepItEndsWithEveryKeyAndRow)
{
    ktest::TempDataDir dir;
    const QString original = dir.file(QStringLiteral("original"));
    const QString work = dir.file(QStringLiteral("work"));
    std::set<QString> keys;
    {
        Storage st;
        ASSERT_TRUE(st.open(original));
        keys = keysIn(st);
        SqlTransaction tx(st.db());
        ASSERT_TRUE(st.db().exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < %1) "
                                                "INSERT INTO notes.Notes(NDate, TIME, NName, NNote) SELECT 80000+i, 1+i, "
                                                "'Appointment ' || i, x'' FROM c").arg(kEntries - 1)));
        ASSERT_TRUE(st.db().exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < %1) "
                                                "INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, LogDate, LOGTIME, Description) "
                                                "SELECT 1 + i % 2, 3, 80000+i, 1000+i, printf('Log %d', i) FROM c").arg(kLogs - 1)));
        ASSERT_TRUE(tx.commit());
    }
    ASSERT_GT(keys.size(), 20u);
    // A page of a key of each file damaged, and the mark a session leaves
    // when it meets that.
    ASSERT_TRUE(ktest::spoilLeafPage(original + QStringLiteral("/MyNotes.nkf"), "MYN_DATEKEY", 1));
    ASSERT_TRUE(ktest::spoilLeafPage(original + QStringLiteral("/LogFile.nkf"), "LOG_MYNSysIDKey", 1));
    for (const char* file : {"MyNotes.nkf", "LogFile.nkf"})
        ASSERT_TRUE(QFile(original + QLatin1Char('/') + Storage::damageMarkName(QLatin1String(file))).open(QIODevice::WriteOnly));

    const auto start = [&work] {
        Storage st;
        return st.open(work) ? QString() : st.errorText();
    };
    // What the start after the cut holds against the whole folder it should leave.
    const auto check = [&work, &keys] {
        Storage st;
        if (!st.open(work))
            return st.errorText();
        QStringList wrong;
        const std::set<QString> held = keysIn(st);
        std::set<QString> missing;
        std::set_difference(keys.begin(), keys.end(), held.begin(), held.end(), std::inserter(missing, missing.end()));
        if (!missing.empty())
            wrong << QStringLiteral("missing: ") + QStringList(missing.begin(), missing.end()).join(u' ');
        for (const char* schema : {"notes", "logfile"})
            if (const QString v = ktest::integrity(st, schema); v != QLatin1String("ok"))
                wrong << QLatin1String(schema) + QStringLiteral(": ") + v;
        if (const int64_t n = ktest::scalar(st, QStringLiteral("SELECT count(*) FROM notes.Notes INDEXED BY MYN_DATEKEY WHERE NDate>=80000"));
            n != kEntries)
            wrong << QStringLiteral("%1 entries by date").arg(n);
        if (const int64_t n = ktest::scalar(st, QStringLiteral("SELECT count(*) FROM logfile.LogFile")); n != kLogs)
            wrong << QStringLiteral("%1 logs").arg(n);
        if (QFile::exists(work + QLatin1Char('/') + Storage::damageMarkName(QStringLiteral("MyNotes.nkf"))))
            wrong << QStringLiteral("the mark is left");
        return wrong.join(u'\n');
    };

    copyFolder(original, work);
    const ChildRun clean = inChild(work, 0, Cut::Kill, start);
    ASSERT_EQ(clean.said, QByteArray());
    ASSERT_GT(clean.syncs, 4);
    RecordProperty("syncs", clean.syncs);
    forEveryCut(clean.syncs, [&](int at, Cut cut, const std::string& where) {
        SCOPED_TRACE(where);
        copyFolder(original, work);
        inChild(work, at, cut, start);
        EXPECT_EQ(inChild(work, 0, Cut::Kill, check).said.toStdString(), "");
    });
}

} // namespace
