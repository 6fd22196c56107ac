#pragma once
// The viewers' tests: a program over real SQLite files whose main context is
// served by a stand-in main window that records what it is told, a launcher
// that records what would open, and a message log.
#include "support/testsupport.h"
#include "../drawerfixture.h"
#include "core/look/message.h"
#include "core/util/ui/desktoplauncher.h"
#include "drawers/viewers/ui/viewerstarts.h"
#include "drawers/viewers/viewerstarts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

namespace ktest {

class RecordingLauncher : public kn::Launcher {
public:
    bool startProgram(const QString& program, const QStringList&) override { programs << program; return true; }
    bool openUrl(const QUrl& url) override { urls << url; return true; }
    QStringList programs;
    QList<QUrl> urls;
};

// Stands in for the main window: records the notifications it is sent.
class LeaderStandIn : public QObject, public kn::NotifyTarget {
public:
    void notify(int code, int sender, int32_t parameter) override { got << Got{code, sender, parameter}; }
    struct Got {
        int code, sender;
        int32_t parameter;
        bool operator==(const Got&) const = default;
    };
    QList<Got> got;
    QList<int> codes() const
    {
        QList<int> out;
        for (const Got& g : got)
            out << g.code;
        return out;
    }
};

class ViewerFixture : public DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        program.mainThread = ctx->threadNumber();
        ctx->pushWindow(&leader);
        // The main window's row, as the registry has it while the program runs.
        kn::ThreadQRecord main;
        main.sysId = 1000;
        main.threadId = ctx->threadNumber();
        main.wType = kn::WinMain;
        program.tables().threadQ.add(main);
        kn::setLauncher(&launcher);
        kn::setMessageHook([this](const kn::MessageRequest& r) {
            messages << r.caption + QLatin1Char('|') + r.text;
            return 1;
        });
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isWindow())
                w->close();
        settle();
        kn::setMessageHook({});
        kn::setLauncher(nullptr);
        kn::viewerServices() = kn::ViewerServices{};
        kn::viewerStartServices() = kn::ViewerStartServices{};
        ctx->removeWindow(&leader);
        DrawerFixture::TearDown();
    }
    // Lets queued notifications, closes and deletions happen.
    static void settle() { ktest::settle(); }
    std::vector<kn::ThreadQRecord> rowsOfType(int type)
    {
        return program.tables().threadQ.rows([type](const kn::ThreadQRecord& r) { return r.wType == type; });
    }
    // Changes the stored entry (as a form would) and tells the windows showing it.
    void rewrite(int32_t id, const std::function<void(kn::NotesRecord&)>& change)
    {
        kn::Cursor<kn::NotesRecord> c(program.storage(), kn::NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().sysId = id;
        ASSERT_EQ(c.fetch(kn::SysIdKey), kn::DbOk);
        change(c.rec());
        ASSERT_EQ(c.put(), kn::DbOk);
    }

    LeaderStandIn leader;
    RecordingLauncher launcher;
    QStringList messages;
};

} // namespace ktest
