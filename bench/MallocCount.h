#pragma once
#include <cstdint>

// Counts the heap allocations made while `g_countAllocations` is raised: the executable's malloc stands in front
// of the C library's one. Instrumented builds have their own allocator and count nothing.
#if defined(__SANITIZE_ADDRESS__)
#define VD_BENCH_COUNTS_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VD_BENCH_COUNTS_MALLOC 0
#endif
#endif
#ifndef VD_BENCH_COUNTS_MALLOC
#define VD_BENCH_COUNTS_MALLOC 1
#endif

extern bool g_countAllocations;
extern uint64_t g_allocations;

// Starts counting from zero. False when this build's hook does not see allocations, so a count would say nothing.
bool startCountingAllocations();
