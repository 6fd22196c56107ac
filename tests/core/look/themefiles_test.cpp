/*
 * Checks how updateFile brings a chosen picture into the theme directory and how
 * clipboardPictureRefusal words its refusal. Each updateFile test gets a fresh temporary folder
 * from the fixture, with Themes as the target and pictures as the source. updateFile hands back
 * two things, the returned value and the rewritten field argument, so several tests check both as
 * well as the files on disk. Questions and errors go through a shared message hook, so a
 * MessageCapture must exist before the call whose messages it is to answer and record.
 */
#include "core/look/message.h"
#include "core/look/themefiles.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kn;

namespace {

// A failed ASSERT_TRUE leaves only this helper, not the calling test, which then runs on without
// the file. The QFile closes on return, so the content is flushed before the code under test reads
// it.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A file that is missing or cannot be opened gives the same empty array as an empty file, so
// compare with non-empty content to prove that a file exists.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Messages shown by the code under test, answered with `answer`.
struct MessageCapture {
    explicit MessageCapture(int answer = 0)
    {
        // The hook keeps a raw pointer to this object, so the capture must stay where it was built
        // while the hook is set; a copy would not receive the messages.
        setMessageHook([this, answer](const MessageRequest& r) {
            shown << r;
            return answer;
        });
    }
    // Replaces the hook, so that a message shown after this object's scope does not write to a
    // destroyed list.
    ~MessageCapture() { setMessageHook({}); }
    QList<MessageRequest> shown;
};

class UpdateFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        theme = dir.file(QStringLiteral("Themes"));
        QDir().mkpath(theme);
        QDir().mkpath(dir.file(QStringLiteral("pictures")));
    }
    ktest::TempDataDir dir;
    QString theme;
};

