// What a medic's decision costs. BM_MedicDecisionStep/0: one decision step of a soldier bot with the idle behaviour
// alone; /1: with the medic behaviour beside it, among 20 wounded friends within 40 (the medic wins and runs its
// healing plan). "friend_queries_per_step" counts the friendly-unit queries per step (one per full update),
// "heap_calls_per_step" the heap calls of a step after the warm-up (none).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "MallocCount.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBIdle.h"
#include "AI/BBMedicAssist.h"
#include "AI/BBPIdle.h"
#include "AI/BBPMedicAssist.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/UrgencyMerger.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/World/IArmor.h"
#include "support/AIWorld.h"
#include "support/FakeBot.h"
#include "support/NeutralWeapon.h"
#include "support/RestoreGlobal.h"
#include "support/SensingWorld.h"
#include "SeatedPlayer.h"

namespace decisionbench {
namespace {

using kesk::orn2::RefPtr;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using namespace kesk::vd::ai;

// Slot 0 holds the idle behaviour and slot 1 the medic. The same number sizes the bots' behaviour
// count, the merger, the child array and the weights, so these must change together. Run /0 keeps
// two slots and leaves the second without a behaviour.
constexpr uint32_t c_behaviours = 2;
constexpr int c_friends = 20;

// The benchmark library may call this several times with different iteration counts, so each call
// builds its whole world and puts the globals back. Between timed steps it neither moves an object
// nor sets the clock.
void BM_MedicDecisionStep(benchmark::State& state) {
    const bool withMedic = state.range(0) != 0;
    // Declared ahead of the settings, so by reverse destruction the old pointers return only after
    // the settings object is gone.
    vdtest::RestoreGlobal<IAISettings*> keepSettings{aiSettings};
    vdtest::RestoreGlobal<IAISettingsModifier*> keepModifier{aiSettingsModifier};
    AISettings settings;
    settings.setMaxNBots(1);
    settings.setNSides(2);
    settings.setWorldMapSize(1024, 1024);
    testsupport::AIWorld world;
    testsupport::FakeAIClock clock;
    // Declared after the clock, so the global stops pointing at it before the clock is destroyed.
    vdtest::RestoreGlobal<IAITimer*> keepTimer{aiTimer, &clock};
    botsenses::SenseEnvironment environment(clock, *world.main.getEnvironment());
    BotMain::setBehaviourCount(uint8_t(c_behaviours));
    // Later steps rely on this list: the Unit plug-in is cast just below, the Armament one takes
    // the medpack, and the friends' hit points need the armour.
    AITemplate& kind = world.kind("medic", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                            AIObjectPlugInType::Unit, AIObjectPlugInType::Armament},
                                  {"hasArmor 1"});
    kind.addType(ITSoldier);
    static_cast<AITemplateUnit*>(kind.getPlugIn(AIObjectPlugInType::Unit))->m_equipmentType = 0;
    settings.setVehicleBehaviour(0, 0, new BBIdle(0, 0, new BBPIdleInfantery(0), nullptr, nullptr));
    if (withMedic) settings.setVehicleBehaviour(0, 1, new BBMedicAssist(1, 1, new BBPMedicAssist(1), nullptr, nullptr));

    testsupport::NeutralWeapon medpack;
    medpack.weaponTemplate.setHealing(true);
    medpack.weaponTemplate.setStrength(CSTInfantry, 5);
    medpack.weaponTemplate.m_maxRange = 3.0f;
    medpack.ammo = 20;
    const Vec3 at(500, 10, 500);
    IObject* own = world.place("medic", at, 1);
    testsupport::AIWorld::ai(own)->getArmament()->setWeapons({&medpack});
    world.main.getEnvironment()->objectMoved(*testsupport::AIWorld::ai(own));
    for (int i = 0; i < c_friends; ++i) {
        const float angle = 6.2831853f * float(i) / float(c_friends);
        // The friends form a spiral, 18 degrees and one unit further out each time. Friend 0
        // stands 10 away at x 510, friend 5 a quarter turn on at z 515, and friend 19 is 29 away.
        // Each starts beyond the medpack's range of 3.
        const float away = 10.0f + float(i);
        IObject* wounded = world.place("medic", Vec3(at.x + away * std::cos(angle), 10, at.z + away * std::sin(angle)), 1);
        kesk::orn2::world::IArmor* armor = kesk::orn2::world::nearestArmor(wounded);
        armor->setMaxHitPoints(100.0f);
        armor->setHitPoints(50.0f);
        AIObject* ai = testsupport::AIWorld::ai(wounded);
        world.info(ai, 1)->setTemperature(1.0f);
        world.main.getEnvironment()->objectMoved(*ai);
    }

    // The merger and the bot are handed this same array by raw pointer, so it must not be resized
    // and must outlive both.
    std::vector<UrgencyGenerator*> children(c_behaviours, nullptr);
    UrgencyMerger merger{int32_t(c_behaviours), children.data()};
    RefPtr<benchplayers::SeatedPlayer> player = RefPtr<benchplayers::SeatedPlayer>::adopt(new benchplayers::SeatedPlayer());
    player->vehicle = own;
    std::vector<float> weights(c_behaviours, 1.0f);
    BotOrder order{weights.data(), 255};
    auto bot = std::make_unique<BotMain>(new AIPlayerRef(player.get()), 0, nullptr, 1.0f, 0, 0.5f, &order, nullptr,
                                         new BehaviourRecord, nullptr, 1, &merger, children.data());
    bot->updateVehicle(nullptr);
    bot->setupBehaviours();
    double budget = 1.0;
    for (int warmUp = 0; warmUp < 5; ++warmUp) bot->makeDecision(&budget);

    uint64_t steps = 0;
    environment.friendQueries = 0;
    // False means the malloc hook sees nothing; the heap counter is then left out instead of
    // showing a misleading zero.
    const bool counting = startCountingAllocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bot->makeDecision(&budget));
        ++steps;
    }
    // Counting ends before the checks and counters below, whose own allocations would otherwise be
    // charged to the steps.
    g_countAllocations = false;
    if (!bot->hasPlan()) state.SkipWithError("the bot has no plan");
    // The cast also yields null when there is no current behaviour, so a run in which the medic
    // lost is reported as an error, not as a medic timing.
    if (withMedic && !dynamic_cast<BBMedicAssist*>(bot->getCurrentBehaviour()))
        state.SkipWithError("the medic did not win");
    state.counters["friend_queries_per_step"] = double(environment.friendQueries) / double(steps);
    if (counting) state.counters["heap_calls_per_step"] = double(g_allocations) / double(steps);
    state.SetItemsProcessed(int64_t(steps));
    // The bot goes by hand while the behaviour count, merger, children and order it was built with
    // still stand; only then is the shared count cleared.
    bot.reset();
    BotMain::setBehaviourCount(0);
}
BENCHMARK(BM_MedicDecisionStep)->Arg(0)->Arg(1);

}  // namespace
}  // namespace decisionbench
