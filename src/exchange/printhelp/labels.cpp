#include "exchange/printhelp/labels.h"

#include "core/dictionary/storage.h"
#include "core/dictionary/storagemessages.h"
#include "core/util/storedtext.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

namespace kn {

LabelLines addressLabelLines(const NotesRecord& c)
{
    LabelLines l;
    const QString first = c.firstName.trimmed();
    const QString last = c.lastName.trimmed();
    l[0] = (!first.isEmpty() || !last.isEmpty()) ? QString(first + QLatin1Char(' ') + last).trimmed() : c.nName.trimmed();
    l[1] = c.address1.trimmed();
    l[2] = c.address2.trimmed();
    QString city = c.city.trimmed();
    const QString tail = QStringLiteral(", ") + c.state + QStringLiteral("  ") + c.zip.trimmed();
    // Too long for the label: the city gives way, so the ZIP is always printed.
    const qsizetype over = QString(city + tail).trimmed().size() - kLabelLineChars;
    if (over > 0)
        city = city.left(std::max<qsizetype>(0, city.size() - over)).trimmed();
    l[3] = QString(city + tail).trimmed();
    if (l[3] == QLatin1String(","))
        l[3].clear();
    if (l[2].isEmpty()) {
        l[2] = l[3];
        l[3].clear();
    }
    if (l[1].isEmpty()) {
        l[1] = l[2];
        l[2] = l[3];
        l[3].clear();
    }
    for (QString& s : l)
        s = s.left(kLabelLineChars);
    return l;
}

QPoint labelSheetOrigin(QSize page, int labelsDown, int labelsRight)
{
    const int sheetWidth = kLabelsAcross * kLabelWidth;
    const int sheetHeight = kLabelsDown * kLabelHeight;
    // The usual left edge is moved in on paper too narrow for it (Letter).
    const int left = std::min(kLabelAreaLeft, std::max(0, page.width() - sheetWidth)) + labelsRight;
    const int top = kLabelAreaTop + labelsDown;
    return {std::clamp(left, 0, std::max(0, page.width() - sheetWidth)),
            std::clamp(top, 0, std::max(0, page.height() - sheetHeight))};
}

LabelGrid labelGrid(QSize page, QPoint origin)
{
    return {std::clamp((page.width() - origin.x()) / kLabelWidth, 1, kLabelsAcross),
            std::clamp((page.height() - origin.y()) / kLabelHeight, 1, kLabelsDown)};
}

LabelPlace labelPlace(QPoint origin, int index, LabelGrid grid)
{
    const int perPage = grid.across * grid.down;
    const int onPage = index % perPage;
    return {index / perPage,
            QRect(origin.x() + (onPage % grid.across) * kLabelWidth, origin.y() + (onPage / grid.across) * kLabelHeight,
                  kLabelWidth, kLabelHeight)};
}

QRect labelLineRect(const QRect& cell, int line)
{
    return {cell.x() + kLabelLineLeft, cell.y() + kLabelLineTops[size_t(line)], kLabelLineWidth, kLabelLineHeight};
}

int labelSheets(int labels)
{
    return labels <= 0 ? 0 : (labels + kLabelsPerSheet - 1) / kLabelsPerSheet;
}

QString labelsContactsText(int tagCount)
{
    if (tagCount <= 0)
        return QStringLiteral("Please tag a set of contacts first");
    return QStringLiteral("Tagged list of ") + QString::number(tagCount) + QStringLiteral(" Contacts");
}

std::optional<int> returnLabelCount(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty() || t.size() > 5)
        return std::nullopt;
    for (QChar ch : t)
        if (!ch.isDigit() || ch.unicode() > 127)
            return std::nullopt;
    const int n = t.toInt();
    if (n < 1 || n > kMaxReturnLabels)
        return std::nullopt;
    return n;
}

std::vector<LabelLines> LabelList::read(int first, int n)
{
    first = std::clamp(first, 0, count());
    const int last = std::clamp(first + std::max(n, 0), first, count());
    return {m_labels.begin() + first, m_labels.begin() + last};
}

std::vector<LabelLines> collectAddressLabels(Storage& storage, const std::function<bool(int32_t)>& isTagged,
                                             int returnMode, int count)
{
    AddressLabelRun run(storage, isTagged, returnMode, count);
    while (run.step(5000)) {
    }
    return run.takeLabels();
}

