// What the help documents say the program does, held to the program: the
// calculator's examples worked out by the calculator, the money view's range,
// the token prompts' titles, the import's Auto, the tabs only appointments
// have and the mail window's end texts. A statement changed on either side
// fails here until the other follows.
#include "calculator/calctokens.h"
#include "exchange/help/helpsources.h"
#include "calculator/calculator.h"
#include "exchange/csv/contactimport.h"
#include "notes/noteformrules.h"
#include "platform/clock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using ktest::documentText;
using ktest::readAll;
using ktest::sourceRoot;

QString helpPage(const char* name)
{
    return readAll(sourceRoot() + QStringLiteral("/docs/help/") + QLatin1String(name) + QStringLiteral(".html"));
}

QString decoded(QString t)
{
    return t.replace(QStringLiteral("&gt;"), QStringLiteral(">")).replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(
        QStringLiteral("&amp;"), QStringLiteral("&"));
}

// "<code class="calc">formula</code> gives <code class="result">result</code>" of a page.
std::vector<std::pair<QString, QString>> examples(const QString& html, const QString& kind)
{
    const QRegularExpression pair(QStringLiteral(R"re(<code class="%1">(.*?)</code>\s*(?:gives|shows)\s*<code class="result">(.*?)</code>)re").arg(kind),
                                  QRegularExpression::DotMatchesEverythingOption);
    std::vector<std::pair<QString, QString>> out;
    for (auto m = pair.globalMatch(html); m.hasNext();) {
        const auto match = m.next();
        out.emplace_back(decoded(match.captured(1)), decoded(match.captured(2)));
    }
    return out;
}

TEST(HelpStatements, TheCalculatorsExamplesGiveTheResultsTheDocumentShows)
{
    const QString html = helpPage("Calculator");
    kn::ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    const auto formulas = examples(html, QStringLiteral("calc"));
    EXPECT_GE(formulas.size(), 10u) << "the document shows its formulas with their results";
    for (const auto& [formula, shown] : formulas) {
        kn::CalculatorSession calc(clock);
        calc.evaluateFormula(formula);
        EXPECT_EQ(calc.result().toStdString(), shown.toStdString()) << formula.toStdString();
        // Typed as written, no "=" of it works the formula out before its end.
        for (qsizetype at = formula.indexOf(u'='); at >= 0; at = formula.indexOf(u'=', at + 1))
            EXPECT_FALSE(kn::equalsKeyWorksOut(formula.left(at), at)) << formula.toStdString() << " cannot be typed as written";
    }
    const auto money = examples(html, QStringLiteral("money"));
    ASSERT_EQ(money.size(), 1u);
    kn::CalculatorSession calc(clock);
    calc.setResult(money[0].first);
    calc.moneyView();
    EXPECT_EQ(calc.result().toStdString(), money[0].second.toStdString());
}

// The money view's limits as the document gives them: the amounts just inside
// show, the document's first amounts outside show ####.
TEST(HelpStatements, TheMoneyViewShowsHashesWhereTheDocumentSays)
{
    const QString text = documentText(helpPage("Calculator"));
    EXPECT_TRUE(text.contains(QStringLiteral("from 10,000,000 up and from -1,000,000 down it shows ####")));
    kn::ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    const struct {
        const char* value;
        bool fits;
    } cases[] = {{"9999999.99", true}, {"10000000", false}, {"123456789", false}, {"-999999.99", true}, {"-1000000", false}};
    for (const auto& c : cases) {
        kn::CalculatorSession calc(clock);
        calc.setResult(QString::fromLatin1(c.value));
        calc.moneyView();
        EXPECT_EQ(!calc.result().contains(QLatin1Char('#')), c.fits) << c.value << " shows " << calc.result().toStdString();
        if (c.fits) {
            EXPECT_TRUE(calc.result().contains(QLatin1Char('$'))) << calc.result().toStdString();
        }
    }
}

// The titles the document gives the token prompts are the ones the prompt
// window shows, each kind of value once, and no other.
TEST(HelpStatements, TheTokenPromptTitlesAreTheWindowsOwn)
{
    const QString html = helpPage("Calculator");
    static const QRegularExpression quoted(QStringLiteral(R"re(<b class="ui">(Enter [^<]*)</b>)re"));
    QSet<QString> documented;
    for (auto m = quoted.globalMatch(html); m.hasNext();)
        documented.insert(m.next().captured(1).simplified());
    QSet<QString> shown;
    for (const char* marker : {"[SText]", "[NDecimal expression]", "[IStart position]", "[AThe angle]"})
        shown.insert(kn::promptCaption(QString::fromLatin1(marker)));
    EXPECT_EQ(documented, shown);
    EXPECT_FALSE(html.contains(QStringLiteral("Enter formula parameter")));
}

// The import's Auto ticks "Strip header record", as the document warns.
TEST(HelpStatements, AutoTicksStripHeaderRecord)
{
    EXPECT_TRUE(documentText(helpPage("Drawers")).contains(QStringLiteral("and also ticks Strip header record (field names)")));
    kn::ImportSetup setup;
    ASSERT_FALSE(setup.options.stripHeader);
    setup.autoAssign();
    EXPECT_TRUE(setup.options.stripHeader);
}

// Only the appointments drawer's entry form has the Reminder and Repeat Date tabs.
TEST(HelpStatements, OnlyAppointmentsHaveTheReminderAndRepeatTabs)
{
    EXPECT_TRUE(documentText(helpPage("Drawers")).contains(QStringLiteral("only the appointments drawer's form has these two tabs")));
    for (int drawer = 1; drawer <= 9; ++drawer) {
        const kn::NoteFormPlan plan = kn::planNoteForm(drawer, kn::DrawerSettings{}, kn::RegistrySettings{}, kn::NotesRecord{});
        EXPECT_EQ(plan.tabVisible[kn::ReminderTab], drawer == 8) << "drawer " << drawer;
        EXPECT_EQ(plan.tabVisible[kn::RepeatDateTab], drawer == 8) << "drawer " << drawer;
    }
}

// Every text of the send window the mail task quotes with numbers in it
// ("Finished: 42 sent, 8 not sent") is one the mail window's sources build,
// with its numbers as the places the counts go ("%1", "%2" or joined on).
TEST(HelpStatements, TheMailTasksEndTextsAreTheSendWindows)
{
    const QString text = documentText(helpPage("Drawers"));
    QString code;
    QDirIterator it(sourceRoot() + QStringLiteral("/src/exchange/email"), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        code += readAll(it.next());
    ASSERT_FALSE(code.isEmpty());
    const char* quoted[] = {"\"All Messages Sent!\"", "\"Finished: 42 sent, 8 not sent\"", "\"Sending stopped: 9 sent, 33 not sent\"",
                            "\"Tagged list of 2 EMail Addresses\"", "\"no e-mail address\"", "\"not a valid e-mail address\""};
    static const QRegularExpression number(QStringLiteral("\\d+"));
    for (const char* q : quoted) {
        const QString shown = QString::fromUtf8(q);
        EXPECT_TRUE(text.contains(shown)) << "the mail task quotes " << q;
        // The text with each number a gap the code fills: "Finished: " ... " sent, " ... " not sent".
        const QStringList parts = shown.mid(1, shown.size() - 2).split(number);
        for (const QString& part : parts)
            EXPECT_TRUE(part.trimmed().isEmpty() || code.contains(part))
                << "\"" << part.toStdString() << "\" of " << q << " is not in the mail window's sources";
    }
}

} // namespace
