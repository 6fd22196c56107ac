#pragma once
// What the log windows' tests share: a program over real SQLite files in a
// temporary folder, a context in drawer 1 with the settings a test gives it,
// message boxes noted (and answered with `answer`, else their default), and
// entries to hang logs on.
#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "notes/logs/ui/logservices.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QStringList>
#include <gtest/gtest.h>

namespace kn {

class LogWindowsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageHook([this](const MessageRequest& r) {
            shown << r.caption + QStringLiteral(": ") + r.text;
            return answer ? answer : messageUnattendedAnswer(r);
        });
        appPaths().dataPath = dir.path();
        appPaths().iniPath = dir.file(QStringLiteral("Kestrelon.ini"));
        ASSERT_TRUE(program.openData(dir.path()));
        ctx = program.contexts().start();
        loadSettings(*ctx);
        setUpDrawer(ctx->settings.drawers[0]);
        saveSettings(*ctx);
        ctx->currentDrawer = 1;
        getNSettings(ctx->settings, 1);
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        ktest::settle();
        if (ctx)
            program.contexts().end(ctx);
        setMessageHook({});
        logServices() = LogServices{};
    }
    // Drawer 1's settings before the test starts.
    virtual void setUpDrawer(DrawerSettings&) {}

    int32_t addEntry(const QString& name, int32_t category = 0)
    {
        Managers& m = managers(*ctx);
        m.notes.primeRecord();
        m.notes.rec().nName = name;
        m.notes.rec().nDate = 1;
        m.notes.rec().category = category;
        EXPECT_EQ(m.notes.insert(), DbOk);
        return m.notes.rec().sysId;
    }
    // The shown window of that class, once queued events have run.
    template <class W>
    W* open()
    {
        ktest::settle();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* x = qobject_cast<W*>(w); x && x->isVisible())
                return x;
        return nullptr;
    }

    ktest::TempDataDir dir;
    ManualClock clock{QDateTime(QDate(2024, 3, 15), QTime(10, 7, 31))};
    Program program{&clock};
    Context* ctx = nullptr;
    QStringList shown;
    int answer = 0;
};

} // namespace kn
