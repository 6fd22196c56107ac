#pragma once
// A program with real SQLite files in a temporary directory, its main context
// with loaded settings, and helpers that add entries and categories.
#include "core/dictionary/cursor.h"
#include "core/registry/context.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "platform/clock.h"
#include "platform/daynumber.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace ktest {

class DrawerFixture : public ::testing::Test {
public:
    static int day(int y, int m, int d) { return kn::dayNumberFromDate(QDate(y, m, d)); }

protected:
    void SetUp() override
    {
        kn::appPaths().dataPath = dir.path();
        kn::appPaths().iniPath = dir.file(QStringLiteral("Kestrelon.ini"));
        ASSERT_TRUE(program.openData(dir.path()));
        ctx = program.contexts().start();
        kn::loadSettings(*ctx);
    }
    void TearDown() override
    {
        // Windows the test closed go now, while the program they point into
        // is still there (not in the next test's events, after it is gone).
        if (QCoreApplication::instance())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        program.contexts().end(ctx);
    }

    int32_t addEntry(int nDate, const QString& name, int32_t category = 0, int time = 0)
    {
        kn::Cursor<kn::NotesRecord> c(program.storage(), kn::NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().nDate = nDate;
        c.rec().nName = name;
        c.rec().category = category;
        c.rec().time = time;
        EXPECT_EQ(c.add(), kn::DbOk);
        return c.rec().sysId;
    }
    int32_t addEntry(const kn::NotesRecord& r)
    {
        kn::Cursor<kn::NotesRecord> c(program.storage(), kn::NotesRecord::def(), QStringLiteral("Notes"));
        c.rec() = r;
        EXPECT_EQ(c.add(), kn::DbOk);
        return c.rec().sysId;
    }
    void addCategory(int32_t id, int drawer, const QString& name, bool hidden = false, int32_t fg = 0x0000FF, int32_t bg = 0xFFFFFF)
    {
        kn::CategoryRecord c;
        c.sysId = id;
        c.categoryType = drawer;
        c.decription = name;
        c.foreColor = fg;
        c.backColor = bg;
        c.hidden = hidden ? 1 : 0;
        program.tables().categories.add(c);
    }
    TempDataDir dir;
    kn::ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};   // a Wednesday
    kn::Program program{&clock};
    kn::Context* ctx = nullptr;
};

} // namespace ktest
