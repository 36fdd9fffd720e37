#pragma once
#include <cstdint>

// The heap allocations made while `counting` is raised, as the malloc hook of the benchmark executable counts
// them (ArmorBench.cpp). Instrumented builds have their own allocator and count nothing.
namespace benchalloc {

inline bool counting = false;
inline uint64_t count = 0;

}  // namespace benchalloc
