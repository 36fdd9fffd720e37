// The change behaviour at run time. BM_ChangeFullUpdate: one full update of a bot on foot among 30 free trucks of
// 4 seats each within 50 m, interleaved in batches with the bare candidate query and its 150 reads (each truck and
// each seat resolved, its position and strength read); "update_ns" and "bare_ns" per pass, their "ratio" (aimed
// within 4), "heap_calls" once the work lists have grown (none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "MallocCount.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBChange.h"
#include "AI/BBPChange.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "AI/IAITimer.h"
#include "AI/InformationPlugIns.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/World/Player.h"
#include "support/AIWorld.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"

namespace changevehiclebench {
namespace {

using kesk::orn2::RefPtr;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using namespace kesk::vd::ai;

constexpr uint32_t c_trucks = 30;
constexpr uint32_t c_seats = 4;

class SeatedPlayer final : public kesk::orn2::world::Player {
public:
    IObject* getVehicle() override { return vehicle; }
    IObject* getDefaultVehicle() override { return soldier; }
    IObject* vehicle = nullptr;
    IObject* soldier = nullptr;
};

// A bot on foot at the centre of a ring of trucks, each with its seats.
struct Ring {
    Ring() {
        settings.setMaxNBots(1);
        settings.setNSides(2);
        world.kind("walker", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile, AIObjectPlugInType::Unit})
            .m_types = int32_t(1u << ITSoldier);
        AITemplate& seat = world.kind("seat", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
        seat.m_secondary = true;
        std::vector<std::string> seats(c_seats, "addTemplate seat");
        AITemplate& truck = world.kind("truck", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                                 AIObjectPlugInType::Unit},
                                       seats, "Bundle");
        truck.m_types = int32_t((1u << ITGround) | (1u << ITMobile));
        for (AITemplate* t : {&seat, &truck})
            static_cast<AITemplateUnit*>(t->getPlugIn(AIObjectPlugInType::Unit))->m_battleStrength[CSTInfantry] = 10;

        player = RefPtr<SeatedPlayer>::adopt(new SeatedPlayer());
        player->soldier = world.place("walker", Vec3(500.0f, 0.0f, 500.0f), 1);
        player->vehicle = player->soldier;
        for (uint32_t i = 0; i < c_trucks; ++i) {
            const float angle = float(i) * 0.2094395f;
            trucks.push_back(world.place("truck", Vec3(500.0f + 30.0f * std::cos(angle), 0.0f,
                                                       500.0f + 30.0f * std::sin(angle)), 1));
        }
    }

    testsupport::AIWorld world;
    testsupport::FakeAIClock clock;
    vdtest::RestoreGlobal<IAITimer*> keepTimer{aiTimer, &clock};
    AISettings settings;
    RefPtr<SeatedPlayer> player;
    std::vector<IObject*> trucks;
};

// The query the update starts from, and one read of every truck and seat it answers.
float bareRead(std::vector<uint32_t>& found, const Vec3& at, Bot& bot, AIHandleTable& table) {
    aiEnvironment->findVehicleCandidates(found, at, &bot);
    float sum = 0.0f;
    for (const uint32_t handle : found) {
        const Information* truck = table.resolve(handle);
        if (!truck) continue;
        AIObject* object = truck->getObject();
        int32_t walk = -1;
        for (AIObject* part = object; part; part = part == object ? object->getFirstPart(walk) : object->getNextPart(walk)) {
            const Information* info = table.resolve(part->getInformationHandle(1));
            if (!info) break;
            const Vec3 p = info->getPosition();
            sum += p.x + p.z + float(info->getUnit()->getSource().getTemplate().m_battleStrength[CSTInfantry]);
        }
    }
    return sum;
}

void BM_ChangeFullUpdate(benchmark::State& state) {
    constexpr int c_batch = 16;
    using Clock = std::chrono::steady_clock;
    Ring ring;
    std::vector<float> weights(1, 1.0f);
    BotOrder order{weights.data(), 255};
    BotMain bot(new AIPlayerRef(ring.player.get()), 0, nullptr, 1.0f, 0, 0.5f, &order, nullptr, new BehaviourRecord,
                nullptr, 1, nullptr, nullptr);
    AIObject* own = testsupport::AIWorld::ai(ring.player->soldier);
    bot.setAIHandle(own->getInformationHandle(1));
    BBChange behaviour(0, 0, new BBPChange(0), nullptr, nullptr);
    ring.clock.time = 100.0f;
    std::vector<uint32_t> found;
    const Vec3 at = own->getPosition();
    if (bareRead(found, at, bot, ring.world.table) == 0.0f || found.size() != c_trucks)
        state.SkipWithError("the query does not find every truck");
    if (!(behaviour.updateUrge(&bot, true, 1.0f) > 0.0f)) state.SkipWithError("no truck is chosen");

    double update = 0.0;
    double bare = 0.0;
    uint64_t passes = 0;
    uint64_t calls = 0;
    for (auto _ : state) {
        const bool counting = startCountingAllocations();
        const auto start = Clock::now();
        for (int i = 0; i < c_batch; ++i) benchmark::DoNotOptimize(behaviour.updateUrge(&bot, true, 1.0f));
        const auto middle = Clock::now();
        g_countAllocations = false;
        if (counting) calls += g_allocations;
        for (int i = 0; i < c_batch; ++i) benchmark::DoNotOptimize(bareRead(found, at, bot, ring.world.table));
        const auto end = Clock::now();
        update += std::chrono::duration<double, std::nano>(middle - start).count();
        bare += std::chrono::duration<double, std::nano>(end - middle).count();
        passes += c_batch;
    }
    state.counters["update_ns"] = update / double(passes);
    state.counters["bare_ns"] = bare / double(passes);
    state.counters["ratio"] = bare > 0.0 ? update / bare : 0.0;
    state.counters["heap_calls"] = double(calls);
    state.SetItemsProcessed(int64_t(passes));
}
BENCHMARK(BM_ChangeFullUpdate);

}  // namespace
}  // namespace changevehiclebench
