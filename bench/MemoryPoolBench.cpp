// Pool allocate/free against the C heap, on two patterns: a steady churn over a window of live elements, and
// filling many elements then freeing them all. "per_op" is the time of one allocate plus its free.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Engine/Core/MemoryPool.h"

namespace memorypoolbench {
namespace {

using namespace kesk::orn2;

constexpr uint32_t c_elementSize = 64;
constexpr uint32_t c_elementsPerBlock = 1024;
constexpr size_t c_window = 256;

struct PoolAllocator {
    MemoryPool* pool = new MemoryPool();
    PoolAllocator() { pool->init(c_elementSize, c_elementSize * c_elementsPerBlock, 0); }
    ~PoolAllocator() { pool->release(); }
    void* allocate() { return pool->allocate(c_elementSize); }
    void free(void* p) { pool->free(p); }
};

struct IndexableAllocator {
    MemoryPoolIndexable* pool = new MemoryPoolIndexable();
    IndexableAllocator() { pool->init(c_elementSize, c_elementsPerBlock, 0); }
    ~IndexableAllocator() { pool->release(); }
    void* allocate() { return pool->allocate(c_elementSize); }
    void free(void* p) { pool->free(p); }
};

struct HeapAllocator {
    void* allocate() { return std::malloc(c_elementSize); }
    void free(void* p) { std::free(p); }
};

void perOp(benchmark::State& state, double opsPerIteration) {
    state.counters["per_op"] = benchmark::Counter(double(state.iterations()) * opsPerIteration,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A ring of live elements: each step frees the oldest and allocates a new one.
template <typename A>
void BM_PoolChurn(benchmark::State& state) {
    A allocator;
    std::vector<void*> live(c_window);
    for (void*& p : live) p = allocator.allocate();
    size_t next = 0;
    for (auto _ : state) {
        allocator.free(live[next]);
        void* p = allocator.allocate();
        *static_cast<volatile char*>(p) = 1;
        benchmark::DoNotOptimize(p);
        live[next] = p;
        next = (next + 1) % c_window;
    }
    for (void* p : live) allocator.free(p);
    perOp(state, 1);
}

// Allocates state.range(0) elements, then frees them all in allocation order. Past one block the pool chains;
// the chain stays between iterations, as it does in a running server.
template <typename A>
void BM_PoolFillThenFree(benchmark::State& state) {
    A allocator;
    const size_t count = size_t(state.range(0));
    std::vector<void*> held(count);
    for (auto _ : state) {
        for (void*& p : held) {
            p = allocator.allocate();
            *static_cast<volatile char*>(p) = 1;
        }
        benchmark::DoNotOptimize(held.data());
        for (void* p : held) allocator.free(p);
        benchmark::ClobberMemory();
    }
    perOp(state, double(count));
}

BENCHMARK_TEMPLATE(BM_PoolChurn, PoolAllocator)->Name("BM_PoolChurn/MemoryPool");
BENCHMARK_TEMPLATE(BM_PoolChurn, IndexableAllocator)->Name("BM_PoolChurn/MemoryPoolIndexable");
BENCHMARK_TEMPLATE(BM_PoolChurn, HeapAllocator)->Name("BM_PoolChurn/malloc");
BENCHMARK_TEMPLATE(BM_PoolFillThenFree, PoolAllocator)->Name("BM_PoolFillThenFree/MemoryPool")->Arg(1024)->Arg(4096);
BENCHMARK_TEMPLATE(BM_PoolFillThenFree, IndexableAllocator)
    ->Name("BM_PoolFillThenFree/MemoryPoolIndexable")
    ->Arg(1024)
    ->Arg(4096);
BENCHMARK_TEMPLATE(BM_PoolFillThenFree, HeapAllocator)->Name("BM_PoolFillThenFree/malloc")->Arg(1024)->Arg(4096);

}  // namespace
}  // namespace memorypoolbench
