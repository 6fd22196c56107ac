// The desktop note on its own context: opening, the twin, following the main
// window, refreshes, links, and a decryption that stays in the window.
#include "drawers/viewers/ui/desktopnote.h"

#include "core/registry/registry.h"
#include "drawers/ui/viewer_fixture.h"
#include "notes/ui/noteform.h"
#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "platform/picture.h"
#include "support/mailcalls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

using namespace kn;
using ktest::q;

namespace {

class DesktopNoteTest : public ktest::ViewerFixture {
protected:
    int32_t addContact()
    {
        NotesRecord r;
        r.nDate = 2;
        r.nName = q("Lee, Ann");
        r.firstName = q("Ann");
        r.lastName = q("Lee");
        r.phoneNumber = q("3145550100");
        r.address1 = q("12 Main St #4");
        r.nNote = QByteArray("Call back on Friday");
        r.imageName = dir.file(q("missing.jpg"));
        r.folderName = q("/home/ann/My Docs");
        r.internet = q("https://example.org/ann");
        return addEntry(r);
    }
    ViewerBlock blockOf(int32_t id, const QString& title, int drawer = 2)
    {
        NotesRecord e;
        e.sysId = id;
        e.nName = title;
        return viewerBlockFor(e, ctx->threadNumber(), drawer);
    }
    bool shown(DesktopNote* n, const char* name) const { return !n->control(q(name))->isHidden(); }
};

TEST_F(DesktopNoteTest, OpensRegisteredWithItsTabsAndASecondStartRaisesTheFirst)
{
    const int32_t id = addContact();
    ViewerBlock block = blockOf(id, q("Lee, Ann"));
    block.callbackId = 3;
    DesktopNote* note = startDesktopNote(program, block);
    ASSERT_NE(note, nullptr);
    settle();
    EXPECT_EQ(note->windowTitle(), q("Lee, Ann"));
    const auto rows = rowsOfType(WinPostIt);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].primaryId, id);
    EXPECT_EQ(rows[0].threadId, note->context().threadNumber());
    EXPECT_NE(note->context().threadNumber(), ctx->threadNumber());
    // A viewer of a run tells its caller it is up.
    EXPECT_EQ(leader.got, (QList<ktest::LeaderStandIn::Got>{{Notify::NextViewer, note->context().threadNumber(), 3}}));

    QTabWidget* sheet = note->sheet();
    EXPECT_EQ(sheet->tabText(0), q(" &1 Note"));
    EXPECT_EQ(sheet->tabText(1), q(" &2 Contact"));
    EXPECT_EQ(sheet->tabText(2), q(" &3 Image"));
    EXPECT_TRUE(sheet->tabBar()->isVisible());
    EXPECT_EQ(note->noteText()->toPlainText(), q("Call back on Friday"));
    EXPECT_EQ(static_cast<QLabel*>(note->control(q("ADDRESSBOX")))->text(), q("Ann Lee\r\n12 Main St #4"));
    EXPECT_EQ(static_cast<QLabel*>(note->control(q("DESCRIPTION")))->text(), q("-- no category --"));
    EXPECT_TRUE(shown(note, "SKYPE1"));
    EXPECT_FALSE(shown(note, "SKYPE2"));
    EXPECT_TRUE(shown(note, "FOLDER"));
    EXPECT_TRUE(shown(note, "INTERNET"));
    EXPECT_FALSE(shown(note, "APPNAME"));
    EXPECT_FALSE(shown(note, "SENDEMAIL"));
    EXPECT_FALSE(shown(note, "DECRYPT"));
    // Tools that are not there yet stay disabled.
    EXPECT_FALSE(note->control(q("PAUSETIMER"))->isEnabled());

    // The second start of the same entry opens nothing and raises the first.
    leader.got.clear();
    note->showMinimized();
    settle();
    EXPECT_EQ(startDesktopNote(program, block), nullptr);
    settle();
    EXPECT_EQ(rowsOfType(WinPostIt).size(), 1u);
    EXPECT_FALSE(note->isMinimized());
    EXPECT_EQ(leader.codes(), QList<int>{Notify::NextViewer});   // the run goes on

    // An entry that cannot be read opens nothing, silently.
    EXPECT_EQ(startDesktopNote(program, blockOf(999999, q("gone"))), nullptr);
    EXPECT_EQ(rowsOfType(WinPostIt).size(), 1u);
    EXPECT_TRUE(messages.isEmpty());

    // Closing removes the row and ends the note's context.
    const int noteThread = note->context().threadNumber();
    note->close();
    settle();
    EXPECT_TRUE(rowsOfType(WinPostIt).empty());
    EXPECT_EQ(program.contexts().find(noteThread), nullptr);
}

