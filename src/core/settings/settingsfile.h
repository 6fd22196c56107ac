#pragma once
// The settings file "Kestrelon.xml": its fields, its reading and its writing.
//
//   <?xml version="1.0" encoding="iso-8859-1"?>
//   <Settings>
//     <group><data> one element per group field, in field order </data></group>
//     <queue> nine <data> records, one element per drawer field </queue>
//   </Settings>
//
// Element names are the field names in lower case ("xpsinstead",
// "browsegrid"). The file is ISO-8859-1; a character outside Latin-1 is
// written as a character reference ("&#8364;"). Empty fields are written as
// empty elements; a missing element leaves its field as it was.
#include "core/settings/settings.h"

#include <QByteArray>

#include <span>
#include <variant>

namespace kn {

enum class FieldKind { Byte, Short, UShort, Long, Decimal, Real, CString, String };

template <class Rec>
struct FieldDef {
    const char* name;   // element name
    FieldKind kind;
    int size;           // declared size of a text field (CSTRING holds size-1 characters)
    std::variant<uint8_t Rec::*, int16_t Rec::*, uint16_t Rec::*, int32_t Rec::*, int64_t Rec::*,
                 double Rec::*, QString Rec::*>
        member;
};

std::span<const FieldDef<RegistrySettings>> registryFields();
std::span<const FieldDef<DrawerSettings>> drawerFields();

// A field's value as written to the file, and the value read from such a text
// (a number out of the field's range, or not a number, reads as 0; a text is
// cut to the field's size).
template <class Rec> QString fieldText(const Rec& r, const FieldDef<Rec>& f);
template <class Rec> void setFieldText(Rec& r, const FieldDef<Rec>& f, const QString& text);
template <class Rec> bool fieldEqual(const Rec& a, const Rec& b, const FieldDef<Rec>& f);
template <class Rec> void copyField(Rec& to, const Rec& from, const FieldDef<Rec>& f);

// Read results. 0 is success; 1..16 are the XML parser's status codes.
constexpr int kReadMissingPart = 100;   // no "Settings"/"group"/"data" or no "queue"

struct SettingsFileContent {
    int groupError = 0;
    int queueError = 0;
    QString openError;                    // why the file could not be opened, when it could not
    RegistrySettings registry;            // what the group held, over the start value given
    std::vector<DrawerSettings> drawers;  // every "data" record of the queue
    bool ok() const { return groupError == 0 && queueError == 0 && int(drawers.size()) == kDrawerCount; }
};

SettingsFileContent readSettingsFile(const QString& path, const RegistrySettings& groupStart = {});

// The whole file's bytes. The SMTP password is written as an empty element
// whatever the group holds.
QByteArray settingsXml(const RegistrySettings& registry, const std::vector<DrawerSettings>& drawers);

// Escapes a value for the file: the five XML entities, characters outside
// Latin-1 and control characters as character references.
QString escapeSettingsText(const QString& text);

} // namespace kn
