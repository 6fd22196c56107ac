// Encryption through the entry form, on real SQLite files: encrypt, save,
// decrypt with a wrong and then the right password, change and save (stored
// encrypted again), cancel, removal, and a password that no file and no trace
// line ever holds.
#include "notes/encryption/ui/noteformencryption.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "drawers/categories/ui/categorieswiring.h"
#include "drawers/ui/mainwindow.h"
#include "notes/encryption/ui/encryptionwindow.h"
#include "notes/ui/noteform.h"
#include "platform/trace.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kn;

namespace {

using ktest::q;

using ktest::settle;

// The text is unusual enough not to turn up by chance in a database file, which the byte search in
// the last test depends on. Its 17 characters fit the 32 the password field accepts.
const char kPassword[] = "Quartz-Heron-5150";

// Filled by the trace sink, which captures nothing and so needs a static list. SetUp empties it
// for the next test.
QStringList& traced()
{
    static QStringList lines;
    return lines;
}

// Fixture that runs the main window on a data directory of its own. A test presses a button of the
// main window by name, takes the visible form from form(), takes that form's password window from
// passwordWindow(), and finally reads the record back with stored(). settle() stands between the
// steps that open, close or save something.
class NoteFormEncryptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageHook({});
        traced().clear();
        // Tracing starts before the data is opened, so lines written during start-up are searched
        // for the password as well.
        setTraceEnabled(true);
        setTraceSink([](const QString& line) { traced().append(line); });
        appPaths().dataPath = dir.path();
        // The settings file lies in the same directory as the data, which brings it into the file
        // search of the last test.
        appPaths().iniPath = dir.file(QStringLiteral("Kestrelon.ini"));
        ASSERT_TRUE(program.openData(dir.path()));
        ctx = program.contexts().start();
        loadSettings(*ctx);
        MainWindowServices services;
        // The services must be wired before the next line moves them into the window.
        wireEntryForms(services);
        main = std::make_unique<MainWindow>(*ctx, std::move(services));
        main->start();
        settle();
        main->selectDrawer(3);
        settle();
        // Comes last, so messages from start-up do not count in the tests that expect an exact
        // number of them.
        log.clear();
    }
    void TearDown() override
    {
        // The last test has already destroyed the main window, and a failed SetUp never creates
        // it, so main may be null here.
        if (main)
            for (NoteForm* f : main->findChildren<NoteForm*>())
                f->pressClose();
        settle();
        main.reset();
        setTraceEnabled(false);
        setTraceSink(nullptr);
    }

    // Picks the visible form, because a closed one can remain a child of the main window until it
    // is deleted. Returns null when no form is open, which the tests use as the sign that a save
    // went through.
    NoteForm* form() const
    {
        for (NoteForm* f : main->findChildren<NoteForm*>())
            if (f->isVisible())
                return f;
        return nullptr;
    }
    // The password window is a child of the form, not of the main window, so it is searched for
    // there. Null means that no form or no password window is showing.
    EncryptionWindow* passwordWindow() const
    {
        NoteForm* f = form();
        if (!f)
            return nullptr;
        for (EncryptionWindow* w : f->findChildren<EncryptionWindow*>())
            if (w->isVisible())
                return w;
        return nullptr;
    }
    QPushButton* button(NoteForm* f, const char* name) const
    {
        return f->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // The ASSERT leaves this helper but not the test that called it, so the tests check form() for
    // null afterwards.
    void press(const char* name)
    {
        auto* b = qobject_cast<QAbstractButton*>(main->control(QString::fromLatin1(name)));
        ASSERT_NE(b, nullptr) << name;
        b->click();
        settle();
    }
    // Selects the first row with this name and returns its sysId, or 0 when no row has it. Names
    // must therefore be unique within a test.
    int32_t selectEntry(const QString& name)
    {
        auto& model = main->logic().model();
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.entryAt(r).nName == name) {
                main->selectRow(r);
                settle();
                return model.entryAt(r).sysId;
            }
        return 0;
    }
    // Reads the record through a cursor of its own, by sysId, so the checks see what is stored and
    // not what the form or the list still holds.
    NotesRecord stored(int32_t id)
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().sysId = id;
        EXPECT_EQ(c.fetch(SysIdKey), DbOk);
        return c.rec();
    }
    // Takes the block by value, since decrypting happens in place; the caller's record stays
    // encrypted.
    static QByteArray decrypted(QByteArray block, const char* password)
    {
        EXPECT_EQ(decryptEntryText(block, SecretText(QByteArray(password))), TextIsPlain);
        return block;
    }
    // True when the notice is up, the editor is hidden, LOCK is hidden and UNLOCK is offered.
    // False says only that at least one of these differs, which is why the decrypt test also reads
    // the editor's text.
    bool showsEncrypted(NoteForm* f) const
    {
        auto* notice = f->findChild<QLabel*>(QStringLiteral("ENCRYPTED"));
        // Hidden by the form itself (the note tab need not be the current one).
        return notice && notice->text() == q("This note has been encrypted and can not be displayed.") && !notice->isHidden() && f->noteText()->isHidden() && button(f, "LOCK")->isHidden()
            && !button(f, "UNLOCK")->isHidden();
    }
    // A new note, encrypted in the form and saved.
    int32_t addEncryptedNote(const char* name, const char* text)
    {
        press("INSERT");
        NoteForm* f = form();
        EXPECT_NE(f, nullptr);
        f->field(NoteField::Name)->setText(q(name));
        // QLineEdit does not emit editingFinished on setText, so the signal a user causes by
        // leaving the field is sent by hand.
        emit f->field(NoteField::Name)->editingFinished();
        f->noteText()->setPlainText(q(text));
        button(f, "LOCK")->click();
        EncryptionWindow* w = passwordWindow();
        EXPECT_NE(w, nullptr);
        // The EXPECT above does not stop the helper, so a null window has to be caught here before
        // it is used.
        if (!w)
            return 0;
        EXPECT_EQ(w->windowTitle(), q("Encrypt your note"));
        w->password()->setText(q(kPassword));
        w->verify()->setText(q(kPassword));
        w->okButton()->click();
        settle();
        EXPECT_TRUE(showsEncrypted(f));
        EXPECT_TRUE(f->noteText()->toPlainText().isEmpty());   // no clear text left in the hidden editor
        f->pressOk();
        settle();
        // The id comes from the list after the save; 0 means the new entry did not get there.
        return selectEntry(q(name));
    }
    // Opens the entry in the form and decrypts it with the password.
    NoteForm* openDecrypted(int32_t id, const char* password)
    {
        // Goes from id to stored name to row, because the list is selected by name.
        selectEntry(stored(id).nName);
        press("CHANGE");
        NoteForm* f = form();
        EXPECT_NE(f, nullptr);
        if (!f)
            return nullptr;
        EXPECT_TRUE(showsEncrypted(f));
        button(f, "UNLOCK")->click();
        EncryptionWindow* w = passwordWindow();
        EXPECT_NE(w, nullptr);
        // Returns the form although it is still encrypted. A caller's null check thus covers the
        // form alone; the EXPECT above reports the missing window.
        if (!w)
            return f;
        w->password()->setText(q(password));
        w->okButton()->click();
        settle();
        return f;
    }

    // The order of the members matters: log builds its path from dir, program keeps a pointer to
    // clock, and main works on a context of program. Destruction runs the other way round, so each
    // is gone before what it uses.
    ktest::TempDataDir dir;
    ktest::MessageLogFile log{dir.file(QStringLiteral("messages.log"))};
    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(9, 0))};
    Program program{&clock};
    Context* ctx = nullptr;
    std::unique_ptr<MainWindow> main;
};

} // namespace

