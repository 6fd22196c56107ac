// Contact import over small files as other programs write them: a header
// line assigned automatically, a mail program's and a spreadsheet's export,
// a Windows-1252 file, the display-name rules, duplicates, and Cancel.
#include "exchange/csv/contactimport.h"

#include "core/dictionary/lognamekeys.h"
#include "core/dictionary/logtotals.h"
#include "core/dictionary/namegroups.h"
#include "drawers/drawerfixture.h"
#include "core/dictionary/slicedwrite.h"
#include "support/commitfiles.h"
#include "support/fulldisk.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <limits>
#include <map>

namespace {

using namespace kn;
using ktest::q;

class ContactImport : public ktest::DrawerFixture {
protected:
    // Opens the bytes as a file, builds the columns and lets `assign` set them up.
    ImportCounts run(const QByteArray& bytes, const std::function<void(ImportSetup&)>& assign, int slice = 1000,
                     int stopAfterSlices = -1)
    {
        open(bytes);
        assign(setup);
        ContactImportRun importer(program.storage(), reader, setup, day(2024, 3, 13));
        importer.start();
        int slices = 0;
        while (importer.step(slice))
            if (++slices == stopAfterSlices)
                break;
        finished = importer.finished();
        return importer.counts();
    }

    // Writes the bytes as a file, opens it and builds the columns.
    void open(const QByteArray& bytes)
    {
        const QString path = dir.file(QStringLiteral("in.csv"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        EXPECT_TRUE(reader.open(path));
        EXPECT_TRUE(setup.build(reader));
    }

    // A file of display names "Name0", "Name1", ..., one a line.
    static QByteArray names(int count)
    {
        QByteArray file;
        for (int i = 0; i < count; ++i)
            file += "Name" + QByteArray::number(i) + "\r\n";
        return file;
    }

    std::vector<NotesRecord> contacts()
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        Cursor<NotesRecord>::View v;
        v.key = NameKey;
        v.equal = {int64_t(2)};
        c.setView(v);
        std::vector<NotesRecord> out;
        while (c.next() == DbOk)
            out.push_back(c.rec());
        return out;
    }

    static void byName(ImportSetup& s, std::initializer_list<std::pair<int, int>> targetColumn)
    {
        for (auto [t, c] : targetColumn)
            s.assign(t, c);
    }

    // Every row of a query, each as one text.
    QStringList rowsOf(const QString& sql)
    {
        SqlStatement* st = program.storage().db().prepare(sql);
        EXPECT_NE(st, nullptr) << sql.toStdString();
        QStringList out;
        if (!st)
            return out;
        while (st->step() == 1) {
            QStringList row;
            for (int i = 0; i < st->columnCount(); ++i)
                row << st->columnText(i);
            out << row.join(QLatin1Char(' '));
        }
        st->reset();
        return out;
    }

    // The triggers on the entries and logs, by name.
    QStringList triggers()
    {
        return rowsOf(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'trigger' UNION ALL "
                                     "SELECT name FROM sqlite_temp_master WHERE type = 'trigger' ORDER BY 1")
                          .arg(QLatin1String(NotesRecord::def().schema)));
    }

    // The kept letter counts, log totals and log name order are what
    // counting them afresh gives, and the triggers that keep them are all
    // in place.
    void expectKeptCountsAsRecounted()
    {
        const QStringList queries = {
            QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(nameGroupsTable()),
            QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3, 4").arg(logTotalsTable()),
            QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(logNameKeysTable()),
        };
        std::vector<QStringList> kept;
        for (const QString& sql : queries)
            kept.push_back(rowsOf(sql));
        SqlDatabase& db = program.storage().db();
        ASSERT_TRUE(db.exec(QStringLiteral("SAVEPOINT recount")));
        for (const QString& sql : nameGroupsSchema() + logTotalsSchema() + logNameKeysSchema())
            ASSERT_TRUE(db.exec(sql)) << sql.toStdString();
        for (qsizetype i = 0; i < queries.size(); ++i)
            EXPECT_EQ(kept[size_t(i)], rowsOf(queries[i])) << queries[i].toStdString();
        ASSERT_TRUE(db.exec(QStringLiteral("ROLLBACK TO recount")));
        ASSERT_TRUE(db.exec(QStringLiteral("RELEASE recount")));
        EXPECT_EQ(triggers(), m_triggers);
    }

    // A completed log of entry `entry` (which need not exist).
    void addLog(int32_t entry, int date, int64_t hundredths)
    {
        Cursor<LogFileRecord> logs(program.storage(), LogFileRecord::def(), QStringLiteral("LogFile"));
        logs.rec().mynSysId = entry;
        logs.rec().categoryType = 2;
        logs.rec().logDate = date;
        logs.rec().logTime = 1000 + date % 100;
        logs.rec().billable = 1;
        logs.rec().elapsedTime = hundredths;
        ASSERT_EQ(logs.add(), DbOk);
    }