TEST_F(DesktopNoteTest, SyncFollowsTheLeaderAndReleasesOnClose)
{
    const int32_t first = addContact();
    const int32_t second = addEntry(7, q("Shopping list"));
    DesktopNote* note = startDesktopNote(program, blockOf(first, q("Lee, Ann")));
    ASSERT_NE(note, nullptr);
    const int own = note->context().threadNumber();
    settle();

    note->syncBox()->setChecked(true);
    settle();
    ASSERT_EQ(leader.got.size(), 1);
    EXPECT_EQ(leader.got[0], (ktest::LeaderStandIn::Got{Notify::FollowPostIt, own, own}));

    // The leader selected another entry: the note switches to it.
    ViewerBlock sent = blockOf(second, q("Shopping list"), 7);
    sent.imagePrefix = q("MYN");
    followerMailbox().put(FollowerKind::PostIt, sent);
    sendNotify(*ctx, own, Notify::FollowPostIt, 1);
    settle();
    EXPECT_EQ(note->windowTitle(), q("Shopping list"));
    EXPECT_EQ(note->block().imageSysId, second);
    EXPECT_EQ(note->entry().sysId, second);
    EXPECT_EQ(note->context().currentDrawer, 7);
    ASSERT_EQ(rowsOfType(WinPostIt).size(), 1u);
    EXPECT_EQ(rowsOfType(WinPostIt)[0].primaryId, second);
    EXPECT_EQ(rowsOfType(WinPostIt)[0].winTitle, q("Shopping list"));
    // Nothing but the note text: no tab strip.
    EXPECT_FALSE(note->sheet()->isVisible());

    // Another note already shows the next entry: it comes to the front instead.
    DesktopNote* other = startDesktopNote(program, blockOf(first, q("Lee, Ann")));
    ASSERT_NE(other, nullptr);
    followerMailbox().put(FollowerKind::PostIt, blockOf(first, q("Lee, Ann")));
    sendNotify(*ctx, own, Notify::FollowPostIt, 1);
    settle();
    EXPECT_EQ(note->block().imageSysId, second);
    EXPECT_EQ(rowsOfType(WinPostIt).size(), 2u);
    other->close();
    settle();

    // Cleared by the user: released; checked again: registered again.
    leader.got.clear();
    note->syncBox()->setChecked(false);
    note->syncBox()->setChecked(true);
    settle();
    EXPECT_EQ(leader.codes(), (QList<int>{Notify::UnfollowPostIt, Notify::FollowPostIt}));

    // Released by the leader: the box clears and nothing is sent back.
    leader.got.clear();
    sendNotify(*ctx, own, Notify::UnfollowPostIt, 0);
    settle();
    EXPECT_FALSE(note->syncBox()->isChecked());
    EXPECT_EQ(note->context().followPostIt, 0);
    EXPECT_TRUE(leader.got.isEmpty());

    // Closing a following note releases it.
    note->syncBox()->setChecked(true);
    settle();
    leader.got.clear();
    note->close();
    settle();
    EXPECT_EQ(leader.got, (QList<ktest::LeaderStandIn::Got>{{Notify::UnfollowPostIt, own, own}}));
}

