#include "drawers/tags/tagging.h"

#include "drawers/tags/tagmanager.h"

namespace kn {

namespace {
constexpr int kPage = 100;
}

int findTaggedRow(Storage& storage, const ListQuery& query, int fromRow, bool forward, const std::function<void()>& pump)
{
    EntryReader reader(storage);
    reader.setQuery(query);
    const int total = reader.count();
    TagManager& tm = tagManager();
    int steps = 0;
    if (forward) {
        for (int offset = std::max(fromRow + 1, 0); offset < total; offset += kPage) {
            const auto page = reader.page(offset, kPage, total, {}, EntryReader::Fields::ListColumns);
            if (page.empty())
                break;
            for (size_t i = 0; i < page.size(); ++i) {
                if (pump && ++steps % 10 == 0)
                    pump();
                if (tm.isTagged(kMainTagTable, page[i].sysId))
                    return offset + int(i);
            }
        }
        return -1;
    }
    for (int end = std::min(fromRow, total); end > 0; end -= kPage) {
        const int offset = std::max(0, end - kPage);
        const auto page = reader.page(offset, end - offset, total, {}, EntryReader::Fields::ListColumns);
        for (int i = int(page.size()) - 1; i >= 0; --i) {
            if (pump && ++steps % 10 == 0)
                pump();
            if (tm.isTagged(kMainTagTable, page[size_t(i)].sysId))
                return offset + i;
        }
    }
    return -1;
}

int tagListEntries(Storage& storage, const ListQuery& query, bool flip, const std::function<void()>& pump)
{
    EntryReader reader(storage);
    reader.setQuery(query);
    const int total = reader.count();
    TagManager& tm = tagManager();
    int n = 0;
    for (int offset = 0; offset < total; offset += kPage) {
        const auto page = reader.page(offset, kPage, total, {}, EntryReader::Fields::ListColumns);
        if (page.empty())
            break;
        for (const NotesRecord& e : page) {
            if (pump && ++n % 10 == 0)
                pump();
            if (flip)
                tm.flipTag(kMainTagTable, e.sysId);
            else
                tm.setTag(kMainTagTable, e.sysId);
        }
    }
    return total;
}

} // namespace kn
