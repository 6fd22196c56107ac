/*
 * Keeps the help topics in one table held for the whole process and works out where their
 * documents lie on disk. loadDocs() has to run before docs() or docsInGroupOrder() gives any rows.
 * The path functions don't use the table: a caller passes a row's base name and a folder to
 * helpDocPath().
 */
#include "exchange/printhelp/helpdocs.h"

#include "core/settings/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kn {

namespace {

// Built on first call, so it is ready even for code that runs during static initialization.
std::vector<DocRow>& docTable()
{
    static std::vector<DocRow> rows;
    return rows;
}

QString& folderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

const std::vector<DocRow>& docs()
{
    return docTable();
}

void loadDocs()
{
    auto& rows = docTable();
    if (!rows.empty())
        return;
    const struct {
        const char* group;
        int sequence;
        const char* base;
        const char* title;
    } topics[] = {
        {"General information", 1, "Overview", "Kestrelon overview"},
        {"Basic operations", 1, "Drawers", "Using drawers"},
        {"Basic operations", 2, "Logs", "Using logs"},
        {"Basic operations", 3, "Calculator", "Using calculators"},
        {"Customization", 1, "Options", "Options and utilities"},
        {"Tutorials", 1, "Tutorials", "A step-by-step tour of Kestrelon"},
    };
    // Ids follow the order of the list above, from 1 to 6, so inserting a topic renumbers those
    // after it.
    int id = 0;
    for (const auto& t : topics)
        rows.push_back({++id, QString::fromLatin1(t.group), t.sequence, QString::fromLatin1(t.base), QString::fromLatin1(t.title)});
}

std::vector<DocRow> docsInGroupOrder()
{
    // Sorts a copy, leaving the shared table in id order. "Drawers" (id 2) comes first and
    // "Overview" (id 1) fifth.
    std::vector<DocRow> rows = docTable();
    std::stable_sort(rows.begin(), rows.end(), [](const DocRow& a, const DocRow& b) {
        const int c = QString::compare(a.group, b.group, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.sequence < b.sequence;
    });
    return rows;
}

QString helpDocFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return helpDocFolderFor(QCoreApplication::applicationDirPath());
}

QString helpDocFolderFor(const QString& programFolder)
{
    const QDir installed(QDir(programFolder).filePath(QStringLiteral(KESTRELON_INSTALLED_HELP_FOLDER)));
    return installed.exists() ? installed.absolutePath() : programFolder;
}

void setHelpDocFolder(const QString& folder)
{
    folderOverride() = folder;
}

QString helpDocPath(const QString& folder, const QString& baseName, bool xpsInstead)
{
    const QString stem = QDir(folder).absoluteFilePath(baseName.trimmed());
    if (xpsInstead && QFileInfo::exists(stem + QStringLiteral(".xps")))
        return stem + QStringLiteral(".xps");
    // The PDF path is returned without checking that the file exists.
    return stem + QStringLiteral(".pdf");
}

QString missingHelpDocText(const QString& path)
{
    return QStringLiteral("Help document ") + QDir::toNativeSeparators(path) + QStringLiteral(" is missing or can not be found");
}

QString supportMailSubject()
{
    return programCaption() + QStringLiteral(" request");
}

} // namespace kn