    CsvReader reader;
    ImportSetup setup;
    bool finished = false;
    QStringList m_triggers;   // as the data directory was opened
};

// The letter counts and log totals kept beside the contacts equal a recount
// after an import into a category, after one cancelled halfway and after one
// that could not be stored; logs that still point at the id a new contact
// gets (their entry gone) count under that contact's category.
TEST_F(ContactImport, KeptCountsAndTotalsEqualARecount)
{
    m_triggers = triggers();
    EXPECT_TRUE(m_triggers.contains(q("MYN_GroupsOnInsert")));
    for (int i = 0; i < 30; ++i)
        addEntry(i % 3 ? 2 : 5, QStringLiteral("%1 entry %2").arg(QChar(u'A' + i % 26)).arg(i), i % 4);
    addEntry(2, q("Lee, Ann"), 3);
    for (int32_t entry : {2, 31, 32, 33, 40})   // 32, 33 and 40 are none yet
        for (int d = 0; d < 3; ++d)
            addLog(entry, day(2024, 1, 10 + d), 100 * entry + d);
    expectKeptCountsAsRecounted();

    QByteArray file = "\"Lee, Ann\",new note\r\n";
    for (int i = 0; i < 60; ++i)
        file += QByteArray(1, char('a' + i % 26)) + "name " + QByteArray::number(i) + ",,\r\n";
    file += "\xC3\x89mile,,\r\n,,\r\n";
    ImportCounts n = run(file, [](ImportSetup& s) {
        byName(s, {{CfNName, 0}, {CfNote, 1}});
        s.options.toCategory = true;
        s.options.category = 3;
    }, 7);
    EXPECT_EQ(n.added, 61);
    EXPECT_EQ(n.updated, 1);
    expectKeptCountsAsRecounted();
    addEntry(2, q("Zed, Later"), 3);   // written through the triggers again
    expectKeptCountsAsRecounted();

    reader.close();
    setup = ImportSetup();
    n = run(names(100), [](ImportSetup& s) { byName(s, {{CfNName, 0}}); }, 25, 2);
    EXPECT_FALSE(finished);
    EXPECT_EQ(n.added, 50);
    expectKeptCountsAsRecounted();
}

// Many lines stored in one slice still meet the contacts of the lines before
// them: a name met again changes the contact of its first line, whether that
// contact was written long before, is still to be written with its
// neighbours, or stood in the drawer before; new contacts are numbered in
// the file's order, and the kept counts and log totals equal a recount.
TEST_F(ContactImport, ManyLinesInOneSliceMeetTheLinesBeforeThem)
{
    m_triggers = triggers();
    const int32_t stored = addEntry(2, q("Stored, Sam"), 3);
    for (int32_t entry : {stored + 1, stored + 100, stored + 180})   // ids new contacts get
        addLog(entry, day(2024, 1, 10), 100 * entry);
    // Line i names "Name<i>"; lines 96, 200 and 250 name the contacts of
    // lines 95, "Stored, Sam" and 10 again, with another city.
    QByteArray file;
    QStringList names;
    for (int i = 0; i < 300; ++i) {
        QByteArray name = "Name" + QByteArray::number(i);
        if (i == 96)
            name = "Name95";
        else if (i == 200)
            name = "Stored, Sam";
        else if (i == 250)
            name = "Name10";
        else
            names << QString::fromLatin1(name);
        file += "\"" + name + "\",City" + QByteArray::number(i) + "\r\n";
    }
    const ImportCounts n = run(file, [](ImportSetup& s) {
        byName(s, {{CfNName, 0}, {CfCity, 1}});
        s.options.toCategory = true;
        s.options.category = 3;
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(n.added, 297);
    EXPECT_EQ(n.updated, 3);
    EXPECT_EQ(n.skipped, 0);

    Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
    QStringList added;
    std::map<QString, QString> city;
    c.set(SysIdKey);
    while (c.next() == DbOk) {
        if (c.rec().sysId != stored)
            added << c.rec().nName;
        city[c.rec().nName] = c.rec().city;
    }
    EXPECT_EQ(added, names);
    EXPECT_EQ(city[q("Name95")], q("City96"));
    EXPECT_EQ(city[q("Stored, Sam")], q("City200"));
    EXPECT_EQ(city[q("Name10")], q("City250"));
    EXPECT_EQ(city[q("Name11")], q("City11"));
    expectKeptCountsAsRecounted();
}

TEST_F(ContactImport, HeaderLineIsAssignedAutomaticallyAndStripped)
{
    const QByteArray file = "\"MYN:FirstName\",\"MYN:LastName\",\"MYN:PhoneNumber\",\"MYN:NNote\",\"MYN:City\"\r\n"
                            "\"john\",\"mcdonald\",\"(555) 123-4567\",\"line one|line two\",\"new york\"\r\n";
    const ImportCounts n = run(file, [](ImportSetup& s) {
        EXPECT_EQ(s.columns.size(), 5u);
        EXPECT_EQ(s.columns[0].picture, QStringLiteral("@S1000"));
        s.autoAssign();
        EXPECT_TRUE(s.options.stripHeader);
        EXPECT_EQ(s.columnOf(CfFirstName), 0);
        EXPECT_EQ(s.columnOf(CfNote), 3);
        EXPECT_EQ(s.columnOf(CfEMail), -1);
    });
    EXPECT_EQ(n.added, 1);
    EXPECT_EQ(n.skipped, 0);
    const auto all = contacts();
    ASSERT_EQ(all.size(), 1u);
    const NotesRecord& r = all[0];
    EXPECT_EQ(r.nName, q("McDonald, John"));
    EXPECT_EQ(r.firstName, q("John"));
    EXPECT_EQ(r.phoneNumber, q("5551234567"));
    EXPECT_EQ(r.city, q("New York"));
    EXPECT_EQ(contactNoteText(r), q("line one\r\nline two"));
    EXPECT_EQ(r.createdOn, day(2024, 3, 13));
    EXPECT_EQ(r.noWeekends, q("1"));
}

TEST_F(ContactImport, StripHeaderRemovesTheHeaderLineOnly)
{
    // A header line whose name columns are blank must not take the first contact with it.
    const QByteArray file = ",,x\r\nAnn,Lee,1\r\nBob,Ray,2\r\n";
    const ImportCounts n = run(file, [](ImportSetup& s) {
        byName(s, {{CfFirstName, 0}, {CfLastName, 1}});
        s.options.stripHeader = true;
    });
    EXPECT_EQ(n.added, 2);
    EXPECT_EQ(contacts().size(), 2u);
}

TEST_F(ContactImport, MailProgramExport)
{
    // Plain fields, a header of the program's own names, non-ASCII names,
    // an international and a long phone number.
    const QByteArray file =
        "First Name,Last Name,Display Name,Primary Email,Work Phone,Mobile Number,Notes\n"
        "Zo\xC3\xAB,\xC3\x85str\xC3\xB6m,Zo\xC3\xAB \xC3\x85str\xC3\xB6m,zoe@example.org,+46 8 123 456 78,555-010-1234,\n"
        "Li,Wei,,li@example.org,(555) 222-3333 ext 44,,\"met at the fair, 2023\"\n";
    const ImportCounts n = run(file, [](ImportSetup& s) {
        byName(s, {{CfFirstName, 0}, {CfLastName, 1}, {CfNName, 2}, {CfEMail, 3}, {CfPhone, 4}, {CfCell, 5}, {CfNote, 6}});
        s.options.stripHeader = true;
    });
    EXPECT_EQ(n.added, 2);
    EXPECT_EQ(n.phonesKept, 2);
    const auto all = contacts();
    ASSERT_EQ(all.size(), 2u);
    const NotesRecord& li = all[0];
    const NotesRecord& zoe = all[1];
    EXPECT_EQ(zoe.nName, q("Åström, Zoë"));
    EXPECT_EQ(zoe.eMail, q("zoe@example.org"));
    EXPECT_EQ(zoe.phoneNumber, q("4681234567"));
    EXPECT_EQ(zoe.cellNumber, q("5550101234"));
    EXPECT_EQ(contactNoteText(zoe), q("Phone: +46 8 123 456 78"));
    EXPECT_EQ(li.nName, q("Wei, Li"));
    EXPECT_EQ(li.phoneNumber, q("5552223333"));
    EXPECT_EQ(contactNoteText(li), q("met at the fair, 2023\r\nPhone: (555) 222-3333 ext 44"));
    const QString text = importResultText(n, false);
    EXPECT_TRUE(text.contains(q("Contacts with a phone number kept in the note = 2"))) << text.toStdString();
}

TEST_F(ContactImport, SpreadsheetExportWithLineBreaks)
{
    const QByteArray file = "\xEF\xBB\xBF" "Name,Address,Note\r\n"
                            "\"Fran\xC3\xA7ois Dupr\xC3\xA9\",\"12 rue de la Paix\",\"first line\r\nsecond \"\"quoted\"\" line\"\r\n"
                            "\"Jos\xC3\xA9\",,\"one\"\r\n";
    const ImportCounts n = run(file, [](ImportSetup& s) {
        byName(s, {{CfNName, 0}, {CfAddress1, 1}, {CfNote, 2}});
        s.options.stripHeader = true;
        s.options.autoFormat = false;
    });
    EXPECT_EQ(n.added, 2);
    const auto all = contacts();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].nName, q("François Dupré"));
    EXPECT_EQ(all[0].address1, q("12 rue de la Paix"));
    EXPECT_EQ(contactNoteText(all[0]), q("first line\r\nsecond \"quoted\" line"));
    EXPECT_EQ(all[1].nName, q("José"));
    EXPECT_TRUE(all[1].firstName.isEmpty());
}

// A file whose byte-order mark was written more than once (a program that
// adds its own to a text that had one), in UTF-8 or in UTF-16: the first
// value starts after every mark, and its names are stored clean and
// capitalized as with one mark.
TEST_F(ContactImport, ByteOrderMarksBeforeTheFirstValueAreNotStored)
{
    const QString lines = q("john,mcdonald\r\nann,lee\r\n");
    const QByteArray mark = "\xEF\xBB\xBF";
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const std::pair<const char*, QByteArray> files[] = {
        {"one mark", mark + lines.toUtf8()},
        {"two marks", mark.repeated(2) + lines.toUtf8()},
        {"three marks", mark.repeated(3) + lines.toUtf8()},
        {"UTF-16, three marks", utf16(QString(2, QChar(0xFEFF)) + lines)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(program.storage().db().exec(q("DELETE FROM notes.Notes WHERE NDate = 2")));
        const ImportCounts n = run(bytes, [](ImportSetup& s) { byName(s, {{CfFirstName, 0}, {CfLastName, 1}}); });
        EXPECT_EQ(n.added, 2);
        const auto all = contacts();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].nName, q("Lee, Ann"));
        EXPECT_EQ(all[1].nName, q("McDonald, John"));
        EXPECT_EQ(all[1].firstName, q("John"));
        EXPECT_EQ(all[1].lastName, q("McDonald"));
    }
}

