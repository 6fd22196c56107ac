/*
 * Works out what the panel beside the list shows for one entry. The functions keep no state: each
 * takes the entry, and where needed the drawer settings and counts, and returns texts or flags.
 * panelHidesContact is the one rule for hidden contact fields, and both the field flags and the
 * button flags ask it.
 */
#include "drawers/panel/entrypanel.h"

#include "core/util/storedtext.h"
#include "notes/buttons/addressblock.h"
#include "platform/picture.h"

namespace kn {

QString appointmentText(const NotesRecord& e, bool listHasRows)
{
    // An nDate of 10 or less is a drawer number, not a date, so such an entry gets no status line.
    if (e.time != 0 && e.nDate > 10 && listHasRows) {
        QString t = QStringLiteral("At ") + formatTime(e.time, u"T7").trimmed();
        // An end that is not later than the start is left out. The length gets 1 added because
        // time values count from 1, with 0 meaning no time; 9:00 to 10:30 gives 1:30.
        if (e.timeUntil > e.time)
            t += QStringLiteral("  until ") + formatTime(e.timeUntil, u"T7").trimmed() + QStringLiteral(" / ")
                + formatTime(e.timeUntil - e.time + 1, u"T1B").trimmed() + QStringLiteral(" hrs.");
        return t.left(44);
    }
    if (e.nDate > 10 && listHasRows)
        return QStringLiteral("All Day");
    return {};
}

QString addressBlock(const NotesRecord& e)
{
    return addressBlockText(e, false);
}

QString panelNoteText(const NotesRecord& entry)
{
    return entry.encrypt ? QString() : decodeStoredText(entry.nNote).trimmed();
}

bool panelHidesContact(const DrawerSettings& ns)
{
    return ns.id != 8 && ns.hideContact == 1;
}

ContactFieldsShown contactFieldsShown(const NotesRecord& e, const DrawerSettings& ns)
{
    ContactFieldsShown s;
    if (panelHidesContact(ns))
        return s;
    s.phone = !e.phoneNumber.trimmed().isEmpty();
    s.phone2 = !e.phoneNumber2.trimmed().isEmpty();
    s.cell = !e.cellNumber.trimmed().isEmpty();
    s.fax = !e.faxNumber.trimmed().isEmpty();
    s.email = !e.eMail.trimmed().isEmpty();
    s.mapQuest = !e.city.trimmed().isEmpty();
    return s;
}

PanelButtons panelButtons(const NotesRecord& e, int rowCount, int tagCount, int drawer, const DrawerSettings& ns,
                          const RegistrySettings& r)
{
    PanelButtons b;
    const bool rows = rowCount != 0;
    b.folder = rows && !e.folderName.trimmed().isEmpty();
    b.document = rows && !e.documentName.trimmed().isEmpty();
    b.internet = rows && !e.internet.trimmed().isEmpty();
    b.application = rows && !e.appName.trimmed().isEmpty();

    const bool callTo = e.internet.trimmed().startsWith(QStringLiteral("CALLTO"), Qt::CaseInsensitive);
    // Two or more tagged entries show the button even if the selected entry has no address.
    b.sendEmail = (!e.eMail.trimmed().isEmpty() || tagCount > 1) && rows && !panelHidesContact(ns) && !(r.noSkype && callTo);
    b.image = !e.imageName.trimmed().isEmpty() && rows && ns.hideImage == 0;
    b.mapQuest = !e.city.trimmed().isEmpty() && !panelHidesContact(ns);
    b.setAppointment = rows && drawer != 8;
    b.adjAppointment = rows && drawer == 8;
    b.dayView = rows && drawer == 8;
    b.entryActions = rows;
    b.logButton = ns.hideLog == 0;
    b.addLog = rows && ns.hideLog == 0;

    // Returning here leaves the dial flags false and their links empty.
    if (ns.hideApplications || !rows || r.noSkype)
        return b;
    const QString numbers[3] = {e.phoneNumber, e.phoneNumber2, e.cellNumber};
    for (int i = 0; i < 3; ++i) {
        if (!numbers[i].trimmed().isEmpty()) {
            b.dial[i] = true;
            // The prefix takes 11 of the 24 characters, which leaves 13 for the number, separators
            // included.
            b.dialLink[i] = QString(QStringLiteral("CallTo://+1") + numbers[i].trimmed()).left(24);
        }
    }
    return b;
}

} // namespace kn
