/*
 * Puts counting versions of malloc, calloc and realloc before glibc's own, to which they pass each
 * call; the caller lowers the flag itself before reading the total.
 */
#include "MallocCount.h"

#include <cstddef>
#include <cstdlib>

bool g_countAllocations = false;
uint64_t g_allocations = 0;

#if VD_BENCH_COUNTS_MALLOC
extern "C" {
void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* pointer, size_t size) noexcept;
void* malloc(size_t size) noexcept {
    if (g_countAllocations) ++g_allocations;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
    if (g_countAllocations) ++g_allocations;
    return __libc_calloc(count, size);
}
// Counts one per call, even when the block is resized in place.
void* realloc(void* pointer, size_t size) noexcept {
    if (g_countAllocations) ++g_allocations;
    return __libc_realloc(pointer, size);
}
}
#endif

bool startCountingAllocations() {
    g_allocations = 0;
    g_countAllocations = true;
#if VD_BENCH_COUNTS_MALLOC
    // The volatile store keeps the compiler from dropping the pair.
    void* volatile probe = std::malloc(16);
    std::free(probe);
    // The probe must be seen exactly once; the count then returns to zero so the probe stays out
    // of the caller's total.
    if (g_allocations == 1) {
        g_allocations = 0;
        return true;
    }
#endif
    g_countAllocations = false;
    return false;
}
