// A data folder, or a table file, that may only be read: the start says so
// and names it; a user who goes on has each refused write name the folder; a
// read-only table file is set aside under a name that says so. The checks run
// in a child process as an ordinary user (nobody, when the tests run as root,
// who may write anywhere).
#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/settings/settings.h"
#include "core/settings/settingsfile.h"
#include "core/startup/program.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kn;

namespace {

constexpr uid_t kNobody = 65534;

// Gives the tree to the ordinary user the child runs as.
void giveToChild(const QString& path)
{
    if (::geteuid() != 0)
        return;
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    for (const QFileInfo& f : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        f.isDir() ? giveToChild(f.filePath()) : (void)::chown(QFile::encodeName(f.filePath()).constData(), kNobody, kNobody);
}

// Runs `work` in a child process as an ordinary user; the lines it returns
// come back. A child that could not run gives "child failed".
QStringList inChildAsOrdinaryUser(const std::function<QStringList()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {QStringLiteral("child failed")};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0
                                 || ::setresuid(kNobody, kNobody, kNobody) != 0))
            ::_exit(3);
        const QByteArray out = work().join(u'\n').toUtf8();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], out.constData(), size_t(out.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {QStringLiteral("child failed")};
    return QString::fromUtf8(out).split(u'\n');
}

class ReadOnlyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Storage st;
        ASSERT_TRUE(st.open(data()));
        Cursor<NotesRecord> notes(st, NotesRecord::def(), QStringLiteral("Notes"));
        notes.rec().nDate = 3;
        notes.rec().nName = QStringLiteral("Kept");
        ASSERT_EQ(notes.add(), DbOk);
        st.close();
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        giveToChild(dir.path());
    }
    void TearDown() override { ::chmod(QFile::encodeName(data()).constData(), 0755); }
    QString data() const { return dir.file(QStringLiteral("data")); }

    // Opens the data in the child, answering `answer` to every box; then, when
    // it opened, tries to add an entry. Lines: each box, "opened" or "ended",
    // and the add's error.
    QStringList openInChild(int answer)
    {
        const QString folder = data();
        return inChildAsOrdinaryUser([folder, answer] {
            QStringList out;
            setMessageHook([&out, answer](const MessageRequest& r) {
                out << QStringLiteral("box: ") + r.caption + QStringLiteral(": ") + r.text;
                return answer;
            });
            Program program;
            if (!program.openData(folder)) {
                out << QStringLiteral("ended: ") + program.storageError();
                return out;
            }
            out << QStringLiteral("opened");
            Context* ctx = program.contexts().start();
            Managers& m = managers(*ctx);
            m.notes.rec() = NotesRecord{};
            m.notes.rec().nDate = 3;
            m.notes.rec().nName = QStringLiteral("New");
            if (m.notes.insert() != DbOk)
                out << QStringLiteral("refused: ") + program.storage().lastErrorText();
            program.contexts().end(ctx);
            return out;
        });
    }

    ktest::TempDataDir dir;
};

TEST_F(ReadOnlyTest, AReadOnlyDataFolderIsSaidAtStartAndNamedByEachRefusedWrite)
{
    ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0555), 0);
    const QString named = QStringLiteral("Data folder cannot be written: Kestrelon cannot write in its data folder:|") + data();

    // Quit, the default: nothing else is asked or said.
    const QStringList quit = openInChild(2);
    ASSERT_EQ(quit.size(), 2) << quit.join(u'\n').toStdString();
    EXPECT_TRUE(quit[0].startsWith(QStringLiteral("box: ") + named)) << quit[0].toStdString();
    EXPECT_EQ(quit[1], QStringLiteral("ended: "));

    // Go on: the data opens, and a write is refused naming the folder.
    const QStringList goOn = openInChild(1);
    ASSERT_GE(goOn.size(), 3) << goOn.join(u'\n').toStdString();
    EXPECT_TRUE(goOn[0].startsWith(QStringLiteral("box: ") + named)) << goOn[0].toStdString();
    EXPECT_EQ(goOn[1], QStringLiteral("opened"));
    EXPECT_TRUE(goOn.last().startsWith(QStringLiteral("refused: "))) << goOn.join(u'\n').toStdString();
    EXPECT_TRUE(goOn.last().contains(QStringLiteral("the data folder %1 cannot be written").arg(data())))
        << goOn.last().toStdString();
}

