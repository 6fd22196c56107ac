// The entry form's save of a repeating appointment, the theme file update and
// the small text and registry faults: each save is all or nothing, no message
// box is shown while a transaction is open, and texts are cut between whole
// characters.
#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/look/themefiles.h"
#include "core/registry/registry.h"
#include "core/settings/settingsfile.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "core/util/storedtext.h"
#include "dates/repeatdates.h"
#include "dates/repeatrule.h"
#include "exchange/email/mailaddress.h"
#include "notes/noteformsession.h"
#include "platform/clock.h"
#include "platform/daynumber.h"
#include "platform/durablefile.h"
#include "support/fakewindow.h"
#include "support/testsupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kn;

namespace {

// The first day of each series here; the tests give and expect dates as days after it.
const int kDay = dayNumberFromDate(QDate(2026, 12, 1));

// One message box as the hook saw it, kept so that a test can check its text and the moment it was
// shown.
struct Shown {
    QString caption;
    QString text;
    // Asked of the database while the message is being shown, as the transaction would be over by
    // the time the test looks.
    bool insideTransaction = false;
};

// Runs each test on one program in an empty data folder. The forms' messages are recorded and
// answered at once, so a save runs to its end without a user.
class SaveStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appPaths().dataPath = dir.path();
        ASSERT_TRUE(program.openData(dir.path()));
        ctx = program.contexts().start();
        // Installed once the data is open, so shown holds only what the test's own steps bring up.
        setMessageHook([this](const MessageRequest& r) {
            shown.push_back({r.caption, r.text, program.storage().db().inTransaction()});
            return messageUnattendedAnswer(r);
        });
    }
    // The hook holds a pointer to this fixture, so it must be gone before the fixture is.
    void TearDown() override { setMessageHook({}); }

    bool exec(const char* sql) { return program.storage().db().exec(QString::fromUtf8(sql)); }

    // Gives the dates of a series without its base entry, as days after kDay: a row on kDay + 2
    // comes out as 2.
    std::vector<int> dates(int32_t base)
    {
        SqlStatement* q = program.storage().db().prepare(
            QStringLiteral("SELECT NDate FROM notes.Notes WHERE ParentSysID=? AND SysID<>? ORDER BY NDate"));
        q->bind({int64_t(base), int64_t(base)});
        std::vector<int> out;
        while (q->step() == 1)
            out.push_back(int(q->columnInt(0)) - kDay);
        q->reset();
        return out;
    }

    std::optional<NotesRecord> stored(int32_t id)
    {
        // Reads what the database holds through a cursor of its own, so neither a form's unsaved
        // values nor the managers' row buffer take part.
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().sysId = id;
        if (c.fetch(SysIdKey) != DbOk)
            return std::nullopt;
        return c.rec();
    }

    // A new daily appointment from the form, repeating until kDay + until.
    int32_t newSeries(int until, bool* accepted = nullptr)
    {
        // The request is read from the context, so it is set before the form is built.
        ctx->request = InsertRecord;
        NoteFormSession s(*ctx, {{}, kDay, 0});
        EXPECT_TRUE(s.open(window));
        s.rec().nName = QStringLiteral("Standup");
        setRepeatThisDate(s.rec(), true, 0);
        s.rec().specialGroup = RepeatEveryDay;
        s.rec().repeatUntil = kDay + until;
        s.repeatOnOk = [](NoteFormSession&) { return RepeatSavePlan{RepeatAction::Generate}; };
        // The result also goes out through accepted, so that a test can tell a refused save from
        // any other reason for an id of 0.
        const bool ok = s.accept();
        if (accepted)
            *accepted = ok;
        s.close();
        return ok ? s.rec().sysId : 0;
    }

    // Changes a base entry's until date in the form; the form's questions
    // decide what is written. False when the form stayed open.
    bool changeUntil(int32_t base, int until)
    {
        // The form changes the row held by the context's managers, so the base entry is fetched
        // before the form is built.
        managers(*ctx).notes.rec().sysId = base;
        EXPECT_EQ(managers(*ctx).notes.tryFetch(SysIdKey), DbOk);
        ctx->request = ChangeRecord;
        NoteFormSession s(*ctx, {{}, kDay, 0});
        EXPECT_TRUE(s.open(window));
        RepeatSaveInput in;
        in.request = ChangeRecord;
        // Copied before the until date is changed, as decideRepeatSave compares the form's record
        // with the group saved earlier.
        in.savedGroup = s.rec();
        s.rec().repeatUntil = kDay + until;
        // The decision is made when the form asks for it, from the record as it stands then. The
        // reference to in holds because accept is called in this function.
        s.repeatOnOk = [&in](NoteFormSession& f) { return RepeatSavePlan{decideRepeatSave(f.rec(), in)}; };
        // A refused save leaves the form open, so it is cancelled before it is closed.
        const bool ok = s.accept();
        if (!ok)
            s.cancel();
        s.close();
        return ok;
    }

    // Members are destroyed from the last to the first: the program closes its files before the
    // clock it points to and the folder they lie in go away.
    ktest::TempDataDir dir;
    ManualClock clock{QDateTime(QDate(2026, 11, 20), QTime(9, 0))};
    Program program{&clock};
    Context* ctx = nullptr;
    ktest::FakeWindow window;
    std::vector<Shown> shown;
};

