// Contact export: the field lists and the run.
#include "exchange/csv/contactexport.h"

#include "core/dictionary/fieldaccess.h"
#include "core/dictionary/namegroups.h"
#include "core/util/storedtext.h"

#include <algorithm>

namespace kn {

std::vector<ExportField> defaultExportFields()
{
    std::vector<ExportField> out;
    for (const ContactField& f : contactFieldList())
        out.push_back({QLatin1String(f.name), QLatin1String(f.defaultPicture)});
    return out;
}

std::vector<int> ExportList::add(const std::vector<ExportField>& fields)
{
    std::vector<int> marked;
    for (const ExportField& f : fields) {
        auto it = std::find_if(rows.begin(), rows.end(), [&](const ExportField& r) { return r.field == f.field; });
        if (it == rows.end()) {
            rows.push_back(f);
            marked.push_back(int(rows.size()) - 1);
        } else {
            marked.push_back(int(it - rows.begin()));
        }
    }
    return marked;
}

int ExportList::remove(std::vector<int> rowsToRemove, int current)
{
    std::sort(rowsToRemove.begin(), rowsToRemove.end(), std::greater<int>());
    rowsToRemove.erase(std::unique(rowsToRemove.begin(), rowsToRemove.end()), rowsToRemove.end());
    int atOrAbove = 0;
    for (int r : rowsToRemove) {
        if (r < 0 || r >= int(rows.size()))
            continue;
        rows.erase(rows.begin() + r);
        if (r <= current)
            ++atOrAbove;
    }
    current -= atOrAbove;
    if (rows.empty())
        return -1;
    return std::clamp(current, 0, int(rows.size()) - 1);
}

int ExportList::up(int row)
{
    if (row <= 0 || row >= int(rows.size()))
        return row;
    std::swap(rows[size_t(row)], rows[size_t(row - 1)]);
    return row - 1;
}

int ExportList::down(int row)
{
    if (row < 0 || row + 1 >= int(rows.size()))
        return row;
    std::swap(rows[size_t(row)], rows[size_t(row + 1)]);
    return row + 1;
}

namespace {

// The contacts there are, from the entries' kept counts of each letter: a few
// rows, where counting the drawer's key read 600,000 entries at 1,000,000
// (some 60 ms of the window's time before the first line). A file whose kept
// counts cannot be read is counted from its key.
qint64 contactCount(Storage& storage)
{
    constexpr int kContacts = 2;
    SqlDatabase& db = storage.db();
    if (SqlStatement* st = db.prepare(QStringLiteral("SELECT coalesce(sum(N), 0) FROM ") + nameGroupsTable() + QStringLiteral(" WHERE NDATE=?"))) {
        st->bind({int64_t(kContacts)});
        const bool read = st->step() == 1;
        const qint64 n = read ? st->columnInt(0) : 0;
        st->reset();
        if (read)
            return n;
    }
    Cursor<NotesRecord> cursor(storage, NotesRecord::def(), QStringLiteral("Notes"));
    Cursor<NotesRecord>::View v;
    v.key = DateKey;
    v.equal = {int64_t(kContacts)};
    cursor.setView(v);
    return cursor.count();
}

} // namespace

ContactExportRun::ContactExportRun(Storage& storage, CsvWriter& writer, std::vector<ExportField> fields, bool header)
    : m_writer(writer), m_fields(std::move(fields)), m_header(header), m_storage(storage), m_total(contactCount(storage))
{
    for (const ExportField& f : m_fields) {
        m_rows.push_back(contactFieldRow(f.field));
        m_pictures.emplace_back(f.picture);
        if (m_rows.back() == CfNote && m_pictures.back().kind() != CsvPictureKind::Text)
            m_noteAsText = false;
    }
    // A page reads only what a line needs (the contact fields, whether the
    // text is encrypted) and the date key's time and name, in that key's order.
    const auto& def = NotesRecord::def();
    const auto fieldNamed = [&](const char* name) {
        for (size_t i = 0; i < def.fields.size(); ++i)
            if (qstricmp(def.fields[i].name, name) == 0)
                return int(i);
        return -1;
    };
    for (const char* name : {"TIME", "NName", "ENCRYPT"})
        m_readFields.push_back(fieldNamed(name));
    for (const ContactField& f : contactFieldList()) {
        const int i = fieldNamed(f.name + 4);   // past "MYN:"
        if (std::find(m_readFields.begin(), m_readFields.end(), i) == m_readFields.end())
            m_readFields.push_back(i);
    }
    m_pageSql = QStringLiteral("SELECT rowid");
    for (int i : m_readFields)
        m_pageSql += QLatin1Char(',') + QLatin1String(def.fields[size_t(i)].name);
    m_pageSql += QStringLiteral(" FROM ") + qualifiedTable(def) + QStringLiteral(" WHERE NDate = 2 AND Pending = 0");
}

bool ContactExportRun::start()
{
    if (!m_header)
        return true;
    m_writer.startLine();
    for (const ExportField& f : m_fields)
        m_writer.appendField(f.field, QStringLiteral("@s50"), true);
    if (!m_writer.addLine()) {
        m_done = true;
        return false;
    }
    return true;
}

void ContactExportRun::writeContact(const NotesRecord& r)
{
    // An encrypted text is written empty; a note's line breaks become "|"
    // (as a text picture writes any line break).
    if (r.encrypt == 0)
        decodeStoredText(r.nNote, m_note);
    else
        m_note.resize(0);
    if (!m_noteAsText && m_note.contains(QLatin1Char('\r')))
        m_note.replace(QLatin1String("\r\n"), QLatin1String("|"));
    m_writer.startLine();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const int row = m_rows[i];
        if (row < 0)
            continue;
        m_writer.appendField(row == CfNote ? m_note : contactFieldText(r, row), m_pictures[i]);
    }
    if (m_writer.addLine())
        ++m_written;
}

bool ContactExportRun::step(int maxContacts)
{
    if (m_done)
        return false;
    // The page after the last contact read, by the drawer's date key (time,
    // name) and row id, so each page starts where the last one ended.
    const QString sql = m_pageSql + (m_after.empty() ? QString() : QStringLiteral(" AND (TIME, NName, rowid) > (?, ?, ?)"))
        + QStringLiteral(" ORDER BY NDate, TIME, NName, rowid LIMIT ") + QString::number(maxContacts);
    SqlStatement* st = m_storage.db().prepare(sql);
    if (!st) {
        m_storage.fail(DbFailed, m_storage.db().errorText());
        m_done = true;
        return false;
    }
    st->bind(m_after);
    const auto& def = NotesRecord::def();
    int read = 0;
    NotesRecord r;
    int row = 0;
    while ((row = st->step()) == 1) {
        for (size_t c = 0; c < m_readFields.size(); ++c)
            setFieldFromColumn(r, def.fields[size_t(m_readFields[c])], *st, int(c) + 1);
        writeContact(r);
        m_after = {int64_t(r.time), r.nName, st->columnInt(0)};
        ++read;
    }
    if (row < 0) {
        // A page that cannot be read: the contacts after it are not exported.
        m_readError = m_storage.db().errorText();
        st->reset();
        m_read += read;
        m_done = true;
        return false;
    }
    st->reset();
    m_read += read;
    if (read < maxContacts)
        m_done = true;
    return !m_done;
}

int ContactExportRun::percent() const
{
    if (m_done)
        return 100;
    return m_total > 0 ? int(std::min<qint64>(100, m_read * 100 / m_total)) : 0;
}

} // namespace kn
