// The program installed as a desktop program: `cmake --install` of this build
// into a temporary prefix, its menu entry and icon, and the help documents the
// installed program opens from its data folder.
#include "drawers/drawerfixture.h"
#include "exchange/printhelp/helpdocs.h"
#include "exchange/printhelp/ui/helpfixture.h"
#include "exchange/printhelp/ui/printhelpwiring.h"
#include "core/util/ui/desktoplauncher.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

using ktest::q;

// Installs this build into a temporary prefix and checks the result as a desktop would use it: the
// files are there, the menu entry is valid, and help opens from the installed data folder. The
// fixture puts a recording launcher in place of the desktop and gives each test a fresh prefix.
// The steps build on each other, from the install through the folder lookup to the opening of a
// document, which is then deleted to see the failure reported.
class InstalledProgram : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        kn::setLauncher(&launcher);
    }
    void TearDown() override
    {
        // The launcher is a member here, so the global pointer to it is cleared before the fixture
        // goes away.
        kn::setLauncher(nullptr);
        kn::setHelpDocFolder(QString());
        DrawerFixture::TearDown();
    }
    // Runs a command; its exit code, with what it printed on failure.
    static int run(const QString& program, const QStringList& args, QString* output = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        // A command that fails to start or runs past two minutes yields -1, which no caller takes
        // for success.
        if (!p.waitForFinished(120000))
            return -1;
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    ktest::RecordingLauncher launcher;
    ktest::TempDataDir prefix;
};

TEST_F(InstalledProgram, HoldsItsFilesAMenuEntryAndOpensTheInstalledHelp)
{
    QString out;
    ASSERT_EQ(run(q(KESTRELON_CMAKE), {q("--install"), q(KESTRELON_BUILD_DIR), q("--prefix"), prefix.path()}, &out), 0)
        << out.toStdString();

    const QDir root(prefix.path());
    const QString desktopFile = root.filePath(q("share/applications/kestrelon.desktop"));
    QStringList expected = {q("bin/kestrelon"), q("share/applications/kestrelon.desktop"),
                            q("share/icons/hicolor/scalable/apps/kestrelon.svg")};
    kn::loadDocs();
    // The expected PDFs follow the document table, so a new row there demands an installed file
    // without a change here.
    for (const kn::DocRow& d : kn::docs())
        expected << q("share/kestrelon/") + d.baseDoc + q(".pdf");
    for (const QString& f : expected)
        EXPECT_TRUE(QFile::exists(root.filePath(f))) << f.toStdString();
    EXPECT_TRUE(QFileInfo(root.filePath(q("bin/kestrelon"))).isExecutable());

    const QString validator = QStandardPaths::findExecutable(q("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate (desktop-file-utils) is not installed";
    EXPECT_EQ(run(validator, {desktopFile}, &out), 0) << out.toStdString();
    QFile entry(desktopFile);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // Matching the surrounding line breaks rules out a longer value, such as a command with
    // arguments.
    EXPECT_TRUE(text.contains("\nExec=kestrelon\n") && text.contains("\nIcon=kestrelon\n")) << text.toStdString();

    // The installed program reads its documents from <prefix>/share/kestrelon;
    // a program without that folder keeps them beside itself.
    const QString installedDocs = root.filePath(q("share/kestrelon"));
    EXPECT_EQ(kn::helpDocFolderFor(root.filePath(q("bin"))), installedDocs);
    ktest::TempDataDir loose;
    // An empty folder has no data folder beside it, so the answer is the folder itself.
    EXPECT_EQ(kn::helpDocFolderFor(loose.path()), loose.path());

    kn::setHelpDocFolder(kn::helpDocFolderFor(root.filePath(q("bin"))));
    // The log lies outside the prefix, so it adds nothing to the installed tree.
    ktest::MessageLogFile log(loose.file(q("messages.log")));
    kn::callHelpDoc(*ctx, q("Overview"));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0].toLocalFile(), installedDocs + q("/Overview.pdf"));

    ASSERT_TRUE(QFile::remove(installedDocs + q("/Overview.pdf")));
    kn::callHelpDoc(*ctx, q("Overview"));
    // The count is still that of the first request, as the launcher was not cleared in between.
    EXPECT_EQ(launcher.opened.size(), 1) << "a missing document is not handed to the desktop";
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0], q("Help file access problem/Help document ") + installedDocs +
                                     q("/Overview.pdf is missing or can not be found"));
}

} // namespace
