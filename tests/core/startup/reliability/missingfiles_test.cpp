// The log file or the file of saved tags missing, or of no bytes, at a start
// whose other files hold what hung on them: the start makes it anew, empty,
// and says once which file it was and what is gone with it, offering nothing
// that sets a file aside. A first start, with nothing that hung on them, and
// the start after, say nothing.
#include "core/dictionary/cursor.h"
#include "core/look/message.h"
#include "core/startup/program.h"
#include "core/startup/reliability/keyedrows.h"
#include "support/storecheck.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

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
std::vector<StartBox> boxesOfAStart(const QString& folder)
{
    std::vector<StartBox> boxes;
    setMessageHook([&boxes](const MessageRequest& r) {
        boxes.push_back({r.caption, r.text, r.buttons});
        return messageUnattendedAnswer(r);
    });
    {
        Program program;
        EXPECT_TRUE(program.openData(folder)) << program.storageError().toStdString();
    }
    setMessageHook({});
    return boxes;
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

} // namespace
