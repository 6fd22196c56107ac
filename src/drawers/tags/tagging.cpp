#include "drawers/tags/tagging.h"

#include "drawers/tags/tagmanager.h"

namespace kn {

namespace {
constexpr int kIdsASlice = 20000;
}

int findTaggedRow(Storage& storage, const ListQuery& query, int fromRow, bool forward, const std::function<void()>& pump)
{
    // The list's ids from the top, read from its key alone: the place of a
    // row is how many ids come before it.
    EntryReader reader(storage);
    reader.setQuery(query);
    EntryReader::IdWalk walk;
    TagManager& tm = tagManager();
    int position = 0, before = -1;
    for (;;) {
        const std::vector<int32_t> ids = reader.nextIds(walk, kIdsASlice);
        for (const int32_t id : ids) {
            if (forward && position > fromRow && tm.isTagged(kMainTagTable, id))
                return position;
            if (!forward && position >= fromRow)
                return before;
            if (!forward && tm.isTagged(kMainTagTable, id))
                before = position;
            ++position;
        }
        if (pump)
            pump();
        if (ids.size() < size_t(kIdsASlice))
            return forward ? -1 : before;
    }
}

ListTagRun::ListTagRun(Storage& storage, const ListQuery& query, bool flip) : m_reader(storage), m_flip(flip)
{
    m_reader.setQuery(query);
}

bool ListTagRun::step(int maxEntries)
{
    if (m_done)
        return false;
    const int n = std::max(1, maxEntries);
    const std::vector<int32_t> ids = m_reader.nextIds(m_walk, n);
    if (m_flip)
        tagManager().flipTags(kMainTagTable, ids);
    else
        tagManager().setTags(kMainTagTable, ids);
    m_entries += int(ids.size());
    m_done = int(ids.size()) < n;
    return !m_done;
}

int tagListEntries(Storage& storage, const ListQuery& query, bool flip, const std::function<void()>& pump)
{
    ListTagRun run(storage, query, flip);
    while (run.step(kIdsASlice))
        if (pump)
            pump();
    return run.entries();
}

} // namespace kn