TEST_F(ContactImport, Windows1252File)
{
    const QByteArray file = "M\xFCller,J\xFCrgen,Stra\xDF" "e 5\r\n";
    const ImportCounts n = run(file, [](ImportSetup& s) { byName(s, {{CfLastName, 0}, {CfFirstName, 1}, {CfAddress1, 2}}); });
    EXPECT_FALSE(reader.isUtf8());
    EXPECT_EQ(n.added, 1);
    const auto all = contacts();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].nName, q("Müller, Jürgen"));
    EXPECT_EQ(all[0].address1, q("Straße 5"));
}

TEST_F(ContactImport, DisplayNameRules)
{
    struct Case {
        const char* line;   // display, first, last
        const char* nName;
        const char* first;
        const char* last;
    } cases[] = {
        {"Acme Corp,,", "Acme Corp", "", ""},
        {"Shown,Ann,", "Ann", "Ann", "Ann"},
        {",Ann,Lee", "Lee, Ann", "Ann", "Lee"},
        {"Shown,,Lee", "Lee", "", "Lee"},
        {"Shown,Ann,Lee", "Lee, Ann", "Ann", "Lee"},
        {",,Lee", "Lee", "", "Lee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CsvReader r;
        r.openBytes(QByteArray(c.line) + "\r\n");
        ImportSetup s;
        ASSERT_TRUE(s.build(r));
        byName(s, {{CfNName, 0}, {CfFirstName, 1}, {CfLastName, 2}});
        r.rewind();
        r.nextLine();
        StagedContact staged;
        ASSERT_TRUE(mapContactLine(r, s, staged, 2024));
        EXPECT_EQ(staged.rec.nName, q(c.nName));
        EXPECT_EQ(staged.rec.firstName, q(c.first));
        EXPECT_EQ(staged.rec.lastName, q(c.last));
    }
}

TEST_F(ContactImport, TooLongNoteIsShortenedAndCounted)
{
    const QByteArray file = "Ann,\"" + QByteArray(7000, 'x') + "\"\r\n";
    const ImportCounts n = run(file, [](ImportSetup& s) { byName(s, {{CfFirstName, 0}, {CfNote, 1}}); });
    EXPECT_EQ(n.added, 1);
    EXPECT_EQ(n.notesShortened, 1);
    EXPECT_EQ(contacts().at(0).nNote.size(), NotesRecord::kNoteBytes);
    EXPECT_TRUE(importResultText(n, false).contains(q("Contacts whose note was too long and was shortened = 1")));
    // Blanks past what a note holds are no text lost.
    reader.close();
    setup = ImportSetup();
    const ImportCounts blanks = run("Bob,\"short" + QByteArray(7000, ' ') + "\"\r\n",
                                    [](ImportSetup& s) { byName(s, {{CfFirstName, 0}, {CfNote, 1}}); });
    EXPECT_EQ(blanks.added, 1);
    EXPECT_EQ(blanks.notesShortened, 0);
}

// Files that once split or added contacts: a closed note of 100,000 lines
// (2 MB) is one note, shortened as any too long note is; an end-of-file mark
// followed by more than 64 KiB of line breaks ends the file.
TEST_F(ContactImport, LongClosedNoteAndEndMarkBeforeManyBreaks)
{
    QByteArray note;
    for (int i = 0; i < 100000; ++i)
        note += "line " + QByteArray::number(i) + " of the note\r\n";
    ImportCounts n = run("\"Lee, Ann\",\"" + note + "end\",x\r\n\"Ray, Bob\",\"short\",y\r\n",
                         [](ImportSetup& s) { byName(s, {{CfNName, 0}, {CfNote, 1}}); });
    EXPECT_EQ(n.added, 2);
    EXPECT_EQ(n.skipped, 0);
    EXPECT_EQ(n.notesShortened, 1);
    const QString text = importResultText(n, false, importReaderNotes(reader));
    EXPECT_EQ(text, q("Import completed with the following results:||    Contacts Added = 2|    Contacts updated = 0"
                      "|    Contacts skipped = 0|    Contacts whose note was too long and was shortened = 1"));
    const auto stored = contacts();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(contactNoteText(stored[0]).startsWith(q("line 0 of the note\r\nline 1 of the note\r\n")));
    EXPECT_EQ(stored[0].nNote.size(), NotesRecord::kNoteBytes);
    EXPECT_EQ(contactNoteText(stored[1]), q("short"));

    reader.close();
    setup = ImportSetup();
    n = run("Cy,Doe\r\nDi,Fox\r\n\x1A" + QByteArray(80000, '\r') + QByteArray(80000, '\n'),
            [](ImportSetup& s) { byName(s, {{CfFirstName, 0}, {CfLastName, 1}}); });
    EXPECT_EQ(n.added, 2);
    EXPECT_EQ(n.skipped, 0);
    EXPECT_EQ(contacts().size(), 4u);
    EXPECT_TRUE(reader.endMarkLines().isEmpty());
}

TEST_F(ContactImport, BlankNamesAreSkipped)
{
    const ImportCounts n = run(",,555\r\nAnn,Lee,\r\n", [](ImportSetup& s) { byName(s, {{CfFirstName, 0}, {CfLastName, 1}, {CfPhone, 2}}); });
    EXPECT_EQ(n.added, 1);
    EXPECT_EQ(n.skipped, 1);
}

TEST_F(ContactImport, DuplicatesAreMergedByTheRule)
{
    NotesRecord stored;
    stored.nDate = 2;
    stored.nName = q("Lee, Ann");
    stored.firstName = q("Ann");
    stored.lastName = q("Lee");
    stored.phoneNumber = q("5550001111");
    stored.cellNumber = q("5550002222");
    stored.city = q("Boston");
    setContactNoteText(stored, q("kept\r\ntext"));
    addEntry(stored);
    NotesRecord secret = stored;
    secret.nName = q("Ray, Bob");
    secret.firstName = q("Bob");
    secret.lastName = q("Ray");
    secret.encrypt = 1;
    secret.nNote = QByteArray("\x01\x00\x02", 3);
    addEntry(secret);
    NotesRecord otherCategory = stored;
    otherCategory.category = 7;
    addEntry(otherCategory);

    // Ann: the cell number changes, the zero phone never overwrites, the
    // blank city keeps the stored one, the note "kept|text" differs from the
    // stored text before "|" becomes a line break, so it counts as updated.
    // Bob: the encrypted text stays; nothing else differs, so skipped.
    const QByteArray file = "Ann,Lee,0000000000,5559998888,,kept|text\r\n"
                            "Bob,Ray,,,,new note\r\n"
                            "Cy,Doe,,,,\r\n";
    auto assign = [](ImportSetup& s) {
        byName(s, {{CfFirstName, 0}, {CfLastName, 1}, {CfPhone, 2}, {CfCell, 3}, {CfCity, 4}, {CfNote, 5}});
    };
    ImportCounts n = run(file, assign);
    EXPECT_EQ(n.added, 1);
    EXPECT_EQ(n.updated, 1);
    EXPECT_EQ(n.skipped, 1);
    auto all = contacts();
    ASSERT_EQ(all.size(), 4u);
    const auto find = [&](const QString& name, int category) {
        for (const NotesRecord& r : all)
            if (r.nName == name && r.category == category)
                return r;
        return NotesRecord();
    };
    const NotesRecord ann = find(q("Lee, Ann"), 0);
    EXPECT_EQ(ann.phoneNumber, q("5550001111"));
    EXPECT_EQ(ann.cellNumber, q("5559998888"));
    EXPECT_EQ(ann.city, q("Boston"));
    EXPECT_EQ(contactNoteText(ann), q("kept\r\ntext"));
    EXPECT_EQ(find(q("Lee, Ann"), 7).cellNumber, q("5550002222"));   // another category is not a duplicate
    EXPECT_EQ(find(q("Ray, Bob"), 0).nNote, QByteArray("\x01\x00\x02", 3));

    // The same file again with "do not change existing data": all skipped.
    setup = ImportSetup();
    reader.close();
    setup.options.noUpdate = true;
    n = run(file, [&](ImportSetup& s) {
        assign(s);
        s.options.noUpdate = true;
    });
    EXPECT_EQ(n.added, 0);
    EXPECT_EQ(n.updated, 0);
    EXPECT_EQ(n.skipped, 3);
    EXPECT_EQ(importResultText(n, false), q("No contacts were added or updated"));
}

// A display name cut to its 45 characters at a blank is stored as every
// text is, without trailing blanks: stored with one, a walk of the name key
// came back to it for ever, and the same file imported again added it again.
TEST_F(ContactImport, ADisplayNameCutAtABlankIsStoredWithoutIt)
{
    // "Lll..., Mary " and "Mmm..., Al " are 45 characters.
    const QByteArray file = "Mary Ann," + QByteArray(38, 'l') + "\r\nAl Bo," + QByteArray(40, 'm') + "\r\n";
    auto assign = [](ImportSetup& s) { byName(s, {{CfFirstName, 0}, {CfLastName, 1}}); };
    // The names in name-key order, the walk stopped after a few more steps than there are contacts.
    auto walk = [&] {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        Cursor<NotesRecord>::View v;
        v.key = NameKey;
        v.equal = {int64_t(2)};
        c.setView(v);
        QStringList names;
        while (names.size() < 5 && c.next() == DbOk)
            names << c.rec().nName;
        return names;
    };
    const QStringList expected = {q("Llllllllllllllllllllllllllllllllllllll, Mary"), q("Mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm, Al")};
    ImportCounts n = run(file, assign);
    EXPECT_EQ(n.added, 2);
    EXPECT_EQ(walk(), expected);
    reader.close();
    setup = ImportSetup();
    n = run(file, assign);
    EXPECT_EQ(n.added, 0);
    EXPECT_EQ(n.skipped, 2);
    EXPECT_EQ(walk(), expected);
}

// A phone number the phone fields cannot hold goes into the note: on an
// update it is added to the note the contact keeps, never in its place, only
// once however often the file is imported, and never into an encrypted text.
TEST_F(ContactImport, KeptPhoneNumberIsAddedToTheStoredNote)
{
    auto contact = [](const char* first, const char* last, const char* note) {
        NotesRecord r;
        r.nDate = 2;
        r.firstName = q(first);
        r.lastName = q(last);
        r.nName = r.lastName + q(", ") + r.firstName;
        setContactNoteText(r, q(note));
        return r;
    };
    addEntry(contact("Ann", "Lee", "Met at the fair; owes us a call"));
    NotesRecord bob = contact("Bob", "Ray", "");
    bob.phoneNumber = q("4420794609");
    bob.encrypt = 1;
    bob.nNote = QByteArray("\x01\x00\x02", 3);
    addEntry(bob);
    addEntry(contact("Cy", "Doe", "old note"));
    const QByteArray file = "Cy,Doe,+1 555 000 1111,new note\r\n"
                            "Ann,Lee,+44 20 7946 0958,\r\n"
                            "Bob,Ray,+44 20 7946 0958,\r\n";
    auto assign = [](ImportSetup& s) { byName(s, {{CfFirstName, 0}, {CfLastName, 1}, {CfPhone, 2}, {CfNote, 3}}); };
    ImportCounts n = run(file, assign);
    EXPECT_EQ(n.added, 0);
    EXPECT_EQ(n.updated, 2);
    EXPECT_EQ(n.skipped, 1);   // Bob: only his encrypted text would change
    auto noteOf = [&](const char* name) {
        for (const NotesRecord& r : contacts())
            if (r.nName == q(name))
                return r.encrypt ? QString::fromLatin1(r.nNote.toHex()) : contactNoteText(r);
        return QString();
    };
    EXPECT_EQ(noteOf("Lee, Ann"), q("Met at the fair; owes us a call\r\nPhone: +44 20 7946 0958"));
    EXPECT_EQ(noteOf("Ray, Bob"), q("010002"));
    EXPECT_EQ(noteOf("Doe, Cy"), q("new note\r\nPhone: +1 555 000 1111"));

    // The same file again: nothing changes, every line counts as skipped.
    reader.close();
    setup = ImportSetup();
    n = run(file, assign);
    EXPECT_EQ(n.updated, 0);
    EXPECT_EQ(n.skipped, 3);
    EXPECT_EQ(noteOf("Lee, Ann"), q("Met at the fair; owes us a call\r\nPhone: +44 20 7946 0958"));
    EXPECT_EQ(noteOf("Doe, Cy"), q("new note\r\nPhone: +1 555 000 1111"));
}

// A line longer than a line may be is skipped, counted and named.
TEST_F(ContactImport, TooLongLineIsSkippedCountedAndNamed)
{
    const QByteArray file = "Ann\r\n" + QByteArray(16001, 'x') + "\r\nBob\r\n";
    const ImportCounts n = run(file, [](ImportSetup& s) { byName(s, {{CfNName, 0}}); });
    EXPECT_EQ(n.added, 2);
    EXPECT_EQ(n.skipped, 1);
    const QString text = importResultText(n, false, importReaderNotes(reader));
    EXPECT_TRUE(text.endsWith(q("Contacts skipped = 1||Skipped as longer than 16000 characters: line 2."))) << text.toStdString();
}

TEST_F(ContactImport, CancelHalfwayKeepsWhatWasAddedAndSaysSo)
{
    const ImportCounts n = run(names(100), [](ImportSetup& s) { byName(s, {{CfNName, 0}}); }, 25, 2);
    EXPECT_FALSE(finished);
    EXPECT_EQ(n.added, 50);
    EXPECT_EQ(contacts().size(), 50u);
    EXPECT_EQ(importResultCaption(true), q("Import Cancelled"));
    const QString text = importResultText(n, true);
    EXPECT_TRUE(text.startsWith(q("Import was cancelled."))) << text.toStdString();
    EXPECT_TRUE(text.contains(q("Contacts Added = 50")));
}

// Slices that end by time are whole transactions too: Cancel after any of
// them reports exactly the contacts stored.
TEST_F(ContactImport, SlicesByTimeReportWhatTheyStored)
{
    open(names(300));
    setup.assign(CfNName, 0);
    ContactImportRun importer(program.storage(), reader, setup, day(2024, 3, 13));
    importer.start();
    importer.step(std::numeric_limits<int>::max(), 1);
    EXPECT_EQ(qint64(contacts().size()), importer.counts().added);
    while (importer.step(std::numeric_limits<int>::max(), 1000)) {
    }
    EXPECT_TRUE(importer.finished());
    EXPECT_EQ(importer.counts().added, 300);
    EXPECT_EQ(contacts().size(), 300u);
}

// Each slice commits the entries' file alone (a commit of two files syncs
// about three times as often), but for the slice that adds the contact a log
// already points at: that log's name in the log browse is its file's.
TEST_F(ContactImport, EachSliceCommitsTheEntriesFileAloneUnlessAContactHasLogs)
{
    m_triggers = triggers();
    const int32_t stored = addEntry(2, q("Stored, Sam"), 3);
    addLog(stored + 60, day(2024, 1, 10), 100);   // the id the 60th new contact gets
    const ktest::CommitFiles files(program.storage().db());
    const ImportCounts n = run(names(100), [](ImportSetup& s) { byName(s, {{CfNName, 0}}); }, 25);
    EXPECT_EQ(n.added, 100);
    ASSERT_EQ(files.commits().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        QStringList written = files.commits()[i];
        written.sort();
        EXPECT_EQ(written, i == 2 ? (QStringList{q("logfile"), q("notes")}) : QStringList{q("notes")}) << i;
    }
    expectKeptCountsAsRecounted();
}

// A slice whose commit fails stores nothing and counts nothing: the counts
// are the contacts of the slices before it, and the run stops saying why.
TEST_F(ContactImport, SliceThatCannotBeStoredCountsNothingAndStopsTheRun)
{
    open(names(40));
    setup.assign(CfNName, 0);
    ContactImportRun importer(program.storage(), reader, setup, day(2024, 3, 13));
    importer.start();
    m_triggers = triggers();
    ASSERT_TRUE(importer.step(10));

    // Another program reads the entries file meanwhile, so the commit cannot write it.
    SqlDatabase other;
    ASSERT_TRUE(other.open(dir.file(QStringLiteral("MyNotes.nkf"))));
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN")));
    SqlStatement* read = other.prepare(QStringLiteral("SELECT count(*) FROM Notes"));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->step(), 1);
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral("PRAGMA busy_timeout=0")));
    EXPECT_FALSE(importer.step(10));
    read->reset();
    ASSERT_TRUE(other.exec(QStringLiteral("COMMIT")));
    program.storage().db().exec(QStringLiteral("PRAGMA busy_timeout=5000"));

    EXPECT_TRUE(importer.finished());
    EXPECT_FALSE(importer.stopError().isEmpty());
    EXPECT_EQ(importer.counts().added, 10);
    EXPECT_EQ(importer.counts().skipped, 0);
    EXPECT_EQ(contacts().size(), 10u);
    const QString text = importResultText(importer.counts(), false, {}, importer.stopError());
    EXPECT_TRUE(text.contains(q("Contacts Added = 10"))) << text.toStdString();
    EXPECT_TRUE(text.startsWith(q("The import stopped part way: contacts could not be stored"))) << text.toStdString();
    expectKeptCountsAsRecounted();
}