TEST_F(NoteFormEncryptionTest, EncryptDecryptChangeAndSaveAgain)
{
    const int32_t id = addEncryptedNote("Bank", "PIN 4321\nSort code 12-34-56");
    ASSERT_NE(id, 0);
    NotesRecord r = stored(id);
    EXPECT_EQ(r.encrypt, 1);
    // The text has 27 characters, but the stored block has 6,144 bytes, so its size is not that of
    // the text.
    EXPECT_EQ(r.nNote.size(), 6144);
    EXPECT_EQ(decrypted(r.nNote, kPassword), QByteArray("PIN 4321\nSort code 12-34-56"));

    // A wrong password, then the right one.
    selectEntry(q("Bank"));
    press("CHANGE");
    NoteForm* f = form();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(showsEncrypted(f));
    button(f, "UNLOCK")->click();
    EncryptionWindow* w = passwordWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->removal()->isVisible());
    w->password()->setText(q("not the password"));
    w->okButton()->click();
    EXPECT_EQ(w->message()->text(), q("Password Was not correct!"));
    // A wrong password leaves both sides as they were: the form still shows the notice, and the
    // same window w takes the next attempt.
    EXPECT_TRUE(showsEncrypted(f));
    w->password()->setText(q(kPassword));
    w->okButton()->click();
    settle();
    EXPECT_EQ(passwordWindow(), nullptr);
    EXPECT_FALSE(showsEncrypted(f));
    EXPECT_EQ(f->noteText()->toPlainText(), q("PIN 4321\nSort code 12-34-56"));

    // Changed and saved: stored encrypted again with the same password, unasked.
    f->noteText()->setPlainText(q("PIN 9999\nSort code 12-34-56"));
    f->pressOk();
    settle();
    EXPECT_EQ(form(), nullptr);
    // An empty log shows that the save neither asked nor warned about anything on its way.
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    r = stored(id);
    EXPECT_EQ(r.encrypt, 1);
    EXPECT_EQ(decrypted(r.nNote, kPassword), QByteArray("PIN 9999\nSort code 12-34-56"));
}