TEST_F(ReadOnlyTest, AReadOnlyTableFileIsSetAsideUnderANameThatSaysSo)
{
    const QString formulas = data() + QStringLiteral("/Formulas.nkf");
    ASSERT_EQ(::chmod(QFile::encodeName(formulas).constData(), 0444), 0);
    const QStringList lines = openInChild(1);   // Start empty
    ASSERT_GE(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("box: Read-only table file: The table file Formulas.nkf can be read but not written")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("kept beside it as Formulas.nkf.readonly"))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("opened"));
    EXPECT_TRUE(QFileInfo::exists(formulas + QStringLiteral(".readonly")));
    EXPECT_FALSE(QFileInfo::exists(formulas + QStringLiteral(".damaged")));
}

// A settings file the user cannot read: the defaults are used, the message
// says the file cannot be read, and the file is moved aside as the message
// says, so the next save does not put the defaults in its place.
TEST_F(ReadOnlyTest, AnUnreadableSettingsFileIsMovedAsideNotReplaced)
{
    Settings first;
    SettingsEnvironment env;
    env.dataPath = data();
    regValuesLoad(first, 0, env);
    first.registry.myServer = QStringLiteral("mail.example.org");
    ASSERT_TRUE(regValuesSave(first, env).ok);
    const QString file = data() + u'/' + settingsFileName();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();
    giveToChild(data());
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0), 0);

    const QString folder = data();
    const QStringList lines = inChildAsOrdinaryUser([folder] {
        QStringList out;
        SettingsEnvironment childEnv;
        childEnv.dataPath = folder;
        childEnv.message = [&out](const QString& caption, const QString& text) { out << caption + QStringLiteral(": ") + text; };
        Settings s;
        regValuesLoad(s, 0, childEnv);
        out << QStringLiteral("server: ") + s.registry.myServer;
        out << (regValuesSave(s, childEnv).ok ? QStringLiteral("saved") : QStringLiteral("not saved"));
        return out;
    });
    ASSERT_GE(lines.size(), 3) << lines.join(u'\n').toStdString();
    const QString said = lines.filter(QStringLiteral("Error: ")).value(0);
    EXPECT_TRUE(said.startsWith(QStringLiteral("Error: The settings file %1 cannot be read (").arg(file))) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("the file was kept as \"%1\".").arg(badSettingsFileName()))) << said.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("saved"));

    QFile kept(data() + u'/' + badSettingsFileName());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));   // as the tests' own user
    EXPECT_EQ(kept.readAll(), original);
}

// The data folder, or one table file, moved away while the program runs: a
// write is refused and the error says what was moved, not that the folder may
// not be written.
TEST(DataFolderGone, AWriteNamesWhatWasMoved)
{
    for (const bool wholeFolder : {true, false}) {
        SCOPED_TRACE(wholeFolder ? "the folder" : "the entries file");
        ktest::TempDataDir dir;
        const QString folder = dir.file(QStringLiteral("data"));
        const QString entries = folder + QStringLiteral("/MyNotes.nkf");
        Program program;
        ASSERT_TRUE(program.openData(folder));
        Context* ctx = program.contexts().start();
        if (wholeFolder) {
            ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".moved")));
            ASSERT_TRUE(QDir().mkpath(folder));   // made again by a save of the window places
        } else {
            ASSERT_TRUE(QFile::rename(entries, entries + QStringLiteral(".moved")));
        }
        Managers& m = managers(*ctx);
        m.notes.rec() = NotesRecord{};
        m.notes.rec().nDate = 3;
        m.notes.rec().nName = QStringLiteral("New");
        EXPECT_NE(m.notes.insert(), DbOk);
        const QString error = program.storage().lastErrorText();
        const QString said = wholeFolder ? QStringLiteral("the data folder %1 was moved or removed while Kestrelon runs").arg(folder)
                                         : QStringLiteral("the table file %1 was moved or removed while Kestrelon runs").arg(entries);
        EXPECT_TRUE(error.contains(said)) << error.toStdString();
        program.contexts().end(ctx);
    }
}

} // namespace
