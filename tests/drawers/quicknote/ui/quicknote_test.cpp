// The quick note on its own context: registered as a "New note" without a
// twin check, its caption, the whole-field title menu, the text limit, and
// saving through the drawer picker into a real SQLite file.
#include "drawers/quicknote/ui/quicknote.h"

#include "core/dictionary/managers.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/ui/viewer_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace kn;
using ktest::q;

namespace {

// Each test starts notes with startQuickNote or the wired entry point, drives them through their
// named controls, and checks the caption, the window rows, the recorded messages and the Notes
// table. The clock is replaced for every test, the drawer picker only where answerPicker is
// called. Tests call settle() after a start, a close or a save before they look at the outcome.
class QuickNoteTest : public ktest::ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        // The program gets a pointer to a member of this class, and C++ destroys that member
        // before the base class. TearDown therefore takes the pointer back, so it never outlives
        // the clock.
        program.setClock(&clock);
    }
    void TearDown() override
    {
        ViewerFixture::TearDown();
        // These services outlive a single test. An answer left by answerPicker would otherwise
        // keep the note's own picker from appearing in a later test.
        quickNoteServices() = QuickNoteServices{};
        program.setClock(nullptr);
    }
    int notesCount()
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        return c.count();
    }
    // Answers the drawer picker with `drawer` (0: cancelled).
    void answerPicker(int drawer)
    {
        // done runs before this returns, so the save continues inside the click and no dialog
        // opens. The drawer is captured by value because the function is called long after
        // answerPicker has returned.
        quickNoteServices().changeNoteType = [drawer](Context&, QWidget*, std::function<void(int)> done) { done(drawer); };
    }
    // The cast is unchecked, so the name must belong to an existing QPushButton.
    void click(QuickNote* n, const char* name) { static_cast<QPushButton*>(n->control(q(name)))->click(); }

    ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(9, 30))};
};

TEST_F(QuickNoteTest, OpensAsANewNoteAndAnyNumberMayBeOpen)
{
    QuickNote* a = startQuickNote(program, q("9"));
    QuickNote* b = startQuickNote(program, q("3"));
    settle();
    EXPECT_EQ(a->windowTitle(), q("Note - 3/5/2026 - 9:30 AM"));
    // From the tray (9) the note takes the look of drawer 4.
    EXPECT_EQ(a->context().currentDrawer, 4);
    EXPECT_EQ(b->context().currentDrawer, 3);
    // Separate thread numbers let the close notification below reach b alone.
    EXPECT_NE(a->context().threadNumber(), b->context().threadNumber());
    EXPECT_EQ(rowsOfType(WinNewNote).size(), 2u);
    // Without its options window the timer button shows, disabled.
    EXPECT_FALSE(a->control(q("PAUSETIMER"))->isEnabled());
    EXPECT_EQ(a->control(q("PAUSETIMER"))->toolTip(), q("Click to start timer\n(Alt T)"));

    a->titleEdit()->setText(q("x"));
    // setText leaves the cursor at the end, so the insert gives "x  Groceries ". The caption drops
    // the trailing space but keeps the two inner ones.
    a->titleEdit()->insert(q("  Groceries "));
    EXPECT_EQ(a->windowTitle(), q("x  Groceries - 3/5/2026 - 9:30 AM"));

    // A close notification closes it without saving and removes its row.
    sendNotify(*ctx, b->context().threadNumber(), Notify::Close, 0);
    settle();
    EXPECT_EQ(rowsOfType(WinNewNote).size(), 1u);
    click(a, "CLOSE");
    settle();
    EXPECT_TRUE(rowsOfType(WinNewNote).empty());
    EXPECT_EQ(notesCount(), 0);
}

