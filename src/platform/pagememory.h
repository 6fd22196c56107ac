#pragma once
// The memory of SQLite's page caches, taken in large pages: every connection's
// cached pages come from a region of the program's own in 2 MB pieces, where
// the system can map each piece at once instead of one 4 KB page at a time.
// The SQLite layer sets it up before SQLite starts.
#include <cstddef>

namespace kn {

// Makes SQLite take its memory through the page memory; before SQLite starts.
void usePageMemory();

// The page memory's state, for the tests: blocks handed out now, and pieces
// of the region that hold memory now.
struct PageMemoryUse {
    long long blocks = 0;
    long long pieces = 0;
};
PageMemoryUse pageMemoryUse();

} // namespace kn