// A disk that fills after the first slice stops the run: the message says
// it stopped and why (the full disk of the data folder, the entries' table
// named as such), over the counts of the contacts stored, which the file
// holds; caption and text agree, and nothing says "nothing could be saved".
TEST_F(ContactImport, AFullDiskStopsTheRunAndTheMessageSaysWhyAndWhatWasStored)
{
    ktest::fulldisk::install();   // the slices' connection opens after this
    m_triggers = triggers();
    open(names(40));
    setup.assign(CfNName, 0);
    ContactImportRun importer(program.storage(), reader, setup, day(2024, 3, 13));
    importer.start();
    SlicedWrite slices(program.storage(), importingText());
    int met = 0;
    slices.start([&](SqlDatabase& db) { return importer.stepOn(db, 10); },
                 [&] {
                     if (++met == 1)
                         ktest::fulldisk::setRoom(0);
                 },
                 [&](const QString& notOpened) {
                     if (!notOpened.isEmpty())
                         importer.stopWith(notOpened);
                 });
    slices.runToEnd();
    ktest::fulldisk::setRoom(-1);
    EXPECT_EQ(importer.counts().added, 10);
    EXPECT_EQ(contacts().size(), 10u);
    const bool stopped = !importer.stopError().isEmpty();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(importResultCaption(false, stopped), q("Import Stopped"));
    EXPECT_EQ(importResultCaption(true, stopped), q("Import Stopped")) << "Cancel pressed as it stopped";
    const QString text = importResultText(importer.counts(), false, importReaderNotes(reader), importer.stopError());
    EXPECT_TRUE(text.startsWith(q("The import stopped part way: contacts could not be stored ("))) << text.toStdString();
    EXPECT_TRUE(text.contains(q("a disk is full: the data folder %1 has no room for more").arg(QDir(dir.path()).absolutePath())))
        << text.toStdString();
    EXPECT_TRUE(text.contains(q("    Contacts Added = 10|"))) << text.toStdString();
    for (const char* untrue : {"nothing could be saved", "Notes3", "Import completed", "cancelled"})
        EXPECT_FALSE(text.contains(QLatin1String(untrue))) << text.toStdString();
    expectKeptCountsAsRecounted();
}

