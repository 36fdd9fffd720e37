// The change behaviour at run time. BM_ChangeFullUpdate: one full update of a bot on foot among 30 free trucks of
// 4 seats each within 50 m, interleaved in batches with the bare candidate query and its 150 reads (each truck and
// each seat resolved, its position and strength read); "update_ns" and "bare_ns" per pass, their "ratio" (aimed
// within 4), "heap_calls" once the work lists have grown (none; left out where this build cannot count).
// BM_ChangeCheapUpdate: the light update of the same bot driving one of the trucks ("cheap_ns") against what it
// is made of, timed apart: the test whether the bot may get out ("dismount_ns", which gathers the objects below
// it) and the scores of the two places it weighs, the truck held and the soldier on foot ("two_scores_ns"); their
// "ratio" (cheap over the sum) is about 1 when only those two places are scored and the 30 trucks play no part.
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
#include "AI/VehicleChangeHelper.h"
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

constexpr int c_batch = 16;

// Nanoseconds for a batch of calls.
template <typename Work>
double batch(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < c_batch; ++i) benchmark::DoNotOptimize(work());
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// The heap calls of the batches it times; reported only where this build can count them.
struct HeapCount {
    template <typename Work>
    double timed(Work&& work) {
        counted = startCountingAllocations() && counted;
        const double nanoseconds = batch(work);
        g_countAllocations = false;
        calls += g_allocations;
        return nanoseconds;
    }
    void report(benchmark::State& state) const {
        if (counted) state.counters["heap_calls"] = double(calls);
    }

    uint64_t calls = 0;
    bool counted = true;
};

// A bot of the ring's player, holding its soldier on foot.
struct RingBot {
    explicit RingBot(Ring& ring)
        : order{weights.data(), 255},
          bot(new AIPlayerRef(ring.player.get()), 0, nullptr, 1.0f, 0, 0.5f, &order, nullptr, new BehaviourRecord,
              nullptr, 1, nullptr, nullptr) {
        bot.setAIHandle(testsupport::AIWorld::ai(ring.player->soldier)->getInformationHandle(1));
    }

    std::vector<float> weights = std::vector<float>(1, 1.0f);
    BotOrder order;
    BotMain bot;
};

void BM_ChangeFullUpdate(benchmark::State& state) {
    Ring ring;
    RingBot walker(ring);
    BotMain& bot = walker.bot;
    AIObject* own = testsupport::AIWorld::ai(ring.player->soldier);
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
    HeapCount heap;
    for (auto _ : state) {
        update += heap.timed([&] { return behaviour.updateUrge(&bot, true, 1.0f); });
        bare += batch([&] { return bareRead(found, at, bot, ring.world.table); });
        passes += c_batch;
    }
    state.counters["update_ns"] = update / double(passes);
    state.counters["bare_ns"] = bare / double(passes);
    state.counters["ratio"] = bare > 0.0 ? update / bare : 0.0;
    heap.report(state);
    state.SetItemsProcessed(int64_t(passes));
}
BENCHMARK(BM_ChangeFullUpdate);

void BM_ChangeCheapUpdate(benchmark::State& state) {
    Ring ring;
    RingBot driver(ring);
    BotMain& bot = driver.bot;
    ring.player->vehicle = ring.trucks.front();
    bot.setAIHandle(testsupport::AIWorld::ai(ring.trucks.front())->getInformationHandle(1));
    BBChange behaviour(0, 0, new BBPChange(0), nullptr, nullptr);
    ring.clock.time = 100.0f;
    Information* soldier = VehicleChangeHelper::soldierOf(&bot, 1);
    if (!soldier) state.SkipWithError("the bot has no soldier to get out to");
    // What the light update weighs: the truck held, a quarter more, against the soldier on foot.
    const auto twoScores = [&] {
        const ChangeContext context(&bot);
        return context.score(context.current, false) * VehicleChangeHelper::c_ownSeatBonus -
               context.score(soldier, false);
    };
    if (!behaviour.mayDismount(&bot) || !(twoScores() > 0.0f) || behaviour.updateUrge(&bot, false, 1.0f) != 0.0f)
        state.SkipWithError("the driver does not keep its truck");

    double cheap = 0.0;
    double dismount = 0.0;
    double direct = 0.0;
    uint64_t passes = 0;
    HeapCount heap;
    for (auto _ : state) {
        cheap += heap.timed([&] { return behaviour.updateUrge(&bot, false, 1.0f); });
        dismount += batch([&] { return behaviour.mayDismount(&bot); });
        direct += batch(twoScores);
        passes += c_batch;
    }
    state.counters["cheap_ns"] = cheap / double(passes);
    state.counters["dismount_ns"] = dismount / double(passes);
    state.counters["two_scores_ns"] = direct / double(passes);
    state.counters["ratio"] = dismount + direct > 0.0 ? cheap / (dismount + direct) : 0.0;
    heap.report(state);
    state.SetItemsProcessed(int64_t(passes));
}
BENCHMARK(BM_ChangeCheapUpdate);

}  // namespace
}  // namespace changevehiclebench
