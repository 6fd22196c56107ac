#pragma once
// The help topics and the help documents (in the installed data folder, or
// beside the program): the in-memory topic table every window shares and the
// path of a document.
#include <QString>

#include <vector>

namespace kn {

struct DocRow {
    int sysId = 0;
    QString group;      // up to 44 characters
    int sequence = 0;
    QString baseDoc;    // the document's file name without folder and extension
    QString title;      // up to 124 characters
};

// The topics, filled once at start-up and read-only afterwards.
const std::vector<DocRow>& docs();
// Fills the topics when there are none yet.
void loadDocs();
// The topics in the order the help window lists them: by group, then sequence.
std::vector<DocRow> docsInGroupOrder();

// The folder the help documents are read from: helpDocFolderFor() the
// program's own folder (tests may point it elsewhere; an empty text restores
// the default).
QString helpDocFolder();
// An installed program's documents lie in its data folder
// (<prefix>/share/kestrelon beside <prefix>/bin); a program run from its build
// folder, or copied anywhere without that folder, keeps them beside itself.
QString helpDocFolderFor(const QString& programFolder);
void setHelpDocFolder(const QString& folder);

// The document a base name opens: folder/base.xps when XPS is preferred and
// that file exists, otherwise folder/base.pdf.
QString helpDocPath(const QString& folder, const QString& baseName, bool xpsInstead);

// "Help document <path> is missing or can not be found".
QString missingHelpDocText(const QString& path);
inline const QString kHelpMissingCaption = QStringLiteral("Help file access problem");

// The subject of the support mail ("Kestrelon 1.80 request").
QString supportMailSubject();

} // namespace kn
