// Contact export: the field lists, the run, and the run on a thread of its own.
#include "exchange/csv/contactexport.h"

#include "core/dictionary/fieldaccess.h"
#include "core/dictionary/namegroups.h"
#include "core/dictionary/storagemessages.h"
#include "core/util/storedtext.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>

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

constexpr int kContacts = 2;

// The contacts there are, from the entries' kept counts of each letter: a few
// rows, where counting the drawer's key read 600,000 entries at 1,000,000
// (some 60 ms before the first line). False when the kept counts cannot be read.
bool keptContactCount(SqlDatabase& db, qint64& n)
{
    SqlStatement* st = db.prepare(QStringLiteral("SELECT coalesce(sum(N), 0) FROM ") + nameGroupsTable() + QStringLiteral(" WHERE NDATE=?"));
    if (!st)
        return false;
    st->bind({int64_t(kContacts)});
    const bool read = st->step() == 1;
    n = read ? st->columnInt(0) : 0;
    st->reset();
    return read;
}

// A file whose kept counts cannot be read is counted from the table.
qint64 contactCount(SqlDatabase& db)
{
    if (qint64 n = 0; keptContactCount(db, n))
        return n;
    SqlStatement* st = db.prepare(QStringLiteral("SELECT count(*) FROM ") + qualifiedTable(NotesRecord::def())
                                  + QStringLiteral(" WHERE NDate = ? AND Pending = 0"));
    if (!st)
        return 0;
    st->bind({int64_t(kContacts)});
    const qint64 n = st->step() == 1 ? st->columnInt(0) : 0;
    st->reset();
    return n;
}

} // namespace

ContactExportRun::ContactExportRun(Storage& storage, CsvWriter& writer, std::vector<ExportField> fields, bool header)
    : ContactExportRun(writer, std::move(fields), header)
{
    m_storage = &storage;
    count(storage.db());
}

void ContactExportRun::count(SqlDatabase& db) { m_total = contactCount(db); }

ContactExportRun::ContactExportRun(CsvWriter& writer, std::vector<ExportField> fields, bool header)
    : m_writer(writer), m_fields(std::move(fields)), m_header(header)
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

bool ContactExportRun::step(int maxContacts) { return step(m_storage->db(), maxContacts); }

bool ContactExportRun::step(SqlDatabase& db, int maxContacts, int maxMs, const std::atomic<bool>* stop)
{
    if (m_done)
        return false;
    // The page after the last contact read, by the drawer's date key (time,
    // name) and row id, so each page starts where the last one ended.
    const QString sql = m_pageSql + (m_after.empty() ? QString() : QStringLiteral(" AND (TIME, NName, rowid) > (?, ?, ?)"))
        + QStringLiteral(" ORDER BY NDate, TIME, NName, rowid LIMIT ") + QString::number(maxContacts);
    SqlStatement* st = db.prepare(sql);
    if (!st) {
        m_readError = db.errorText();
        m_done = true;
        return false;
    }
    st->bind(m_after);
    const auto& def = NotesRecord::def();
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    QElapsedTimer reading;
    reading.start();
    size_t read = 0;
    int row = 0;
    bool cut = false;   // the page ended before its last contact
    while ((row = st->step()) == 1) {
        if (m_page.size() <= read)
            m_page.resize(read + 1);
        NotesRecord& r = m_page[read];
        for (size_t c = 0; c < m_readFields.size(); ++c)
            setFieldFromColumn(r, def.fields[size_t(m_readFields[c])], *st, int(c) + 1);
        ++read;
        const bool full = int(read) == maxContacts;
        const bool stop = stopped() || (maxMs >= 0 && reading.elapsed() >= maxMs);
        if (full || stop) {
            // The next page starts after this contact's key as the row holds
            // it: a name longer than its field or a text for a time (another
            // version's, a hand edit) is not the record's.
            m_after = {st->columnValue(1), st->columnValue(2), st->columnInt(0)};
            cut = !full;
            break;
        }
    }
    // A page that cannot be read: the contacts after it are not exported.
    if (row < 0)
        m_readError = db.errorText();
    st->reset();
    m_read += qint64(read);
    for (size_t i = 0; i < read && !stopped(); ++i)
        writeContact(m_page[i]);
    if (row < 0 || (!cut && int(read) < maxContacts))
        m_done = true;
    return !m_done;
}

