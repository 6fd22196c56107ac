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
#include <sys/wait.h>
#include <unistd.h>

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

// Runs work in a child process whose files go through the power-cut layer:
// the power goes at sync cutAt (0: never, and no sync reaches the disk, which
// keeps the test fast). Returns the syncs made and what work wrote.
struct ChildRun {
    int syncs = 0;
    QString said;
};

ChildRun inChild(const QString& folder, int cutAt, Cut cut, const std::function<QString()>& work)
{
    ktest::beforeFork();
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        g_fd = fds[1];
        installSqliteLayer();
        installFileLayer();
        g_disk.cutAt = cutAt;
        g_disk.cut = cut;
        g_disk.root = QDir(folder).absolutePath();
        g_disk.arm();
        const QByteArray said = work().toUtf8();
        if (cutAt == g_disk.syncs + 1)
            g_disk.powerCut();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], said.constData(), size_t(said.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildRun run;
    QByteArray out;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 77)) << status;
    // The syncs come first, one 's' each.
    while (out.startsWith('s')) {
        ++run.syncs;
        out.remove(0, 1);
    }
    run.said = QString::fromUtf8(out);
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
    ASSERT_EQ(clean.said, QString());
    ASSERT_GT(clean.syncs, 4);
    RecordProperty("syncs", clean.syncs);
    for (int at = 1; at <= clean.syncs + 1; ++at) {
        for (Cut cut : {Cut::Kill, Cut::Lose, Cut::Reorder}) {
            if (at > clean.syncs && cut == Cut::Kill)
                continue;
            SCOPED_TRACE(QStringLiteral("%1 at sync %2 of %3")
                             .arg(QLatin1String(cut == Cut::Kill ? "kill" : cut == Cut::Lose ? "power cut, unsynced lost" : "power cut, reordered"))
                             .arg(at)
                             .arg(clean.syncs)
                             .toStdString());
            copyFolder(original, work);
            inChild(work, at, cut, start);
            EXPECT_EQ(inChild(work, 0, Cut::Kill, check).said.toStdString(), "");
        }
    }
}

} // namespace
