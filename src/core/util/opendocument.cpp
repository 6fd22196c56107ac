/*
 * Opens links in two steps: planOpenDocument sorts the target into a LaunchPlan without launching
 * anything or showing a message, and openDocument carries the plan out through the Launcher and
 * reports failures. The order of the tests in the plan matters, because a target can fit several
 * kinds: call links come first, then web links, mail addresses and at last paths. findIcon4name
 * stands apart and picks an icon from the link's text alone.
 */
#include "core/util/opendocument.h"

#include "core/look/message.h"
#include "core/util/pathhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kn {

namespace {

bool startsWithNoCase(const QString& s, const char* prefix)
{
    return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// A name ending in .exe counts even when no such file exists; openDocument then reports the failed
// start. Any other file must exist, be executable and have no suffix, so an executable "run.sh" is
// opened as a document instead of being started.
bool isProgramFile(const QString& path)
{
    if (path.endsWith(QLatin1String(".EXE"), Qt::CaseInsensitive))
        return true;
    const QFileInfo fi(path);
    return fi.isFile() && fi.isExecutable() && fi.suffix().isEmpty();
}

// RFC 6068: everything but unreserved characters is percent-encoded, so no
// text can add headers, recipients or attachments.
QString mailtoEncode(const QString& s, const QByteArray& keep = {})
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s, keep));
}

} // namespace

bool isMailAddress(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~.-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+$)"));
    const QString t = text.trimmed();
    // The pattern lets "/" stand before the "@", so slashes are ruled out here to keep paths from
    // passing as addresses. The domain needs at least one dot: "bob@host" is not taken.
    return !t.contains(QLatin1Char('/')) && !t.contains(QLatin1Char('\\')) && re.match(t).hasMatch();
}

QString bareMailAddress(const QString& recipient)
{
    const QString t = recipient.trimmed();
    const qsizetype open = t.lastIndexOf(u'<');
    if (open >= 0 && t.endsWith(u'>'))
        return t.mid(open + 1, t.size() - open - 2).trimmed();
    return t;
}

void reportUnopenedLink(const QString& target)
{
    myMessage(QStringLiteral("The link could not be opened:|") + target, QStringLiteral("Error"));
}

LaunchPlan planOpenDocument(const QString& target, const QString& subject, bool isFolder, const OpenDocumentOptions& options)
{
    LaunchPlan plan;
    const QString t = target.trimmed();
    plan.target = t;
    // The plan stays Nothing, so openDocument returns false without a message.
    if (options.noSkype && startsWithNoCase(t, "CALLTO"))
        return plan;
    if (t.isEmpty())
        return plan;
    if (startsWithNoCase(t, "CALLTO:")) {
        // A call link names a number or a user, not a host: "callto:+13145551234".
        QString who = t.mid(7);
        while (who.startsWith(QLatin1Char('/')))
            who.remove(0, 1);
        plan.kind = LaunchPlan::Open;
        plan.url.setScheme(QStringLiteral("callto"));
        plan.url.setPath(who.trimmed());
        return plan;
    }
    // This comes before the "@" test, so a web address that holds an "@" is not mistaken for mail.
    if (startsWithNoCase(t, "HTTP://") || startsWithNoCase(t, "HTTPS://") || startsWithNoCase(t, "FTP://")) {
        plan.kind = LaunchPlan::Open;
        plan.url = QUrl(t, QUrl::TolerantMode);
        return plan;
    }
    if (startsWithNoCase(t, "MAILTO:") || t.contains(QLatin1Char('@'))) {
        QString address = startsWithNoCase(t, "MAILTO:") ? t.mid(7) : t;
        while (address.startsWith(QLatin1Char('/')))
            address.remove(0, 1);
        address = bareMailAddress(address);
        // The subject is encoded with no exceptions, so an "&" or "?" in it cannot start another
        // field of the link; in the address only the "@" is kept. A target such as C:\a@b\c.txt
        // fails the address test for its backslashes and goes on to the path rules below.
        if (isMailAddress(address)) {
            plan.kind = LaunchPlan::Open;
            QString link = QStringLiteral("mailto:") + mailtoEncode(address.trimmed(), "@");
            if (!subject.trimmed().isEmpty())
                link += QStringLiteral("?subject=") + mailtoEncode(subject);
            plan.url = QUrl(link, QUrl::StrictMode);
            return plan;
        }
        if (startsWithNoCase(t, "MAILTO:")) {
            // Not an address: nothing becomes a mail link, and the user is told.
            plan.kind = LaunchPlan::Refused;
            return plan;
        }
        // A path that merely contains "@" is a path.
    }
    QString file = expandPath(t, options.currentFolder);
    // expandPath gives an empty text for a plain relative name such as "docs/a.txt"; the name is
    // kept here and made absolute in the next step.
    if (file.isEmpty())
        file = t;
    // The colon test leaves drive paths alone, which Qt takes for relative ones on systems without
    // drive letters.
    if (QDir::isRelativePath(file) && !file.contains(QLatin1Char(':'))) {
        // A path the address rule left alone (it holds an "@"): resolve it here.
        QString p = file;
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        file = QDir::cleanPath(QDir(options.currentFolder.isEmpty() ? QDir::currentPath() : options.currentFolder).absoluteFilePath(p));
    }
    // The isFolder test keeps a folder whose name ends in .exe from being started.
    if (isProgramFile(file) && !isFolder) {
        plan.kind = LaunchPlan::Program;
        plan.program = file;
        return plan;
    }
    // A folder program that is not an existing file is passed over, and the folder goes to the
    // desktop like a document.
    if (isFolder && !options.folderApp.trimmed().isEmpty() && QFileInfo(options.folderApp.trimmed()).isFile()) {
        plan.kind = LaunchPlan::Program;
        plan.program = options.folderApp.trimmed();
        plan.arguments = QStringList{file};
        return plan;
    }
    plan.kind = LaunchPlan::Open;
    plan.url = QUrl::fromLocalFile(file);
    return plan;
}

