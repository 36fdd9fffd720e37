// One bot's decision step over 30 behaviours in 3 groups of 10, on the AI's view of a small world, with the AI
// clock the bench moves: each full evaluation costs 0.1 ms of it, a cheap one nothing, so the budget's end is
// exact. "overrun_evaluations" is how far past its budget the worst step ran, in full evaluations (at most one:
// the full phase stops at the first behaviour after the budget's end, and the rest phase is cheap);
// "full_per_step" the full evaluations a step made on average; "allocs_per_step" the heap allocations a step made
// once the groups had reached their sizes (none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "AI/AIPlayerRef.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotBehaviour.h"
#include "AI/BotMain.h"
#include "AI/IAITimer.h"
#include "AI/UrgencyMerger.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/World/Player.h"
#include "support/AIWorld.h"
#include "support/BotFakes.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"
#include "SeatedPlayer.h"

namespace botdecisionbench {
namespace {

using kesk::orn2::RefPtr;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using namespace kesk::vd::ai;

constexpr uint32_t c_behaviours = 30;
constexpr double c_fullCost = 0.0001;
constexpr double c_budget = 0.00055;

using benchplayers::SeatedPlayer;

// A behaviour whose full evaluation moves the AI clock on by its cost.
class CostlyBehaviour final : public BotBehaviour {
public:
    CostlyBehaviour(uint8_t id, uint8_t group, testsupport::FakeAIClock& clock, BAPStatement* plan)
        : BotBehaviour(id, group), m_clock(clock), m_plan(plan) {}
    float getUrgency(Bot*) override { return m_urgency; }
    float getCommittedUrgency(Bot*) override { return m_committed; }
    float commitUrgency(Bot*) override { return m_committed = m_urgency; }
    bool getFlag(Bot*) override { return false; }
    bool hasChanged(Bot*, float, float) override { return false; }
    bool needsEvaluation(Bot*, float, float) override { return false; }
    UrgencyGenerator* getSelected() override { return this; }
    void reset(Bot*) override {}
    float updateUrge(Bot*, bool full, float weight) override {
        if (full) m_clock.wallClock += c_fullCost;
        m_urgency = weight * float(m_id + 1) * 0.01f;
        return m_urgency;
    }
    BAPStatement* getPlan(Bot*) override { return m_plan; }
    bool isApplicable(Information*) override { return true; }

private:
    testsupport::FakeAIClock& m_clock;
    BAPStatement* m_plan;
    float m_urgency = 0.0f;
    float m_committed = 0.0f;
};

void BM_BotDecisionStep(benchmark::State& state) {
    testsupport::AIWorld world;
    testsupport::FakeAIClock clock;
    vdtest::RestoreGlobal<IAITimer*> keepTimer{aiTimer, &clock};
    AISettings settings;
    BotMain::setBehaviourCount(uint8_t(c_behaviours));
    AITemplate& kind = world.kind("tank", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
    static_cast<AITemplateUnit*>(kind.getPlugIn(AIObjectPlugInType::Unit))->m_equipmentType = 0;
    testsupport::FakePlan plan;
    for (uint32_t id = 0; id < c_behaviours; ++id)
        settings.setVehicleBehaviour(0, int32_t(id), new CostlyBehaviour(uint8_t(id), uint8_t(id / 10), clock, &plan));
    auto player = RefPtr<SeatedPlayer>::adopt(new SeatedPlayer());
    player->vehicle = world.place("tank", Vec3(), 1);
    std::vector<UrgencyGenerator*> children(c_behaviours, nullptr);
    UrgencyMerger merger(int32_t(c_behaviours), children.data());
    std::vector<float> weights(c_behaviours, 1.0f);
    BotOrder order{weights.data(), 255};
    BotMain bot(new AIPlayerRef(player.get()), 0, nullptr, 1.0f, 0, 0.5f, &order, nullptr, new BehaviourRecord,
                nullptr, 1, &merger, children.data());
    bot.updateVehicle(nullptr);
    bot.setupBehaviours();
    double budget = c_budget;
    for (int warmUp = 0; warmUp < 20; ++warmUp) bot.makeDecision(&budget);

    double worst = 0.0;
    uint64_t full = 0;
    uint64_t steps = 0;
    const uint64_t allocationsBefore = processAllocationCount();
    for (auto _ : state) {
        const double start = clock.wallClock;
        full += bot.makeDecision(&budget);
        worst = std::max(worst, clock.wallClock - start);
        ++steps;
    }
    const uint64_t allocations = processAllocationCount() - allocationsBefore;
    state.counters["overrun_evaluations"] = (worst - c_budget) / c_fullCost;
    state.counters["full_per_step"] = double(full) / double(steps);
    state.counters["allocs_per_step"] = double(allocations) / double(steps);
    if (worst > c_budget + c_fullCost * 1.0001) state.SkipWithError("a step ran past its budget by more than one");
    if (allocations > 0) state.SkipWithError("a decision step allocated");
    bot.setCurrentPlan(nullptr);
    BotMain::setBehaviourCount(0);
}
BENCHMARK(BM_BotDecisionStep);

}  // namespace
}  // namespace botdecisionbench
