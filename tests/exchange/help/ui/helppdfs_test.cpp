// The built help documents and a sheet of mailing labels read back with
// pdftotext, as search, copy and screen readers read them: no line of a help
// document stands twice at a page break, and the words of the help documents
// and of a label are found as typed ("Springfield", not "Spring" and an "fi"
// ligature).
#include "exchange/help/helpsources.h"
#include "exchange/printhelp/ui/helpfixture.h"
#include "exchange/printhelp/ui/labelprint.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000)) << pdf.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << pdf.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList shownLines(const QString& page)
{
    QStringList lines;
    for (const QString& l : page.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            lines << l.simplified();
    return lines;
}

// The last lines of a page and the first of the next share none: a line that
// ends a page is not drawn again (clipped out of sight) on the next one.
TEST(HelpPdfs, NoLineStandsTwiceAtAPageBreak)
{
    const QString folder = ktest::builtProgramFolder();
    ASSERT_FALSE(folder.isEmpty()) << "the help documents were not built";
    const QStringList pdfs = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pdfs.size(), 6);
    int breaks = 0;
    for (const QString& name : pdfs) {
        const QStringList pages = pdfText(QDir(folder).filePath(name)).split(QLatin1Char('\f'));
        for (int n = 0; n + 1 < pages.size(); ++n) {
            const QStringList end = shownLines(pages[n]).mid(qMax(0, int(shownLines(pages[n]).size()) - 3));
            const QStringList start = shownLines(pages[n + 1]).mid(0, 3);
            if (start.isEmpty())
                continue;
            ++breaks;
            for (const QString& line : end)
                EXPECT_FALSE(start.contains(line)) << name.toStdString() << ": \"" << line.toStdString() << "\" ends page " << n + 1
                                                   << " and stands again at the top of page " << n + 2;
        }
    }
    EXPECT_GE(breaks, 10) << "the documents run over several pages";
}

// Every "fi", "fl" and "ff" of a document's text stands in its PDF as two
// letters, so a search for "file" or "flag" finds each use.
TEST(HelpPdfs, HelpWordsAreFoundAsTyped)
{
    const QString folder = ktest::builtProgramFolder();
    ASSERT_FALSE(folder.isEmpty()) << "the help documents were not built";
    const QStringList pages = QDir(ktest::sourceRoot() + QStringLiteral("/docs/help")).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_EQ(pages.size(), 6);
    for (const QString& page : pages) {
        const QString source = ktest::documentText(ktest::readAll(ktest::sourceRoot() + QStringLiteral("/docs/help/") + page));
        const QString pdf = pdfText(QDir(folder).filePath(QFileInfo(page).completeBaseName() + QStringLiteral(".pdf")));
        for (const char* pair : {"fi", "fl", "ff", "file", "flag"}) {
            const QString letters = QLatin1String(pair);
            EXPECT_EQ(pdf.count(letters, Qt::CaseInsensitive), source.count(letters, Qt::CaseInsensitive))
                << page.toStdString() << ": \"" << pair << "\"";
        }
    }
}

TEST(HelpPdfs, LabelWordsAreFoundAsTyped)
{
    ktest::TempDataDir dir;
    const QString pdf = dir.file(QStringLiteral("labels.pdf"));
    // Letter pairs a font may join into one glyph: fi, fl, ff, ffi.
    const std::vector<kn::LabelLines> labels = {
        {QStringLiteral("Anna Miller"), QStringLiteral("12 Elm Street"), QString(), QStringLiteral("Springfield, IL  62701")},
        {QStringLiteral("Cliff Offield"), QStringLiteral("7 Flint Road"), QStringLiteral("Suffolk House"),
         QStringLiteral("Fairfield, IA  52556")},
    };
    {
        QPrinter printer(QPrinter::HighResolution);
        kn::prepareLabelPrinter(printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        kn::paintAddressLabels(printer, labels, 0, 0);
    }
    const QString text = pdfText(pdf);
    for (const char* word : {"Springfield", "Cliff", "Offield", "Flint", "Suffolk", "Fairfield"})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word << " is not found in the labels' text:\n" << text.toStdString();
}

} // namespace
