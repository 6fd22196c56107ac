#include "exchange/printhelp/labels.h"

#include "core/dictionary/storage.h"
#include "core/util/storedtext.h"

#include <QElapsedTimer>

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
    : m_storage(storage), m_isTagged(std::move(isTagged)), m_returnMode(returnMode), m_count(count)
{
    m_done = !m_isTagged;
    if (m_done)
        return;
    // The share read counts against every row (the few a crash left pending
    // too): a count without a condition is read from the table's pages alone.
    SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT count(*) FROM ") + qualifiedTable(NotesRecord::def()));
    if (st && st->step() == 1)
        m_total = int(st->columnInt(0));
    if (st)
        st->reset();
}

AddressLabelRun::~AddressLabelRun() = default;

bool AddressLabelRun::step(int maxEntries, int maxMs)
{
    if (m_done)
        return false;
    QElapsedTimer clock;
    clock.start();
    const auto timeUp = [&] { return maxMs > 0 && clock.elapsed() >= maxMs; };
    const int n = std::max(1, maxEntries);
    const QString notes = qualifiedTable(NotesRecord::def());
    SqlStatement* address = m_storage.db().prepare(QStringLiteral("SELECT City, Address1 FROM ") + notes + QStringLiteral(" WHERE SysID = ?"));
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
                return m_storage.db().prepare(select + QStringLiteral("+Pending = 0") + order);
            case SameName:
                return m_storage.db().prepare(select + QStringLiteral("NDate = ? AND NName = CAST(? AS TEXT) AND Pending = 0 AND SysID > ?") + order);
            case SameDrawer:
                return m_storage.db().prepare(select + QStringLiteral("NDate = ? AND NName > CAST(? AS TEXT) AND +Pending = 0") + order);
            case LaterDrawers:
                return m_storage.db().prepare(select + QStringLiteral("NDate > ? AND +Pending = 0") + order);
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
    std::vector<LabelLines> out;
    first = std::clamp(first, 0, count());
    const int last = std::clamp(first + std::max(n, 0), first, count());
    if (first == last)
        return out;
    SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT NName, FirstName, LastName, Address1, ADDRESS2, City, STATE, ZIP FROM ")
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

int AddressLabelRun::percent() const
{
    if (m_done || m_total <= 0)
        return m_done ? 100 : 0;
    return std::clamp(int(int64_t(m_read) * 100 / m_total), 0, 99);
}

} // namespace kn