// A blank between a closing quote and its comma is left out, and other
// characters there join the value: the columns after it keep their places,
// and the lines are named in the closing message.
TEST_F(ContactImport, WhatFollowsAClosingQuoteNeverShiftsTheColumns)
{
    const ImportCounts n = run("\"Ann\" ,\"Lee\",\"ann@example.org\"\r\n\"Cy\"x,\"Dee\" ,\"cy@example.org\"\r\n",
                               [](ImportSetup& s) { byName(s, {{CfFirstName, 0}, {CfLastName, 1}, {CfEMail, 2}}); });
    EXPECT_EQ(n.added, 2);
    const auto stored = contacts();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].nName, q("Dee, Cyx"));
    EXPECT_EQ(stored[0].eMail, q("cy@example.org"));
    EXPECT_EQ(stored[1].firstName, q("Ann"));
    EXPECT_EQ(stored[1].lastName, q("Lee"));
    EXPECT_EQ(stored[1].eMail, q("ann@example.org"));
    const QString text = importResultText(n, false, importReaderNotes(reader));
    EXPECT_TRUE(text.endsWith(q("||A closing quote was not followed by its comma on line 1, 2; blanks there were left out, "
                                "other characters kept in the field.")))
        << text.toStdString();
}

TEST_F(ContactImport, ResultAndQuestionTexts)
{
    ImportCounts n;
    n.added = 3;
    n.updated = 1;
    n.skipped = 2;
    EXPECT_EQ(importResultText(n, false),
              q("Import completed with the following results:||    Contacts Added = 3|    Contacts updated = 1|    Contacts skipped = 2"));
    EXPECT_EQ(askDuplicatesText(false, QString()),
              q("Existing records will be updated if encountered in the|-- No Category -- Category||"
                "     Yes - update duplicates if encountered|     No  - skip duplicates, I changed my mind|"
                "  Abort  - Cancel import and return to option choices"));
    EXPECT_TRUE(askDuplicatesText(true, q("Family  ")).startsWith(q("Existing records will not be updated if encountered in the|Family Category||")));
    EXPECT_TRUE(importResultText(ImportCounts(), false, {{4}}).endsWith(q("A quoted field was not closed on line 4; it was read to the end of its line.")));
}

