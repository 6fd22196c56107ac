// Damage met in a session: the appointments list reads a page of the entries'
// file that was damaged after the start. The user is told which file, and
// nothing is written to it for the rest of the session; the next start reads
// the file whole and asks about it.
#include "core/dictionary/cursor.h"
#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/startup/program.h"
#include "drawers/list/entrylist.h"
#include "support/storecheck.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kn;

namespace {

QByteArray hashOfFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

TEST(DamageMetInASession, TheListSaysWhichFileAndNothingIsWrittenToIt)
{
    ktest::TempDataDir dir;
    const QString entries = dir.file(QStringLiteral("MyNotes.nkf"));
    constexpr int kFirstDay = 80000;
    {
        Storage st;
        ASSERT_TRUE(st.open(dir.path()));
        SqlTransaction tx(st.db());
        Cursor<NotesRecord> notes(st, NotesRecord::def(), QStringLiteral("Notes"));
        for (int i = 0; i < 300; ++i) {
            notes.rec() = NotesRecord{};
            notes.rec().nDate = kFirstDay + i;
            notes.rec().time = 1;
            notes.rec().nName = QStringLiteral("Appointment %1").arg(i);
            notes.rec().nNote = QByteArray(600, 'n');
            ASSERT_EQ(notes.add(), DbOk);
        }
        ASSERT_TRUE(tx.commit());
    }
    QStringList boxes;
    setMessageHook([&boxes](const MessageRequest& r) {
        boxes << r.caption + QStringLiteral(": ") + r.text;
        return messageUnattendedAnswer(r);
    });
    {
        Program program;
        ASSERT_TRUE(program.openData(dir.path()));
        Context* ctx = program.contexts().start();
        program.mainThread = ctx->threadNumber();
        // The damage comes after the start (a failing disk).
        ASSERT_TRUE(ktest::spoilLeafPage(entries, "Notes", 3));
        const QByteArray damaged = hashOfFile(entries);

        EntryReader reader(program.storage());
        ListQuery query;
        query.drawer = 8;
        query.firstDate = kFirstDay;
        query.endDate = kFirstDay + 400;
        reader.setQuery(query);
        reader.page(0, 300, 300);
        ktest::settle();
        ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Damaged table file: The table file MyNotes.nkf is damaged"))) << boxes[0].toStdString();

        // A new entry, a change and a delete are all refused, naming the file.
        Managers& m = managers(*ctx);
        m.notes.rec() = NotesRecord{};
        m.notes.rec().nDate = kFirstDay;
        m.notes.rec().nName = QStringLiteral("New");
        EXPECT_NE(m.notes.insert(), DbOk);
        EXPECT_TRUE(program.storage().lastErrorText().contains(QStringLiteral("MyNotes.nkf is damaged")))
            << program.storage().lastErrorText().toStdString();
        SqlDatabase& db = program.storage().db();
        SqlStatement* change = db.prepare(QStringLiteral("UPDATE notes.Notes SET NName='x' WHERE SysID=1"));
        if (change) {
            change->bind({});
            EXPECT_EQ(change->step(), -1);
            change->reset();
        }
        EXPECT_TRUE(db.errorText().contains(QStringLiteral("MyNotes.nkf is damaged"))) << db.errorText().toStdString();
        ktest::settle();
        EXPECT_EQ(hashOfFile(entries), damaged) << "nothing was written to the damaged file";
        program.contexts().end(ctx);
    }
    EXPECT_TRUE(QFileInfo::exists(dir.file(Storage::damageMarkName(QStringLiteral("MyNotes.nkf")))));
    // The next start reads the file whole, whatever its size, and asks.
    boxes.clear();
    Program again;
    EXPECT_FALSE(again.openData(dir.path()));
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Damaged table file: The table file MyNotes.nkf is damaged"))) << boxes[0].toStdString();
    setMessageHook({});
}

} // namespace
