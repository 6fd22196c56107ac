// The log file or the file of saved tags missing, or of no bytes, at a start
// whose other files hold what hung on them: the start makes it anew, empty,
// and says once which file it was and what is gone with it, offering nothing
// that sets a file aside. The first start that gets that far says it,
// whatever broke off the ones before (a kill at any step, another file's
// damage, a full disk), and names the file as it was before them. A first
// start, with nothing that hung on them, and the start after, say nothing.
#include "core/dictionary/cursor.h"
#include "core/look/message.h"
#include "core/startup/program.h"
#include "core/startup/reliability/keyedrows.h"
#include "support/fulldisk.h"
#include "support/powercutdisk.h"
#include "support/storecheck.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

using namespace kn;

namespace {

using ktest::kKeyedEntries;

void lose(const QString& path, bool noBytes)
{
    if (noBytes) {
        QFile f(path);
        ASSERT_TRUE(f.resize(0));
    } else {
        ASSERT_TRUE(QFile::remove(path));
    }
}

struct StartBox {
    QString caption;
    QString text;
    QString buttons;
};

// The boxes of one start, each answered with its default.
std::vector<StartBox> boxesOfAStart(const QString& folder, bool opens = true)
{
    std::vector<StartBox> boxes;
    setMessageHook([&boxes](const MessageRequest& r) {
        boxes.push_back({r.caption, r.text, r.buttons});
        return messageUnattendedAnswer(r);
    });
    {
        Program program;
        EXPECT_EQ(program.openData(folder), opens) << program.storageError().toStdString();
    }
    setMessageHook({});
    return boxes;
}

std::string shown(const std::vector<StartBox>& boxes)
{
    std::string out;
    for (const StartBox& b : boxes)
        out += QString(b.caption + QStringLiteral(": ") + b.text + u'\n').toStdString();
    return out;
}

struct LostFile {
    const char* name;
    const char* file;
    bool noBytes;
    const char* caption;
    const char* says;   // what the box says of the file and of what is gone
};

void PrintTo(const LostFile& c, std::ostream* os) { *os << c.name; }

const LostFile kLostFiles[] = {
    {"LogFileMissing", "LogFile.nkf", false, "Log file missing",
     "The log file LogFile.nkf was missing when Kestrelon started, while the entries file MyNotes.nkf holds 40 entries."},
    {"LogFileOfNoBytes", "LogFile.nkf", true, "Log file missing",
     "The log file LogFile.nkf was empty (it held 0 bytes) when Kestrelon started"},
    {"SavedTagsMissing", "Tagfile_.nkf", false, "Saved tags missing",
     "The file of saved tags Tagfile_.nkf was missing when Kestrelon started, while Tagset_.nkf holds 1 saved tag list that counts 40 ids."},
    {"SavedTagsOfNoBytes", "Tagfile_.nkf", true, "Saved tags missing",
     "The file of saved tags Tagfile_.nkf was empty (it held 0 bytes) when Kestrelon started"},
};

class LostFileTest : public ::testing::TestWithParam<LostFile> {
protected:
    ktest::TempDataDir dir;
};

TEST_P(LostFileTest, IsMadeEmptyAndSaidOnce)
{
    const LostFile& c = GetParam();
    ktest::makeEntriesWithLogsAndTags(dir.path());
    lose(dir.file(QLatin1String(c.file)), c.noBytes);

    const std::vector<StartBox> boxes = boxesOfAStart(dir.path());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QLatin1String(c.caption));
    EXPECT_TRUE(boxes[0].text.contains(QLatin1String(c.says))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Folder: ") + dir.path())) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].buttons, QString()) << "OK alone: nothing is set aside";
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.damaged*"), QStringLiteral("*.aside*")}, QDir::Files), QStringList());
    EXPECT_GT(QFileInfo(dir.file(QLatin1String(c.file))).size(), 0);

    EXPECT_TRUE(boxesOfAStart(dir.path()).empty()) << "said once";
    Storage st;
    ASSERT_TRUE(st.open(dir.path()));
    EXPECT_EQ(ktest::scalar(st, QStringLiteral("SELECT count(*) FROM notes.Notes")), kKeyedEntries);
    EXPECT_EQ(ktest::scalar(st, QStringLiteral("SELECT COUNT FROM tagset.TagSet_ WHERE TBL=-1")), kKeyedEntries);
}

INSTANTIATE_TEST_SUITE_P(Ways, LostFileTest, ::testing::ValuesIn(kLostFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LostFileStart, NothingIsSaidWhenNothingHungOnTheFile)
{
    // A first start.
    ktest::TempDataDir first;
    EXPECT_TRUE(boxesOfAStart(first.path()).empty());
    EXPECT_TRUE(boxesOfAStart(first.path()).empty());

    // No entries for the logs; a saved list that counts no ids.
    ktest::TempDataDir empty;
    {
        Storage st;
        ASSERT_TRUE(st.open(empty.path()));
        ASSERT_TRUE(st.db().exec(QStringLiteral("INSERT INTO tagset.TagSet_(TBL, Source, COUNT, Description) VALUES(-1, '03', 0, 'None yet')")));
    }
    lose(empty.file(QStringLiteral("LogFile.nkf")), false);
    lose(empty.file(QStringLiteral("Tagfile_.nkf")), true);
    EXPECT_TRUE(boxesOfAStart(empty.path()).empty());
}

TEST(LostFileStart, BothFilesLostAreSaidInOneBox)
{
    ktest::TempDataDir dir;
    ktest::makeEntriesWithLogsAndTags(dir.path());
    lose(dir.file(QStringLiteral("LogFile.nkf")), false);
    lose(dir.file(QStringLiteral("Tagfile_.nkf")), false);
    const std::vector<StartBox> boxes = boxesOfAStart(dir.path());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Table files missing"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("LogFile.nkf was missing"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Tagfile_.nkf was missing"))) << boxes[0].text.toStdString();
}

