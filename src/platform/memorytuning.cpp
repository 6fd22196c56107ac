#include "platform/memorytuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kn {

void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Up to 32 MB free at the heap's top stays with the program.
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
}

} // namespace kn
