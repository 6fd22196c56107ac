#pragma once
// How the C library's allocator keeps memory the program frees.

namespace kn {

// Keeps freed memory for the next allocation instead of handing it back to
// the system at once: an action that reads a page of entries, lays out a
// list and paints it frees and takes back the same megabytes each time, and
// each round trip costs system calls and page faults. Allocations of up to
// 4 MB come from the heap rather than from a mapping of their own for the
// same reason. Call once at start; does nothing where the C library has no
// such settings.
void keepFreedMemoryForReuse();

} // namespace kn
