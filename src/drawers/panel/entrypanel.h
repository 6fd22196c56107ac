#pragma once
// The panel beside the entry list: the status line of the selected entry,
// its name and address block, which contact fields show and which action
// buttons the entry has something for.
#include "core/dictionary/records.h"
#include "core/settings/settings.h"

#include <QString>

namespace kn {

// "At 9:00 AM  until 10:30 AM / 1:30 hrs.", "At 9:00 AM", "All Day" or "".
QString appointmentText(const NotesRecord& entry, bool listHasRows);

// The name line, then the address lines that are not empty, joined by "\r\n"
// (at most 250 characters).
QString addressBlock(const NotesRecord& entry);

// The text the panel shows for the entry: its plain text read through the
// one stored-text decoder, trimmed; empty for an enciphered text.
QString panelNoteText(const NotesRecord& entry);

// Whether the panel hides the contact fields: as the drawer settings say,
// except in the appointments drawer, where they always show (the stored
// settings are not changed, and a fresh fetch of them changes nothing).
bool panelHidesContact(const DrawerSettings& ns);

// Which contact prompts and fields show.
struct ContactFieldsShown {
    bool phone = false, phone2 = false, cell = false, fax = false, email = false;
    bool mapQuest = false;   // false when the drawer hides its contact fields
};
ContactFieldsShown contactFieldsShown(const NotesRecord& entry, const DrawerSettings& ns);

// Which action buttons show, and the links of the dial buttons.
struct PanelButtons {
    bool folder = false, document = false, internet = false, application = false;
    bool sendEmail = false;
    bool image = false;
    bool mapQuest = false;
    bool setAppointment = false;
    bool adjAppointment = false;
    bool dayView = false;
    bool entryActions = false;  // move, desktop note, load and save tags, add log: shown and enabled
    bool logButton = true;      // the drawer-logs toolbar button
    bool addLog = false;
    bool dial[3] = {false, false, false};
    QString dialLink[3];        // "CallTo://+1" and the number
};
PanelButtons panelButtons(const NotesRecord& entry, int rowCount, int tagCount, int drawer, const DrawerSettings& ns,
                          const RegistrySettings& r);

} // namespace kn
