#pragma once
// What the desktop note shows of an entry, without its widgets: the date
// line, the address text, which of its three tabs show and how they are
// numbered, the call links and the e-mail recipient; and the sync rule that
// the desktop note and the image view share.
#include "core/dictionary/records.h"
#include "core/settings/settings.h"

#include <QString>

#include <array>

namespace kn {

// The entry's drawer as a viewer takes it: the drawer number 1..7, else 8.
int viewerDrawerOf(const NotesRecord& entry);

// The date line: in the appointments drawer "On: " + the date ("D17"), then
// " At: " + the time and " - " + the end time when set ("T7"), whole: a
// longer time picture must not cut the end time. Empty in other drawers.
QString postItDateLine(const NotesRecord& entry, int drawer);

// The address text: the name line (first and last name, else the entry's
// name), then each address line that has text and the city line ("City, ST
// ZIP"). Empty when no address line, city, state or zip has text.
QString postItAddress(const NotesRecord& entry);

// Whether the entry has anything for the contact tab.
bool hasContactData(const NotesRecord& entry);

// The three tabs in their order: note, contact, image.
enum PostItTab { PostItNoteTab = 0, PostItContactTab = 1, PostItImageTab = 2 };
struct PostItTabs {
    std::array<bool, 3> visible{};
    std::array<QString, 3> caption;   // " &1 Note", " &2 Contact", " &3 Image", numbered among the visible
    bool strip = false;               // the tab strip shows only with two or more visible tabs
    int first = -1;                   // the first visible tab, -1 none
};
// encrypted: the note shows the "encrypted" prompt instead of its text (the
// tab shows whenever the entry has a text).
PostItTabs postItTabs(const NotesRecord& entry, const DrawerSettings& ns);

// The entry's plain text, read through the one stored-text decoder (up to its
// first zero byte; older bytes that are not UTF-8 read as Latin-1).
QString noteText(const NotesRecord& entry);

// "CallTo://+1" + the number; empty for a blank number.
QString callLink(const QString& number);

// The sync box of a follower (desktop note: codes 10 and 12, image view: 11
// and 13). Acting on a changed value answers what to send to the leader.
struct SyncMessage {
    int code = 0;           // 0: nothing to send
    int32_t parameter = 0;
};
// follow is the context's follower value (its own thread number while it
// follows, else 0); previous the value last acted on.
SyncMessage actOnSync(bool sync, bool& previous, int32_t& follow, int ownThread, int followCode, int unfollowCode);

} // namespace kn
