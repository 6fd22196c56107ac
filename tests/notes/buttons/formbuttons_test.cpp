// The entry form's buttons without windows: the dial link, where the file
// dialogs start, and the text import of good, binary, oversized and
// Windows-1252 files.
#include "notes/buttons/formbuttons.h"

#include "support/testsupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kn;

namespace {

using ktest::q;

} // namespace

// Checks the logic behind the entry form's buttons by calling plain functions and comparing the
// values they return. dialLink builds a link from a phone number, and fileDialogPlan picks a
// dialog's start folder, title and filters from the settings, the field's path and the standard
// folders. textImportOf decodes bytes already read, given along with the size of the file, and
// importTextFile does the same from a path, so only the last test touches the disk.
TEST(FormButtons, CallLink)
{
    EXPECT_EQ(dialLink(q("5551234567")), q("CallTo://+15551234567"));
    // A number of blanks only counts as empty, and the +1 prefix is left out as well.
    EXPECT_EQ(dialLink(q("  ")), q("CallTo://"));
    EXPECT_EQ(dialLink(QString()), q("CallTo://"));
}

TEST(FormButtons, FileDialogsStartWhereTheSettingsSay)
{
    // Filled by position: the folders for applications, pictures and documents, then the program
    // folder, which folder lookups start in and relative paths are resolved against.
    StandardFolders folders{q("/usr/bin"), q("/home/u/Pictures"), q("/home/u/Documents"), q("/opt/kn")};
    RegistrySettings reg;
    DrawerSettings ns;

    // With default settings and no path in the field, the standard folders decide.
    EXPECT_EQ(fileDialogPlan(FileLookup::Application, reg, ns, {}, folders).startFolder, q("/usr/bin"));
    EXPECT_EQ(fileDialogPlan(FileLookup::Picture, reg, ns, {}, folders).startFolder, q("/home/u/Pictures"));
    EXPECT_EQ(fileDialogPlan(FileLookup::Document, reg, ns, {}, folders).startFolder, q("/home/u/Documents"));
    const FileDialogPlan folder = fileDialogPlan(FileLookup::Folder, reg, ns, {}, folders);
    EXPECT_EQ(folder.startFolder, q("/opt/kn"));
    EXPECT_TRUE(folder.chooseFolder);
    EXPECT_EQ(folder.title, q("Select Folder"));

    reg.defaultAppDir = q("/opt/apps");
    reg.defaultImageDir = q("./images");
    ns.docDir = q("/srv/docs");
    EXPECT_EQ(fileDialogPlan(FileLookup::Application, reg, ns, {}, folders).startFolder, q("/opt/apps"));
    // "./images" is resolved against the program folder /opt/kn.
    EXPECT_EQ(fileDialogPlan(FileLookup::Picture, reg, ns, {}, folders).startFolder, q("/opt/kn/images"));
    // With this flag set, pictures start in the document folder even though an image folder is
    // configured.
    ns.docDirImages = 1;
    EXPECT_EQ(fileDialogPlan(FileLookup::Picture, reg, ns, {}, folders).startFolder, q("/srv/docs"));
    // A text import starts in the document folder and ignores the path passed in, unlike the
    // document lookups below, where that path wins.
    const FileDialogPlan import = fileDialogPlan(FileLookup::TextImport, reg, ns, q("/elsewhere/a.txt"), folders);
    EXPECT_EQ(import.startFolder, q("/srv/docs"));
    EXPECT_EQ(import.title, q("Select text file to import"));
    EXPECT_EQ(import.filters.first(), q("Text Files (*.txt *.TXT)"));

    // The field's own path wins: its folder, relative ones from the program folder.
    EXPECT_EQ(fileDialogPlan(FileLookup::Document, reg, ns, q("/home/u/letters/a.odt"), folders).startFolder,
              q("/home/u/letters"));
    EXPECT_EQ(fileDialogPlan(FileLookup::Document, reg, ns, q("./docs/a.odt"), folders).startFolder, q("/opt/kn/docs"));
    EXPECT_EQ(fileDialogPlan(FileLookup::Application, reg, ns, q("/usr/local/bin/tool"), folders).title,
              q("Select an Application / Document"));
}

