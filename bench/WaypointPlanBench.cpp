// BM_WaypointPlanUnchanged: a waypoint builder (argument 0 the soldier's, 1 the ground vehicles') asked for the
// plan of a bot whose list has not changed (it hands back the running plan), interleaved in batches with a bare read of the list's changed flag, in the
// same run: "plan_ns" and "flag_ns" per call, their "ratio", and the "heap_calls" of the builder's calls (none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "MallocCount.h"
#include "AI/AIPlayerRef.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBMoveTo.h"
#include "AI/BBPGotoWaypoint.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "AI/IAITimer.h"
#include "AI/UrgencyMerger.h"
#include "AI/WaypointList.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/World/Player.h"
#include "support/AIWorld.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"
#include "SeatedPlayer.h"

namespace waypointplanbench {
namespace {

using kesk::orn2::RefPtr;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using namespace kesk::vd::ai;

using benchplayers::SeatedPlayer;

// Sets up one bot with one behaviour and lets it decide once, so that a plan is running. The timed
// part then calls the builder directly, 256 times a batch, and nothing moves the bot or touches
// its list in between.
void BM_WaypointPlanUnchanged(benchmark::State& state) {
    constexpr int c_batch = 256;
    using Clock = std::chrono::steady_clock;
    testsupport::AIWorld world;
    testsupport::FakeAIClock clock;
    // Declared after `clock`, so it is destroyed first and the fake clock outlives the swap of the
    // global timer.
    vdtest::RestoreGlobal<IAITimer*> keepTimer{aiTimer, &clock};
    AISettings settings;
    settings.setMaxNBots(1);
    settings.setNBehaviours(1);
    AITemplate& kind = world.kind("walker", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                             AIObjectPlugInType::Unit});
    kind.addPlugIn(std::make_shared<AITemplateControlInfo>());
    static_cast<AITemplateMobile*>(kind.getPlugIn(AIObjectPlugInType::Mobile))->m_maxSpeed = 4.0f;
    static_cast<AITemplateUnit*>(kind.getPlugIn(AIObjectPlugInType::Unit))->m_equipmentType = 0;
    // Kept as a raw pointer beside the behaviour that receives it, because the timed loop calls
    // this same builder.
    BBPGotoWaypoint* builder = nullptr;
    if (state.range(0) == 0)
        builder = new BBPGotoWaypointSoldier(0);
    else
        builder = new BBPGotoWaypoint2d(0);
    settings.setVehicleBehaviour(0, 0, new BBMoveTo(0, 0, builder, nullptr, nullptr));

    // The merger and the bot both get the address of this one-element array, so it must outlive
    // them and must not be resized.
    std::vector<UrgencyGenerator*> children(1, nullptr);
    UrgencyMerger merger{1, children.data()};
    RefPtr<SeatedPlayer> player = RefPtr<SeatedPlayer>::adopt(new SeatedPlayer());
    player->vehicle = world.place("walker", Vec3(0.0f, 0.0f, 0.0f), 1);
    std::vector<float> weights(1, 1.0f);
    BotOrder order{weights.data(), 255};
    {
        // The enclosing block ends the bot before the merger, weights, order and player it was
        // given pointers to.
        BotMain bot(new AIPlayerRef(player.get()), 0, nullptr, 1.0f, 0, 0.5f, &order, nullptr, new BehaviourRecord,
                    nullptr, 1, &merger, children.data());
        bot.updateVehicle(nullptr);
        bot.setupBehaviours();
        bot.setWaypointList(new WPMoveTo(5.0f, 0, std::list<Vec3>{Vec3(300.0f, 0.0f, 300.0f)}, -1));
        double budget = 1.0;
        // The running plan is read only after this call; it is the reference that each later
        // answer of the builder is compared with.
        bot.makeDecision(&budget);
        BAPStatement* running = bot.getCurrentPlan();
        WaypointList* list = bot.getWaypointList();
        if (!running || !bot.hasPlan()) {
            state.SkipWithError("the bot has no waypoint plan");
            return;
        }
        double plan = 0.0;
        double flag = 0.0;
        uint64_t calls = 0;
        uint64_t heapCalls = 0;
        bool same = true;
        for (auto _ : state) {
            // Counting is switched on before the first time stamp, so the switch itself is not
            // part of the plan time.
            const bool counting = startCountingAllocations();
            const auto start = Clock::now();
            for (int i = 0; i < c_batch; ++i) {
                BAPStatement* handed = builder->generatePlan(&bot);
                // Stays false after a single mismatch; the result is checked after the loop, so no
                // error handling sits in the timed batch.
                same = same && handed == running;
                benchmark::DoNotOptimize(handed);
            }
            const auto middle = Clock::now();
            g_countAllocations = false;
            if (counting) heapCalls += g_allocations;
            for (int i = 0; i < c_batch; ++i) {
                benchmark::DoNotOptimize(list->m_changed);
                // Makes the compiler assume memory has changed, so the flag is loaded again on
                // each pass instead of once for the batch.
                benchmark::ClobberMemory();
            }
            const auto end = Clock::now();
            plan += std::chrono::duration<double, std::nano>(middle - start).count();
            flag += std::chrono::duration<double, std::nano>(end - middle).count();
            calls += c_batch;
        }
        if (!same) state.SkipWithError("the builder did not hand back the running plan");
        state.counters["plan_ns"] = plan / double(calls);
        state.counters["flag_ns"] = flag / double(calls);
        state.counters["ratio"] = flag > 0.0 ? plan / flag : 0.0;
        // A total over all batches, unlike the two times, which are divided by the number of
        // calls.
        state.counters["heap_calls"] = double(heapCalls);
    }
}
BENCHMARK(BM_WaypointPlanUnchanged)->Arg(0)->Arg(1);

}  // namespace
}  // namespace waypointplanbench
