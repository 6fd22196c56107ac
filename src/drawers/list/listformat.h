#pragma once
// The entry list's formats: the four kinds the drawers switch between, the
// format language the list reads (widths, alignment, headings between tildes,
// pictures between at-signs, list-record fields between hash signs, "*" for
// per-cell colours, "J" for an icon, "M" for a column the user may resize),
// and the contact list's layout that the settings keep.
#include "core/settings/settings.h"

#include <QList>
#include <QString>

#include <optional>

namespace kn {

enum class ListFormatKind : int { Dates = 1, CustomContacts = 2, NameOnly = 3, Normal = 4 };

QString datesListFormat();
QString defaultContactListFormat();
QString nameListFormat();
QString normalListFormat();

// 1 for drawer 8 (and above); 2 for drawer 2 with contactFormat 1; 3 for drawer
// 2 otherwise; 4 for every other drawer.
ListFormatKind listFormatKind(int drawer, int contactFormat);

// The fields of the list record a column can show (by their field numbers).
enum class ListField : int {
    Tag = 1,
    Weekday = 7,
    DayNumber = 12,
    Time = 17,
    Name = 22,
    City = 28,
    State = 33,
    Zip = 38,
};

struct ListColumn {
    int width = 0;              // dialog units
    QChar align = u'L';         // L, R, C, D
    int indent = 0;
    QString heading;
    QChar headingAlign = u'L';
    QString picture;            // without the at-signs, e.g. "s45", "T7B"
    int field = 0;              // list-record field number
    bool colours = false;       // "*"
    bool icon = false;          // "J"
    bool resizable = false;     // "M"
    bool rightBorder = false;   // "|"
    bool operator==(const ListColumn&) const = default;
};

// Reads a format text into its columns. A column without "#n#" shows the
// field after the previous column's field and its colour and icon fields.
QList<ListColumn> parseListFormat(const QString& format);

// The format text with the leading width of each column replaced by the given
// widths (a missing or negative width keeps the old one). This is how the list
// hands back the layout after the user resized its columns.
QString listFormatWithWidths(const QString& format, const QList<int>& widths);

// The list-format buffers of the main window and the kind applied last.
struct ListFormatState {
    QString datesFormat = datesListFormat();
    QString contactFormat = defaultContactListFormat();
    QString nameFormat = nameListFormat();
    QString normalFormat = normalListFormat();
    int prevKind = -1;
    bool formatPending = true;

    const QString& buffer(ListFormatKind kind) const;

    // Applies the current drawer's format. currentFormat is the list's format
    // as it is now (with the widths the user left). Returns the format the list
    // takes, or nothing when the kind did not change.
    std::optional<QString> apply(int drawer, const RegistrySettings& r, const QString& currentFormat);
};

// Keeps the contact list's layout in the settings; only in drawer 2. Returns
// true when the settings changed (the caller saves them and fetches the
// drawer-2 record again).
bool saveContactFormat(int drawer, RegistrySettings& r, ListFormatState& state, const QString& currentFormat);

// The contact-format part of loading the drawer names: a stored layout of 12
// characters or fewer, or equal to the name-only format, is replaced by the
// default; with contactFormat not 1 the stored layout is emptied.
void settleContactFormat(RegistrySettings& r, ListFormatState& state);

} // namespace kn