TEST_F(NoteFormEncryptionTest, CancelLeavesTheEntryUntouched)
{
    const int32_t id = addEncryptedNote("Alarm", "Code 2468");
    const NotesRecord before = stored(id);
    NoteForm* f = openDecrypted(id, kPassword);
    ASSERT_NE(f, nullptr);
    f->noteText()->setPlainText(q("Code changed but not saved"));
    // While the form is open it keeps the password, which is what lets OK encrypt a changed text
    // again without asking.
    EXPECT_EQ(f->encryption().kept().password.bytes(), QByteArray(kPassword));
    // f is still read after this call, so those checks must come before settle(), which may let
    // the closed form be deleted.
    f->pressClose();
    // The kept password does not outlive the form's call.
    EXPECT_TRUE(f->encryption().kept().password.bytes().isEmpty());
    EXPECT_FALSE(f->encryption().kept().decryptedHere);
    settle();
    const NotesRecord after = stored(id);
    EXPECT_EQ(after.nNote, before.nNote);
    EXPECT_EQ(after.encrypt, 1);

    // Cancelling the password window changes nothing either.
    selectEntry(q("Alarm"));
    press("CHANGE");
    f = form();
    ASSERT_NE(f, nullptr);
    button(f, "UNLOCK")->click();
    ASSERT_NE(passwordWindow(), nullptr);
    passwordWindow()->cancelButton()->click();
    settle();
    EXPECT_TRUE(showsEncrypted(f));
    // OK on a form that was never decrypted. Its hidden editor is empty, so a save that took the
    // text from there would wipe the note; the stored block must come through unchanged.
    f->pressOk();
    settle();
    EXPECT_EQ(stored(id).nNote, before.nNote);
}

TEST_F(NoteFormEncryptionTest, RemovedOrEmptiedTextsAreStoredPlain)
{
    const int32_t removed = addEncryptedNote("Removed", "no longer secret");
    selectEntry(q("Removed"));
    press("CHANGE");
    NoteForm* f = form();
    ASSERT_NE(f, nullptr);
    button(f, "UNLOCK")->click();
    ASSERT_NE(passwordWindow(), nullptr);
    // Must be ticked before OK is clicked. The form then receives the plain text with an empty
    // password and has nothing left to encrypt with when it saves.
    passwordWindow()->removal()->setChecked(true);
    passwordWindow()->password()->setText(q(kPassword));
    passwordWindow()->okButton()->click();
    settle();
    f->pressOk();
    settle();
    NotesRecord r = stored(removed);
    EXPECT_EQ(r.encrypt, 0);
    EXPECT_EQ(r.nNote, QByteArray("no longer secret"));

    const int32_t emptied = addEncryptedNote("Emptied", "soon gone");
    f = openDecrypted(emptied, kPassword);
    ASSERT_NE(f, nullptr);
    // The form still keeps the password here, yet an empty text is stored with encrypt at 0 and
    // not as an encrypted block.
    f->noteText()->clear();
    f->pressOk();
    settle();
    r = stored(emptied);
    EXPECT_EQ(r.encrypt, 0);
    // Trimmed, because the check allows an emptied note to be stored as blanks.
    EXPECT_TRUE(r.nNote.trimmed().isEmpty());
}

