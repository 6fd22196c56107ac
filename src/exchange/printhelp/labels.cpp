#include "exchange/printhelp/labels.h"

#include "core/dictionary/cursor.h"
#include "core/dictionary/storage.h"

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

std::vector<LabelLines> collectAddressLabels(Storage& storage, const std::function<bool(int32_t)>& isTagged,
                                             int returnMode, int count)
{
    AddressLabelRun run(storage, isTagged, returnMode, count);
    while (run.step(500)) {
    }
    return run.takeLabels();
}

struct AddressLabelRun::Reader {
    explicit Reader(Storage& storage) : notes(storage, NotesRecord::def(), QStringLiteral("Notes")) {}
    Cursor<NotesRecord> notes;
};

AddressLabelRun::AddressLabelRun(Storage& storage, std::function<bool(int32_t)> isTagged, int returnMode, int count)
    : m_reader(std::make_unique<Reader>(storage)), m_isTagged(std::move(isTagged)), m_returnMode(returnMode), m_count(count)
{
    m_reader->notes.set(NameKey);
    m_total = m_reader->notes.count();
    m_done = !m_isTagged;
}

AddressLabelRun::~AddressLabelRun() = default;

bool AddressLabelRun::step(int maxEntries)
{
    if (m_done)
        return false;
    const std::vector<NotesRecord> page = m_reader->notes.nextPage(std::max(1, maxEntries));
    for (const NotesRecord& e : page) {
        ++m_read;
        if (e.city.trimmed().isEmpty() || e.address1.trimmed().isEmpty() || !m_isTagged(e.sysId))
            continue;
        if (m_returnMode == 1) {
            m_labels.assign(size_t(std::clamp(m_count, 0, kMaxReturnLabels)), addressLabelLines(e));
            m_done = true;
            return false;
        }
        m_labels.push_back(addressLabelLines(e));
    }
    m_done = int(page.size()) < std::max(1, maxEntries);
    return !m_done;
}

int AddressLabelRun::percent() const
{
    if (m_done || m_total <= 0)
        return m_done ? 100 : 0;
    return std::clamp(int(int64_t(m_read) * 100 / m_total), 0, 99);
}

} // namespace kn
