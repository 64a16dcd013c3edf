// The allocator settings for tile builds (glibc; elsewhere the allocator's own choices stand).
#include "build_memory.h"

#include <cstddef> // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// glibc's own starting value. The driver's per-frame blocks (64 KiB and a little) stay below it,
// so that frames reuse the same heap memory instead of mapping fresh pages each time.
constexpr int kOwnMappingFrom = 128 * 1024;
} // namespace

void KeepLargeBlocksOffTheHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
#endif
}

void ReturnFreeHeapPages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
