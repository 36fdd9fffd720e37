#pragma once
#include <cstdint>

// Heap allocations the benchmark process has made so far through the global operator new.
uint64_t processAllocationCount();