TEST(TextImport, ReadsUtf8AndWindows1252)
{
    // The three leading bytes are the UTF-8 byte order mark, which must not reach the text. CR LF
    // and a lone CR both become a single line feed.
    const TextImport utf8 = textImportOf("\xEF\xBB\xBFL\xC3\xA4nge\r\nzwei\rdrei", 20);
    ASSERT_TRUE(utf8.ok);
    EXPECT_EQ(utf8.text, q("Länge\nzwei\ndrei"));
    EXPECT_FALSE(utf8.cut);
    EXPECT_TRUE(utf8.message.isEmpty());

    // 0xE9 followed by a blank is not valid UTF-8, so the bytes are read as Windows-1252, where
    // 0xE9 is é and 0x80 is the euro sign.
    const TextImport cp1252 = textImportOf("caf\xE9 \x80 5", 7);
    ASSERT_TRUE(cp1252.ok);
    EXPECT_EQ(cp1252.text, q("café € 5"));

    // An empty file is a successful import of no text, not a failure.
    const TextImport empty = textImportOf(QByteArray(), 0);
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.text.isEmpty());
}

TEST(TextImport, RefusesBinaryFiles)
{
    // The lengths are given because the data holds zero bytes, at which a QByteArray built from a
    // bare literal would end.
    for (const QByteArray& bytes : {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), QByteArray("h\0i\0", 4)}) {
        const TextImport t = textImportOf(bytes, bytes.size());
        EXPECT_FALSE(t.ok);
        EXPECT_EQ(t.caption, q("Import file failed"));
        EXPECT_EQ(t.message, q("File failed to import. This may not be a proper text file.||The file holds binary data, not text."));
    }
}

TEST(TextImport, CutsAtTheLimitOnACharacterBoundary)
{
    // 5999 plain bytes, then "ä" (two bytes) split by the 6000-byte read.
    QByteArray bytes(5999, 'a');
    // The whole is 5999 + 2 + 5 = 6006 bytes, the size named in the message. The first 6000 end in
    // a lone 0xC3, which must be dropped and must not make the text pass for Windows-1252.
    bytes += "\xC3\xA4 more";
    const TextImport t = textImportOf(bytes.left(kTextImportBytes), bytes.size());
    ASSERT_TRUE(t.ok);
    EXPECT_TRUE(t.cut);
    EXPECT_EQ(t.text, QString(5999, QLatin1Char('a')));
    EXPECT_EQ(t.caption, q("File imported in part"));
    EXPECT_EQ(t.message, q("The file holds 6,006 bytes; a text import takes at most 6,000 bytes.||Its first 5,999 characters were imported."));

    // Exactly 6000 bytes: whole.
    const TextImport whole = textImportOf(QByteArray(6000, 'b'), 6000);
    // The limit itself is still allowed: only what goes beyond it is cut.
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(whole.text.size(), 6000);

    // A Windows-1252 file whose stored form outgrows the limit is cut as well.
    const TextImport euros = textImportOf(QByteArray(3000, '\x80'), 3000);
    // The file is only 3000 bytes, but a euro sign takes three bytes in UTF-8, so 9000 would be
    // stored. The limit of 6000 leaves room for 2000 of them.
    EXPECT_TRUE(euros.cut);
    EXPECT_EQ(euros.text, QString(2000, QChar(0x20AC)));
}

TEST(TextImport, FromFiles)
{
    ktest::TempDataDir dir;
    const QString good = dir.file(QStringLiteral("good.txt"));
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(7000, 'x'));
    // Closed first, so that the buffered bytes are on disk when importTextFile opens the path.
    f.close();
    const TextImport big = importTextFile(good, false);
    EXPECT_TRUE(big.ok);
    // An import in part still counts as ok; the cut flag is what tells it from a whole one.
    EXPECT_TRUE(big.cut);
    EXPECT_EQ(big.text.size(), kTextImportBytes);

    // The same readable file is refused once the second argument is true, so the refusal comes
    // from the flag and not from the content.
    const TextImport encrypted = importTextFile(good, true);
    EXPECT_FALSE(encrypted.ok);
    EXPECT_EQ(encrypted.caption, q("Warning"));

    const TextImport missing = importTextFile(dir.file(QStringLiteral("none.txt")), false);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.startsWith(q("File failed to import. This may not be a proper text file.||")));
    // The fixed opening is 60 characters long, so more than 62 means that at least three
    // characters of reason come after it.
    EXPECT_GT(missing.message.size(), 62);   // the reason follows
}