TEST_F(SaveStepsTest, AFailedDateIsUndoneAloneAndTheRunGoesOn)
{
    // The third date is refused by the file (a trigger of the file, which the
    // save's own connection meets too); the others and the entry are written.
    ASSERT_TRUE(exec(QStringLiteral("CREATE TRIGGER notes.refuse3 BEFORE INSERT ON Notes WHEN NEW.NDate=%1 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                         .arg(kDay + 3)
                         .toUtf8()
                         .constData()));
    bool accepted = false;
    const int32_t base = newSeries(5, &accepted);
    ASSERT_TRUE(accepted);
    // Until 5 asks for days 1 to 5, and only the refused day 3 is missing. ABORT undoes just the
    // failing statement in SQLite and leaves the transaction open, so the save can go on.
    EXPECT_EQ(dates(base), (std::vector<int>{1, 2, 4, 5}));
    const std::optional<NotesRecord> b = stored(base);
    ASSERT_TRUE(b.has_value());
    // The entry is written as the base of its series although one date failed, or the four dates
    // would have no parent.
    EXPECT_EQ(b->parentSysId, base);
    // The date fails in the middle of the save, yet its one message may come only when no
    // transaction is open; a box waiting for an answer would otherwise hold the database locked.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Debug"));
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("2 Error = "))) << shown[0].text.toStdString();
    EXPECT_FALSE(shown[0].insideTransaction);
}

TEST_F(SaveStepsTest, RegenerationAsksFirstAndWritesTheRuleWithItsDates)
{
    const int32_t base = newSeries(4);
    ASSERT_NE(base, 0);
    // "Generate New Dates?" is answered Yes (its default) before anything is written.
    ASSERT_TRUE(changeUntil(base, 2));
    // Of the old days 1 to 4 the last two are gone, and the stored rule ends on day 2 as well, so
    // the dates and their rule changed together.
    EXPECT_EQ(dates(base), (std::vector<int>{1, 2}));
    EXPECT_EQ(stored(base)->repeatUntil, kDay + 2);
    // With no message at all the loop below would pass without having checked anything.
    ASSERT_FALSE(shown.empty());
    for (const Shown& s : shown)
        EXPECT_FALSE(s.insideTransaction) << s.caption.toStdString() << ": " << s.text.toStdString();
}