// Entries, logs and a saved tag list as makeEntriesWithLogsAndTags makes
// them, with counts in the thousands: 1,040 entries, a list that counts
// 6,401 ids.
void makeThousands(const QString& folder)
{
    ktest::makeEntriesWithLogsAndTags(folder);
    Storage st;
    ASSERT_TRUE(st.open(folder));
    ASSERT_TRUE(st.db().exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < 999) "
                                            "INSERT INTO notes.Notes(NDate, NName) SELECT 3, 'More ' || i FROM c")));
    ASSERT_TRUE(st.db().exec(QStringLiteral("UPDATE tagset.TagSet_ SET COUNT = 6401 WHERE TBL = -1")));
}

struct KilledCase {
    const char* name;
    const char* file;
    const char* caption;
    const char* says;
};

void PrintTo(const KilledCase& c, std::ostream* os) { *os << c.name; }

const KilledCase kKilledCases[] = {
    {"LogFile", "LogFile.nkf", "Log file missing",
     "The log file LogFile.nkf was missing when Kestrelon started, while the entries file MyNotes.nkf holds 1,040 entries."},
    {"SavedTags", "Tagfile_.nkf", "Saved tags missing",
     "The file of saved tags Tagfile_.nkf was missing when Kestrelon started, while Tagset_.nkf holds 1 saved tag list that "
     "counts 6,401 ids."},
};

class LostFileKilled : public ::testing::TestWithParam<KilledCase> {};

