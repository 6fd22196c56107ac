// The desktop's launcher hears its opener's answer: an opener that fails
// (no program for the link) has the user told, one that succeeds does not.
#include "core/look/message.h"
#include "core/util/ui/desktoplauncher.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <gtest/gtest.h>

using namespace kn;

namespace {

class OpenerOnPath {
public:
    explicit OpenerOnPath(int exitCode)
    {
        const QString script = m_dir.file(QStringLiteral("xdg-open"));
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#!/bin/sh\nexit ") + QByteArray::number(exitCode) + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_oldPath);
    }
    ~OpenerOnPath() { qputenv("PATH", m_oldPath); }

private:
    ktest::TempDataDir m_dir;
    QByteArray m_oldPath;
};

// Runs the event loop until `done` or a generous limit.
template <typename F>
void runUntil(F done)
{
    QDeadlineTimer limit(60000);
    while (!done() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

TEST(DesktopLauncher, AnOpenerThatFailsIsReported)
{
    QStringList shown;
    setMessageHook([&](const MessageRequest& r) { shown << r.text; return 1; });
    {
        OpenerOnPath failing(3);   // "no program for this kind of link"
        DesktopLauncher launcher;
        ASSERT_TRUE(launcher.openUrl(QUrl(QStringLiteral("mailto:ann@example.com"))));
        runUntil([&] { return !shown.isEmpty(); });
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.front(), QStringLiteral("The link could not be opened:|mailto:ann@example.com"));
    }
    shown.clear();
    {
        OpenerOnPath working(0);
        DesktopLauncher launcher;
        // An opener that succeeds says nothing; a failing one started after it does.
        ASSERT_TRUE(launcher.openUrl(QUrl(QStringLiteral("https://example.org/"))));
        OpenerOnPath failing(4);
        ASSERT_TRUE(launcher.openUrl(QUrl(QStringLiteral("https://example.org/b"))));
        runUntil([&] { return !shown.isEmpty(); });
        EXPECT_EQ(shown, QStringList{QStringLiteral("The link could not be opened:|https://example.org/b")});
    }
    setMessageHook({});
}

} // namespace