TEST_F(QuickNoteTest, TitleMenuWorksOnTheWholeField)
{
    QuickNote* n = startQuickNote(program, q("1"));
    settle();
    QLineEdit* t = n->titleEdit();
    t->setText(q("Shopping list"));
    // With only "Sho" selected, a Copy that followed the selection would fail the next check.
    t->setSelection(0, 3);
    n->titleMenuAction(q("Copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), q("Shopping list"));
    n->titleMenuAction(q("Cut"));
    EXPECT_TRUE(t->text().isEmpty());
    QGuiApplication::clipboard()->setText(q("Pasted"));
    n->titleMenuAction(q("Paste"));
    EXPECT_EQ(t->text(), q("Pasted"));
    EXPECT_TRUE(n->windowTitle().startsWith(q("Pasted - ")));
    n->titleMenuAction(q("Select All"));
    EXPECT_EQ(t->selectedText(), q("Pasted"));
    n->titleMenuAction(q("Delete"));
    EXPECT_TRUE(t->text().isEmpty());
}

TEST_F(QuickNoteTest, TextStopsAt1999CharactersAndSaysSo)
{
    QuickNote* n = startQuickNote(program, q("1"));
    settle();
    n->noteText()->setPlainText(QString(1998, QLatin1Char('a')));
    // setPlainText leaves the cursor at the start, and the check for a final 'b' needs the typing
    // to happen at the end.
    n->noteText()->moveCursor(QTextCursor::End);
    // 1998 characters leave room for one more: 'b' makes 1999, then 'c' and 'd' are dropped.
    for (const char* key : {"b", "c", "d"}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, q(key));
        QApplication::sendEvent(n->noteText(), &press);
    }
    EXPECT_EQ(n->noteText()->toPlainText().size(), kQuickNoteTextMax);
    EXPECT_TRUE(n->noteText()->toPlainText().endsWith(QLatin1Char('b')));
    auto* counter = n->findChild<QLabel*>(q("TEXTCOUNTER"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->text(), q("Full: 1999 / 1999 characters"));

    // A paste that does not fit is refused whole, with a message.
    n->noteText()->clear();
    QGuiApplication::clipboard()->setText(QString(7000, QLatin1Char('x')));
    n->noteText()->paste();
    EXPECT_TRUE(n->noteText()->toPlainText().isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(q("Text too long|The pasted text does not fit."))) << messages[0].toStdString();
}

TEST_F(QuickNoteTest, SaveNeedsATitleThenFilesTheNoteAndCloses)
{
    // A start from 9 takes the look of drawer 4, so a stored nDate of 5 can only come from the
    // picker's answer.
    answerPicker(5);
    QuickNote* n = startQuickNote(program, q("9"));
    settle();
    // QPointer turns null when the note is destroyed, which tells a closed note from an open one
    // without touching a dangling pointer.
    QPointer<QuickNote> guard(n);
    // A title of spaces alone counts as missing.
    n->titleEdit()->setText(q("   "));
    n->noteText()->setPlainText(q("Milk\nBread"));
    click(n, "SAVENOTE");
    settle();
    EXPECT_EQ(messages, QStringList{q("Warning|A title for the note is required!")});
    ASSERT_TRUE(guard);
    EXPECT_EQ(notesCount(), 0);

    n->titleEdit()->setText(q("Groceries"));
    n->fixedFontBox()->setChecked(true);
    static_cast<QAbstractButton*>(n->control(q("USCROLL")))->click();
    click(n, "SAVENOTE");
    settle();
    // The note is gone from here on, so n must not be used again.
    EXPECT_FALSE(guard);
    EXPECT_TRUE(rowsOfType(WinNewNote).empty());
    Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
    ASSERT_EQ(c.count(), 1);
    c.resetPosition();
    ASSERT_EQ(c.next(), DbOk);
    EXPECT_EQ(c.rec().nDate, 5);
    EXPECT_EQ(c.rec().nName.trimmed(), q("Groceries"));
    EXPECT_EQ(c.rec().fixedFont, 1);
    EXPECT_EQ(c.rec().udScroll, 1);
    EXPECT_EQ(c.rec().lrScroll, 0);
}

TEST_F(QuickNoteTest, NoDrawerOrARefusedSaveKeepsTheNoteOpen)
{
    QuickNote* n = startQuickNote(program, q("1"));
    settle();
    QPointer<QuickNote> guard(n);
    n->titleEdit()->setText(q("Keep me"));
    n->noteText()->setPlainText(q("precious"));

    // The note's own picker, cancelled.
    click(n, "SAVENOTE");
    // The click has already returned while the picker is still open, so the save waits for its
    // answer without blocking.
    auto* picker = n->findChild<QDialog*>(q("ChangeNoteType"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->findChildren<QPushButton*>().size(), 7);
    static_cast<QPushButton*>(picker->findChild<QPushButton*>(q("CANCEL")))->click();
    settle();
    ASSERT_TRUE(guard);

    // A refused completion.
    answerPicker(3);
    // The hook sits on this note's own managers and refuses the record after a drawer has been
    // chosen.
    managers(n->context()).notes.hooks.beforeUpdate = [](NotesRecord&) { return false; };
    click(n, "SAVENOTE");
    settle();
    ASSERT_TRUE(guard);
    EXPECT_TRUE(messages.contains(q("Error|This Note could not be saved")));
    EXPECT_EQ(n->noteText()->toPlainText(), q("precious"));
    EXPECT_EQ(notesCount(), 0);
}

TEST_F(QuickNoteTest, MainWindowEntryPointOpensANoteAndTheShotIsTaken)
{
    MainWindowServices services;
    wireQuickNote(services, program);
    ASSERT_TRUE(bool(services.blankNote));
    services.blankNote(q("9"));
    settle();
    const auto rows = rowsOfType(WinNewNote);
    ASSERT_EQ(rows.size(), 1u);
    // blankNote hands back no pointer, so the note is looked up among the top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* n = qobject_cast<QuickNote*>(w)) {
            n->titleEdit()->setText(q("Groceries"));
            n->noteText()->setPlainText(q("Milk\nBread\nCoffee beans"));
            // Saving a picture does not create its folder, and mkpath also succeeds when the
            // folder exists.
            QDir().mkpath(q("/tmp/shots"));
            n->grab().save(q("/tmp/shots/quicknote.png"));
        }
    }
}

} // namespace