// Nothing is the one outcome that fails silently; the other failures each show a message before
// false is returned.
bool openDocument(Launcher& launcher, const QString& target, const QString& subject, bool isFolder,
                  const OpenDocumentOptions& options)
{
    const LaunchPlan plan = planOpenDocument(target, subject, isFolder, options);
    switch (plan.kind) {
    case LaunchPlan::Nothing:
        return false;
    case LaunchPlan::Refused:
        reportUnopenedLink(plan.target);
        return false;
    case LaunchPlan::Program:
        if (launcher.startProgram(plan.program, plan.arguments))
            return true;
        myMessage(QStringLiteral("EXE, Batch File or PIF File Not Found:") + QString(plan.program + QLatin1Char(' ') + plan.arguments.join(QLatin1Char(' '))).trimmed()
                      + QStringLiteral("|Please notify technical support immediately!"),
                  QStringLiteral("Critical Error Message"));
        return false;
    case LaunchPlan::Open:
        // Only local files can be checked beforehand. Web, mail and call links go straight to the
        // launcher, whose answer decides.
        if (plan.url.isLocalFile() && !QFileInfo::exists(plan.url.toLocalFile())) {
            myMessage(QStringLiteral("The document or folder does not exist:|") + plan.url.toLocalFile(), QStringLiteral("Error"));
            return false;
        }
        if (launcher.openUrl(plan.url))
            return true;
        reportUnopenedLink(plan.target);
        return false;
    }
    return false;
}

QString findIcon4name(const QString& link, int drawer)
{
    const QString u = link.trimmed().toUpper();
    if (u.startsWith(QLatin1String("HTTP://")) || u.startsWith(QLatin1String("HTTPS://")))
        return QStringLiteral("~WebCheck-16-64.ico");
    if (u.startsWith(QLatin1String("FTP://")))
        return QStringLiteral("~FTP.ico");
    if (u.startsWith(QLatin1String("CALLTO://")))
        return QStringLiteral("~Chat2B-16-64.ico");
    if (u.startsWith(QLatin1String("MAILTO://")))
        return QStringLiteral("~Email.ico");
    const int dot = u.lastIndexOf(QLatin1Char('.'));
    // Three characters are enough to bring longer endings to the known ones: "report.docx" gives
    // DOC and "page.html" gives HTM. Without a dot the first three characters of the text are
    // used, so a bare "pdf" works as well.
    QString ext = dot >= 0 ? u.mid(dot + 1, 3) : u.left(3);
    if (ext == QLatin1String("DOT"))
        ext = QStringLiteral("DOC");
    if (ext == QLatin1String("EXE"))
        return QStringLiteral("~App.ico");
    static const QStringList known = QStringLiteral("BMP DOC GIF HLP HTM ICO JPG MDS MID MNY MP3 MPG MPP ONE PDF PIC PNG PSP PST PUB SWF TIF VSD WAV WMA XLS XML ZIP")
                                         .split(QLatin1Char(' '));
    if (known.contains(ext))
        return QLatin1Char('~') + ext + QStringLiteral(".ico");
    // Endings that are not known get a plain document icon by drawer; numbers without a case of
    // their own, such as 4, share the default.
    switch (drawer) {
    case 1: return QStringLiteral("~DocBk-16-64.ico");
    case 2:
    case 7: return QStringLiteral("~DocR-16-64.ico");
    case 3: return QStringLiteral("~DocO-16-64.ico");
    case 5: return QStringLiteral("~DocG-16-64.ico");
    case 6: return QStringLiteral("~DocP-16-64.ico");
    default: return QStringLiteral("~DocB-16-64.ico");
    }
}

} // namespace kn
