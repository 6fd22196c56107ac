// Builds the help documents: every docs/help/<Name>.html becomes <Name>.pdf in
// the output folder (the program's folder), laid out on Letter pages with the
// Qt text engine. Usage: makehelpdocs <source folder> <output folder>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: makehelpdocs <source folder> <output folder>\n");
        return 2;
    }
    const QDir source(args[1]);
    const QDir out(args[2]);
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
        QTextDocument doc;
        doc.setBaseUrl(QUrl::fromLocalFile(source.absolutePath() + QLatin1Char('/')));
        doc.setDefaultStyleSheet(style);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(10);
        doc.setDefaultFont(font);
        doc.setHtml(QString::fromUtf8(f.readAll()));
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
            writer.setTitle(doc.metaInformation(QTextDocument::DocumentTitle));
            writer.setCreator(QStringLiteral("Kestrelon"));
            doc.print(&writer);
        }
        QFile::remove(pdfName);
        if (!QFile::rename(tmpName, pdfName)) {
            std::fprintf(stderr, "makehelpdocs: cannot write %s\n", qPrintable(pdfName));
            return 1;
        }
        ++made;
    }
    return made > 0 ? 0 : 1;
}
