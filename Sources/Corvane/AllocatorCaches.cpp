#include "Corvane/AllocatorCaches.hpp"

#include <cstddef>

// The allocator's own setting and releases; absent where the program runs
// without it.
extern "C" int MallocExtension_SetNumericProperty(const char* property, std::size_t value) __attribute__((weak));
extern "C" std::size_t MallocExtension_GetThreadCacheSize() __attribute__((weak));
extern "C" void MallocExtension_MarkThreadTemporarilyIdle() __attribute__((weak));
extern "C" void MallocExtension_ReleaseFreeMemory() __attribute__((weak));

namespace corvane {
namespace {

// tcmalloc lets its per-thread caches grow to 32 MB in all. Each of the
// program's two dozen threads then keeps the free blocks of its busiest
// moment (the start-up's burst of reads and automatic updates, which grows
// with the windows) for good, since most of them sit idle afterwards and an
// idle thread never hands its cache back. The budget also bounds how far an
// idle program grows: a thread whose cache overflows takes another 64 KB of
// whatever budget is unclaimed, and the toolkit's pooled threads, ending some
// seconds after the start-up, hand theirs back to it. The start-up claims
// all of this budget, so there is nothing left to grow into (with 2 MB the
// idle program's resident memory rose 0.7 MB in 14 minutes, its own data
// 0.15 MB of it). At this size a thread still serves its steady work from
// its own cache.
constexpr std::size_t kAllocatorThreadCacheBudgetBytes = 1024 * 1024;

// What a thread may go on caching while it has nothing to do. Steady small
// work (a key press, an idle scan) frees less than this between dry
// spells, so it keeps serving itself from its cache; what a larger piece of
// work freed (a start-up pass over hundreds of windows leaves a thread half
// a megabyte) goes back once the thread runs dry.
constexpr std::size_t kThreadCacheKeptWhenDryBytes = 64 * 1024;

}  // namespace

void limitAllocatorCaches() {
    if (MallocExtension_SetNumericProperty == nullptr) return;
    MallocExtension_SetNumericProperty("tcmalloc.max_total_thread_cache_bytes", kAllocatorThreadCacheBudgetBytes);
    // Pages that come free go back to the system at once. The start-up over
    // hundreds of windows frees whole pages of its transient copies as it
    // goes, and the allocator would otherwise keep them for good (0.6 MB
    // with 500 windows); a key press frees too little to reach a whole page.
    MallocExtension_SetNumericProperty("tcmalloc.aggressive_memory_decommit", 1);
}

void settleAllocatorMemoryBeforeSleeping() {
    if (MallocExtension_GetThreadCacheSize == nullptr || MallocExtension_GetThreadCacheSize() <= kThreadCacheKeptWhenDryBytes) return;
    // The thread's cached blocks go back to the shared lists first: only
    // then do the spans that its work emptied come free as a whole, and
    // those are what the release hands back to the system.
    if (MallocExtension_MarkThreadTemporarilyIdle != nullptr) MallocExtension_MarkThreadTemporarilyIdle();
    if (MallocExtension_ReleaseFreeMemory != nullptr) MallocExtension_ReleaseFreeMemory();
}

}  // namespace corvane
