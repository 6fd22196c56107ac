// Contact export: the field lists and the run.
#include "exchange/csv/contactexport.h"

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

ContactExportRun::ContactExportRun(Storage& storage, CsvWriter& writer, std::vector<ExportField> fields, bool header)
    : m_writer(writer), m_fields(std::move(fields)), m_header(header), m_cursor(storage, NotesRecord::def(), QStringLiteral("Notes"))
{
    for (const ExportField& f : m_fields)
        m_rows.push_back(contactFieldRow(f.field));
    Cursor<NotesRecord>::View v;
    v.key = DateKey;
    v.equal = {int64_t(2)};
    m_cursor.setView(v);
    m_total = m_cursor.count();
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
    // An encrypted text is written empty; a note's line breaks become "|".
    QString note;
    if (r.encrypt == 0) {
        note = contactNoteText(r);
        note.replace(QLatin1String("\r\n"), QLatin1String("|"));
    }
    m_writer.startLine();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const int row = m_rows[i];
        if (row < 0)
            continue;
        m_writer.appendField(row == CfNote ? note : contactFieldValue(r, row), m_fields[i].picture);
    }
    if (m_writer.addLine())
        ++m_written;
}

bool ContactExportRun::step(int maxContacts)
{
    if (m_done)
        return false;
    const std::vector<NotesRecord> page = m_cursor.nextPage(maxContacts);
    for (const NotesRecord& r : page)
        writeContact(r);
    m_read += qint64(page.size());
    if (int(page.size()) < maxContacts)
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
