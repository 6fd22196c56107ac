/*
 * Converts paths between the short form relative to a current folder and the full form, by text
 * alone and without looking at the disk. shortenPath and expandPath are counterparts: with C:\App
 * as the current folder, C:\App\Docs\a.txt becomes .\Docs\a.txt and back. Both "\" and "/" count
 * as separators, and an empty current folder means the process's own. setDefaultPath builds on
 * expandPath and pathNameOnly.
 */
#include "core/util/pathhelpers.h"

#include <QDir>

namespace kn {

namespace {

bool isSeparator(QChar c) { return c == u'\\' || c == u'/'; }

bool hasDrive(const QString& p) { return p.size() >= 2 && p[1] == u':'; }

bool isNetworkPath(const QString& p) { return p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1]); }

QString currentOr(const QString& currentFolder)
{
    return currentFolder.isEmpty() ? QDir::currentPath() : currentFolder;
}

// The separator a folder text uses: "\" when it has one, else "/".
QChar separatorOf(const QString& path)
{
    return path.contains(u'\\') ? QChar(u'\\') : QChar(u'/');
}

QString unified(QString p)
{
    p.replace(u'\\', u'/');
    return p;
}

// folder + rest, with rest's separators in the folder's style and exactly one
// separator between them. `rest` starts with a separator or is empty.
QString joined(const QString& folder, QString rest)
{
    const QChar sep = separatorOf(folder);
    rest.replace(u'\\', sep);
    rest.replace(u'/', sep);
    QString base = folder;
    // Trailing separators go, except in a root: "/" and "C:\" would mean something else without
    // theirs.
    while (base.size() > 1 && isSeparator(base.back()) && !(base.size() == 3 && hasDrive(base)))
        base.chop(1);
    // A root kept its separator, so the one in rest is dropped: "C:\" and "\a" give "C:\a".
    if (!base.isEmpty() && isSeparator(base.back()) && rest.startsWith(sep))
        rest.remove(0, 1);
    return base + rest;
}

} // namespace

QString pathNameOnly(const QString& name)
{
    const QString n = name.trimmed();
    // Names with a leading "~", like the icon names findIcon4name returns, have no folder.
    if (n.startsWith(u'~'))
        return {};
    qsizetype c = n.size() - 1;
    while (c >= 0 && !isSeparator(n[c]))
        --c;
    // Without a separator the whole name comes back, not an empty text.
    if (c < 0)
        return n;
    if (c == 0)
        return {};
    return n.left(c);
}

QString shortenPath(const QString& path, const QString& currentFolder)
{
    const QString p = path.trimmed();
    const bool absolute = hasDrive(p) || (p.startsWith(u'/') && !isNetworkPath(p));
    if (!absolute)
        return p;
    const QString cur = currentOr(currentFolder);
    // A path on another drive cannot be written relative to this folder, so it stays full.
    if (hasDrive(p) != hasDrive(cur) || (hasDrive(p) && p.left(2) != cur.left(2)))
        return p;
    QString cn = unified(cur);
    while (cn.size() > 1 && cn.endsWith(u'/') && !(cn.size() == 3 && hasDrive(cn)))
        cn.chop(1);
    QString pn = unified(p);
    const QChar sep = separatorOf(p);
    if (pn == cn || pn == cn + u'/')
        return QStringLiteral(".") + sep;
    if (!pn.startsWith(cn))
        return p;
    // Indexing is in range here: pn starts with cn and is not equal to it, so it is longer.
    if (!cn.endsWith(u'/') && pn[cn.size()] != u'/')
        return p;   // "/App" is no folder of "/Apple/x"
    // Unifying swaps single characters, so cn's length also fits p, whose own separators are kept.
    // When the current folder is a root, rest has no leading separator and gets one: "/a" under
    // "/" becomes "./a".
    QString rest = p.mid(cn.size());
    if (!isSeparator(rest.front()))
        rest.prepend(sep);
    return u'.' + rest;
}

QString expandPath(const QString& path, const QString& currentFolder)
{
    const QString p = path.trimmed();
    if (p.isEmpty())
        return {};
    if (hasDrive(p) || isNetworkPath(p))
        return p;
    const QString upper = p.toUpper();
    for (const char* scheme : {"HTTP", "FTP", "CALLTO", "MAILTO"})
        if (upper.startsWith(QLatin1String(scheme)))
            return p;
    if (p.contains(u'@'))
        return p;
    const QString cur = currentOr(currentFolder);
    if (p.size() >= 2 && p[0] == u'.' && isSeparator(p[1]))
        return joined(cur, p.mid(1));
    if (p.size() >= 3 && p[0] == u'.' && p[1] == u'.' && isSeparator(p[2])) {
        // Folding needs "/" throughout: "..\x.txt" in C:\App becomes C:/App/../x.txt, then
        // C:/x.txt, and the folder's own style is put back afterwards.
        QString folded = QDir::cleanPath(unified(cur) + u'/' + unified(p));
        if (separatorOf(cur) == u'\\')
            folded.replace(u'/', u'\\');
        return folded;
    }
    // A path from the root takes the current folder's drive: "\Docs" becomes "C:\Docs".
    if (isSeparator(p[0]))
        return hasDrive(cur) ? cur.left(2) + p : p;
    // A name with no leading dot or separator is left to the caller: planOpenDocument resolves it
    // itself, and setDefaultPath falls back to the default folder.
    return {};
}

// Returns the folder to start in and rewrites path to its full form on the way; path stays
// untouched when it is blank or cannot be expanded.
QString setDefaultPath(QString& path, const QString& defaultFolder, const QString& currentFolder)
{
    QString result = defaultFolder.trimmed();
    if (path.trimmed().isEmpty())
        return result;
    const QString expanded = expandPath(path, currentFolder);
    if (expanded.isEmpty())
        return result;
    path = expanded;
    // Web and mail links come through expandPath unchanged but have no folder, so the default
    // folder stands for them.
    if (hasDrive(expanded) || isSeparator(expanded[0]))
        result = pathNameOnly(expanded);
    return result;
}

} // namespace kn
