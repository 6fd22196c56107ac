// The help documents quote the program's window captions, button texts and
// menu items in <b class="ui">...</b>. Each passage names the window it
// describes in a marker, <!-- window: main, noteform -->, that holds for the
// quotes up to the next marker; every quoted text must be one that window's
// sources show. So a renamed control or caption fails here until its document
// is brought up to date, even when the old text survives in another window.
#include "exchange/help/helpsources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <map>

namespace {

using ktest::readAll;
using ktest::sourceRoot;

// The windows the documents describe, each by the source files (base names,
// wherever they stand under src/) that build it and hold its texts.
const std::map<QString, QStringList>& windowSources()
{
    static const std::map<QString, QStringList> windows = {
        {QStringLiteral("main"), {QStringLiteral("mainwindow"), QStringLiteral("mainlogic"), QStringLiteral("entrypanel"),
                                  QStringLiteral("monthgridwidget")}},
        {QStringLiteral("noteform"), {QStringLiteral("noteform"), QStringLiteral("noteformrules"), QStringLiteral("noteformbuttons"),
                                      QStringLiteral("noteformencryption")}},
        {QStringLiteral("repeattab"), {QStringLiteral("repeattab"), QStringLiteral("repeatrule"), QStringLiteral("repeatdates"),
                                       QStringLiteral("startupdata")}},
        {QStringLiteral("categories"), {QStringLiteral("categoriesbrowse")}},
        {QStringLiteral("tagsets"), {QStringLiteral("tagactions")}},
        {QStringLiteral("multitag"), {QStringLiteral("multitag")}},
        {QStringLiteral("encryption"), {QStringLiteral("encryptionwindow"), QStringLiteral("noteformencryption")}},
        {QStringLiteral("email"), {QStringLiteral("emailwindows"), QStringLiteral("bulkemail")}},
        {QStringLiteral("csv"), {QStringLiteral("csvwindows"), QStringLiteral("contactimport"), QStringLiteral("contactexport"),
                                 QStringLiteral("csvfile")}},
        {QStringLiteral("loglist"), {QStringLiteral("loglist")}},
        {QStringLiteral("logform"), {QStringLiteral("logform"), QStringLiteral("logformsession")}},
        {QStringLiteral("logbrowse"), {QStringLiteral("logbrowse"), QStringLiteral("loglist")}},
        {QStringLiteral("calculator"), {QStringLiteral("calculatorwindow"), QStringLiteral("calculator")}},
        {QStringLiteral("tokens"), {QStringLiteral("tokenwindows"), QStringLiteral("calctokens")}},
        {QStringLiteral("options"), {QStringLiteral("optionswindows"), QStringLiteral("drawerpages"), QStringLiteral("drawerpagerules"),
                                     QStringLiteral("programpages"), QStringLiteral("colourgroup")}},
        {QStringLiteral("emailoptions"), {QStringLiteral("programpages"), QStringLiteral("emailfields")}},
        {QStringLiteral("themes"), {QStringLiteral("optionswindows"), QStringLiteral("themefile"), QStringLiteral("themefiles")}},
        {QStringLiteral("help"), {QStringLiteral("printhelpwindows"), QStringLiteral("helpdocs")}},
        {QStringLiteral("sysinfo"), {QStringLiteral("printhelpwindows"), QStringLiteral("sysinfo")}},
        {QStringLiteral("printmenu"), {QStringLiteral("printhelpwindows"), QStringLiteral("labelpreview"), QStringLiteral("labelprint")}},
    };
    return windows;
}

// A text as the user reads it: without the "&" that marks a hot key ("&&" is
// one "&"), blanks at the ends dropped and runs of blanks made one.
QString asShown(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.simplified();
}

struct Quote {
    QString text;
    QStringList windows;   // from the marker before it; empty when none stands before it
};

// The texts the documents quote, HTML entities decoded, each with the windows
// of the marker before it.
std::vector<Quote> quotedTexts(const QString& html)
{
    static const QRegularExpression token(
        QStringLiteral(R"re(<!--\s*window:\s*(.*?)\s*-->|<b class="ui">(.*?)</b>)re"),
        QRegularExpression::DotMatchesEverythingOption);
    std::vector<Quote> out;
    QStringList windows;
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(1) > 0) {
            windows = m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (QString& w : windows)
                w = w.trimmed();
            continue;
        }
        QString t = m.captured(2);
        t.replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&&"));   // a literal "&" as the program writes it
        out.push_back({asShown(t), windows});
    }
    return out;
}

// Every text a source file holds in a string literal, each line of a
// multi-line text (tips, "|"-separated message lines) on its own.
QSet<QString> literalTexts(const QString& code)
{
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    static const QRegularExpression lineBreak(QStringLiteral(R"re(\\r\\n|\\n|\\r|\\t|\|)re"));
    QSet<QString> texts;
    for (auto m = literal.globalMatch(code); m.hasNext();) {
        const QString raw = m.next().captured(1);
        texts.insert(asShown(QString(raw).remove(lineBreak)));
        for (const QString& line : raw.split(lineBreak, Qt::SkipEmptyParts))
            texts.insert(asShown(line));
    }
    return texts;
}