TEST_F(DesktopNoteTest, RefreshShowsTheStoredEntryAndAMissingOneIsReported)
{
    const int32_t id = addContact();
    DesktopNote* note = startDesktopNote(program, blockOf(id, q("Lee, Ann")));
    ASSERT_NE(note, nullptr);
    const int own = note->context().threadNumber();
    rewrite(id, [](NotesRecord& r) {
        r.nName = q("Lee, Ann (work)");
        r.address1.clear();
        r.folderName.clear();
        r.city = q("St. Louis");
    });
    sendNotify(*ctx, own, Notify::Refresh, id);
    settle();
    EXPECT_EQ(note->windowTitle(), q("Lee, Ann (work)"));
    EXPECT_EQ(static_cast<QLabel*>(note->control(q("ADDRESSBOX")))->text(), q("Ann Lee\r\nSt. Louis"));
    EXPECT_FALSE(shown(note, "FOLDER"));

    Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), q("Notes"));
    c.rec().sysId = id;
    ASSERT_EQ(c.fetch(SysIdKey), DbOk);
    ASSERT_EQ(c.remove(), DbOk);
    sendNotify(*ctx, own, Notify::Refresh, id);
    settle();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(q("Warning|Programm error in WIN:Postit||"))) << messages[0].toStdString();
    EXPECT_TRUE(note->isVisible());
}

TEST_F(DesktopNoteTest, DecryptedTextLivesOnlyInTheWindow)
{
    NotesRecord r;
    r.nDate = 3;
    r.nName = q("Safe");
    r.encrypt = 1;
    r.nNote = QByteArray("\x01\x02\0\x7f" "cipher", 10);
    const int32_t id = addEntry(r);
    
    viewerServices().decrypt = [](Context&, QWidget*, const NotesRecord& entry, std::function<void(int, const NotesRecord&)> done) {
        NotesRecord e = entry;
        e.nNote = QByteArray("the combination is 1234");
        e.encrypt = 0;
        done(1, e);
    };
    DesktopNote* note = startDesktopNote(program, blockOf(id, q("Safe"), 3));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(shown(note, "CRYPTIC"));
    EXPECT_TRUE(shown(note, "DECRYPT"));
    EXPECT_TRUE(note->noteText()->isHidden());

    static_cast<QPushButton*>(note->control(q("DECRYPT")))->click();
    EXPECT_EQ(note->noteText()->toPlainText(), q("the combination is 1234"));
    EXPECT_FALSE(note->noteText()->isHidden());
    EXPECT_FALSE(shown(note, "CRYPTIC"));
    // Neither the context's record nor the table holds the clear text.
    EXPECT_EQ(note->entry().nNote, r.nNote);
    EXPECT_EQ(note->entry().encrypt, 1);
    Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), q("Notes"));
    c.rec().sysId = id;
    ASSERT_EQ(c.fetch(SysIdKey), DbOk);
    EXPECT_EQ(c.rec().nNote, r.nNote);

    // Shown again, the entry is encrypted again.
    sendNotify(*ctx, note->context().threadNumber(), Notify::Refresh, id);
    settle();
    EXPECT_TRUE(note->noteText()->toPlainText().isEmpty());
    EXPECT_TRUE(shown(note, "CRYPTIC"));
}

TEST_F(DesktopNoteTest, ButtonsOpenLinksAndForms)
{
    const int32_t id = addContact();
    DesktopNote* note = startDesktopNote(program, blockOf(id, q("Lee, Ann")));
    ASSERT_NE(note, nullptr);
    static_cast<QPushButton*>(note->control(q("SKYPE1")))->click();
    static_cast<QPushButton*>(note->control(q("INTERNET")))->click();
    // The call button hands its "CallTo://+1" link to the desktop, the web button its address.
    ASSERT_EQ(launcher.urls.size(), 2);
    EXPECT_EQ(launcher.urls[1].toString(), q("https://example.org/ann"));

    // Create Appointment: a new entry of today in the appointments drawer, named after this one.
    QList<std::pair<QString, int>> forms;
    QList<int> requests;
    viewerServices().entryForm = [&](Context& c, QWidget*, const QString& name, int drawerOrDate, std::function<void(int)> done) {
        EXPECT_EQ(&c, &note->context());
        forms << std::pair(name, drawerOrDate);
        requests << c.request;
        done(RequestCancelled);
    };
    static_cast<QPushButton*>(note->control(q("SETAPPOINTMENT")))->click();
    static_cast<QPushButton*>(note->control(q("EDIT")))->click();
    ASSERT_EQ(forms.size(), 2);
    EXPECT_EQ(forms[0], std::pair(q("Lee, Ann"), day(2024, 3, 13)));
    EXPECT_EQ(forms[1], std::pair(QString(), 2));
    EXPECT_EQ(requests, (QList<int>{InsertRecord, ChangeRecord}));
    EXPECT_EQ(note->context().currentDrawer, 2);

    // An appointment makes no appointment of itself.
    const int32_t date = addEntry(day(2024, 3, 20), q("Dentist"), 0, 0);
    DesktopNote* dated = startDesktopNote(program, blockOf(date, q("Dentist"), 8));
    ASSERT_NE(dated, nullptr);
    forms.clear();
    static_cast<QPushButton*>(dated->control(q("SETAPPOINTMENT")))->click();
    EXPECT_TRUE(forms.isEmpty());
    EXPECT_TRUE(static_cast<QLabel*>(dated->control(q("DATESTRING")))->text().startsWith(q("On: ")));
}

