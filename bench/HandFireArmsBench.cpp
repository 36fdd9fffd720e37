// The spread update every soldier's drawn weapon runs at each input update, for 64 players, against a bare loop of
// the same accumulator arithmetic, and its heap allocations (the limit is none).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/ObjTemplVDModule.h"
#include "Engine/World/Soldier/IFiringSoldier.h"
#include "Engine/World/Weapons/HandFireArms.h"
#include "Engine/World/Weapons/HandFireArmsTemplate.h"
#include "MallocCount.h"
#include "support/VehicleWorld.h"

namespace handfirearmsbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// A multiple of 8, which fixes the firing pattern in `Squad::update`: the same weapons fire in
// each round.
constexpr int c_players = 64;
// Divides evenly by 64, so one timed pass gives each weapon exactly 15,625 updates.
constexpr int c_updates = 1000000;

// A template answering the soldier's class id.
class SoldierClass final : public IObjectTemplate {
public:
    // The counts are constants and free nothing: the one instance is a member of `Squad` and lives
    // as long as it does.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return nullptr; }
    uint32_t getClassId() override { return CID_VDSoldierTemplate; }
    void setName(const std::string&) override {}
    const std::string& getName() const override { return m_name; }
    void setId(uint32_t) override {}
    uint32_t getId() const override { return 0; }
    uint32_t getFlags() const override { return 0; }
    void setFlags(uint32_t, uint32_t) override {}
    IObjectTemplate* queryClass(uint32_t) override { return nullptr; }
    IObject* createObject() override { return nullptr; }
    void setComponent(uint32_t, IBase*) override {}
    IBase* queryComponent(uint32_t) override { return nullptr; }
    void preCache() override {}
    void setCullRadiusScale(float) override {}
    float getCullRadiusScale() const override { return 1.0f; }
    bool saveAsScript(io::IStream*) override { return true; }
    void setNetworkableInfo(const std::string&) override {}
    const std::string& getNetworkableInfo() const override { return m_name; }

private:
    std::string m_name = "soldier";
};

// A running, turning, crouching soldier as his weapon reads him.
class Runner final : public BCompositeObject<IObject>, public IFiringSoldier {
public:
    // All four controls are marked present and held at 0.5, the same values the bare loop takes as
    // its input.
    explicit Runner(SoldierClass* t) : BCompositeObject<IObject>(t) {
        for (uint32_t id : {io::c_PIThrottle, io::c_PIYaw, io::c_PIMouseLookX, io::c_PIMouseLookY}) {
            input.setPresent(id, true);
            input.m_values[id] = 0.5f;
        }
    }
    // Counting is inert here as well; `~Squad` deletes the runners itself.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    void releaseSelf() override {}
    // Only the two object interfaces are answered; any other id gets null, `IFiringSoldier`
    // included.
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    int32_t getWeaponStance() override { return 1; }
    // Points into the runner itself, so the input is valid only while the runner lives.
    const kesk::vd::PlayerInput* getWeaponInput() override { return &input; }

    kesk::vd::PlayerInput input;
};

// Owns the runners through raw pointers and takes the weapons down by hand, so the destructor's
// order matters. `world` is declared first and is therefore built before, and destroyed after, the
// other members.
struct Squad {
    Squad() : world(1024) {
        auto* module = new ObjTemplVDModule();
        classManager->registerModule(module);
        module->init();
        m_module = module;
        // One template serves all 64 weapons, so its deviation settings are made once, before the
        // first weapon is created.
        auto* t = dynamic_cast<HandFireArmsTemplate*>(world.templates->createTemplateByTypeName("HandFireArms", "rifle"));
        t->setSpeedDev(0.4f, 0.02f, 0.01f, 0.001f);
        t->setTurnDev(0.4f, 0.01f, 0.01f, 0.001f);
        t->setMiscDev(0.2f, 0.01f, 0.0005f);
        t->setDevMod(1.0f, 0.5f, 0.25f);
        t->setFireDev(0.05f, 0.01f, 0.005f);
        for (int i = 0; i < c_players; ++i) {
            runners.push_back(new Runner(&soldierClass));
            auto* w = dynamic_cast<HandFireArms*>(t->createObject());
            w->init();
            // Carried: the soldier is the root of its tree.
            w->setParent(runners.back());
            weapons.push_back(w);
        }
    }
    // Weapons are detached before the runners go, so none is left with a deleted parent. The
    // object manager is then emptied while the module is still up, and the module is shut down and
    // released last.
    ~Squad() {
        for (HandFireArms* w : weapons) {
            w->setParent(nullptr);
            w->destroy();
        }
        for (Runner* r : runners) delete r;
        world.objects->removeAllObjects();
        world.objects->deleteKilledObjects();
        m_module->shutdown();
        m_module->release();
    }
    void update(int calls) {
        // Each call starts again at weapon 0. As 64 is a multiple of 8, weapons 0, 8, 16 and so on
        // to 56 are passed true at every turn and the other 56 never are.
        for (int i = 0; i < calls; ++i) weapons[static_cast<size_t>(i % c_players)]->updateDeviation((i & 7) == 0);
    }