TEST_F(ContactImport, BrowsingLinesAndPictures)
{
    CsvReader r;
    r.openBytes("\"a\",\"b\"\r\n\"c\",12\r\n\"e\",\"f\"\r\n");
    ImportSetup s;
    ASSERT_TRUE(s.build(r));
    EXPECT_EQ(s.columns[0].picture, QStringLiteral("@S1000"));
    EXPECT_EQ(s.columns[1].picture, QStringLiteral("@N30.9"));
    EXPECT_EQ(s.columns[1].displayPicture(), QStringLiteral("Numeric"));
    EXPECT_FALSE(s.prevRow(r));
    EXPECT_TRUE(s.nextRow(r));
    EXPECT_FALSE(s.autoEnabled);
    EXPECT_TRUE(s.nextRow(r));
    EXPECT_EQ(s.columns[0].value, QStringLiteral("e"));
    EXPECT_EQ(s.rowShown, 3);
    EXPECT_FALSE(s.nextRow(r));
    EXPECT_FALSE(s.nextEnabled);
    EXPECT_TRUE(s.prevRow(r));
    EXPECT_EQ(s.columns[0].value, QStringLiteral("c"));
    EXPECT_EQ(s.rowShown, 2);
    CsvReader empty;
    empty.openBytes("   \r\n");
    EXPECT_FALSE(ImportSetup().build(empty));
}

} // namespace
