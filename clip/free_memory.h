// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Gives the memory that a clip has just freed back to the system. The
// allocator keeps freed blocks for reuse and returns only what lies at the top
// of its heap; a clip's frames, queues and decoders are freed between the
// game's own longer-lived allocations, so without this they would stay with
// the process until the next clip, which may never come. Only free pages go:
// nothing in use is touched. Any thread; call it after freeing a clip's worth,
// not per frame.

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Under a sanitizer the heap is the sanitizer's, and glibc's own is never
// set up: two threads trimming it first together crash in glibc.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELK_HEAP_IS_SANITIZERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELK_HEAP_IS_SANITIZERS 1
#endif
#endif

namespace clip {

inline void returnFreeMemory()
{
#if defined(__GLIBC__) && !defined(VELK_HEAP_IS_SANITIZERS)
    malloc_trim(0);
#endif
}

} // namespace clip
