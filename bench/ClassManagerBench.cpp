// Object creation through the class manager over a few hundred registered classes, by id and by dotted name,
// against calling the factory directly. Each iteration creates one object and releases it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"

namespace classmanagerbench {
namespace {

using namespace kesk::orn2;

constexpr uint32_t c_classCount = 300;
constexpr uint32_t IID_IBenchObject = 7101;

class BenchObject : public IBase {
    VD_IMPLEMENT_REFCOUNT

public:
    IBase* queryInterface(uint32_t iid) override {
        return (iid == IID_IBase || iid == IID_IBenchObject) ? interfaceOf<IBase>(this) : nullptr;
    }

private:
    ~BenchObject() override = default;
};

// Scattered 32-bit ids, as the io area uses, and names of the engine's dotted form.
uint32_t classIdAt(uint32_t i) { return 0x9E3779B9u * (i + 1); }
std::string classNameAt(uint32_t i) { return "kesk.orn2.bench.Object.Variant" + std::to_string(i); }

class BenchModule : public IModule {
    VD_IMPLEMENT_REFCOUNT

public:
    IBase* queryInterface(uint32_t iid) override {
        return (iid == IID_IBase || iid == IID_IClassServer || iid == IID_IModule) ? interfaceOf<IModule>(this)
                                                                                  : nullptr;
    }
    void getClasses(std::vector<ClassInfo>& classes) override {
        for (uint32_t i = 0; i < c_classCount; ++i)
            classes.push_back({classIdAt(i), classNameAt(i), &createObject<BenchObject>});
    }
    void getSingletons(std::vector<SingletonInfo>&) override {}
    bool init() override { return true; }
    bool shutdown() override { return true; }

private:
    ~BenchModule() override = default;
};

struct Registry {
    ClassManager* manager = new ClassManager();
    std::vector<uint32_t> order;
    std::vector<std::string> names;

    Registry() {
        BenchModule* module = new BenchModule();
        manager->registerModule(module);
        module->release();
        // Visit the classes in a shuffled order so no lookup is helped by the one before it.
        for (uint32_t i = 0; i < c_classCount; ++i) order.push_back(i);
        std::shuffle(order.begin(), order.end(), std::mt19937(1973272912u));
        for (uint32_t i : order) names.push_back(classNameAt(i));
    }
    ~Registry() { manager->release(); }
};

void BM_ClassManagerCreateInstance(benchmark::State& state) {
    Registry r;
    std::vector<uint32_t> ids;
    for (uint32_t i : r.order) ids.push_back(classIdAt(i));
    size_t next = 0;
    for (auto _ : state) {
        IBase* object = r.manager->createInstance(ids[next], IID_IBenchObject, 0);
        benchmark::DoNotOptimize(object);
        object->release();
        if (++next == ids.size()) next = 0;
    }
}
BENCHMARK(BM_ClassManagerCreateInstance);

void BM_ClassManagerCreateInstanceByName(benchmark::State& state) {
    Registry r;
    size_t next = 0;
    for (auto _ : state) {
        IBase* object = r.manager->createInstanceByName(r.names[next], IID_IBenchObject, 0);
        benchmark::DoNotOptimize(object);
        object->release();
        if (++next == r.names.size()) next = 0;
    }
}
BENCHMARK(BM_ClassManagerCreateInstanceByName);

// The floor: the same factory called directly, so the figures above show what the lookup adds.
void BM_ClassManagerDirectFactory(benchmark::State& state) {
    ClassFactory factory = &createObject<BenchObject>;
    benchmark::DoNotOptimize(factory);
    for (auto _ : state) {
        IBase* object = factory(IID_IBenchObject, 0);
        benchmark::DoNotOptimize(object);
        object->release();
    }
}
BENCHMARK(BM_ClassManagerDirectFactory);

}  // namespace
}  // namespace classmanagerbench