// A start killed at each of its syncs while it makes the missing file anew
// (its mark kept, the file made, its tables committed, the box said, the mark
// removed): the start after it says the file was missing, unless the killed
// one had said it already.
TEST_P(LostFileKilled, IsSaidByTheNextStartWhereverTheStartThatMadeItWasKilled)
{
    using namespace ktest::powercut;
    const KilledCase& c = GetParam();
    ktest::TempDataDir dir;
    const QString original = dir.file(QStringLiteral("original"));
    const QString work = dir.file(QStringLiteral("work"));
    const QString shownMark = dir.file(QStringLiteral("shown"));
    makeThousands(original);
    lose(original + QLatin1Char('/') + QLatin1String(c.file), false);
    const auto start = [&work, &shownMark](QByteArray&) {
        setMessageHook([&shownMark](const MessageRequest& r) {
            QFile(shownMark).open(QIODevice::WriteOnly);
            return messageUnattendedAnswer(r);
        });
        Program program;
        return program.openData(work) ? 0 : 1;
    };
    copyFolder(original, work);
    const ChildRun clean = runInChild(work, 0, Cut::Kill, start);
    ASSERT_EQ(clean.exitCode, 0);
    ASSERT_GT(clean.syncs, 2);
    for (int at = 1; at <= clean.syncs; ++at) {
        SCOPED_TRACE(QStringLiteral("killed at sync %1 of %2").arg(at).arg(clean.syncs).toStdString());
        copyFolder(original, work);
        QFile::remove(shownMark);
        ASSERT_EQ(runInChild(work, at, Cut::Kill, start).exitCode, 77);
        const std::vector<StartBox> boxes = boxesOfAStart(work);
        if (QFile::exists(shownMark)) {
            EXPECT_LE(boxes.size(), 1u) << shown(boxes);
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << shown(boxes);
        EXPECT_EQ(boxes[0].caption, QLatin1String(c.caption));
        EXPECT_TRUE(boxes[0].text.contains(QLatin1String(c.says))) << boxes[0].text.toStdString();
    }
    EXPECT_TRUE(boxesOfAStart(work).empty()) << "said once";
}

INSTANTIATE_TEST_SUITE_P(Files, LostFileKilled, ::testing::ValuesIn(kKilledCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A start broken off by something else after it made the missing log file:
// the box it ends with says what broke it off (and, on a full disk, that the
// disk is full, not that the files were being brought up to date), and the
// next start says the log file was missing, not that it was empty.
TEST(LostFileStart, ABrokenOffStartLeavesTheLossToTheNextOne)
{
    const struct {
        const char* name;
        const char* caption;       // the first start's box
        const char* says;
        bool diskFull;                                          // during the first start
        std::function<void(const QString& folder)> breakOff;   // before the first start
        std::function<void(const QString& folder)> mend;       // before the second
    } cases[] = {
        {"a damaged neighbour", "Damaged table file", "The table file Formulas.nkf is damaged", false,
         [](const QString& folder) {
             QFile::remove(folder + QStringLiteral("/Formulas.nkf.good"));
             ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/Formulas.nkf"), folder + QStringLiteral("/Formulas.nkf.good")));
             QFile f(folder + QStringLiteral("/Formulas.nkf"));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write(QByteArray(100, 'x'));
         },
         [](const QString& folder) {
             QFile::remove(folder + QStringLiteral("/Formulas.nkf"));
             ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/Formulas.nkf.good"), folder + QStringLiteral("/Formulas.nkf")));
         }},
        {"a full disk", "Disk full",
         "Kestrelon could not make the table file LogFile.nkf: a disk is full: the data folder", true,
         [](const QString&) {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ktest::TempDataDir dir;
        ktest::makeEntriesWithLogsAndTags(dir.path());
        lose(dir.file(QStringLiteral("LogFile.nkf")), false);
        c.breakOff(dir.path());
        std::vector<StartBox> boxes;
        {
            std::optional<ktest::fulldisk::Room> full;
            if (c.diskFull)
                full.emplace(0);
            boxes = boxesOfAStart(dir.path(), false);
        }
        ASSERT_EQ(boxes.size(), 1u) << shown(boxes);
        EXPECT_EQ(boxes[0].caption, QLatin1String(c.caption));
        EXPECT_TRUE(boxes[0].text.contains(QLatin1String(c.says))) << boxes[0].text.toStdString();
        EXPECT_FALSE(boxes[0].text.contains(QStringLiteral("brought up to date"))) << boxes[0].text.toStdString();
        EXPECT_EQ(QFileInfo(dir.file(QStringLiteral("LogFile.nkf"))).size(), 0) << "the start had made the file when it was broken off";
        if (c.mend)
            c.mend(dir.path());

        boxes = boxesOfAStart(dir.path());
        ASSERT_EQ(boxes.size(), 1u) << shown(boxes);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Log file missing"));
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("The log file LogFile.nkf was missing when Kestrelon started")))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(boxesOfAStart(dir.path()).empty()) << "said once";
    }
}

// A first start that a full disk stops leaves table files of no bytes: they
// are its own, and the start with room makes their tables, asking nothing.
TEST(LostFileStart, AFirstStartOnAFullDiskLeavesNothingToAskAbout)
{
    ktest::TempDataDir dir;
    const QString folder = dir.file(QStringLiteral("data"));
    std::vector<StartBox> boxes;
    {
        ktest::fulldisk::Room full(0);
        boxes = boxesOfAStart(folder, false);
    }
    ASSERT_EQ(boxes.size(), 1u) << shown(boxes);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Disk full"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Kestrelon could not make the table files MyNotes.nkf, LogFile.nkf")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/MyNotes.nkf")).size(), 0);

    EXPECT_TRUE(boxesOfAStart(folder).empty()) << shown(boxesOfAStart(folder));
    Storage st;
    ASSERT_TRUE(st.open(folder));
    EXPECT_EQ(ktest::scalar(st, QStringLiteral("SELECT count(*) FROM notes.Notes")), 0);
    EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + Storage::newFilesMarkName()));
}

} // namespace
