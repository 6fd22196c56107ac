/*
 * Decides how the button beside a link field looks. The kind of field supplies the default texts
 * and key, while the link itself can override the description and icon: its prefix is tested
 * first, then an .EXE ending, then the kind's own description applies. An empty link keeps the
 * button hidden.
 */
#include "drawers/panel/fieldicons.h"

#include "core/look/lookrules.h"
#include "core/util/opendocument.h"

namespace kn {

namespace {

struct KindRow {
    const char* description;
    const char* text;
    const char* keyText;
    const char* key;
};

// Rows stand in LinkKind order, so kind 3 reads index 2. A kind outside 1 to 7 falls back to the
// application row.
const KindRow& kindRow(int kind)
{
    static const KindRow rows[] = {
        {"Launch application", "La&unch application", "Alt U", "Alt+U"},
        {"Open folder", "Open &folder", "Alt F", "Alt+F"},
        {"Web document", "&Web document", "Alt W", "Alt+W"},
        {"Open document", "Open docu&ment", "Alt M", "Alt+M"},
        {"View image", "&View Image", "Alt V", "Alt+V"},
        {"View image", "&View Image", "Alt V", "Alt+V"},
        {"Open document", "Open docu&ment", "Alt M", "Alt+M"},
    };
    return rows[(kind >= 1 && kind <= 7 ? kind : 1) - 1];
}

bool startsWith(const QString& s, const char* prefix) { return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive); }

} // namespace

FieldIconPlan fieldIconPlan(const FieldIconRequest& r)
{
    FieldIconPlan plan;
    const KindRow& row = kindRow(r.kind);
    const QString text = r.standardText ? QString::fromLatin1(row.text) : r.text;
    const QString keyText = r.standardKey ? QString::fromLatin1(row.keyText) : r.keyText;
    if (r.standardKey)
        plan.key = QString::fromLatin1(row.key);
    // An icon set here wins over the one findIcon4name would pick from the link.
    QString remembered;
    if (r.kind == LinkFolder)
        remembered = themedIconName(QStringLiteral("FolderDocs2"), r.drawer);
    const QString link = r.link.trimmed().left(255);
    // The plan is still hidden at this point, though it may already carry a key and the folder
    // icon.
    if (link.isEmpty() || (r.noSkype && startsWith(link, "CALLTO"))) {
        plan.icon = remembered;
        return plan;
    }
    plan.hidden = false;
    plan.text = text;
    const QString keyPart = QStringLiteral("\n(") + keyText + QLatin1Char(')');
    QString first;
    // Also matches HTTPS, and ignores case.
    if (startsWith(link, "HTTP")) {
        first = QStringLiteral("Web document") + keyPart;
    } else if (startsWith(link, "FTP")) {
        first = QStringLiteral("FTP site") + keyPart;
    } else if (startsWith(link, "CALLTO")) {
        remembered = themedIconName(QStringLiteral("Chat1"), r.drawer);
        first = QStringLiteral("Voice over IP") + keyPart;
    } else if (startsWith(link, "MAILTO")) {
        first = QStringLiteral("Send an EMail") + keyPart;
    } else if (link.endsWith(QLatin1String(".EXE"), Qt::CaseInsensitive)) {
        first = QStringLiteral("Launch application") + keyPart;
    } else {
        first = QString::fromLatin1(row.description) + keyPart;
    }
    // The cut applies to description and key, not to the link. A document field holding setup.exe
    // gives "Launch application", "(Alt M)" and "setup.exe" on three lines: the key stays that of
    // the kind.
    first = first.left(59);
    plan.icon = remembered.isEmpty() ? findIcon4name(link, r.drawer) : remembered;
    plan.tip = first + QLatin1Char('\n') + link + QLatin1Char(' ');
    return plan;
}

} // namespace kn
