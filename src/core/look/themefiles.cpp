/*
 * Brings a chosen file into the theme directory and words the refusal for picture types the
 * clipboard cannot take. updateFile() trims the field, compares folders, asks before overwriting,
 * copies and shortens the resulting path. The field and the return value travel together: a
 * declined overwrite or a failed copy puts the previous value back into both, so the caller's edit
 * field never names a file that was not copied.
 */
#include "core/look/themefiles.h"

#include "core/look/lookrules.h"
#include "core/look/message.h"
#include "core/util/pathhelpers.h"
#include "platform/durablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kn {

namespace {

const QString kProc = QStringLiteral("UpdateFile");

// The file-name part of a name from outside: the text after the last "/" or
// "\"; empty when nothing usable is left.
QString baseNameOf(const QString& name)
{
    // lastIndexOf() gives -1 when a separator is absent, so with neither present the cut is -1 and
    // mid(0) keeps the whole name.
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString base = name.mid(cut + 1).trimmed();
    if (base == QLatin1String(".") || base == QLatin1String(".."))
        return {};
    return base;
}

bool sameFolder(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    // Canonical paths resolve symbolic links, so a folder reached through a link still compares
    // equal; they exist only for existing paths, hence the textual comparison below.
    if (fa.exists() && fb.exists() && !fa.canonicalFilePath().isEmpty())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// Restores the field and hands back the same value, so that a caller can log, report and leave in
// one return statement. The "||" ending the text puts an empty line before the error.
QString failed(const QString& previous, QString& field, const QString& text, const QString& error)
{
    lookTrace(kProc, text);
    myMessage(text + error, QStringLiteral("Error!"), QStringLiteral("ICON:Hand"));
    field = previous;
    return previous;
}

} // namespace

QString updateFile(const QString& previous, QString& field, const QString& themeDir, const ThemeQuestion& ask,
                   const QString& currentFolder)
{
    const QString name = field.trimmed();
    field = name;
    if (name.isEmpty() || !QFileInfo(name).isFile())
        return previous;
    const QString base = baseNameOf(name);
    if (base.isEmpty())
        return previous;

    // cleanPath() drops a trailing slash, so joining with "/" below gives a single separator.
    QString theme = QDir::cleanPath(themeDir);
    if (!sameFolder(QFileInfo(name).absolutePath(), theme)) {
        makePathDurably(theme);
        const QString target = theme + u'/' + base;
        if (QFileInfo::exists(target)) {
            const QString question = QStringLiteral("The file ") + base
                + QStringLiteral(" is already in your theme directory.||Do you want to overwrite it with this one?");
            // Stays false unless the answer is Yes, so closing the box counts as a refusal.
            bool yes = false;
            if (ask) {
                yes = ask(question, QStringLiteral("Overwrite?"));
            } else {
                yes = myMessage(question, QStringLiteral("Overwrite?"), QStringLiteral("ICON:Exclamation"),
                                MessageButton::Yes | MessageButton::No, MessageButton::No)
                    == MessageButton::Yes;
            }
            if (!yes) {
                field = previous;
                return previous;
            }
        }
        // The copy goes in beside the old file and replaces it in one rename:
        // a crash or a failure leaves the old file or the new one, whole.
        if (const QString error = copyFileDurably(name, target); !error.isEmpty())
            return failed(previous, field, QStringLiteral("The file could not be copied to the Theme directory.||"),
                          error);
        field = target;
    }

    if (!QFileInfo(field).isFile()) {
        myMessage(QStringLiteral("The file was not found in the theme directory. Try again."), QStringLiteral("Error!"),
                  QStringLiteral("ICON:Hand"));
        return previous;
    }
    return shortenPath(field, currentFolder);
}

QString clipboardPictureRefusal(const QString& fileName)
{
    // Takes three characters without looking for a dot: "photo.jpeg" gives "PEG" and is refused,
    // while "photo.jpg" gives "JPG" and passes.
    const QString type = fileName.trimmed().right(3).toUpper();
    if (type == QLatin1String("BMP") || type == QLatin1String("PCX") || type == QLatin1String("GIF")
        || type == QLatin1String("JPG"))
        return {};
    return type
        + QStringLiteral(" is not a supported file fomat||Only .BMP, .PCX, JPG, or .GIF image types can be stored "
                         "as a bitmap (.BMP) image in the Clipboard.");
}

} // namespace kn
