// The AI's small records: a 64-byte pooled record against the same record from new and delete, over a ring of
// live records, and resolving AI handles against reading a plain array of pointers. "per_op" is one allocate
// plus its free, or one resolve; "heap_calls" counts the heap allocations made while measuring (the pool's first
// chunk is made before).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "AI/AIHandleTable.h"
#include "AI/AIPool.h"
#include "MallocCount.h"

namespace aipoolbench {
namespace {

using kesk::vd::ai::AIHandleTable;
using kesk::vd::ai::AIPooled;
using kesk::vd::ai::Information;

constexpr size_t c_window = 256;

struct HeapRecord {
    char bytes[64];
};
struct PooledRecord : AIPooled<PooledRecord, 1024> {
    char bytes[64];
};
static_assert(sizeof(HeapRecord) == 64 && sizeof(PooledRecord) == 64);

void perOp(benchmark::State& state, double opsPerIteration) {
    state.counters["per_op"] = benchmark::Counter(double(state.iterations()) * opsPerIteration,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each step frees the oldest live record and makes a new one.
template <typename R>
void BM_AIRecordChurn(benchmark::State& state) {
    std::vector<R*> live(c_window);
    for (R*& p : live) p = new R;
    size_t next = 0;
    const bool counting = startCountingAllocations();
    for (auto _ : state) {
        delete live[next];
        R* p = new R;
        p->bytes[0] = 1;
        benchmark::DoNotOptimize(p);
        live[next] = p;
        next = (next + 1) % c_window;
    }
    g_countAllocations = false;
    for (R* p : live) delete p;
    perOp(state, 1);
    if (counting) state.counters["heap_calls"] = double(g_allocations);
}
BENCHMARK_TEMPLATE(BM_AIRecordChurn, PooledRecord);
BENCHMARK_TEMPLATE(BM_AIRecordChurn, HeapRecord);

constexpr size_t c_handles = 1000;

// The resolving loop and the pointer loop each start on a 64-byte line. Left where the linker happens to put
// them, a loop that straddles a line runs up to twice as slow: the same pointer loop measured 0.54 and 1.1 ns a
// read in two builds of one source, which says nothing of either side.
#if defined(__GNUC__) && !defined(__clang__)
#define VD_BENCH_ALIGNED_LOOPS __attribute__((optimize("align-loops=64")))
#else
#define VD_BENCH_ALIGNED_LOOPS
#endif

// The objects named by 1,000 handles (or pointers) spread over the table, summed as the AI's users read them.
struct Named {
    std::vector<int64_t> values = std::vector<int64_t>(c_handles, 1);
    Information* object(size_t i) { return reinterpret_cast<Information*>(&values[i]); }
    static int64_t value(const Information* object) { return *reinterpret_cast<const int64_t*>(object); }
};

// Each iteration resolves every handle once and sums what they name, as the AI's users read them.
VD_BENCH_ALIGNED_LOOPS void resolveEach(benchmark::State& state, const AIHandleTable& table,
                                        const std::vector<uint32_t>& handles) {
    for (auto _ : state) {
        int64_t sum = 0;
        for (uint32_t handle : handles)
            if (const Information* object = table.resolve(handle)) sum += Named::value(object);
        benchmark::DoNotOptimize(sum);
    }
    perOp(state, double(c_handles));
}

// A thousand handles churned through the table first. The free list is first in, first out, so the churn leaves
// the next thousand handles on the fresh slots after it, in order and with serial 0: the table at its most
// compact.
void BM_AIHandleResolve(benchmark::State& state) {
    Named named;
    auto table = std::make_unique<AIHandleTable>();
    std::vector<uint32_t> handles;
    for (size_t i = 0; i < c_handles; ++i) table->release(table->allocate(named.object(i)));
    for (size_t i = 0; i < c_handles; ++i) handles.push_back(table->allocate(named.object(i)));
    resolveEach(state, *table, handles);
}
BENCHMARK(BM_AIHandleResolve);

// As a long-running AI's handles are: the table full, a thousand slots freed in no order, and the thousand
// handles then issued on them, so each carries serial 1 and the slots lie scattered over the whole table.
void BM_AIHandleResolveScattered(benchmark::State& state) {
    Named named;
    auto table = std::make_unique<AIHandleTable>();
    std::vector<uint32_t> all;
    for (uint32_t k = 0; k < AIHandleTable::c_slotCount; ++k)
        all.push_back(table->allocate(named.object(k % c_handles)));
    std::shuffle(all.begin(), all.end(), std::mt19937(1));
    for (size_t i = 0; i < c_handles; ++i) table->release(all[i]);
    std::vector<uint32_t> handles;
    for (size_t i = 0; i < c_handles; ++i) handles.push_back(table->allocate(named.object(i)));
    resolveEach(state, *table, handles);
}
BENCHMARK(BM_AIHandleResolveScattered);

VD_BENCH_ALIGNED_LOOPS void BM_PointerArrayRead(benchmark::State& state) {
    Named named;
    std::vector<Information*> pointers;
    for (size_t i = 0; i < c_handles; ++i) pointers.push_back(named.object(i));
    benchmark::DoNotOptimize(pointers.data());
    for (auto _ : state) {
        int64_t sum = 0;
        for (const Information* object : pointers)
            if (object) sum += Named::value(object);
        benchmark::DoNotOptimize(sum);
    }
    perOp(state, double(c_handles));
}
BENCHMARK(BM_PointerArrayRead);

}  // namespace
}  // namespace aipoolbench
