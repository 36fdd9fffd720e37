#include "MallocCount.h"

#include <cstddef>

bool g_countAllocations = false;
uint64_t g_allocations = 0;

#if VD_BENCH_COUNTS_MALLOC
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* malloc(size_t size) {
    if (g_countAllocations) ++g_allocations;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    if (g_countAllocations) ++g_allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
    if (g_countAllocations) ++g_allocations;
    return __libc_realloc(pointer, size);
}
}
#endif