int ContactExportRun::percent() const
{
    if (m_done)
        return 100;
    return m_total > 0 ? int(std::min<qint64>(100, m_read * 100 / m_total)) : 0;
}

// ---- The run on a thread of its own -------------------------------------------

namespace {

void (*g_readerOpened)(SqlDatabase& db) = nullptr;

// Opens db on the entries' file alone, read only (nothing the export does
// writes): empty, or what stopped it.
QString openReader(const QString& notesPath, SqlDatabase& db)
{
    db.setWording(&sqlFailureText);
    // A file that is gone is not made again empty by the attach.
    if (!QFileInfo(notesPath).isFile() || !db.open(QStringLiteral(":memory:")))
        return QStringLiteral("%1: the file could not be opened").arg(notesPath);
    SqlStatement* attach = db.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + QLatin1String(NotesRecord::def().schema));
    if (!attach)
        return db.errorText();
    attach->bind({notesPath});
    const bool attached = attach->step() == 0;
    attach->reset();
    if (!attached || !db.exec(QStringLiteral("PRAGMA query_only=ON")))
        return db.errorText();
    return {};
}

} // namespace

ContactExportThread::ContactExportThread(Storage& storage, std::unique_ptr<CsvWriter> writer, std::vector<ExportField> fields,
                                         bool header, Ask ask, QObject* parent)
    : QObject(parent), m_storage(storage), m_writer(std::move(writer)), m_run(*m_writer, std::move(fields), header),
      m_ask(std::move(ask)), m_notesPath(storage.db().pathOf(QLatin1String(NotesRecord::def().schema)))
{
    // The file's failures are said on this thread, while the run waits.
    m_writer->retryWrite = [this](const QString& caption, const QString& text) { return askAndWait(caption, text, true); };
    m_writer->reportError = [this](const QString& caption, const QString& text) { askAndWait(caption, text, false); };
}

void ContactExportThread::setReaderOpened(void (*told)(SqlDatabase& db)) { g_readerOpened = told; }

ContactExportThread::~ContactExportThread()
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void ContactExportThread::start()
{
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this] { work(); });
}

void ContactExportThread::stop()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
}

void ContactExportThread::work()
{
    {
        SqlDatabase db;
        m_notOpened = openReader(m_notesPath, db);
        if (m_notOpened.isEmpty() && g_readerOpened)
            g_readerOpened(db);
        if (m_notOpened.isEmpty()) {
            // Damage met here is told to the storage's connection at the end,
            // as a read of its own would have told it.
            db.setDamageHandler([this](const QString& schema, const QString&, const QString& reason) {
                m_damaged << schema;
                m_damageReason = reason;
            });
            m_run.count(db);
            emit progressed(0);
            int shown = 0;
            if (m_run.start())
                while (!m_stop && m_run.step(db, kPageContacts, kPageMs, &m_stop))
                    if (const int p = m_run.percent(); p != shown)
                        emit progressed(shown = p);
        }
    }
    // The lines written so far stay, also when the run was stopped.
    m_writer->close();
    QMetaObject::invokeMethod(this, &ContactExportThread::finish, Qt::QueuedConnection);
}

bool ContactExportThread::askAndWait(const QString& caption, const QString& text, bool retryOrAbort)
{
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_stop)
        return false;
    m_caption = caption;
    m_text = text;
    m_retryOrAbort = retryOrAbort;
    m_asking = true;
    m_answered = false;
    QMetaObject::invokeMethod(this, &ContactExportThread::answer, Qt::QueuedConnection);
    m_wake.wait(hold, [this] { return m_answered || m_stop; });
    m_asking = false;
    return m_answered && m_retry && !m_stop;
}

void ContactExportThread::answer()
{
    QString caption, text;
    bool retryOrAbort = false;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (!m_asking || m_answered)
            return;
        caption = m_caption;
        text = m_text;
        retryOrAbort = m_retryOrAbort;
    }
    // The question may outlive this object (its window closed meanwhile).
    const Ask ask = m_ask;
    const QPointer<ContactExportThread> self(this);
    const bool retry = ask && ask(caption, text, retryOrAbort);
    if (!self)
        return;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_retry = retry;
        m_answered = true;
    }
    m_wake.notify_all();
}

void ContactExportThread::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    if (!m_damaged.isEmpty() && m_storage.isOpen())
        m_storage.db().markDamaged(m_damaged, m_damageReason);
    emit progressed(m_run.percent());
    emit ended();
}

} // namespace kn