AddressLabelRun::AddressLabelRun(Storage& storage, std::function<bool(int32_t)> isTagged, int returnMode, int count)
    : AddressLabelRun(std::move(isTagged), returnMode, count)
{
    m_storage = &storage;
    if (!m_done)
        countEntries(storage.db());
}

AddressLabelRun::AddressLabelRun(std::function<bool(int32_t)> isTagged, int returnMode, int count)
    : m_isTagged(std::move(isTagged)), m_returnMode(returnMode), m_count(count)
{
    m_done = !m_isTagged;
}

AddressLabelRun::~AddressLabelRun() = default;

void AddressLabelRun::countEntries(SqlDatabase& db)
{
    // The share read counts against every row (the few a crash left pending
    // too): a count without a condition is read from the table's pages alone.
    SqlStatement* st = db.prepare(QStringLiteral("SELECT count(*) FROM ") + qualifiedTable(NotesRecord::def()));
    if (st && st->step() == 1)
        m_total = int(st->columnInt(0));
    if (st)
        st->reset();
}

bool AddressLabelRun::step(int maxEntries, int maxMs)
{
    return m_storage && step(m_storage->db(), maxEntries, maxMs);
}

bool AddressLabelRun::step(SqlDatabase& db, int maxEntries, int maxMs, const std::atomic<bool>* stop)
{
    if (m_done)
        return false;
    QElapsedTimer clock;
    clock.start();
    const auto timeUp = [&] { return (maxMs > 0 && clock.elapsed() >= maxMs) || (stop && *stop); };
    const int n = std::max(1, maxEntries);
    const QString notes = qualifiedTable(NotesRecord::def());
    SqlStatement* address = db.prepare(QStringLiteral("SELECT City, Address1 FROM ") + notes + QStringLiteral(" WHERE SysID = ?"));
    if (!address) {
        m_done = true;
        return false;
    }
    // The addresses of the tagged entries found, each looked at once; what
    // the time left no room for waits for the next step.
    const auto lookAtAddresses = [&] {
        while (m_pendingAt < m_pending.size() && !m_done && !timeUp()) {
            const int32_t id = m_pending[m_pendingAt++];
            address->reset();
            address->bindInt(1, id);
            if (address->step() != 1 || decodeStoredText(address->columnBlob(0)).trimmed().isEmpty()
                || decodeStoredText(address->columnBlob(1)).trimmed().isEmpty())
                continue;
            m_ids.push_back(id);
            if (m_returnMode == 1)
                m_done = true;
        }
        address->reset();
        if (m_pendingAt == m_pending.size()) {
            m_pending.clear();
            m_pendingAt = 0;
        }
        return m_pending.empty();
    };
    if (!lookAtAddresses() || m_done)
        return !m_done;
    if (!m_walked) {
        // The name key (drawer, then name) holds every id and what the next
        // slice starts after: the walk reads no entry's record. A slice seeks
        // to where the last one stopped, in up to three parts that each go on
        // in the key's own order: the rest of that name (the ids after the
        // last one), the rest of that drawer (the names after it), the
        // drawers after it. One condition over the whole key would seek on
        // the drawer alone and read that drawer from its start every slice.
        // The pending flag is tested outside the key ("+Pending") so that the
        // key's order holds for the ids and nothing is sorted.
        const QString select = QStringLiteral("SELECT SysID, NDate, NName FROM ") + notes + QStringLiteral(" INDEXED BY MYN_NAMEKEY WHERE ");
        const QString order = QStringLiteral(" ORDER BY NDate, NName, Pending, SysID LIMIT ?");
        enum Part { Everything, SameName, SameDrawer, LaterDrawers };
        const auto walkOf = [&](Part part) -> SqlStatement* {
            switch (part) {
            case Everything:
                return db.prepare(select + QStringLiteral("+Pending = 0") + order);
            case SameName:
                return db.prepare(select + QStringLiteral("NDate = ? AND NName = CAST(? AS TEXT) AND Pending = 0 AND SysID > ?") + order);
            case SameDrawer:
                return db.prepare(select + QStringLiteral("NDate = ? AND NName > CAST(? AS TEXT) AND +Pending = 0") + order);
            case LaterDrawers:
                return db.prepare(select + QStringLiteral("NDate > ? AND +Pending = 0") + order);
            }
            return nullptr;
        };
        int rows = 0;
        bool stopped = false;
        bool failed = false;
        const std::vector<Part> parts = m_started ? std::vector<Part>{SameName, SameDrawer, LaterDrawers} : std::vector<Part>{Everything};
        for (const Part part : parts) {
            if (rows >= n || stopped)
                break;
            SqlStatement* walk = walkOf(part);
            if (!walk) {
                failed = true;
                break;
            }
            std::vector<SqlValue> args;
            if (part == SameName)
                args = {m_lastDrawer, m_lastName, int64_t(m_lastId)};
            else if (part == SameDrawer)
                args = {m_lastDrawer, m_lastName};
            else if (part == LaterDrawers)
                args = {m_lastDrawer};
            args.push_back(int64_t(n - rows));
            walk->bind(args);
            while (walk->step() == 1) {
                ++rows;
                const auto id = int32_t(walk->columnInt(0));
                m_lastId = id;
                m_lastDrawer = walk->columnInt(1);
                m_lastName = walk->columnBlob(2);   // the stored bytes, as the key compares them
                m_started = true;
                if (m_isTagged(id))
                    m_pending.push_back(id);
                if (rows < n && timeUp()) {
                    stopped = true;
                    break;
                }
            }
            walk->reset();
        }
        if (failed) {
            m_done = true;
            return false;
        }
        m_read += rows;
        m_walked = rows < n && !stopped;
    }
    lookAtAddresses();
    if (!m_done)
        m_done = m_walked && m_pending.empty();
    return !m_done;
}

