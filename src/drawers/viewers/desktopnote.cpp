/*
 * Works out, without touching a widget, what a desktop note shows of an entry: date line, address,
 * tabs, plain text and call link. These functions read the record and the drawer settings and keep
 * no state. Only actOnSync changes anything, through the two references its caller passes in, and
 * it hands back the message to send.
 */
#include "drawers/viewers/desktopnote.h"

#include "core/util/storedtext.h"
#include "platform/picture.h"

#include <QStringList>

namespace kn {

// A real date, 0 and a negative value all give 8.
int viewerDrawerOf(const NotesRecord& entry) { return entry.nDate >= 1 && entry.nDate <= 7 ? entry.nDate : 8; }

QString postItDateLine(const NotesRecord& entry, int drawer)
{
    if (drawer != 8)
        return {};
    QString line = QStringLiteral("On: ") + formatDate(entry.nDate, u"D17").trimmed();
    if (entry.time > 0)
        line += QStringLiteral(" At: ") + formatTime(entry.time, u"T7").trimmed();
    if (entry.timeUntil != 0)
        line += QStringLiteral(" - ") + formatTime(entry.timeUntil, u"T7").trimmed();
    return line;
}

QString postItAddress(const NotesRecord& entry)
{
    const QString city = entry.city.trimmed();
    const QString stateZip = QString(entry.state.trimmed() + QStringLiteral("  ") + entry.zip.trimmed()).trimmed();
    QString cityLine = city;
    if (!stateZip.isEmpty())
        cityLine = city.isEmpty() ? stateZip : city + QStringLiteral(", ") + stateZip;
    QStringList lines;
    for (const QString& l : {entry.address1.trimmed(), entry.address2.trimmed(), cityLine})
        if (!l.isEmpty())
            lines << l;
    // The name is added only after this test, so an entry with a name but no address gives an
    // empty text.
    if (lines.isEmpty())
        return {};
    QString name = entry.nName.trimmed();
    if (!entry.firstName.trimmed().isEmpty() || !entry.lastName.trimmed().isEmpty())
        name = QString(entry.firstName.trimmed() + QLatin1Char(' ') + entry.lastName.trimmed()).trimmed();
    lines.prepend(name);
    return lines.join(QStringLiteral("\r\n")).left(249);
}

bool hasContactData(const NotesRecord& e)
{
    for (const QString* s : {&e.phoneNumber, &e.phoneNumber2, &e.faxNumber, &e.cellNumber, &e.eMail, &e.address1,
                             &e.address2, &e.city, &e.state, &e.zip})
        if (!s->trimmed().isEmpty())
            return true;
    return false;
}

QString noteText(const NotesRecord& entry)
{
    return decodeStoredText(entry.nNote);
}

PostItTabs postItTabs(const NotesRecord& entry, const DrawerSettings& ns)
{
    PostItTabs t;
    // An encrypted note is judged by its stored form, since decoding alone would not give readable
    // text.
    const bool hasText = entry.encrypt ? !entry.nNote.trimmed().isEmpty() : !noteText(entry).trimmed().isEmpty();
    t.visible[PostItNoteTab] = ns.hideNote == 0 && hasText;
    t.visible[PostItContactTab] = ns.hideContact == 0 && hasContactData(entry);
    t.visible[PostItImageTab] = ns.hideImage != 1 && !entry.imageName.trimmed().isEmpty();
    static const char* const names[3] = {" Note", " Contact", " Image"};
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        if (!t.visible[size_t(i)])
            continue;
        // With the note hidden and the other two shown, they become " &1 Contact" and " &2 Image",
        // first is 1 and strip is true.
        ++n;
        t.caption[size_t(i)] = QStringLiteral(" &") + QString::number(n) + QLatin1String(names[i]);
        if (t.first < 0)
            t.first = i;
    }
    t.strip = n >= 2;
    return t;
}

QString callLink(const QString& number)
{
    const QString n = number.trimmed();
    return n.isEmpty() ? QString() : QStringLiteral("CallTo://+1") + n;
}

SyncMessage actOnSync(bool sync, bool& previous, int32_t& follow, int ownThread, int followCode, int unfollowCode)
{
    SyncMessage m;
    if (sync == previous)
        return m;
    if (sync && follow == 0) {
        follow = ownThread;
        m = {followCode, ownThread};
    } else if (!sync && follow != 0) {
        // The message takes follow before it is cleared: from follow 5 it carries 5, then follow
        // is 0.
        m = {unfollowCode, follow};
        follow = 0;
    }
    // Remembered even when nothing is sent, so one change of the box is acted on once.
    previous = sync;
    return m;
}

} // namespace kn
