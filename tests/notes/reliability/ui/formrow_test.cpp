// The entry form and a log form opened from it share the entry form's
// context: the log form takes its own row in the window list and gives it
// back when it closes. The entry form then still finds its own row.
#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "notes/logs/ui/logform.h"
#include "notes/ui/noteform.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

TEST(FormRowUi, EntryFormRefreshesItsOwnRowAfterALogFormOnItsContextCloses)
{
    ktest::TempDataDir dir;
    appPaths().dataPath = dir.path();
    Program program;
    ASSERT_TRUE(program.openData(dir.path()));
    Context* ctx = program.contexts().start();
    QStringList shown;
    setMessageHook([&shown](const MessageRequest& r) {
        shown << r.caption + QLatin1Char('/') + r.text;
        return messageUnattendedAnswer(r);
    });

    Managers& m = managers(*ctx);
    ASSERT_EQ(m.notes.primeRecord(), DbOk);
    m.notes.rec().nDate = 3;
    m.notes.rec().nName = QStringLiteral("Call list");
    ASSERT_EQ(m.notes.insert(), DbOk);
    const int32_t entry = m.notes.rec().sysId;
    ASSERT_EQ(m.primeLogFor(entry), DbOk);
    m.logFile.rec().description = QStringLiteral("First call");
    ASSERT_EQ(m.logFile.insert(), DbOk);
    const LogFileRecord log = m.logFile.rec();

    // Change the entry; change its log from there, then Escape.
    ctx->request = ChangeRecord;
    NoteForm* form = openNoteForm(*ctx, nullptr, {}, 3, 0);
    ASSERT_NE(form, nullptr);
    ktest::settle();
    ctx->cursors().logFile.rec() = log;
    ctx->request = ChangeRecord;
    LogForm* logForm = openLogForm(*ctx, form, {});
    ASSERT_NE(logForm, nullptr);
    ktest::settle();
    logForm->pressCancel();
    ktest::settle();

    // What the text's encryption does once it has changed the text.
    shown.clear();
    form->refreshView();
    ktest::settle();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    form->pressClose();
    ktest::settle();
    setMessageHook({});
}

} // namespace
