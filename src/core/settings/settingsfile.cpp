/*
 * Turns the two settings records into XML bytes and back, driven by two tables that pair an
 * element name with a pointer to a struct member. Writing and reading walk the same table, so a
 * row added there is handled in both directions without further code. On the way out a value goes
 * through fieldText, then escapeSettingsText, then the pugixml tree. On the way in pugixml
 * resolves the references and setFieldText trims, cuts or range-checks the text before storing it.
 * The group and the queue are read independently, each with its own error code.
 */
#include "core/settings/settingsfile.h"

#include "core/util/storedtext.h"

#include <QFile>

#include <pugixml.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <QLocale>

namespace kn {

namespace {

using R = RegistrySettings;
using D = DrawerSettings;

// Row order is the element order in the file, while reading goes by name. The count must match the
// rows: a larger one still compiles and leaves entries with a null name and a null member pointer,
// which the loops below would use. For numbers the member's C++ type decides the conversion; kind
// matters only for text, where it separates String from CString.
const std::array<FieldDef<R>, 54> kRegistryFields{{
    {"xpsinstead", FieldKind::Byte, 0, &R::xpsInstead},
    {"nohelponstart", FieldKind::Byte, 0, &R::noHelpOnStart},
    {"currentdaycolor", FieldKind::Long, 0, &R::currentDayColor},
    {"nversion", FieldKind::Long, 0, &R::nVersion},
    {"autoformat", FieldKind::Byte, 0, &R::autoFormat},
    {"folderapp", FieldKind::CString, 256, &R::folderApp},
    {"defaultimagedir", FieldKind::CString, 255, &R::defaultImageDir},
    {"defaultrate", FieldKind::Decimal, 9, &R::defaultRate},
    {"playsound", FieldKind::CString, 255, &R::playSound},
    {"defaultappdir", FieldKind::CString, 256, &R::defaultAppDir},
    {"lnotefontname", FieldKind::CString, 32, &R::lNoteFontName},
    {"lnotefontstyle", FieldKind::Long, 0, &R::lNoteFontStyle},
    {"lnotefontsize", FieldKind::Long, 0, &R::lNoteFontSize},
    {"defaultprinter", FieldKind::CString, 120, &R::defaultPrinter},
    {"nocolorselector", FieldKind::Byte, 0, &R::noColorSelector},
    {"myfrom", FieldKind::String, 255, &R::myFrom},
    {"myserver", FieldKind::String, 255, &R::myServer},
    {"myhelo", FieldKind::String, 80, &R::myHelo},
    {"myemailport", FieldKind::UShort, 0, &R::myEmailPort},
    {"authuser", FieldKind::CString, 35, &R::authUser},
    {"authpassword", FieldKind::CString, 36, &R::authPassword},
    {"daystopurge", FieldKind::Short, 0, &R::daysToPurge},
    {"usedefaultmail", FieldKind::Byte, 0, &R::useDefaultMail},
    {"futuredays", FieldKind::Short, 0, &R::futureDays},
    {"labelsdown", FieldKind::Long, 0, &R::labelsDown},
    {"labelsright", FieldKind::Long, 0, &R::labelsRight},
    {"contactformat", FieldKind::Short, 0, &R::contactFormat},
    {"contactbrwformat", FieldKind::CString, 600, &R::contactBrwFormat},
    {"usedefaultdays", FieldKind::Byte, 0, &R::useDefaultDays},
    {"suncolor", FieldKind::Long, 0, &R::sunColor},
    {"moncolor", FieldKind::Long, 0, &R::monColor},
    {"tuecolor", FieldKind::Long, 0, &R::tueColor},
    {"wedcolor", FieldKind::Long, 0, &R::wedColor},
    {"thrcolor", FieldKind::Long, 0, &R::thrColor},
    {"fricolor", FieldKind::Long, 0, &R::friColor},
    {"satcolor", FieldKind::Long, 0, &R::satColor},
    {"notcolor", FieldKind::Long, 0, &R::notColor},
    {"mousewheel", FieldKind::Long, 0, &R::mouseWheel},
    {"noskype", FieldKind::Byte, 0, &R::noSkype},
    {"xoffset", FieldKind::Short, 0, &R::xOffset},
    {"yoffset", FieldKind::Short, 0, &R::yOffset},
    {"timestep", FieldKind::Long, 0, &R::timeStep},
    {"sunlong", FieldKind::Real, 0, &R::sunLong},
    {"sunlat", FieldKind::String, 20, &R::sunLat},
    {"utc", FieldKind::Real, 0, &R::utc},
    {"extralineheight", FieldKind::Long, 0, &R::extraLineHeight},
    {"usdaylight", FieldKind::Byte, 0, &R::usDaylight},
    {"todaycolor", FieldKind::Long, 0, &R::todayColor},
    {"screenfont", FieldKind::CString, 36, &R::screenFont},
    {"timeformat", FieldKind::CString, 6, &R::timeFormat},
    {"sunoffset", FieldKind::Long, 0, &R::sunOffset},
    // Added later: files without them load with the defaults.
    {"smtpsecurity", FieldKind::Byte, 0, &R::smtpSecurity},
    {"smtpcertificate", FieldKind::CString, 96, &R::smtpCertificate},
    {"smtpcafile", FieldKind::CString, 256, &R::smtpCaFile},
}};

// These rows apply to each drawer record. Sizes count differently by kind: "nname", a CString of
// 37, keeps 36 characters, while "logrange", a String of 1, keeps 1.
const std::array<FieldDef<D>, 55> kDrawerFields{{
    {"id", FieldKind::Long, 0, &D::id},
    {"browsegrid", FieldKind::Long, 0, &D::browseGrid},
    {"browsegridf", FieldKind::Long, 0, &D::browseGridF},
    {"browsetransparent", FieldKind::Byte, 0, &D::browseTransparent},
    {"browseuncat", FieldKind::Long, 0, &D::browseUncat},
    {"browseuncatf", FieldKind::Long, 0, &D::browseUncatF},
    {"transnote", FieldKind::Byte, 0, &D::transNote},
    {"grb1", FieldKind::Long, 0, &D::grb1},
    {"grb2", FieldKind::Long, 0, &D::grb2},
    {"usedefaultcolors", FieldKind::Byte, 0, &D::useDefaultColors},
    {"defaultwallpaper", FieldKind::Byte, 0, &D::defaultWallpaper},
    {"tilewallpaper", FieldKind::Byte, 0, &D::tileWallpaper},
    {"wallpaper", FieldKind::CString, 255, &D::wallpaper},
    {"screentext", FieldKind::Long, 0, &D::screenText},
    {"icon", FieldKind::CString, 255, &D::icon},
    {"defaulticon", FieldKind::Byte, 0, &D::defaultIcon},
    {"nname", FieldKind::CString, 37, &D::nName},
    {"bg", FieldKind::Long, 0, &D::bg},
    {"fg", FieldKind::Long, 0, &D::fg},
    {"border", FieldKind::Long, 0, &D::border},
    {"hidecontact", FieldKind::Byte, 0, &D::hideContact},
    {"hidelog", FieldKind::Byte, 0, &D::hideLog},
    {"hideapplications", FieldKind::Byte, 0, &D::hideApplications},
    {"hidenote", FieldKind::Byte, 0, &D::hideNote},
    {"hideimage", FieldKind::Byte, 0, &D::hideImage},
    {"logtime", FieldKind::Byte, 0, &D::logTime},
    {"logexpense", FieldKind::Byte, 0, &D::logExpense},
    {"logdocument", FieldKind::Byte, 0, &D::logDocument},
    {"logpicture", FieldKind::Byte, 0, &D::logPicture},
    {"fontname", FieldKind::CString, 32, &D::fontName},
    {"fontstyle", FieldKind::Long, 0, &D::fontStyle},
    {"fontsize", FieldKind::Long, 0, &D::fontSize},
    {"ffontname", FieldKind::CString, 32, &D::fFontName},
    {"ffontstyle", FieldKind::Long, 0, &D::fFontStyle},
    {"ffontsize", FieldKind::Long, 0, &D::fFontSize},
    {"docdir", FieldKind::CString, 255, &D::docDir},
    {"docdirimages", FieldKind::Byte, 0, &D::docDirImages},
    {"logrange", FieldKind::String, 1, &D::logRange},
    {"evallogdesc", FieldKind::Byte, 0, &D::evalLogDesc},
    {"logdesc", FieldKind::CString, 255, &D::logDesc},
    {"logdir", FieldKind::CString, 255, &D::logDir},
    {"logdirimages", FieldKind::Byte, 0, &D::logDirImages},
    {"rate", FieldKind::Decimal, 9, &D::rate},
    {"timeistenths", FieldKind::Byte, 0, &D::timeIsTenths},
    {"disableencryption", FieldKind::Byte, 0, &D::disableEncryption},
    {"formbrwformat", FieldKind::Short, 0, &D::formBrwFormat},
    {"formformat", FieldKind::CString, 600, &D::formFormat},
    {"browsebrwformat", FieldKind::Short, 0, &D::browseBrwFormat},
    {"browseformat", FieldKind::CString, 600, &D::browseFormat},
    {"unitsas", FieldKind::String, 1, &D::unitsAs},
    {"nowallpaper", FieldKind::Byte, 0, &D::noWallpaper},
    {"notheme", FieldKind::Byte, 0, &D::noTheme},
    {"selecttext", FieldKind::Long, 0, &D::selectText},
    {"selectback", FieldKind::Long, 0, &D::selectBack},
    {"selecttabback", FieldKind::Long, 0, &D::selectTabBack},
}};

// Whole number in [lo, hi], else 0.
int64_t readInteger(const QString& text, int64_t lo, int64_t hi)
{
    // The whole trimmed text must be a number: " 12 " gives 12, but "12.5" and "12px" give 0, as
    // does a value too big for 64 bits.
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        return 0;
    return v;
}

// Formats whole cents with a point and two decimals, using integers only so that no rounding
// creeps in: 12345 gives "123.45". The sign is put on separately because -5 cents has a whole part
// of 0, which could not carry it; the result is "-0.05".
QString decimalText(DecimalCents cents)
{
    const bool negative = cents < 0;
    // Negating as unsigned is defined even for the lowest int64_t, whose positive counterpart does
    // not fit the signed type.
    const uint64_t abs = negative ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(abs / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(uint(abs % 100), 2, 10, QLatin1Char('0'));
}

// DECIMAL(9,2): at most 9999999.99 either side of zero, rounded to cents.
DecimalCents readDecimal(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 9999999.995)
        return 0;
    // Rounds instead of truncating because most cent values have no exact double: 0.29 * 100 comes
    // out just below 29, and a plain cast would store 28.
    return DecimalCents(std::llround(v * 100.0));
}

} // namespace

// The spans point into arrays with static lifetime, so callers may keep them.
std::span<const FieldDef<RegistrySettings>> registryFields() { return kRegistryFields; }
std::span<const FieldDef<DrawerSettings>> drawerFields() { return kDrawerFields; }

// The variant holds one member pointer, and the type it points to picks the branch. A byte field
// ends up in the last one, where it is promoted to int and so written as digits, not as a
// character.
template <class Rec>
QString fieldText(const Rec& r, const FieldDef<Rec>& f)
{
    return std::visit(
        [&](auto m) -> QString {
            using T = std::remove_cvref_t<decltype(r.*m)>;
            // The shortest form for doubles is the fewest digits that read back as the same value,
            // so 0.1 is written as "0.1" and survives a round trip.
            if constexpr (std::is_same_v<T, QString>)
                return r.*m;
            else if constexpr (std::is_same_v<T, double>)
                return QString::number(r.*m, 'g', QLocale::FloatingPointShortest);
            else if constexpr (std::is_same_v<T, int64_t>)
                return decimalText(r.*m);
            else
                return QString::number(r.*m);
        },
        f.member);
}

// The inverse of fieldText, with the same choice by member type. It always assigns: unreadable
// text sets a number to 0 and does not keep the old value. A caller that wants the old value kept
// must not call it, as readRecord does for a missing element.
template <class Rec>
void setFieldText(Rec& r, const FieldDef<Rec>& f, const QString& text)
{
    std::visit(
        [&](auto m) {
            using T = std::remove_cvref_t<decltype(r.*m)>;
            if constexpr (std::is_same_v<T, QString>) {
                QString v = text;
                // Only trailing blanks go, and before the cut, so padding does not count towards
                // the size. Leading blanks stay, and a text of blanks alone becomes empty.
                if (f.kind == FieldKind::String) {
                    // Fixed-length text: blank-padded, so trailing blanks carry nothing.
                    while (!v.isEmpty() && v.back() == QLatin1Char(' '))
                        v.chop(1);
                    v = leftCodePoints(v, f.size);
                } else {
                    // A CString keeps its trailing blanks. Its size must be at least 1, as in all
                    // text rows above, or the length passed here would be negative.
                    v = leftCodePoints(v, f.size - 1);
                }
                r.*m = v;
            } else if constexpr (std::is_same_v<T, double>) {
                bool ok = false;
                const double v = text.trimmed().toDouble(&ok);
                // Infinity and NaN are refused too, so a stored double always compares equal to
                // itself in fieldEqual.
                r.*m = (ok && std::isfinite(v)) ? v : 0.0;
            } else if constexpr (std::is_same_v<T, int64_t>) {
                r.*m = readDecimal(text);
            } else if constexpr (std::is_same_v<T, int32_t>) {
                // Colours may have been written unsigned: 0x80000005 as 2147483653.
                const int64_t v = readInteger(text, std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<uint32_t>::max());
                // Keeps the low 32 bits: 2147483653 becomes -2147483643, the same bits as
                // 0x80000005, and -1 stays -1. The type does not tell colours from other numbers,
                // so this holds for each int32_t field.
                r.*m = int32_t(uint32_t(uint64_t(v)));
            } else {
                // The smaller types do not wrap: for a byte field "255" is stored, while "256" and
                // "-1" both give 0.
                r.*m = T(readInteger(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
            }
        },
        f.member);
}

// One member pointer is applied to both records, so both sides have the same type. Doubles are
// compared exactly, without a tolerance.
template <class Rec>
bool fieldEqual(const Rec& a, const Rec& b, const FieldDef<Rec>& f)
{
    return std::visit([&](auto m) { return a.*m == b.*m; }, f.member);
}

// Copies the value directly, without the cutting and range checks that setFieldText makes.
template <class Rec>
void copyField(Rec& to, const Rec& from, const FieldDef<Rec>& f)
{
    std::visit([&](auto m) { to.*m = from.*m; }, f.member);
}

// The template bodies exist only in this source file, so other files can link only to the
// instantiations listed here. A further record type needs its own four lines.
template QString fieldText(const RegistrySettings&, const FieldDef<RegistrySettings>&);
template QString fieldText(const DrawerSettings&, const FieldDef<DrawerSettings>&);
template void setFieldText(RegistrySettings&, const FieldDef<RegistrySettings>&, const QString&);
template void setFieldText(DrawerSettings&, const FieldDef<DrawerSettings>&, const QString&);
template bool fieldEqual(const RegistrySettings&, const RegistrySettings&, const FieldDef<RegistrySettings>&);
template bool fieldEqual(const DrawerSettings&, const DrawerSettings&, const FieldDef<DrawerSettings>&);
template void copyField(RegistrySettings&, const RegistrySettings&, const FieldDef<RegistrySettings>&);
template void copyField(DrawerSettings&, const DrawerSettings&, const FieldDef<DrawerSettings>&);

QString escapeSettingsText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Going by code points and not by UTF-16 units turns a surrogate pair into one reference:
    // U+1F600 becomes "&#128512;", where two separate halves would not be valid XML characters.
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'<': out += QStringLiteral("&lt;"); break;
        case U'>': out += QStringLiteral("&gt;"); break;
        case U'&': out += QStringLiteral("&amp;"); break;
        case U'"': out += QStringLiteral("&quot;"); break;
        case U'\'': out += QStringLiteral("&apos;"); break;
        default:
            // Tab and line feed stay as they are; a carriage return would be folded
            // into the line feed by the reader, other control characters are not text.
            if ((c < 0x20 && c != U'\t' && c != U'\n') || c > 0xFF)
                out += QStringLiteral("&#") + QString::number(uint(c)) + QLatin1Char(';');
            else
                out += QChar(char16_t(c));
        }
    }
    return out;
}

