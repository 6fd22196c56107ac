/*
 * Finds the nearest tagged row before or after a given row of a list, and tags or flips a list's
 * entries in slices. Both classes keep a reader and their place in the list between calls of
 * step(), which the caller repeats until it answers false. The tags are read and written through
 * the shared tag manager, whose lock is not held from one step to the next.
 */
#include "drawers/tags/tagging.h"

#include "drawers/tags/tagmanager.h"

#include <utility>

namespace kn {

namespace {
constexpr int kIdsASlice = 20000;
}

TaggedWalk::TaggedWalk(Storage& storage, const ListQuery& query, int fromRow, int32_t fromId, bool forward)
    : m_reader(storage), m_fromRow(fromRow), m_fromId(fromId), m_forward(forward)
{
    m_reader.setQuery(query);
}

bool TaggedWalk::step()
{
    if (m_done)
        return false;
    TagManager& tm = tagManager();
    const bool first = std::exchange(m_firstStep, false);
    // Few tags: the nearest of them in the list's order, by their ids.
    if (first && (m_fromId != 0 || m_fromRow < 0) && tm.tagCount(kMainTagTable) <= kSeekTags) {
        m_done = true;
        if (!m_forward && m_fromRow < 0)
            return false;
        const int32_t id = m_reader.nearestOf(tm.ids(kMainTagTable), m_fromRow < 0 ? 0 : m_fromId, m_forward);
        if (id != 0) {
            const std::vector<NotesRecord> e = m_reader.byId(id);
            if (!e.empty())
                m_found = m_reader.positionOf(e.front());
        }
        return false;
    }
    // Else the list's ids from the top, read from its key alone: the place of
    // a row is how many ids come before it.
    const std::vector<int32_t> ids = m_reader.nextIds(m_walk, kIdsASlice);
    for (const int32_t id : ids) {
        if (m_forward && m_position > m_fromRow && tm.isTagged(kMainTagTable, id)) {
            m_found = m_position;
            m_done = true;
            return false;
        }
        // Tested before the tag, so fromRow itself does not count. With tags on rows 2, 4 and 7
        // and fromRow 4, backward stops here with 2, while forward stops above with 7.
        if (!m_forward && m_position >= m_fromRow) {
            m_found = m_before;
            m_done = true;
            return false;
        }
        if (!m_forward && tm.isTagged(kMainTagTable, id))
            m_before = m_position;
        ++m_position;
    }
    // A short slice means the list has ended. A backward walk whose fromRow lies past the end
    // still answers with the last tagged row it passed.
    if (ids.size() < size_t(kIdsASlice)) {
        m_found = m_forward ? -1 : m_before;
        m_done = true;
    }
    return !m_done;
}

int findTaggedRow(Storage& storage, const ListQuery& query, int fromRow, bool forward, const std::function<void()>& pump)
{
    // The id is passed as 0, so the lookup by tag ids is used only for a negative fromRow;
    // otherwise the key is read from the top.
    TaggedWalk walk(storage, query, fromRow, 0, forward);
    while (!walk.finished()) {
        walk.step();
        if (pump)
            pump();
    }
    return walk.found();
}

ListTagRun::ListTagRun(Storage& storage, const ListQuery& query, bool flip) : m_reader(storage), m_flip(flip)
{
    m_reader.setQuery(query);
}

bool ListTagRun::step(int maxEntries)
{
    if (m_done)
        return false;
    // Tagging needs each entry once, not the list's order.
    const std::vector<int32_t> ids = m_reader.nextIdsOfSet(m_walk, std::max(1, maxEntries));
    // Flipping relies on ids not repeating from slice to slice: an id met twice would get its old
    // tag back.
    if (m_flip)
        tagManager().flipTags(kMainTagTable, ids);
    else
        tagManager().setTags(kMainTagTable, ids);
    m_entries += int(ids.size());
    m_done = m_walk.done;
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
