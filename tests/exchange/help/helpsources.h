#pragma once
// The source folder the help tests read: the help documents and the program's sources.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace ktest {

inline QString sourceRoot()
{
    return QDir(QStringLiteral(KESTRELON_TESTS_DIR "/..")).absolutePath();
}

inline QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The text of a help document as a reader reads it: tags and comments left
// out, entities decoded, runs of blanks made one.
inline QString documentText(const QString& html)
{
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString t = html;
    t.remove(comment).remove(tag);
    t.replace(QStringLiteral("&gt;"), QStringLiteral(">")).replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    t.replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return t.simplified();
}

} // namespace ktest
