/*
 * Checks the text work on paths: taking the folder part, making stored relative paths absolute,
 * shortening them again, and choosing a start folder from a field's path. The tables mix Windows
 * and Unix forms, because the helpers must handle both on whichever system runs the test. Where a
 * current folder is needed it is passed in as text, except in one check that relies on the
 * process's own.
 */
#include "core/util/pathhelpers.h"
#include "support/testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kn;

namespace {
QString s(const char* text) { return QString::fromUtf8(text); }
} // namespace

TEST(PathNameOnly, FolderPart)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // A plain name without a separator comes back whole, but one that starts with "~" gives an
    // empty folder. Either slash separates: "C:/Data\sub/a.txt" is cut at the last one and keeps
    // its mixed style.
    const Case cases[] = {
        {"C:\\Data\\a.txt", "C:\\Data"},
        {"\\a.txt", ""},
        {"a.txt", "a.txt"},
        {"~Help-16-64.ico", ""},
        {"/home/ann/docs/a.txt", "/home/ann/docs"},
        {"  C:\\Data\\a.txt  ", "C:\\Data"},
        {"C:/Data\\sub/a.txt", "C:/Data\\sub"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathNameOnly(s(c.name)), s(c.expected)) << c.name;
}

TEST(ExpandPath, MakesStoredPathsAbsolute)
{
    struct Case {
        const char* path;
        const char* current;
        const char* expected;
    };
    // The current folder decides the separators: ".\docs\a.txt" gets forward slashes under
    // /opt/kestrelon and keeps backslashes under a drive. A single leading backslash takes only
    // the drive, so "\docs\a.txt" in C:\Apps is C:\docs\a.txt. Links, mail addresses and full
    // paths pass unchanged, while a bare name gives an empty string, which callers must expect.
    const Case cases[] = {
        {".\\docs\\a.txt", "C:\\Program Files\\Kestrelon", "C:\\Program Files\\Kestrelon\\docs\\a.txt"},
        {".\\docs\\a.txt", "/opt/kestrelon", "/opt/kestrelon/docs/a.txt"},
        {"./docs/a.txt", "/opt/kestrelon", "/opt/kestrelon/docs/a.txt"},
        {".\\", "/opt/kestrelon", "/opt/kestrelon/"},
        {".\\a.txt", "C:\\", "C:\\a.txt"},
        {"..\\shared\\a.txt", "/opt/kestrelon", "/opt/shared/a.txt"},
        {"..\\shared\\a.txt", "C:\\Apps\\Kestrelon", "C:\\Apps\\shared\\a.txt"},
        {"\\docs\\a.txt", "C:\\Apps", "C:\\docs\\a.txt"},
        {"/home/ann/a.txt", "/opt/kestrelon", "/home/ann/a.txt"},
        {"D:\\x.doc", "C:\\Apps", "D:\\x.doc"},
        {"\\\\server\\share\\x.doc", "C:\\Apps", "\\\\server\\share\\x.doc"},
        {"http://example.com/a", "/opt", "http://example.com/a"},
        {"HtTp://example.com/a", "/opt", "HtTp://example.com/a"},
        {"ftp://example.com", "/opt", "ftp://example.com"},
        {"callto://+15551234567", "/opt", "callto://+15551234567"},
        {"mailto:ann@example.com", "/opt", "mailto:ann@example.com"},
        {"ann@example.com", "/opt", "ann@example.com"},
        {"notes.txt", "/opt", ""},
        {"www.example.com", "/opt", ""},
        {"  ", "/opt", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandPath(s(c.path), s(c.current)), s(c.expected)) << c.path << " in " << c.current;
}

TEST(ShortenPath, RelativeInsideTheCurrentFolderOnly)
{
    struct Case {
        const char* path;
        const char* current;
        const char* expected;
    };
    // The current folder itself becomes ".\" or "./", whether or not either side ends in a
    // separator. A root already ends in one, so "C:\docs\a.txt" in "C:\" may lose only those three
    // characters.
    const Case cases[] = {
        {"C:\\App\\docs\\a.txt", "C:\\App", ".\\docs\\a.txt"},
        {"C:\\App", "C:\\App", ".\\"},
        {"C:\\App\\", "C:\\App", ".\\"},
        {"C:\\Apple\\x", "C:\\App", "C:\\Apple\\x"},   // whole folder names only
        {"C:\\app\\x", "C:\\App", "C:\\app\\x"},       // letter case counts
        {"D:\\App\\x", "C:\\App", "D:\\App\\x"},
        {"C:\\docs\\a.txt", "C:\\", ".\\docs\\a.txt"},
        {"/opt/app/docs/a.txt", "/opt/app", "./docs/a.txt"},
        {"/opt/app", "/opt/app/", "./"},
        {"/opt/apple/x", "/opt/app", "/opt/apple/x"},
        {"/etc/x", "/", "./etc/x"},
        {"docs\\a.txt", "C:\\App", "docs\\a.txt"},
        {".\\docs\\a.txt", "C:\\App", ".\\docs\\a.txt"},
        {"http://x.com", "C:\\App", "http://x.com"},
        {"  C:\\App\\a.txt ", "C:\\App", ".\\a.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortenPath(s(c.path), s(c.current)), s(c.expected)) << c.path << " in " << c.current;

    // Shortened and expanded again gives the same file.
    const QString cur = QStringLiteral("/opt/app");
    for (const char* p : {"/opt/app/docs/a.txt", "/opt/app", "/other/b.txt"}) {
        const QString back = expandPath(shortenPath(s(p), cur), cur);
        // cleanPath evens out one difference: "/opt/app" shortens to "./", which expands to
        // "/opt/app/" with a final slash.
        EXPECT_EQ(QDir::cleanPath(back), s(p));
    }
    // The process's own current folder by default.
    EXPECT_EQ(shortenPath(QDir::currentPath() + u"/x.txt"), u"./x.txt");
}

TEST(SetDefaultPath, FolderOfTheFieldsPath)
{
    struct Case {
        const char* path;
        const char* expectedFolder;
        const char* expectedPath;
    };
    // There are two results: the folder is returned, and the path is rewritten in place as
    // absolute. Without a usable file path the fallback comes back trimmed, " /start " as
    // "/start", and the field stays as it was, even if it is only blanks. A web link counts as
    // such here, although expandPath passes it through.
    const Case cases[] = {
        {".\\docs\\a.txt", "/opt/app/docs", "/opt/app/docs/a.txt"},
        {"/home/ann/b.pdf", "/home/ann", "/home/ann/b.pdf"},
        {"C:\\Data\\c.doc", "C:\\Data", "C:\\Data\\c.doc"},
        {"", "/start", ""},
        {"   ", "/start", "   "},
        {"notes.txt", "/start", "notes.txt"},          // no absolute form: the field keeps its text
        {"http://x.com/a", "/start", "http://x.com/a"},
    };
    for (const Case& c : cases) {
        QString path = s(c.path);
        EXPECT_EQ(setDefaultPath(path, QStringLiteral(" /start "), QStringLiteral("/opt/app")), s(c.expectedFolder))
            << c.path;
        EXPECT_EQ(path, s(c.expectedPath)) << c.path;
    }
}