namespace {

// Appends one element per field under data, in table order.
template <class Rec>
void writeRecord(pugi::xml_node data, const Rec& r, std::span<const FieldDef<Rec>> fields)
{
    for (const FieldDef<Rec>& f : fields) {
        pugi::xml_node e = data.append_child(f.name);
        const QString text = fieldText(r, f);
        // No text node is added for an empty value, but the element is there, so reading it back
        // sets the field to empty instead of leaving the start value. pugixml's char interface
        // takes UTF-8; the conversion to Latin-1 happens when the document is saved.
        if (!text.isEmpty())
            e.append_child(pugi::node_pcdata).set_value(escapeSettingsText(text).toUtf8().constData());
    }
}

// Goes by the table and not by the elements, so unknown elements are ignored and their order does
// not matter.
template <class Rec>
void readRecord(pugi::xml_node data, Rec& r, std::span<const FieldDef<Rec>> fields)
{
    for (const FieldDef<Rec>& f : fields) {
        // An exact match wins over one in another case, even if that comes earlier. Among equals
        // the first is taken.
        pugi::xml_node e = data.child(f.name);
        if (!e) {
            // Names are written in lower case; accept any case when reading.
            for (pugi::xml_node c : data.children()) {
                if (QString::fromUtf8(c.name()).compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
                    e = c;
                    break;
                }
            }
        }
        // An element that is present but empty gives "", which clears a text and sets a number to
        // 0.
        if (e)
            setFieldText(r, f, QString::fromUtf8(e.child_value()));
    }
}

// pugixml may hand over the output in several pieces, so each call appends.
struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override
    {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
};

// Returns the first matching element, or a null node. A null parent simply has no children, so
// calls can be nested without checking each level.
pugi::xml_node childNoCase(pugi::xml_node parent, const char* name)
{
    for (pugi::xml_node c : parent.children())
        if (c.type() == pugi::node_element
            && QString::fromUtf8(c.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

} // namespace

QByteArray settingsXml(const RegistrySettings& registry, const std::vector<DrawerSettings>& drawers)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    // Must agree with the encoding given to doc.save below, because the reader picks its decoding
    // from this declaration.
    decl.append_attribute("encoding").set_value("iso-8859-1");
    pugi::xml_node root = doc.append_child("Settings");

    // Works on a copy so that the caller's record keeps its password. As the element is still
    // written, reading the file back also clears any password in the start record.
    RegistrySettings group = registry;
    group.authPassword.clear();   // the password never reaches the file
    writeRecord<RegistrySettings>(root.append_child("group").append_child("data"), group, registryFields());

    pugi::xml_node queue = root.append_child("queue");
    // Writes as many records as it is given, in vector order; the count is checked only after
    // reading, by ok().
    for (const DrawerSettings& d : drawers)
        writeRecord<DrawerSettings>(queue.append_child("data"), d, drawerFields());

    // Values are escaped above (entities and character references); pugixml
    // would write a character outside Latin-1 as "?" and escape our "&#...;".
    ByteWriter out;
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_escapes, pugi::encoding_latin1);
    return out.bytes;
}

SettingsFileContent readSettingsFile(const QString& path, const RegistrySettings& groupStart)
{
    SettingsFileContent c;
    // Fields the file does not mention keep these values, and so does the whole group after any
    // early return below.
    c.registry = groupStart;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Neither part can be read without the file, so both get the same code.
        c.groupError = c.queueError = file.exists() ? int(pugi::status_io_error) : int(pugi::status_file_not_found);
        c.openError = file.errorString();
        return c;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // By default pugixml drops text made only of whitespace. parse_ws_pcdata_single keeps it where
    // it is an element's only child, so a CString holding one blank survives while the indentation
    // between elements adds no nodes.
    pugi::xml_document doc;
    // The declaration names the encoding ("iso-8859-1"); a file without one is UTF-8.
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                                                          pugi::parse_default | pugi::parse_ws_pcdata_single,
                                                          pugi::encoding_auto);
    // A syntax error anywhere fails both parts, and nothing is taken from the partly built tree.
    if (!parsed) {
        c.groupError = c.queueError = int(parsed.status);
        return c;
    }

    const pugi::xml_node root = childNoCase(doc, "Settings");
    // A missing "Settings", "group" or "data" each ends in a null node here, so one test covers
    // all three.
    const pugi::xml_node groupData = childNoCase(childNoCase(root, "group"), "data");
    if (groupData)
        readRecord<RegistrySettings>(groupData, c.registry, registryFields());
    else
        c.groupError = kReadMissingPart;

    // Looked up even if the group was missing, so the drawers can still be read.
    const pugi::xml_node queue = childNoCase(root, "queue");
    if (!queue) {
        c.queueError = kReadMissingPart;
        return c;
    }
    for (pugi::xml_node data : queue.children()) {
        if (data.type() != pugi::node_element
            || QString::fromUtf8(data.name()).compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
            continue;
        // A fresh record each time, so a missing element gets the default and not the previous
        // drawer's value.
        DrawerSettings d;
        readRecord<DrawerSettings>(data, d, drawerFields());
        c.drawers.push_back(d);
    }
    // A queue without records leaves queueError at 0; only the count test in ok() tells that it is
    // incomplete.
    return c;
}

} // namespace kn