    testsupport::VehicleWorld world;
    SoldierClass soldierClass;
    std::vector<Runner*> runners;
    std::vector<HandFireArms*> weapons;
    ObjTemplVDModule* m_module = nullptr;
};

// 10^6 spread updates over the 64 weapons, per update.
void BM_HandWeaponSpreadUpdate(benchmark::State& state) {
    // Built outside the timed loop, so set-up is not measured; the spreads carry over from one
    // iteration to the next.
    Squad squad;
    for (auto _ : state) {
        squad.update(c_updates);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_updates);
    state.counters["speed_dev"] = squad.weapons.front()->getSpeedDev();
    // Written as a negated comparison so that a NaN fails too.
    if (!(squad.weapons.front()->getSpeedDev() > 0.0f)) state.SkipWithError("the spread did not grow");
}
BENCHMARK(BM_HandWeaponSpreadUpdate)->Unit(benchmark::kMillisecond);

// What it is weighed against: the same three accumulators and the total, on plain numbers, 10^6 times.
struct BareSpread {
    float speed = 0.0f, turn = 0.0f, misc = 0.0f, fire = 0.0f, total = 0.0f;
};

// Moves one accumulator a step. With no addition it only decays, down to zero; at or above the
// bound it decays but not below the bound; otherwise it gains and decays, clamped to both ends.
// For the speed values below, add 0.015, m 0.5 and inv 2 give +0.0075 - 0.002 = +0.0055 a step,
// reaching the bound of 0.4 * 0.5 = 0.2 after about 37 steps and holding there.
void bareAccumulate(float& acc, float add, float decrease, float maximum, float m, float inv) {
    const float bound = maximum * m;
    if (add == 0.0f) {
        acc -= decrease * inv;
        if (acc < 0.0f) acc = 0.0f;
    } else if (acc >= bound) {
        acc -= decrease * inv;
        if (acc < bound) acc = bound;
    } else {
        acc = acc + add * m - decrease * inv;
        if (acc > bound)
            acc = bound;
        else if (acc < 0.0f)
            acc = 0.0f;
    }
}

void BM_BareSpreadArithmetic(benchmark::State& state) {
    std::array<BareSpread, c_players> spreads{};
    std::array<float, 4> input{0.5f, 0.5f, 0.5f, 0.5f};
    // Lets the array's address escape, so the compiler cannot treat the four inputs as known
    // constants and fold the arithmetic away.
    benchmark::DoNotOptimize(input.data());
    // Equal to the second value the squad passes to `setDevMod`.
    const float m = 0.5f;
    for (auto _ : state) {
        for (int i = 0; i < c_updates; ++i) {
            BareSpread& s = spreads[static_cast<size_t>(i % c_players)];
            const float inv = 1.0f / m;
            // Speed adds a fixed amount for each input above 0.01, whatever its size, while turn
            // below scales with the input: 0.5 * 0.01 * 0.5 = 0.0025 for each axis.
            const float speed = (input[0] > 0.01f ? 0.02f * m : 0.0f) + (input[1] > 0.01f ? 0.01f * m : 0.0f);
            const float turn = (input[2] > 0.01f ? input[2] * 0.01f * m : 0.0f) +
                               (input[3] > 0.01f ? input[3] * 0.01f * m : 0.0f);
            // The same one-in-eight pattern as `Squad::update`.
            const float fired = (i & 7) == 0 ? 0.01f * m : 0.0f;
            bareAccumulate(s.speed, speed, 0.001f, 0.4f, m, inv);
            bareAccumulate(s.turn, turn, 0.001f, 0.4f, m, inv);
            bareAccumulate(s.misc, fired, 0.0005f, 0.2f, m, inv);
            s.fire -= inv * 0.005f;
            if (s.fire < 0.0f) s.fire = 0.0f;
            s.total = s.fire + s.speed + s.turn + s.misc;
        }
        // Makes the results observable, so the loop's stores cannot be dropped as dead.
        benchmark::DoNotOptimize(spreads.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_updates);
}
BENCHMARK(BM_BareSpreadArithmetic)->Unit(benchmark::kMillisecond);

// The heap allocations of 100,000 spread updates (the limit is none).
void BM_HandWeaponSpreadAllocations(benchmark::State& state) {
    Squad squad;
    // Gives each weapon one update before counting starts, so allocations made only on a first
    // update are left out. The benchmark's time covers just this pass.
    for (auto _ : state) squad.update(c_players);
    // Without a working hook a count of zero would prove nothing, so the run is reported as an
    // error instead.
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        return;
    }
    squad.update(100000);
    // Counting stops before the counter is stored, since adding an entry to `state.counters` can
    // itself allocate.
    g_countAllocations = false;
    state.counters["allocations"] = double(g_allocations);
    if (g_allocations != 0) state.SkipWithError("a spread update allocated");
}
// One iteration is fixed, so the library does not repeat the warm-up pass to fill its minimum
// time.
BENCHMARK(BM_HandWeaponSpreadAllocations)->Iterations(1);

}  // namespace
}  // namespace handfirearmsbench
