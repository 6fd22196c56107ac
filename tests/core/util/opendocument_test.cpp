/*
 * Checks how a link is turned into something to launch. One test asks the planning function alone,
 * with a temporary folder as current folder, and compares the plan's kind with its URL or program;
 * two small ones check address recognition and icon choice. The last two run openDocument against
 * a fake launcher with a message hook set, so they see both what reached the launcher and what was
 * reported. The hook stays in force until it is replaced, so both tests clear it themselves.
 */
#include "core/look/message.h"
#include "core/util/opendocument.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kn;

namespace {

// One row of the planning table. The expected text is compared only for the kinds Open and
// Program; for Nothing and Refused the kind alone counts.
struct Case {
    const char* target;
    const char* subject;
    bool folder;
    LaunchPlan::Kind kind;
    QByteArray expected;    // the URL, or the program then its arguments joined by "|"
};

TEST(OpenDocument, PlansWhatToLaunch)
{
    ktest::TempDataDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("My Docs"));
    QFile doc(dir.file(QStringLiteral("My Docs/letter.pdf")));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    QDir(dir.path()).mkpath(QStringLiteral("Program Files/tool"));
    const QString app = dir.file(QStringLiteral("Program Files/tool/Tool.exe"));
    // An empty file will do, since this test only plans and starts nothing. The unnamed QFile
    // closes at the end of the statement.
    QFile(app).open(QIODevice::WriteOnly);
    const QString folderApp = dir.file(QStringLiteral("Program Files/tool/files"));
    {
        QFile f(folderApp);
        f.open(QIODevice::WriteOnly);
    }

    OpenDocumentOptions options;
    options.currentFolder = dir.path();
    const QByteArray root = dir.path().toUtf8();
    // Each row carries its own options because two rows change one: noSkype turns a CallTo link
    // from Open into Nothing, and folderApp turns a folder into a program call with the folder's
    // path as its argument. The lambdas change a copy, so the other rows keep the plain options.
    // In the dialling row the two slashes go and each blank becomes %20.
    const std::vector<std::pair<Case, OpenDocumentOptions>> cases = {
        {{"https://example.org/a?b=1", "", false, LaunchPlan::Open, "https://example.org/a?b=1"}, options},
        {{"", "", false, LaunchPlan::Nothing, ""}, options},
        {{"   ", "", false, LaunchPlan::Nothing, ""}, options},
        {{"CallTo:someone", "", false, LaunchPlan::Nothing, ""}, [&] { auto o = options; o.noSkype = true; return o; }()},
        {{"callto:someone", "", false, LaunchPlan::Open, "callto:someone"}, options},
        {{"CallTo://+1 314 555 1234", "", false, LaunchPlan::Open, "callto:+1%20314%20555%201234"}, options},
        {{"./My Docs/letter.pdf", "", false, LaunchPlan::Open, QByteArray("file://") + root + "/My Docs/letter.pdf"}, options},
        {{"./My Docs", "", true, LaunchPlan::Open, QByteArray("file://") + root + "/My Docs"}, options},
        {{"./Program Files/tool/Tool.exe", "", false, LaunchPlan::Program, QByteArray(root + "/Program Files/tool/Tool.exe")}, options},
        {{"./My Docs", "", true, LaunchPlan::Program, QByteArray(folderApp.toUtf8() + "|" + root + "/My Docs")},
         [&] { auto o = options; o.folderApp = folderApp; return o; }()},
        // A subject that tries to add recipients and an attachment stays a subject.
        {{"ann@example.com", "Hi&cc=x@y?attach=/etc/passwd", false, LaunchPlan::Open,
          "mailto:ann@example.com?subject=Hi%26cc%3Dx%40y%3Fattach%3D%2Fetc%2Fpasswd"}, options},
        {{"MAILTO:ann@example.com", "", false, LaunchPlan::Open, "mailto:ann@example.com"}, options},
        {{"mailto:ann@example.com?cc=eve@example.com", "", false, LaunchPlan::Refused, ""}, options},
        // A recipient written as "First Last <addr>" opens with the bare address.
        {{"MAILTO:Ann Smith <ann@example.com>", "Hello", false, LaunchPlan::Open, "mailto:ann@example.com?subject=Hello"}, options},
        {{"Ann Smith <ann@example.com>", "", false, LaunchPlan::Open, "mailto:ann@example.com"}, options},
        {{"MAILTO:Ann Smith", "", false, LaunchPlan::Refused, ""}, options},
        // A path that contains "@" is no address.
        {{"./My Docs/me@home.txt", "", false, LaunchPlan::Open, QByteArray("file://") + root + "/My Docs/me@home.txt"}, options},
    };
    for (const auto& [c, o] : cases) {
        const LaunchPlan p = planOpenDocument(QString::fromUtf8(c.target), QString::fromUtf8(c.subject), c.folder, o);
        SCOPED_TRACE(c.target);
        // A wrong kind does not end the loop. The checks below go by the kind that was returned,
        // so a row with the wrong kind has already failed here even if neither of them runs.
        EXPECT_EQ(p.kind, c.kind);
        if (p.kind == LaunchPlan::Open) {
            // Both sides are written fully encoded, so the blank in "My Docs" equals its %20
            // whichever way it was given.
            EXPECT_EQ(p.url.toString(QUrl::FullyEncoded).toStdString(),
                      QUrl(QString::fromUtf8(c.expected)).toString(QUrl::FullyEncoded).toStdString());
        }
        if (p.kind == LaunchPlan::Program) {
            // Joining the program and its arguments shows a missing, extra or swapped argument as
            // well. A row with no "|" therefore demands an empty argument list.
            EXPECT_EQ((QStringList{p.program} + p.arguments).join(QLatin1Char('|')).toStdString(), c.expected.toStdString());
        }
    }
}

