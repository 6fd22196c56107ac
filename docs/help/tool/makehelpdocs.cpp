// Builds the help documents: every docs/help/<Name>.html becomes <Name>.pdf in
// the output folder (the program's folder), laid out on Letter pages with the
// Qt text engine. Usage: makehelpdocs <source folder> <output folder> [picture folder]
// A picture "images/<file>" is taken from the picture folder when it holds
// <file> (the pictures grabbed from the windows), else from the source folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <cstdio>

namespace {

// Takes "images/<file>" from the picture folder when it holds <file>, and
// keeps the names of the pictures found nowhere.
class HelpDocument final : public QTextDocument {
public:
    explicit HelpDocument(const QDir& pictures) : m_pictures(pictures) {}
    QStringList missing;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::ImageResource) {
            // The name comes resolved against the source folder.
            const QFileInfo asked(name.path());
            const QString grabbed = m_pictures.filePath(asked.fileName());
            if (asked.dir().dirName() == QLatin1String("images") && QFileInfo::exists(grabbed))
                return QImage(grabbed);
        }
        QVariant v = QTextDocument::loadResource(type, name);
        if (type == QTextDocument::ImageResource && !v.isValid())
            missing << name.toString();
        return v;
    }

private:
    QDir m_pictures;
};

// The first block after `heading` that is not a heading itself.
QTextBlock textAfter(const QTextBlock& heading)
{
    QTextBlock b = heading.next();
    while (b.isValid() && b.blockFormat().headingLevel() > 0)
        b = b.next();
    return b;
}

// The first heading of the run of headings just before `b`, or `b` itself
// when no heading stands just before it.
QTextBlock withItsHeadings(QTextBlock b)
{
    while (b.previous().isValid() && b.previous().blockFormat().headingLevel() > 0)
        b = b.previous();
    return b;
}

// Whether the block starts a page of its own already.
bool breaksBefore(const QTextBlock& b)
{
    return b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

void breakBefore(const QTextBlock& b)
{
    QTextBlockFormat format = b.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(b).setBlockFormat(format);
}

// Lays the pages out, one rule at a time until every rule holds:
// - Every heading stays on the page of the first lines of its text: a heading
//   (or a run of headings) whose text would begin on the next page starts
//   that page itself.
// - A paragraph or list item shorter than a page lies on one page: one that
//   would run over a page break starts the next page (with the headings just
//   before it). The text engine draws the last line a block has above a page
//   again, out of sight, when it draws the next page; in a PDF, search, copy
//   and screen readers would meet that line twice.
void paginate(QTextDocument& doc)
{
    constexpr int kLinesKept = 2;
    const qreal pageHeight = doc.pageSize().height();
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const auto pageOf = [pageHeight](qreal y) { return int(y / pageHeight); };
    for (bool moved = true; moved;) {
        moved = false;
        layout->documentSize();   // lays the whole document out
        for (QTextBlock b = doc.begin(); b.isValid() && !moved; b = b.next()) {
            const qreal top = layout->blockBoundingRect(b).top();
            if (b.blockFormat().headingLevel() > 0) {
                if (breaksBefore(b) || withItsHeadings(b) != b)
                    continue;   // the run's first heading keeps the run together
                const QTextBlock text = textAfter(b);
                if (!text.isValid() || !text.layout() || text.layout()->lineCount() == 0)
                    continue;
                const int line = std::min(kLinesKept, text.layout()->lineCount()) - 1;
                const qreal lastLineTop = layout->blockBoundingRect(text).top() + text.layout()->lineAt(line).y();
                if (pageOf(top) == 0 && b == doc.begin())
                    continue;
                if (pageOf(lastLineTop) > pageOf(top)) {
                    breakBefore(b);
                    moved = true;
                }
                continue;
            }
            const QTextLayout* lines = b.layout();
            if (!lines || lines->lineCount() < 2)
                continue;
            const QTextLine first = lines->lineAt(0);
            const QTextLine last = lines->lineAt(lines->lineCount() - 1);
            const qreal firstTop = top + first.y();
            const qreal lastBottom = top + last.y() + last.height();
            if (pageOf(firstTop) == pageOf(lastBottom - 0.5) || lastBottom - firstTop >= pageHeight)
                continue;
            const QTextBlock start = withItsHeadings(b);
            if (breaksBefore(start) || (start == doc.begin()))
                continue;
            breakBefore(start);
            moved = true;
        }
    }
}

} // namespace

// Draws every letter as it is typed, without ligatures: "fi", "fl" and "ff"
// would each be one glyph, and a search of the PDF for "file" or "flag"
// would pass them by. Set on every run of text, as the page's own styles
// (bold, code, headings) each make a font of their own.
void setLettersAsTyped(QTextDocument& doc)
{
    QTextCharFormat plain;
    plain.setFontStyleStrategy(QFont::PreferNoShaping);
    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    all.mergeCharFormat(plain);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3 && args.size() != 4) {
        std::fprintf(stderr, "usage: makehelpdocs <source folder> <output folder> [picture folder]\n");
        return 2;
    }
    const QDir source(args[1]);
    const QDir out(args[2]);
    const QDir pictures(args.size() == 4 ? args[3] : QString());
    if (!QDir().mkpath(out.absolutePath())) {
        std::fprintf(stderr, "makehelpdocs: cannot create %s\n", qPrintable(out.absolutePath()));
        return 1;
    }
    QFile styleFile(source.filePath(QStringLiteral("help.css")));
    const QString style = styleFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(styleFile.readAll()) : QString();
    int made = 0;
    for (const QString& name : source.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
        QFile f(source.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "makehelpdocs: cannot read %s\n", qPrintable(f.fileName()));
            return 1;
        }
        HelpDocument doc(args.size() == 4 ? pictures : source);
        doc.setBaseUrl(QUrl::fromLocalFile(source.absolutePath() + QLatin1Char('/')));
        doc.setDefaultStyleSheet(style);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(10);
        doc.setDefaultFont(font);
        doc.setHtml(QString::fromUtf8(f.readAll()));
        setLettersAsTyped(doc);
        const QString pdfName = out.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".pdf"));
        const QString tmpName = pdfName + QStringLiteral(".part");
        {
            QPdfWriter writer(tmpName);
            writer.setPageSize(QPageSize(QPageSize::Letter));
            writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
            // Laid out at screen resolution, so picture widths are screen pixels.
            writer.setResolution(96);
            doc.documentLayout()->setPaintDevice(&writer);
            doc.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
            paginate(doc);
            writer.setTitle(doc.metaInformation(QTextDocument::DocumentTitle));
            writer.setCreator(QStringLiteral("Kestrelon"));
            doc.print(&writer);
        }
        QFile::remove(pdfName);
        if (!QFile::rename(tmpName, pdfName)) {
            std::fprintf(stderr, "makehelpdocs: cannot write %s\n", qPrintable(pdfName));
            return 1;
        }
        if (!doc.missing.isEmpty()) {
            // A picture that cannot be found leaves the page blank: never ship that.
            std::fprintf(stderr, "makehelpdocs: %s shows pictures that are not there: %s\n", qPrintable(name),
                         qPrintable(doc.missing.join(QStringLiteral(", "))));
            QFile::remove(pdfName);
            return 1;
        }
        ++made;
    }
    return made > 0 ? 0 : 1;
}
