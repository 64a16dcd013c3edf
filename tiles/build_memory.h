// What the allocator does with the memory of tile builds, which free a few megabytes of
// texture-sized blocks each time.
#pragma once

// Blocks of 128 KiB and more each get a mapping of their own, which goes back to the kernel when
// the block is freed. glibc starts out so but raises the limit to the largest block freed so far;
// the builds' images and the driver's texture storage would then come from the heap, where the
// small blocks of the frames in between split their holes: the heap grows by up to 700 KB a build
// and keeps it. Call once, before the first device.
void KeepLargeBlocksOffTheHeap();

// Hands the kernel back the free pages that the allocator keeps, after a build has released its
// working data.
void ReturnFreeHeapPages();
