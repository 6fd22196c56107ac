#pragma once
// The entry form's action buttons without their windows: the call link a dial
// button puts into the web page, the file dialogs of the look-up buttons and
// where each starts, and the text import (a text file read into the entry's
// text, refused when it is not text).
#include "core/dictionary/records.h"
#include "core/settings/settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kn {

// A dial button's link: "CallTo://+1" and the phone number, or "CallTo://"
// alone when the number is blank.
QString dialLink(const QString& phone);

// The four file dialogs of the form's look-up buttons and the text import.
enum class FileLookup { Application, Folder, Picture, Document, TextImport };

// Folders the dialogs fall back on (the desktop's own, or a test's).
struct StandardFolders {
    QString programs;    // where programs are installed
    QString pictures;
    QString documents;
    QString current;     // the program folder; the folder dialog's start
    static StandardFolders ofDesktop();
};

struct FileDialogPlan {
    QString title;
    QStringList filters;   // "Text Files (*.txt *.TXT)", "All Files (*)"
    QString startFolder;
    bool chooseFolder = false;
};

// The dialog of a look-up: its title, filters and start folder. The start
// folder is the setting's, else the standard one, and then the folder of the
// field's current path when it holds one.
FileDialogPlan fileDialogPlan(FileLookup kind, const RegistrySettings& reg, const DrawerSettings& ns,
                              const QString& fieldValue, const StandardFolders& folders);

// ---- Text import ------------------------------------------------------------------

// The most a text import reads from its file.
inline constexpr int kTextImportBytes = 6000;

struct TextImport {
    bool ok = false;
    QString text;       // the text read, line ends as "\n"
    bool cut = false;   // the file held more than the import takes
    // When not ok: what the user is told. When cut: the note that says so.
    QString message;
    QString caption;
};

// The text of a file's first bytes (`head`, at most kTextImportBytes of a
// file of `fileSize` bytes): UTF-8 when it is, else Windows-1252; a file with
// a zero byte is binary and refused; a cut never splits a character.
TextImport textImportOf(const QByteArray& head, qint64 fileSize);

// Reads the file and imports its text. Refused while the entry's text is
// encrypted (plain text would be stored marked as encrypted).
TextImport importTextFile(const QString& path, bool textEncrypted);

// The refusal while the entry's text is encrypted (asked before the dialog).
TextImport textImportRefusedWhileEncrypted();

} // namespace kn