TEST_F(DesktopNoteTest, EmailButtonHandsOnTheRecipientQuoted)
{
    const int32_t id = addEntry(ktest::contactWithComma());
    ktest::MailCalls mails;
    mails.wire(viewerServices());
    DesktopNote* note = startDesktopNote(program, blockOf(id, q("Lee, Ann")));
    ASSERT_NE(note, nullptr);
    auto* email = static_cast<QPushButton*>(note->control(q("SENDEMAIL")));
    note->context().settings.registry.useDefaultMail = 0;
    email->click();
    note->context().settings.registry.useDefaultMail = 1;
    email->click();
    // The comma stays inside the name: the mail goes to one addressee.
    EXPECT_EQ(mails.calls, (QStringList{q("subject ") + ktest::kQuotedAnn, q("send 2 ") + ktest::kQuotedAnn}));
}

TEST_F(DesktopNoteTest, EditOpensTheEntryFormOnTheNotesContext)
{
    const int32_t id = addEntry(3, q("Groceries"));
    DesktopNote* note = startDesktopNote(program, blockOf(id, q("Groceries"), 3));
    ASSERT_NE(note, nullptr);
    static_cast<QPushButton*>(note->control(q("EDIT")))->click();
    settle();
    auto* form = dynamic_cast<NoteForm*>(note->context().topWindow());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(note->context().cursors().notes.rec().sysId, id);
    // The note does not close under its form.
    note->close();
    settle();
    EXPECT_TRUE(note->isVisible());
    form->pressClose();
    settle();
    note->close();
    settle();
    EXPECT_TRUE(rowsOfType(WinPostIt).empty());
}

} // namespace

TEST_F(DesktopNoteTest, AnEntryWithNothingToTabKeepsItsLinesAtTheirHeight)
{
    // An appointment with a name and times only: no tab is visible, so the
    // sheet is hidden, and the name, date and category lines stay one line high.
    NotesRecord r;
    r.nDate = dayNumberFromDate(QDate(2026, 12, 14));
    r.nName = q("Dentist check-up with Dr. Alvarez");
    r.time = clockFromParts(10, 30);
    r.timeUntil = clockFromParts(11, 15);
    DesktopNote* note = startDesktopNote(program, blockOf(addEntry(r), r.nName, 8));
    ASSERT_NE(note, nullptr);
    settle();
    EXPECT_TRUE(note->sheet()->isHidden());
    for (const char* name : {"NNAME", "DATESTRING", "DESCRIPTION"}) {
        QWidget* line = note->control(q(name));
        EXPECT_LE(line->height(), std::max(line->sizeHint().height(), line->minimumHeight()) + 4) << name;
    }
    auto* date = static_cast<QLabel*>(note->control(q("DATESTRING")));
    EXPECT_TRUE(date->text().endsWith(formatTime(r.timeUntil, u"T7").trimmed())) << date->text().toStdString();
    EXPECT_GE(date->width(), date->sizeHint().width());
    // The category's text keeps clear of both rounded ends of its box.
    auto* category = static_cast<QLabel*>(note->control(q("DESCRIPTION")));
    const int textWidth = category->fontMetrics().horizontalAdvance(category->text());
    EXPECT_GE(category->contentsRect().width() - category->indent() - textWidth, 0);
    EXPECT_GE(category->width() - category->contentsRect().right() - 1, category->indent());
}