TEST(OpenDocument, MailAddressesOnly)
{
    EXPECT_TRUE(isMailAddress(QStringLiteral("a.b+c@example.co.uk")));
    // Refused are a domain without a dot, a path with slashes, a blank before the "@", nothing
    // before it, two of them in a row, and a Windows path.
    for (const char* t : {"a@b", "/home/me@x/file.txt", "a b@example.com", "@example.com", "a@@example.com", "C:\\x@y.z\\f"})
        EXPECT_FALSE(isMailAddress(QString::fromLatin1(t))) << t;
}

TEST(OpenDocument, IconsByLink)
{
    // The two readme.txt rows differ only in the drawer number and get different icons, while
    // links and known endings have icons of their own. HTTPS and EXE show that letter case does
    // not count, and "zipfile" gets its icon without a dot.
    const std::vector<std::tuple<const char*, int, const char*>> cases = {
        {"http://x", 3, "~WebCheck-16-64.ico"}, {"HTTPS://x", 3, "~WebCheck-16-64.ico"}, {"ftp://x", 3, "~FTP.ico"},
        {"callto://x", 3, "~Chat2B-16-64.ico"}, {"mailto://x", 3, "~Email.ico"},       {"a.pdf", 3, "~PDF.ico"},
        {"a.docx", 3, "~DOC.ico"},              {"a.dot", 3, "~DOC.ico"},               {"run.EXE", 3, "~App.ico"},
        {"a.jpeg", 5, "~DocG-16-64.ico"},       {"zipfile", 1, "~ZIP.ico"},            {"readme.txt", 2, "~DocR-16-64.ico"},
        {"readme.txt", 8, "~DocB-16-64.ico"},
    };
    for (const auto& [link, drawer, icon] : cases)
        EXPECT_EQ(findIcon4name(QString::fromLatin1(link), drawer).toStdString(), std::string(icon)) << link;
}

// Notes what it is handed and starts nothing. programOk and urlOk are the answers it gives, so a
// test plays a failed start by setting one to false. Program arguments are dropped here; the
// planning table checks those.
class FakeLauncher : public Launcher {
public:
    bool startProgram(const QString& program, const QStringList&) override { programs << program; return programOk; }
    bool openUrl(const QUrl& url) override { urls << url; return urlOk; }
    QStringList programs;
    QList<QUrl> urls;
    bool programOk = true;
    bool urlOk = true;
};

TEST(OpenDocument, MissingProgramAndMissingFileAreReported)
{
    QStringList shown;
    setMessageHook([&](const MessageRequest& r) { shown << r.caption + QLatin1Char(':') + r.text; return 1; });
    FakeLauncher launcher;
    launcher.programOk = false;
    EXPECT_FALSE(openDocument(launcher, QStringLiteral("/nowhere/Setup.exe"), {}, false, {}));
    EXPECT_FALSE(openDocument(launcher, QStringLiteral("/nowhere/letter.pdf"), {}, false, {}));
    // Cleared before the first ASSERT, which returns from the test when it fails. The hook refers
    // to the local list and must not outlive it.
    setMessageHook({});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("Critical Error Message:EXE, Batch File or PIF File Not Found:/nowhere/Setup.exe|Please notify technical support immediately!"));
    EXPECT_TRUE(shown[1].contains(QStringLiteral("/nowhere/letter.pdf")));
    // urlOk is still true, so the false answer for letter.pdf did not come from openUrl: the
    // missing file was stopped before the launcher.
    EXPECT_TRUE(launcher.urls.isEmpty());
}

// Every link that cannot be opened says so: one the launcher refuses, and a
// mail link without an address.
TEST(OpenDocument, RefusedLinksAreReported)
{
    QStringList shown;
    setMessageHook([&](const MessageRequest& r) { shown << r.caption + QLatin1Char(':') + r.text; return 1; });
    FakeLauncher launcher;
    launcher.urlOk = false;
    EXPECT_FALSE(openDocument(launcher, QStringLiteral("https://example.org/"), {}, false, {}));
    EXPECT_FALSE(openDocument(launcher, QStringLiteral("MAILTO:Ann Smith"), {}, false, {}));
    launcher.urlOk = true;
    EXPECT_TRUE(openDocument(launcher, QStringLiteral("MAILTO:Ann Smith <ann@example.com>"), {}, false, {}));
    EXPECT_FALSE(openDocument(launcher, QStringLiteral("   "), {}, false, {}));   // a blank link is no link
    setMessageHook({});
    // Four calls give two messages: the blank link returns false in silence, and the third call
    // succeeds.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Error:The link could not be opened:|https://example.org/"),
                                  QStringLiteral("Error:The link could not be opened:|MAILTO:Ann Smith")}));
    // The refused https link counts, since the fake notes a URL before it answers. The mail link
    // without an address never got that far.
    ASSERT_EQ(launcher.urls.size(), 2);
    EXPECT_EQ(launcher.urls.back(), QUrl(QStringLiteral("mailto:ann@example.com")));
}

} // namespace
