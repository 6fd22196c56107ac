/*
 * Works out what the entry form's buttons need without showing a window: a call link, the settings
 * of a file dialog and the result of a text import. An import goes from importTextFile, which
 * reads a bounded head of the file, to textImportOf, which checks, decodes and fits it. Both
 * outcomes come back as a TextImport whose message and caption are ready to show, so the caller
 * only has to test ok and cut.
 */
#include "notes/buttons/formbuttons.h"

#include "core/util/pathhelpers.h"
#include "core/util/storedtext.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

namespace kn {

namespace {

// The locale is fixed, so a message shows 6000 as "6,000" whatever the desktop's language is.
QString number(qint64 n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

// The head without a character that the cut at its end left incomplete.
QByteArray withoutCutCharacter(const QByteArray& head)
{
    // Looks back from the end for the lead byte of the last character, which is at most three
    // bytes away if that character is incomplete. A head ending in E2 82 finds E2 at drop 2; it
    // announces three bytes, so both are removed. With E2 82 AC the lead is at drop 3 and the head
    // stays as it is.
    for (int drop = 1; drop <= 3 && drop <= head.size(); ++drop) {
        const auto lead = uchar(head[head.size() - drop]);
        if ((lead & 0xC0) == 0x80)
            continue;   // a continuation byte: look further back
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        return length > drop ? head.left(head.size() - drop) : head;
    }
    return head;
}

TextImport failed(const QString& reason)
{
    // ok keeps its default of false, which is what marks the result as a failure.
    TextImport t;
    t.caption = QStringLiteral("Import file failed");
    t.message = QStringLiteral("File failed to import. This may not be a proper text file.||") + reason;
    return t;
}

} // namespace

QString dialLink(const QString& phone)
{
    // Only the ends are trimmed; spaces and dashes inside the number go into the link unchanged.
    const QString number = phone.trimmed();
    return number.isEmpty() ? QStringLiteral("CallTo://") : QStringLiteral("CallTo://+1") + number;
}

StandardFolders StandardFolders::ofDesktop()
{
    StandardFolders f;
    f.programs = QStringLiteral("/usr/bin");
    f.pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    f.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    f.current = QDir::currentPath();
    return f;
}

FileDialogPlan fileDialogPlan(FileLookup kind, const RegistrySettings& reg, const DrawerSettings& ns,
                              const QString& fieldValue, const StandardFolders& folders)
{
    // "*" where the desktop this came from wrote "*.*": here programs and many
    // documents have no extension.
    const QString allFiles = QStringLiteral("All Files (*)");
    FileDialogPlan p;
    p.filters = {allFiles};
    QString start;
    auto setting = [&](const QString& value, const QString& fallback) {
        // A blank setting gives the fallback. A setting that expandPath answers with an empty
        // string is used as it was typed, so the user's value is not silently replaced by the
        // standard folder.
        const QString expanded = expandPath(value.trimmed(), folders.current);
        return !value.trimmed().isEmpty() ? (expanded.isEmpty() ? value.trimmed() : expanded) : fallback;
    };
    switch (kind) {
    case FileLookup::Application:
        p.title = QStringLiteral("Select an Application / Document");
        start = setting(reg.defaultAppDir, folders.programs);
        break;
    case FileLookup::Folder:
        p.title = QStringLiteral("Select Folder");
        p.chooseFolder = true;
        start = folders.current;
        break;
    case FileLookup::Picture:
        p.title = QStringLiteral("Select Picture File");
        // The drawer's document folder serves for pictures only when it is filled in and also
        // marked for images; otherwise the program's image folder is asked, then the desktop's.
        start = !ns.docDir.trimmed().isEmpty() && ns.docDirImages ? setting(ns.docDir, folders.pictures)
                                                                  : setting(reg.defaultImageDir, folders.pictures);
        break;
    case FileLookup::Document:
        p.title = QStringLiteral("Select Document");
        start = setting(ns.docDir, folders.documents);
        break;
    case FileLookup::TextImport:
        p.title = QStringLiteral("Select text file to import");
        p.filters = {QStringLiteral("Text Files (*.txt *.TXT)"), allFiles};
        start = setting(ns.docDir, folders.documents);
        break;
    }
    // A text import has no field whose path could move the start folder. The other kinds pass a
    // copy of the field's value, so the caller's string stays untouched.
    if (kind != FileLookup::TextImport) {
        QString path = fieldValue;
        start = setDefaultPath(path, start, folders.current);
    }
    p.startFolder = start;
    return p;
}

TextImport textImportOf(const QByteArray& fileHead, qint64 fileSize)
{
    // The limit is applied here again, so a caller may pass a longer head.
    QByteArray head = fileHead.left(kTextImportBytes);
    if (head.contains('\0'))
        return failed(QStringLiteral("The file holds binary data, not text."));
    // Compared before the byte order mark is removed; afterwards a small file with a mark would
    // look three bytes short and be reported as cut.
    bool cut = fileSize > head.size();
    // The end is dropped only if that makes the head valid UTF-8. A head that has other bytes
    // foreign to UTF-8 further up is left whole for the Windows-1252 reading.
    if (cut && !isValidUtf8(head) && isValidUtf8(withoutCutCharacter(head)))
        head = withoutCutCharacter(head);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    // UTF-8 when the bytes are, else Windows-1252 (the stored text's own reading).
    QString text = decodeStoredText(head);
    // The pairs must go first, or each CR/LF would turn into two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A Windows-1252 text takes more bytes stored than in its file.
    const QString fitted = fitStoredText(text, kTextImportBytes);
    // A file that was read whole still counts as cut when its text had to be shortened to fit the
    // store.
    cut = cut || fitted.size() < text.size();
    TextImport t;
    t.ok = true;
    t.text = fitted;
    t.cut = cut;
    if (cut) {
        t.caption = QStringLiteral("File imported in part");
        t.message = QStringLiteral("The file holds ") + number(fileSize) + QStringLiteral(" bytes; a text import takes at most ")
            + number(kTextImportBytes) + QStringLiteral(" bytes.||Its first ") + number(storedTextCharacters(fitted))
            + QStringLiteral(" characters were imported.");
    }
    return t;
}

TextImport textImportRefusedWhileEncrypted()
{
    TextImport t;
    t.caption = QStringLiteral("Warning");
    t.message = QStringLiteral("The text of this entry is encrypted.||Decrypt it before importing a file into it.");
    return t;
}

TextImport importTextFile(const QString& path, bool textEncrypted)
{
    // Tested before the file is touched, so an encrypted entry is refused even when the path is
    // bad.
    if (textEncrypted)
        return textImportRefusedWhileEncrypted();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    const QByteArray head = file.read(kTextImportBytes);
    // A failed read can still return bytes, so the error state decides, not the length of the
    // head.
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    // The size of the whole file goes along, since the head alone cannot show that more followed.
    return textImportOf(head, file.size());
}

} // namespace kn
