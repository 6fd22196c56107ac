// The help documents quote the program's window captions, button texts and
// menu items in <b class="ui">...</b>. Every quoted text must be one the
// program shows, so a renamed control or caption fails here until its
// document is brought up to date.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

QString sourceRoot()
{
    return QDir(QStringLiteral(KESTRELON_TESTS_DIR "/..")).absolutePath();
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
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

// The texts the documents quote, HTML entities decoded.
QStringList quotedTexts(const QString& html)
{
    static const QRegularExpression quote(QStringLiteral(R"re(<b class="ui">(.*?)</b>)re"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    for (auto it = quote.globalMatch(html); it.hasNext();) {
        QString t = it.next().captured(1);
        t.replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&&"));   // a literal "&" as the program writes it
        out << asShown(t);
    }
    return out;
}

// Every text the program's sources hold in a string literal, each line of a
// multi-line text (tips, "|"-separated message lines) on its own.
QSet<QString> programTexts()
{
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    static const QRegularExpression lineBreak(QStringLiteral(R"re(\\r\\n|\\n|\\r|\\t|\|)re"));
    QSet<QString> texts;
    QDirIterator it(sourceRoot() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString code = readAll(it.next());
        for (auto m = literal.globalMatch(code); m.hasNext();) {
            const QString raw = m.next().captured(1);
            texts.insert(asShown(QString(raw).remove(lineBreak)));
            for (const QString& line : raw.split(lineBreak, Qt::SkipEmptyParts))
                texts.insert(asShown(line));
        }
    }
    return texts;
}

QStringList notInProgram(const QStringList& quotes, const QSet<QString>& program)
{
    QStringList missing;
    for (const QString& q : quotes)
        if (!program.contains(q))
            missing << q;
    return missing;
}

TEST(HelpQuotes, EveryQuotedCaptionButtonAndMenuTextIsTheProgramsOwn)
{
    const QSet<QString> program = programTexts();
    ASSERT_GT(program.size(), 1000) << "the program's sources were not found under " << sourceRoot().toStdString();
    const QDir help(sourceRoot() + QStringLiteral("/docs/help"));
    const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pages.size(), 6);
    for (const QString& page : pages) {
        const QStringList quotes = quotedTexts(readAll(help.filePath(page)));
        EXPECT_GE(quotes.size(), 5) << page.toStdString() << " quotes the windows it explains";
        const QStringList missing = notInProgram(quotes, program);
        EXPECT_TRUE(missing.isEmpty()) << page.toStdString() << " quotes texts no window shows: \""
                                       << missing.join(QStringLiteral("\", \"")).toStdString() << "\"";
    }
}

TEST(HelpQuotes, ARenamedCaptionIsCaught)
{
    const QSet<QString> program = programTexts();
    const QString html = QStringLiteral(
        "<p>Open <b class=\"ui\">Kestrelon Help topics (pick one or exit)</b>, press <b class=\"ui\">Select help topic "
        "(Alt S)</b>; <b class=\"ui\">Kestrelon Help topic (pick one or exit)</b> and "
        "<b class=\"ui\">Select a help topic</b> are not the program's.</p>");
    const QStringList quotes = quotedTexts(html);
    ASSERT_EQ(quotes.size(), 4);
    EXPECT_EQ(notInProgram(quotes, program),
              (QStringList{QStringLiteral("Kestrelon Help topic (pick one or exit)"), QStringLiteral("Select a help topic")}));
}

} // namespace