int AddressLabelRun::count() const
{
    if (m_returnMode == 1)
        return m_ids.empty() ? 0 : std::clamp(m_count, 0, kMaxReturnLabels);
    return int(m_ids.size());
}

std::vector<LabelLines> AddressLabelRun::read(int first, int n)
{
    return m_storage ? read(m_storage->db(), first, n) : std::vector<LabelLines>{};
}

std::vector<LabelLines> AddressLabelRun::read(SqlDatabase& db, int first, int n)
{
    std::vector<LabelLines> out;
    first = std::clamp(first, 0, count());
    const int last = std::clamp(first + std::max(n, 0), first, count());
    if (first == last)
        return out;
    SqlStatement* st = db.prepare(QStringLiteral("SELECT NName, FirstName, LastName, Address1, ADDRESS2, City, STATE, ZIP FROM ")
                                              + qualifiedTable(NotesRecord::def()) + QStringLiteral(" WHERE SysID = ?"));
    const auto labelOf = [st](int32_t id) {
        LabelLines l;
        if (!st)
            return l;
        st->reset();
        st->bindInt(1, id);
        // An entry deleted since the run read it leaves its label blank.
        if (st->step() == 1) {
            NotesRecord c;
            c.nName = decodeStoredText(st->columnBlob(0));
            c.firstName = decodeStoredText(st->columnBlob(1));
            c.lastName = decodeStoredText(st->columnBlob(2));
            c.address1 = decodeStoredText(st->columnBlob(3));
            c.address2 = decodeStoredText(st->columnBlob(4));
            c.city = decodeStoredText(st->columnBlob(5));
            c.state = decodeStoredText(st->columnBlob(6));
            c.zip = decodeStoredText(st->columnBlob(7));
            l = addressLabelLines(c);
        }
        st->reset();
        return l;
    };
    if (m_returnMode == 1) {
        out.assign(size_t(last - first), labelOf(m_ids.front()));
        return out;
    }
    out.reserve(size_t(last - first));
    for (int i = first; i < last; ++i)
        out.push_back(labelOf(m_ids[size_t(i)]));
    return out;
}

// ---- The run on a thread of its own ----------------------------------------------------

namespace {

void (*g_readerOpened)(SqlDatabase& db) = nullptr;

// The sheets a reader keeps read for its preview (those in view and about).
constexpr size_t kKeptSheets = 64;

// Opens db on the entries' file alone, read only: empty, or what stopped it.
QString openEntriesReader(const QString& notesPath, SqlDatabase& db)
{
    db.setWording(&sqlFailureText);
    // A file that is gone is not made again empty by the attach.
    if (!QFileInfo(notesPath).isFile() || !db.open(QStringLiteral(":memory:"))
        || !db.run(QStringLiteral("ATTACH DATABASE ? AS ") + QLatin1String(NotesRecord::def().schema), {notesPath})
        || !db.exec(QStringLiteral("PRAGMA query_only=ON")))
        return QStringLiteral("%1: the file could not be opened").arg(notesPath);
    return {};
}

} // namespace