TEST_F(UpdateFileTest, CopiesIntoTheThemeDirectory)
{
    const QString source = dir.file(QStringLiteral("pictures/sky.jpg"));
    writeFile(source, "new picture");
    // The blanks around the path must be trimmed before the file is looked up; field is then
    // rewritten to the full target path, while the result is relative to dir.path().
    QString field = QStringLiteral("  ") + source + QStringLiteral(" ");
    MessageCapture messages;
    const QString result = updateFile(QStringLiteral("old.jpg"), field, theme, {}, dir.path());
    EXPECT_EQ(field, theme + QStringLiteral("/sky.jpg"));
    EXPECT_EQ(result, QStringLiteral("./Themes/sky.jpg"));
    EXPECT_EQ(readFile(theme + QStringLiteral("/sky.jpg")), "new picture");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(UpdateFileTest, FileAlreadyInThemeDirectoryIsTakenAsItIs)
{
    const QString inside = theme + QStringLiteral("/mine.bmp");
    writeFile(inside, "x");
    QString field = inside;
    const QString result = updateFile(QStringLiteral("old"), field, theme, {}, dir.path());
    EXPECT_EQ(result, QStringLiteral("./Themes/mine.bmp"));
    EXPECT_EQ(QDir(theme).entryList(QDir::Files), QStringList{QStringLiteral("mine.bmp")});
}

TEST_F(UpdateFileTest, EmptyOrMissingNameKeepsThePreviousValue)
{
    QString empty = QStringLiteral("   ");
    EXPECT_EQ(updateFile(QStringLiteral("prev"), empty, theme), QStringLiteral("prev"));
    QString missing = dir.file(QStringLiteral("pictures/none.jpg"));
    EXPECT_EQ(updateFile(QStringLiteral("prev"), missing, theme), QStringLiteral("prev"));
    QString folder = dir.file(QStringLiteral("pictures"));
    EXPECT_EQ(updateFile(QStringLiteral("prev"), folder, theme), QStringLiteral("prev"));
}

TEST_F(UpdateFileTest, ExistingNameAsksAndNoKeepsTheOldFile)
{
    const QString source = dir.file(QStringLiteral("pictures/sky.jpg"));
    writeFile(source, "new picture");
    writeFile(theme + QStringLiteral("/sky.jpg"), "old picture");

    MessageCapture no(MessageButton::No);
    QString field = source;
    EXPECT_EQ(updateFile(QStringLiteral("prev.jpg"), field, theme, {}, dir.path()), QStringLiteral("prev.jpg"));
    EXPECT_EQ(field, QStringLiteral("prev.jpg"));
    EXPECT_EQ(readFile(theme + QStringLiteral("/sky.jpg")), "old picture");
    ASSERT_EQ(no.shown.size(), 1);
    EXPECT_EQ(no.shown[0].text,
              QStringLiteral("The file sky.jpg is already in your theme directory.||Do you want to overwrite it with this one?"));
    EXPECT_EQ(no.shown[0].caption, QStringLiteral("Overwrite?"));
    EXPECT_EQ(no.shown[0].defaultButton, MessageButton::No);
}

TEST_F(UpdateFileTest, ExistingNameAnsweredYesIsReplaced)
{
    const QString source = dir.file(QStringLiteral("pictures/sky.jpg"));
    writeFile(source, "new picture");
    writeFile(theme + QStringLiteral("/sky.jpg"), "old picture");
    QString field = source;
    const QString result = updateFile(QStringLiteral("prev.jpg"), field, theme,
                                      [](const QString&, const QString&) { return true; }, dir.path());
    EXPECT_EQ(result, QStringLiteral("./Themes/sky.jpg"));
    EXPECT_EQ(readFile(theme + QStringLiteral("/sky.jpg")), "new picture");
    // Hidden files are listed too, so a leftover working copy such as .sky.jpg.new would fail the
    // test.
    EXPECT_EQ(QDir(theme).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sky.jpg")});
}

TEST_F(UpdateFileTest, FailedCopyKeepsTheOldFile)
{
    // The copy cannot be written (a folder stands where the new copy goes):
    // the old file must survive.
    const QString source = dir.file(QStringLiteral("pictures/locked.jpg"));
    writeFile(source, "new picture");
    // The inner folder keeps .locked.jpg.new non-empty, so simply removing it to clear the way
    // fails as well.
    QDir().mkpath(theme + QStringLiteral("/.locked.jpg.new/inside"));
    writeFile(theme + QStringLiteral("/locked.jpg"), "old picture");
    MessageCapture messages(MessageButton::Yes);
    QString field = source;
    EXPECT_EQ(updateFile(QStringLiteral("prev.jpg"), field, theme), QStringLiteral("prev.jpg"));
    EXPECT_EQ(field, QStringLiteral("prev.jpg"));
    EXPECT_EQ(readFile(theme + QStringLiteral("/locked.jpg")), "old picture");
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[1].text.startsWith(QStringLiteral("The file could not be copied to the Theme directory.||")));
    EXPECT_EQ(messages.shown[1].caption, QStringLiteral("Error!"));
}

TEST_F(UpdateFileTest, NamesNeverReachOutOfTheThemeDirectory)
{
    // A source whose name holds backslashes and dots is stored under its base name.
    const QString odd = dir.file(QStringLiteral("pictures/..\\..\\evil.jpg"));
    writeFile(odd, "payload");
    QString field = odd;
    const QString result = updateFile(QStringLiteral("prev"), field, theme, {}, dir.path());
    // Backslashes count as separators even where the file system allows them in a name, so
    // ..\..\evil.jpg is cut to evil.jpg.
    EXPECT_EQ(result, QStringLiteral("./Themes/evil.jpg"));
    EXPECT_TRUE(QFile::exists(theme + QStringLiteral("/evil.jpg")));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("evil.jpg"))));
    EXPECT_EQ(QDir(theme).entryList(QDir::Files), QStringList{QStringLiteral("evil.jpg")});
}

TEST(ClipboardPictures, SupportedTypesAndRefusal)
{
    for (const char* ok : {"a.bmp", "B.PCX", "c.gif", "PHOTO.jpg", "  d.JPG  "})
        EXPECT_TRUE(clipboardPictureRefusal(QString::fromLatin1(ok)).isEmpty()) << ok;
    // The message names the last three characters in upper case, not the part after the dot:
    // photo.jpeg gives PEG, x.png gives PNG.
    EXPECT_EQ(clipboardPictureRefusal(QStringLiteral("photo.jpeg")),
              QStringLiteral("PEG is not a supported file fomat||Only .BMP, .PCX, JPG, or .GIF image types can be "
                             "stored as a bitmap (.BMP) image in the Clipboard."));
    EXPECT_TRUE(clipboardPictureRefusal(QStringLiteral("x.png")).startsWith(QStringLiteral("PNG is not")));
}

} // namespace