// The texts of each window's sources, by window name.
class WindowTexts {
public:
    WindowTexts()
    {
        QHash<QString, QSet<QString>> byFile;   // base name -> its texts (.cpp and .h together)
        QDirIterator it(sourceRoot() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            byFile[QFileInfo(path).completeBaseName()].unite(literalTexts(readAll(path)));
        }
        for (const auto& [window, files] : windowSources())
            for (const QString& file : files) {
                if (!byFile.contains(file))
                    missingFiles << window + QStringLiteral(": ") + file;
                m_texts[window].unite(byFile.value(file));
            }
    }

    bool knows(const QString& window) const { return m_texts.contains(window); }
    bool shows(const QString& window, const QString& text) const { return m_texts.value(window).contains(text); }
    int size() const
    {
        int n = 0;
        for (const auto& t : m_texts)
            n += int(t.size());
        return n;
    }

    QStringList missingFiles;

private:
    QHash<QString, QSet<QString>> m_texts;
};

// What is wrong with the quotes of one document: a quote before any marker, a
// marker that names no known window, a quote none of its windows shows.
QStringList problems(const std::vector<Quote>& quotes, const WindowTexts& windows)
{
    QStringList out;
    for (const Quote& q : quotes) {
        if (q.windows.isEmpty()) {
            out << QStringLiteral("\"") + q.text + QStringLiteral("\" stands before any window marker");
            continue;
        }
        bool shown = false;
        for (const QString& w : q.windows) {
            if (!windows.knows(w))
                out << QStringLiteral("unknown window \"") + w + QStringLiteral("\"");
            shown = shown || windows.shows(w, q.text);
        }
        if (!shown)
            out << QStringLiteral("\"") + q.text + QStringLiteral("\" is not shown by ") + q.windows.join(QStringLiteral(", "));
    }
    out.removeDuplicates();
    return out;
}

TEST(HelpQuotes, EveryQuotedTextIsShownByTheWindowItsPassageDescribes)
{
    const WindowTexts windows;
    EXPECT_TRUE(windows.missingFiles.isEmpty()) << "window sources not found under src/: "
                                               << windows.missingFiles.join(QStringLiteral(", ")).toStdString();
    ASSERT_GT(windows.size(), 1000) << "the program's sources were not found under " << sourceRoot().toStdString();
    const QDir help(sourceRoot() + QStringLiteral("/docs/help"));
    const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pages.size(), 6);
    for (const QString& page : pages) {
        const std::vector<Quote> quotes = quotedTexts(readAll(help.filePath(page)));
        EXPECT_GE(quotes.size(), 5u) << page.toStdString() << " quotes the windows it explains";
        const QStringList wrong = problems(quotes, windows);
        EXPECT_TRUE(wrong.isEmpty()) << page.toStdString() << ":\n  " << wrong.join(QStringLiteral("\n  ")).toStdString();
    }
}

// A caption renamed in its window is caught even though the old text still
// stands in another window's sources; so is a passage that names no window.
TEST(HelpQuotes, ACaptionRenamedInItsWindowIsCaught)
{
    const WindowTexts windows;
    const QString html = QStringLiteral(
        "<!-- window: help --><p>Open <b class=\"ui\">Kestrelon Help topics (pick one or exit)</b>, press "
        "<b class=\"ui\">Select help topic (Alt S)</b>; <b class=\"ui\">Kestrelon Help topic (pick one or exit)</b> is not the "
        "window's caption, and <b class=\"ui\">Flip all</b> is the main window's, not the help window's.</p>"
        "<!-- window: main, help --><p><b class=\"ui\">Flip all</b> and <b class=\"ui\">About</b>.</p>"
        "<!-- window: mian --><p><b class=\"ui\">Flag</b></p>");
    const std::vector<Quote> quotes = quotedTexts(html);
    ASSERT_EQ(quotes.size(), 7u);
    EXPECT_EQ(quotes[0].windows, QStringList{QStringLiteral("help")});
    EXPECT_EQ(quotes[4].windows, (QStringList{QStringLiteral("main"), QStringLiteral("help")}));
    EXPECT_EQ(problems(quotes, windows),
              (QStringList{QStringLiteral("\"Kestrelon Help topic (pick one or exit)\" is not shown by help"),
                           QStringLiteral("\"Flip all\" is not shown by help"), QStringLiteral("unknown window \"mian\""),
                           QStringLiteral("\"Flag\" is not shown by mian")}));
    EXPECT_EQ(problems(quotedTexts(QStringLiteral("<p><b class=\"ui\">Flag</b></p>")), windows),
              QStringList{QStringLiteral("\"Flag\" stands before any window marker")});
}

} // namespace
