// SQLite's page memory in large pages. A page cache takes one allocation of a
// little more than 4 KB for each page it holds, and each new 4 KB of memory
// cost a fault of its own the first time it was touched: a write that changes
// 20,000 pages and reads as many more met some 27,000 of them, about 12 us
// each on a virtual machine, a third of a second. Here the allocations of a
// page's size come from a reserved region in pieces of 2 MB that the system
// may map as one large page each (one fault a piece), and a piece whose
// blocks are all free goes back to the system at once. Every other size is
// SQLite's own allocator's.
#include "platform/pagememory.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include <sys/mman.h>

namespace kn::pagememory {

namespace {

constexpr size_t kPiece = size_t(2) << 20;
// A page of 4 KB with what the page cache keeps beside it; a larger
// allocation is not a page (or the page size is larger) and goes elsewhere.
constexpr int kSmallestPage = 4096;
constexpr int kBlock = 4096 + 512;
constexpr size_t kBlocksPerPiece = kPiece / kBlock;
// Address space only: memory is taken as blocks are first used.
constexpr size_t kRegion = size_t(4) << 30;
constexpr size_t kPieces = kRegion / kPiece;

sqlite3_mem_methods g_sqlite{}; // SQLite's own allocator

struct FreeBlock {
    FreeBlock* next;
};

struct Piece {
    FreeBlock* free = nullptr;
    uint32_t used = 0;     // blocks handed out
    uint32_t carved = 0;   // blocks ever handed out since the piece was last given back
    bool listed = false;   // on g_withRoom
};

std::mutex g_mutex;
char* g_region = nullptr;
std::vector<Piece> g_pieces;
std::vector<uint32_t> g_withRoom; // pieces with a block to hand out, the newest last
size_t g_piecesUsed = 0;          // pieces ever taken, from the region's start
long long g_blocks = 0;
long long g_piecesHolding = 0;

bool inRegion(const void* p)
{
    return g_region && static_cast<const char*>(p) >= g_region && static_cast<const char*>(p) < g_region + kRegion;
}

bool isPageSize(int n) { return n > kSmallestPage && n <= kBlock; }

void* takeBlock()
{
    const std::lock_guard lock(g_mutex);
    if (g_withRoom.empty()) {
        if (g_piecesUsed == kPieces)
            return nullptr;
        g_withRoom.push_back(uint32_t(g_piecesUsed++));
        g_pieces[g_withRoom.back()].listed = true;
    }
    const uint32_t index = g_withRoom.back();
    Piece& piece = g_pieces[index];
    void* block;
    if (piece.free) {
        block = piece.free;
        piece.free = piece.free->next;
    } else {
        if (piece.carved == 0)
            ++g_piecesHolding;
        block = g_region + index * kPiece + piece.carved++ * kBlock;
    }
    ++piece.used;
    ++g_blocks;
    if (!piece.free && piece.carved == kBlocksPerPiece) {
        piece.listed = false;
        g_withRoom.pop_back();
    }
    return block;
}

void giveBlock(void* p)
{
    const std::lock_guard lock(g_mutex);
    const size_t index = size_t(static_cast<char*>(p) - g_region) / kPiece;
    Piece& piece = g_pieces[index];
    --g_blocks;
    if (--piece.used == 0) {
        // The whole piece goes back; it is mapped again when next used.
        madvise(g_region + index * kPiece, kPiece, MADV_DONTNEED);
        piece.free = nullptr;
        piece.carved = 0;
        --g_piecesHolding;
    } else {
        auto* block = static_cast<FreeBlock*>(p);
        block->next = piece.free;
        piece.free = block;
    }
    if (!piece.listed) {
        piece.listed = true;
        g_withRoom.push_back(uint32_t(index));
    }
}

void* pageMalloc(int n)
{
    if (isPageSize(n))
        if (void* p = takeBlock())
            return p;
    return g_sqlite.xMalloc(n);
}

void pageFree(void* p)
{
    if (inRegion(p))
        giveBlock(p);
    else
        g_sqlite.xFree(p);
}

void* pageRealloc(void* p, int n)
{
    if (!inRegion(p))
        return g_sqlite.xRealloc(p, n);
    if (n <= kBlock)
        return p;
    void* moved = g_sqlite.xMalloc(n);
    if (!moved)
        return nullptr;
    std::memcpy(moved, p, kBlock);
    giveBlock(p);
    return moved;
}

int pageSize(void* p) { return inRegion(p) ? kBlock : g_sqlite.xSize(p); }

// SQLite asks for the rounded size: a page's is the block.
int pageRoundup(int n) { return isPageSize(n) ? kBlock : g_sqlite.xRoundup(n); }

int pageInit(void*) { return g_sqlite.xInit(g_sqlite.pAppData); }
void pageShutdown(void*) { g_sqlite.xShutdown(g_sqlite.pAppData); }

// The region, aligned to a piece so that each piece can be one large page.
bool reserveRegion()
{
    void* at = mmap(nullptr, kRegion + kPiece, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED)
        return false;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(at) + kPiece - 1) & ~uintptr_t(kPiece - 1);
    g_region = reinterpret_cast<char*>(start);
#if defined(MADV_HUGEPAGE)
    madvise(g_region, kRegion, MADV_HUGEPAGE);
#endif
    g_pieces.resize(kPieces);
    g_withRoom.reserve(kPieces);
    return true;
}

} // namespace

} // namespace kn::pagememory

namespace kn {

void usePageMemory()
{
    namespace m = pagememory;
    if (m::g_region || sqlite3_config(SQLITE_CONFIG_GETMALLOC, &m::g_sqlite) != SQLITE_OK || !m::reserveRegion())
        return;
    static const sqlite3_mem_methods methods = {m::pageMalloc, m::pageFree,    m::pageRealloc,  m::pageSize,
                                                m::pageRoundup, m::pageInit, m::pageShutdown, nullptr};
    sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
}

PageMemoryUse pageMemoryUse()
{
    const std::lock_guard lock(pagememory::g_mutex);
    return {pagememory::g_blocks, pagememory::g_piecesHolding};
}

} // namespace kn