TEST_F(NoteFormEncryptionTest, TooLongToEncryptIsRefusedNotCut)
{
    // The button refuses an empty text and one over 6,000 characters.
    press("INSERT");
    NoteForm* f = form();
    ASSERT_NE(f, nullptr);
    button(f, "LOCK")->click();
    EXPECT_EQ(passwordWindow(), nullptr);
    // 6003 characters are 3 over the limit of 6,000, the number the second message must name.
    f->noteText()->setPlainText(QString(6003, u'a'));
    button(f, "LOCK")->click();
    EXPECT_EQ(passwordWindow(), nullptr);
    // Stops the test before the two entries are indexed if one of the messages is missing.
    ASSERT_EQ(log.messages().size(), 2);
    EXPECT_EQ(log.messages()[0], q("Warning/There is no note to encrypt"));
    EXPECT_EQ(log.messages()[1],
              q("Note is too long!/Encryption is limited to 6,000 characters of text.||Your note is 3 characters too long.||Please shorten the note."));
    f->pressClose();
    settle();

    // A decrypted text that grew past the limit is not saved until it is shortened.
    const int32_t id = addEncryptedNote("Growing", "short for now");
    const NotesRecord before = stored(id);
    // Drops the messages from the first half, so the count of one further down belongs to the
    // refused save.
    log.clear();
    f = openDecrypted(id, kPassword);
    ASSERT_NE(f, nullptr);
    const QString longText = QString(6010, u'b');
    f->noteText()->setPlainText(longText);
    f->pressOk();
    settle();
    // Compared with f and not just with null: the very form with the long text must have stayed
    // open, so that nothing typed is lost.
    EXPECT_EQ(form(), f);   // still open
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].startsWith(q("Note is too long!/")));
    EXPECT_EQ(f->noteText()->toPlainText(), longText);
    EXPECT_EQ(stored(id).nNote, before.nNote);
    f->noteText()->setPlainText(QString(5990, u'b'));
    f->pressOk();
    settle();
    EXPECT_EQ(form(), nullptr);
    // Also shows that the kept password survived the refused save, since the second OK encrypted
    // with it and no window asked again.
    EXPECT_EQ(decrypted(stored(id).nNote, kPassword), QByteArray(5990, 'b'));
}

TEST_F(NoteFormEncryptionTest, ThePasswordIsInNoFileAndNoTraceLine)
{
    const int32_t id = addEncryptedNote("Hidden", "nothing to see");
    NoteForm* f = openDecrypted(id, kPassword);
    ASSERT_NE(f, nullptr);
    f->noteText()->setPlainText(q("still nothing to see"));
    f->pressOk();
    settle();
    // Settings are written and the main window is destroyed before the search, so whatever either
    // of them puts on disk is searched too.
    saveSettings(*ctx);
    main.reset();
    settle();

    ASSERT_FALSE(traced().isEmpty());
    for (const QString& line : traced())
        EXPECT_FALSE(line.contains(q("Quartz"))) << line.toStdString();
    const QByteArray utf8(kPassword);
    const QString asText = q(kPassword);
    // A password held as a QString would lie in a file as UTF-16, where the UTF-8 search cannot
    // find it. Each UTF-16 unit takes two bytes, hence the size times 2.
    const QByteArray utf16(reinterpret_cast<const char*>(asText.utf16()), asText.size() * 2);
    int files = 0;
    // Hidden files and subdirectories are included, so that no file below the data directory
    // escapes the search.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(utf8)) << file.fileName().toStdString();
        EXPECT_FALSE(bytes.contains(utf16)) << file.fileName().toStdString();
        ++files;
    }
    // The loop would pass on an empty directory; at least four files must have been read for the
    // result to count.
    EXPECT_GT(files, 3);
    // Works without the main window, because stored() reads from the storage of program, which is
    // still open.
    EXPECT_EQ(decrypted(stored(id).nNote, kPassword), QByteArray("still nothing to see"));
}