AddressLabelReader::AddressLabelReader(Storage& storage, std::function<bool(int32_t)> isTagged, int returnMode, int count,
                                       QObject* parent)
    : QObject(parent), m_run(std::move(isTagged), returnMode, count),
      m_notesPath(storage.db().pathOf(QLatin1String(NotesRecord::def().schema)))
{
    m_finished = m_run.finished();
    if (!m_finished)
        m_thread = std::thread([this] { work(); });
}

AddressLabelReader::~AddressLabelReader()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_stopNow = true;
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void AddressLabelReader::setReaderOpened(void (*told)(SqlDatabase& db)) { g_readerOpened = told; }

void AddressLabelReader::next(int maxEntries)
{
    if (m_finished)
        return;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_sliceAsked = std::max(1, maxEntries);
    }
    m_wake.notify_all();
}

void AddressLabelReader::sliceDone(int count, int percent, bool finished)
{
    m_count = count;
    m_percent = percent;
    m_finished = finished;
    emit sliceRead();
}

std::optional<std::vector<LabelLines>> AddressLabelReader::readIfReady(int first, int n)
{
    const int want = std::clamp(m_count - first, 0, std::max(n, 0));
    if (want == 0)
        return std::vector<LabelLines>{};
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        // A sheet read while the run had found fewer of its labels is read again.
        for (const Sheet& sheet : m_sheets)
            if (sheet.first == first && sheet.n == n && int(sheet.labels.size()) == want)
                return sheet.labels;
        const std::pair<int, int> asked{first, n};
        if (std::find(m_sheetsAsked.begin(), m_sheetsAsked.end(), asked) == m_sheetsAsked.end())
            m_sheetsAsked.push_back(asked);
    }
    m_wake.notify_all();
    return std::nullopt;
}

std::vector<LabelLines> AddressLabelReader::read(int first, int n)
{
    if (!m_thread.joinable())
        return {};
    const int want = std::clamp(m_count - first, 0, std::max(n, 0));
    std::unique_lock<std::mutex> lock(m_lock);
    m_sheetsAsked.emplace_back(first, n);
    m_wake.notify_all();
    std::vector<LabelLines> out;
    m_wake.wait(lock, [&] {
        for (const Sheet& sheet : m_sheets)
            if (sheet.first == first && sheet.n == n && int(sheet.labels.size()) >= want) {
                out = sheet.labels;
                return true;
            }
        return m_stop;
    });
    return out;
}

void AddressLabelReader::work()
{
    SqlDatabase db;
    const QString problem = openEntriesReader(m_notesPath, db);
    if (problem.isEmpty() && g_readerOpened)
        g_readerOpened(db);
    // The entries the share read counts against are counted after the first
    // slice: the first sheet does not wait for a read of the whole table.
    bool counted = false;
    for (;;) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [this] { return m_stop || m_sliceAsked > 0 || !m_sheetsAsked.empty(); });
        if (m_stop)
            break;
        // The sheets in view come before the next slice.
        if (!m_sheetsAsked.empty()) {
            const auto [first, n] = m_sheetsAsked.front();
            m_sheetsAsked.erase(m_sheetsAsked.begin());
            lock.unlock();
            Sheet sheet{first, n, {}};
            if (problem.isEmpty()) {
                const SqlReadScope scope(db);
                sheet.labels = m_run.read(db, first, n);
            }
            lock.lock();
            if (m_sheets.size() >= kKeptSheets)
                m_sheets.erase(m_sheets.begin());
            m_sheets.push_back(std::move(sheet));
            lock.unlock();
            m_wake.notify_all();
            QMetaObject::invokeMethod(this, &AddressLabelReader::labelsRead, Qt::QueuedConnection);
            continue;
        }
        const int entries = std::exchange(m_sliceAsked, 0);
        lock.unlock();
        bool more = false;
        if (problem.isEmpty()) {
            // One read of the file for the slice: its locks taken once.
            const SqlReadScope scope(db);
            more = m_run.step(db, entries, kLabelSliceMs, &m_stopNow);
        }
        if (more && !std::exchange(counted, true))
            m_run.countEntries(db);
        QMetaObject::invokeMethod(
            this, [this, count = m_run.count(), percent = more ? m_run.percent() : 100, more] { sliceDone(count, percent, !more); },
            Qt::QueuedConnection);
    }
}

int AddressLabelRun::percent() const
{
    if (m_done || m_total <= 0)
        return m_done ? 100 : 0;
    return std::clamp(int(int64_t(m_read) * 100 / m_total), 0, 99);
}

} // namespace kn
