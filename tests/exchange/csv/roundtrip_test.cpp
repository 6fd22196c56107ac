// 1,000 contacts exported with every field and a header line, then imported
// into an empty drawer, come back with the same field values: encrypted
// texts empty, long notes whole, line breaks and quotes kept.
#include "exchange/csv/contactexport.h"
#include "exchange/csv/contactimport.h"

#include "drawers/drawerfixture.h"

#include <QFile>

namespace {

using namespace kn;
using ktest::q;

NotesRecord contact(int i)
{
    NotesRecord r;
    r.nDate = 2;
    r.firstName = QStringLiteral("First%1").arg(i);
    r.lastName = i % 7 == 0 ? q("Ölund-O'Hara") : QStringLiteral("Last%1").arg(i);
    r.nName = r.lastName + q(", ") + r.firstName;   // the form the import builds
    r.phoneNumber = QStringLiteral("555%1").arg(i, 7, 10, QLatin1Char('0'));
    r.cellNumber = i % 3 ? QStringLiteral("444%1").arg(i, 7, 10, QLatin1Char('0')) : QString();
    r.eMail = QStringLiteral("person%1@example.org").arg(i);
    r.internet = q("https://example.org/a,b?x=\"1\"");
    r.address1 = QStringLiteral("%1 Main St., \"Unit\" 4").arg(i);
    r.city = q("Zürich");
    r.state = q("ZH");
    r.zip = QStringLiteral("8%1").arg(i, 3, 10, QLatin1Char('0'));
    QString note = QStringLiteral("Note %1\r\nsecond line with \"quotes\", commas and é").arg(i);
    if (i % 100 == 0)
        note += QString(5000, QLatin1Char('x'));   // longer than a CSV field of 4,000 characters
    setContactNoteText(r, note);
    if (i % 250 == 1) {
        r.encrypt = 1;
        r.nNote = QByteArray("\x00\x01secret\xFF", 9);
    }
    return r;
}

class RoundTrip : public ktest::DrawerFixture {
protected:
    // Exports every contact with every field and a header line, imports the
    // file into an empty drawer of another data directory and returns the
    // imported contacts by first name.
    std::map<QString, NotesRecord> exportAndImport(int contacts)
    {
        const QString path = dir.file(QStringLiteral("contacts.csv"));
        CsvWriter writer;
        EXPECT_TRUE(writer.create(path));
        ContactExportRun exporter(program.storage(), writer, defaultExportFields(), true);
        EXPECT_TRUE(exporter.start());
        while (exporter.step(128)) {
        }
        writer.close();
        EXPECT_EQ(exporter.written(), contacts);

        ktest::TempDataDir other;
        Program target(&clock);
        EXPECT_TRUE(target.openData(other.path()));
        CsvReader reader;
        EXPECT_TRUE(reader.open(path));
        EXPECT_TRUE(reader.isUtf8());
        ImportSetup setup;
        EXPECT_TRUE(setup.build(reader));
        setup.autoAssign();
        setup.options.autoFormat = false;
        for (int t = 0; t < kContactFieldCount; ++t)
            EXPECT_EQ(setup.columnOf(t), t);
        // The phone columns are written through their pattern picture; read them back through it.
        for (int t = CfPhone; t <= CfCell; ++t)
            setup.setPicture(t, QString::fromLatin1(contactFieldList()[size_t(t)].defaultPicture));
        ContactImportRun importer(target.storage(), reader, setup, day(2024, 3, 13));
        importer.start();
        while (importer.step(300)) {
        }
        EXPECT_EQ(importer.counts().added, contacts);
        EXPECT_EQ(importer.counts().skipped, 0);
        EXPECT_TRUE(reader.unclosedQuoteLines().isEmpty());
        EXPECT_TRUE(reader.longLines().isEmpty());
        EXPECT_TRUE(reader.endMarkLines().isEmpty());

        Cursor<NotesRecord> c(target.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.set(SysIdKey);
        std::map<QString, NotesRecord> byName;
        while (c.next() == DbOk)
            byName[c.rec().firstName] = c.rec();
        return byName;
    }
};

TEST_F(RoundTrip, ThousandContactsComeBackTheSame)
{
    for (int i = 0; i < 1000; ++i)
        addEntry(contact(i));
    addEntry(20240313, q("An appointment is never exported"));
    const std::map<QString, NotesRecord> byName = exportAndImport(1000);

    int seen = 0;
    for (int i = 0; i < 1000; ++i) {
        const NotesRecord want = contact(i);
        auto it = byName.find(want.firstName);
        ASSERT_NE(it, byName.end()) << i;
        const NotesRecord& got = it->second;
        ++seen;
        for (int t = 0; t < kContactFieldCount; ++t) {
            if (t == CfNote)
                continue;
            EXPECT_EQ(contactFieldValue(got, t), contactFieldValue(want, t)) << i << " " << contactFieldList()[size_t(t)].name;
        }
        EXPECT_EQ(got.nDate, 2);
        EXPECT_EQ(got.encrypt, 0);
        if (want.encrypt)
            EXPECT_TRUE(got.nNote.isEmpty()) << i;
        else
            EXPECT_EQ(contactNoteText(got), contactNoteText(want)) << i;
    }
    EXPECT_EQ(seen, 1000);
}

// Every control character in a contact's texts, Ctrl+Z (the old end-of-file
// mark) among them: every contact comes back, its texts changed only where
// a line break is written as "|" (and read back as one in the note).
TEST_F(RoundTrip, ControlCharactersKeepEveryContact)
{
    auto text = [](int c, const char* what) -> QString { return QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(c) + QChar(c) + QStringLiteral("end"); };
    for (int c = 1; c < 0x20; ++c) {
        NotesRecord r;
        r.nDate = 2;
        r.firstName = text(c, "First");
        r.lastName = text(c, "Last");
        r.nName = r.lastName + q(", ") + r.firstName;
        r.city = text(c, "City").left(30);
        setContactNoteText(r, text(c, "Note") + q("\r\nsecond line"));
        addEntry(r);
    }
    const std::map<QString, NotesRecord> byName = exportAndImport(31);
    EXPECT_EQ(byName.size(), 31u);
    auto written = [](QString s) { return s.replace(QLatin1Char('\n'), QLatin1Char('|')).remove(QLatin1Char('\r')); };
    for (int c = 1; c < 0x20; ++c) {
        SCOPED_TRACE(c);
        const auto it = byName.find(written(text(c, "First")));
        ASSERT_NE(it, byName.end());
        const NotesRecord& got = it->second;
        EXPECT_EQ(got.lastName, written(text(c, "Last")));
        EXPECT_EQ(got.nName, written(text(c, "Last")) + q(", ") + written(text(c, "First")));
        EXPECT_EQ(got.city, written(text(c, "City").left(30)));
        EXPECT_EQ(contactNoteText(got), written(text(c, "Note")).replace(QLatin1Char('|'), q("\r\n")) + q("\r\nsecond line"));
    }
}

// A text that starts with U+FEFF (a zero-width no-break space, also the
// byte-order mark's character) keeps it: in the stored contact, in the file
// written and in the contact read back.
TEST_F(RoundTrip, LeadingZeroWidthNoBreakSpaceIsKept)
{
    const QString mark(QChar(0xFEFF));
    NotesRecord r;
    r.nDate = 2;
    r.firstName = mark + q("bom");
    r.lastName = mark + q("Last");
    r.nName = r.lastName + q(", ") + r.firstName;
    r.city = mark + q("City");
    setContactNoteText(r, mark + q("Note"));
    addEntry(r);
    const std::map<QString, NotesRecord> byName = exportAndImport(1);
    const auto it = byName.find(r.firstName);
    ASSERT_NE(it, byName.end());
    EXPECT_EQ(it->second.lastName, r.lastName);
    EXPECT_EQ(it->second.nName, r.nName);
    EXPECT_EQ(it->second.city, r.city);
    EXPECT_EQ(contactNoteText(it->second), mark + q("Note"));
}

} // namespace