TEST_F(SaveStepsTest, AFailedEntryWriteTakesItsNewSeriesBackWithIt)
{
    const int32_t base = newSeries(4);
    ASSERT_NE(base, 0);
    // Only updates of the base row are refused. Its dates can still be deleted and written, so the
    // failure hits the entry alone and the save must undo the dates by itself.
    ASSERT_TRUE(exec(QStringLiteral("CREATE TRIGGER notes.refuse BEFORE UPDATE ON Notes WHEN NEW.SysID=%1 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                         .arg(base)
                         .toUtf8()
                         .constData()));
    // Drops the messages of the first save, so that the error looked for below can only come from
    // the change.
    shown.clear();
    EXPECT_FALSE(changeUntil(base, 2)) << "the form stays open";
    EXPECT_EQ(dates(base), (std::vector<int>{1, 2, 3, 4})) << "the old dates stay with the old rule";
    EXPECT_EQ(stored(base)->repeatUntil, kDay + 4);
    bool errorShown = false;
    for (const Shown& s : shown) {
        EXPECT_FALSE(s.insideTransaction) << s.caption.toStdString() << ": " << s.text.toStdString();
        errorShown |= s.caption == QStringLiteral("Error");
    }
    EXPECT_TRUE(errorShown);

    // The same for a new appointment: no dates without their entry.
    ASSERT_TRUE(exec("CREATE TRIGGER notes.refusenew BEFORE UPDATE ON Notes WHEN NEW.NName='Standup' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // Starts as true, so the check below shows that the form's refusal was really passed on.
    bool accepted = true;
    newSeries(3, &accepted);
    EXPECT_FALSE(accepted);
    // A parent counts only if its row is no longer pending, so dates tied to an entry that was
    // begun but never finished are found as well.
    SqlStatement* q = program.storage().db().prepare(QStringLiteral("SELECT count(*) FROM notes.Notes WHERE ParentSysID<>0 AND ParentSysID NOT IN (SELECT SysID FROM notes.Notes WHERE Pending=0)"));
    q->bind({});
    ASSERT_EQ(q->step(), 1);
    EXPECT_EQ(q->columnInt(0), 0);
    q->reset();
}

TEST_F(SaveStepsTest, ThemeFileUpdateThatFailsKeepsTheOldFileAndValue)
{
    const QString themes = dir.file(QStringLiteral("Themes"));
    QDir().mkpath(themes);
    QFile old(themes + QStringLiteral("/Sky.xml"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old sky");
    old.close();
    QFile fresh(dir.file(QStringLiteral("Sky.xml")));
    ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
    fresh.write("new sky");
    fresh.close();

    // The table of file calls is shared by the whole process. It is put back right after the one
    // failing update, before any check, so that later steps rename for real.
    const DurableFileOps system = durableFileOps();
    // A text as result means that the rename failed, and it is the reason shown to the user. The
    // copy is already written by then, so this tests the last step before the new file takes the
    // old one's place.
    durableFileOps().rename = [](const QString&, const QString&) { return QStringLiteral("No space left on device"); };
    QString field = dir.file(QStringLiteral("Sky.xml"));
    const QString value = updateFile(QStringLiteral("Old.xml"), field, themes, [](const QString&, const QString&) { return true; });
    durableFileOps() = system;

    EXPECT_EQ(value, QStringLiteral("Old.xml"));
    // The field is set back too, so the form does not go on showing a file that was not copied.
    EXPECT_EQ(field, QStringLiteral("Old.xml"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old sky"));
    // Hidden files are listed as well, as a leftover copy could be one.
    EXPECT_EQ(QDir(themes).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Sky.xml")})
        << "no copy is left beside it";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Error!"));
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("The file could not be copied to the Theme directory.")));
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("No space left on device")));

    // Once the disk takes it, the new file replaces the old one.
    field = dir.file(QStringLiteral("Sky.xml"));
    EXPECT_NE(updateFile(QStringLiteral("Old.xml"), field, themes, [](const QString&, const QString&) { return true; }),
              QStringLiteral("Old.xml"));
    // The file is still open from the reading above and must be closed before it can be opened
    // again. Opening it by name then reads the file that took the old one's place.
    old.close();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("new sky"));
}

// A log form opened on the entry form's context and closed again leaves the
// context's row buffer on its own (removed) row; the entry form refreshes its
// own row, not that one.
TEST_F(SaveStepsTest, EntryFormKeepsItsOwnRowWhenALogFormOnItsContextCloses)
{
    Managers& m = managers(*ctx);
    ASSERT_EQ(m.notes.primeRecord(), DbOk);
    m.notes.rec().nName = QStringLiteral("Call list");
    m.notes.rec().nDate = 3;
    ASSERT_EQ(m.notes.insert(), DbOk);
    ctx->request = ChangeRecord;
    NoteFormSession s(*ctx, {{}, 3, 0});
    ASSERT_TRUE(s.open(window));
    // An id of 0 would mean that the form has no row of its own, and the refresh below would prove
    // nothing.
    ASSERT_NE(s.windowRowId(), 0);

    ktest::FakeWindow logWindow;
    // Adds a row for another window on the same context and removes it again, which moves the
    // context's row buffer away from the entry form's row.
    ASSERT_TRUE(takeEditLock(*ctx, logWindow, WinLogUpdate, 77));
    deleteMyWindow(*ctx, WinLogUpdate, 77);

    shown.clear();
    // The row is named by the id the entry form kept, so the refresh must find it whatever the
    // buffer holds.
    updateMyWindow(*ctx, window, s.windowRowId());
    EXPECT_TRUE(shown.empty()) << shown.front().caption.toStdString() << ": " << shown.front().text.toStdString();
    s.close();
    // A row that really is gone is still reported.
    updateMyWindow(*ctx, window, s.windowRowId());
    // Closing the form removed its row, so the same call now reports exactly one message; the
    // silence above was no message swallowed.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("UpdateMyWindow Try Fetch error"));
}

TEST(TextCuts, SettingsTextsAreCutBetweenWholeCharacters)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");   // one character, two UTF-16 units
    // A String of size 3 keeps "ab" and the face, three characters in four UTF-16 units, and loses
    // the spaces at its end; size 2 keeps two of three faces. A CString of size 4 keeps "ab" and
    // the face, while size 3 leaves only "ab", as half a face is never kept.
    struct Case {
        FieldKind kind;
        int size;
        QString text;
        QString want;
    } cases[] = {
        {FieldKind::CString, 4, QStringLiteral("ab") + face + QStringLiteral("cd"), QStringLiteral("ab") + face},
        {FieldKind::CString, 3, QStringLiteral("ab") + face, QStringLiteral("ab")},
        {FieldKind::String, 3, QStringLiteral("ab") + face + QStringLiteral("  "), QStringLiteral("ab") + face},
        {FieldKind::String, 2, face + face + face, face + face},
        {FieldKind::CString, 5, QStringLiteral("abc"), QStringLiteral("abc")},
    };
    for (const Case& c : cases) {
        // The definition is made up for each case around one real text member, so any kind and
        // size can be tried on it.
        const FieldDef<RegistrySettings> f{"x", c.kind, c.size, &RegistrySettings::lNoteFontName};
        RegistrySettings r;
        setFieldText(r, f, c.text);
        EXPECT_EQ(r.lNoteFontName, c.want) << c.text.toStdString() << " in " << c.size;
        // These bytes are U+FFFD in UTF-8, which Qt writes for half a surrogate pair; finding them
        // would mean that a character was split.
        EXPECT_FALSE(r.lNoteFontName.toUtf8().contains("\xEF\xBF\xBD"));
    }
}

TEST(TextCuts, StoredTextNeverEndsOnHalfAPair)
{
    // The two halves of one character, kept apart so that the texts below can hold one without the
    // other.
    const QChar high(char16_t(0xD83D)), low(char16_t(0xDE00));
    const QString face = QString(high) + low;
    // Stray halves before, between and after whole characters.
    const QString texts[] = {QStringLiteral("ab") + high + face + QStringLiteral("cd"), QString(high) + high + face,
                             QString(low) + face + high + QStringLiteral("xyz"), face + high + face};
    for (const QString& text : texts) {
        // Tries every limit from nothing to the whole text, so the cut falls at each possible
        // place, the middle of a pair included.
        for (int maxBytes = 0; maxBytes <= storedTextBytes(text); ++maxBytes) {
            const QString cut = fitStoredText(text, maxBytes);
            EXPECT_LE(storedTextBytes(cut), maxBytes);
            // The cut may only shorten: what is left must be the start of the text, with stray
            // halves inside it unchanged.
            EXPECT_TRUE(text.startsWith(cut));
            // An empty result has no last character to look at, and an uncut text ends as it was
            // given.
            if (!cut.isEmpty() && cut.size() < text.size()) {
                // This holds for stray halves too: in the first text the cut may not end just
                // after the lone half, but must go back to "ab".
                EXPECT_FALSE(cut.back().isHighSurrogate()) << "cut at " << maxBytes << " bytes";
            }
        }
    }
}

TEST(MailNames, ANameThatLooksEncodedIsEncoded)
{
    // A mail program would decode a plain name of this form and show another text than the one
    // typed, so it must be encoded once more to arrive as it is.
    const QString tricky = QStringLiteral("=?UTF-8?B?QWRtaW4=?=");
    const QByteArray encoded = encodeDisplayName(tricky);
    EXPECT_TRUE(encoded.startsWith("=?")) << encoded.toStdString();
    EXPECT_NE(encoded, tricky.toLatin1());
    EXPECT_EQ(encoded, encodeHeaderText(tricky)) << "as a subject with that text is";
    // Plain names stay as they are.
    EXPECT_EQ(encodeDisplayName(QStringLiteral("Ann Lee")), QByteArray("Ann Lee"));
    // A comma separates addresses in a mail header, so a name that has one is put in quotes; the
    // plain name above needs none.
    EXPECT_EQ(encodeDisplayName(QStringLiteral("Lee, Ann")), QByteArray("\"Lee, Ann\""));
}

} // namespace
