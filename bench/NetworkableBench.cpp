#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Net/BitStream.h"
#include "Engine/World/Object.h"
#include "Engine/World/ObjTemplNetworkModule.h"
#include "bench/AllocationCount.h"
#include "support/RestoreGlobal.h"
#include "support/TestNetworkable.h"

// Counts the heap allocations of the whole process through the global operator new; the networkable cycle is
// measured with it.
namespace {
std::atomic<uint64_t> g_operatorNewCalls{0};
}

// The compiler cannot see that the replaced new and delete belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_operatorNewCalls.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size ? size : 1);
    if (!p) std::abort();
    return p;
}
// The form that answers null instead of ending the process, which the AI takes its records with; freed by the
// plain delete above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_operatorNewCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

uint64_t processAllocationCount() { return g_operatorNewCalls.load(); }

namespace {

using namespace nettest;

class PoolClassesModule : public ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override { getMemoryPoolClasses(classes); }
};

// The pools of start-up: the memory-pool classes, the networkable module's init and an object pool, which a run
// installs while it lasts.
MemoryPool* g_objects = nullptr;
bool bringUp() {
    static const bool ready = [] {
        uint32_t poolClass = 0;
        if (!classManager->getDefaultClass(IID_IMemoryPool, poolClass)) {
            IModule* pools = new PoolClassesModule();
            classManager->registerModule(pools);
            pools->release();
            classManager->setDefaultClass(IID_IMemoryPool, CID_MemoryPool);
        }
        g_objects = new MemoryPool();
        g_objects->init(c_objectPoolElementSize, c_objectPoolElementSize * 16, 0);
        auto* module = new ObjTemplNetworkModule();
        module->init();
        module->release();
        return networkablePool && snapshotRingPool;
    }();
    return ready;
}

struct Cycle {
    Cycle() : stream(256) {
        sender = new Object(nullptr);
        receiver = new Object(nullptr);
        out = newTestNetworkable(sender);
        in = newTestNetworkable(receiver);
        testLive = TestLiveState{{1.0f, 2.0f, 3.0f}, 45.0f, 80, false, 3, 0};
        transform = Mat4::identity();
    }
    ~Cycle() {
        out->release();
        in->release();
        sender->release();
        receiver->release();
    }

    // One update: the object moves, is snapshotted, written in full and read on the other side.
    void run(float time) {
        transform.m[3][0] = time * 0.01f;
        sender->setTransform(transform);
        uint32_t mask = 0;
        out->snapshot(mask);
        stream.reset();
        out->write(stream, nullptr, 0xFFFFFFFF, 3, true);
        stream.setMode(io::BitStream::ModeRead);
        in->read(stream, time, false, nullptr, true);
    }

    io::BitStream stream;
    Object* sender;
    Object* receiver;
    TestNetworkable* out;
    TestNetworkable* in;
    Mat4 transform;
};

void BM_NetworkableSnapshotWriteRead(benchmark::State& state) {
    if (!bringUp()) {
        state.SkipWithError("no pools");
        return;
    }
    const vdtest::RestoreGlobal<IAllocator*> keepObjects(objectPool, g_objects);
    Cycle cycle;
    float time = 0.0f;
    cycle.run(time);  // the first read is the reset
    constexpr int c_countedCycles = 100000;
    const uint64_t before = g_operatorNewCalls.load();
    for (int i = 0; i < c_countedCycles; ++i) cycle.run(time += 1.0f);
    const uint64_t allocations = g_operatorNewCalls.load() - before;
    for (auto _ : state) cycle.run(time += 1.0f);
    state.counters["allocations/cycle"] = double(allocations) / c_countedCycles;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NetworkableSnapshotWriteRead);

// The same record bytes copied into a ring entry, compared with the previous one, and moved through the stream.
void BM_PlainRecordCopyCompare(benchmark::State& state) {
    TestRecord ring[16] = {};
    io::BitStream stream(256);
    uint32_t newest = 0;
    uint32_t changed = 0;
    TestRecord live;
    for (auto _ : state) {
        live.position.x += 0.01f;
        const uint32_t next = (newest + 1) % 16;
        std::memcpy(&ring[next], &live, sizeof(TestRecord));
        changed += std::memcmp(&ring[next], &ring[newest], sizeof(TestRecord)) != 0;
        newest = next;
        stream.reset();
        stream.writeBitsFrom(&ring[newest], sizeof(TestRecord) * 8);
        stream.setMode(io::BitStream::ModeRead);
        TestRecord received;
        stream.readBitsInto(&received, sizeof(TestRecord) * 8);
        benchmark::DoNotOptimize(received);
    }
    benchmark::DoNotOptimize(changed);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainRecordCopyCompare);

}  // namespace
