// What a take-cover decision costs.
// BM_InformationGridQuery: one query of radius 75 of side 1's grid of non-unit informations, with a predicate
// that resolves and accepts each entry, among 5,000 crates spread over the sample AI level's 1,024 × 1,024 (cells
// of 32); the centre walks the map. BM_InformationScanQuery: the same query answered by walking every living AI
// object, as the environment's radius query did before the grids. "found" is the handles per query.
// BM_TakeCoverFullUpdate: one full update of the take-cover behaviour for a tank bot holding 20 manned enemy
// contacts, with 40 crates of cover within its search radius among the 5,000; BM_TakeCoverCandidateQuery: the
// cover candidate query of that update alone. Covers and dangers stay put, so after the first update each cover's
// free point is the one kept. "allocations" counts the heap allocations per update after the first.
// BM_InfantryFindCover: the soldiers' cover search among 30 buildings of one to eight doors (all reachable, so each
// is entered by its first) within the search radius of a soldier at the middle of the map, with a danger 40 m
// north; BM_InfantryCoverBareLoop: the same candidates fetched and scored by cover value over distance alone, the
// floor the search is held against (within 5×). BM_InfantryTakeCoverFullUpdate: one full update of the soldiers'
// take-cover behaviour with 20 manned enemy contacts and 10 fresh fire events around him and the 30 buildings
// (against the same bare loop, within 10×). "allocations" counts heap allocations per call after the first.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPTakeCover.h"
#include "AI/BBTakeCover.h"
#include "AI/BBPTakeCoverInfantry.h"
#include "AI/BBTakeCoverInfantry.h"
#include "AI/AIFireEvent.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/IAIEnvironment.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/MapBuildFakes.h"
#include "AI/MemoryEntry.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "AI/IAIInformationGrid.h"
#include "AI/Information.h"
#include "AI/VDEnvironment.h"
#include "MallocCount.h"
#include "support/AIWorld.h"
#include "support/BoxCollisionMesh.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"

namespace takecoverbench {
namespace {

using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using kesk::vd::ai::AIObjectPlugInType;
using kesk::vd::ai::Information;

constexpr int c_informations = 5000;
constexpr float c_radius = 75.0f;

class AcceptAll final : public kesk::vd::ai::IAIInformationGridPredicate {
public:
    bool accept(Information&) override { return true; }
};

// 5,000 crates of side 2 over the sample AI level's ground plane.
struct Crates {
    Crates() {
        world.kind("crate", {AIObjectPlugInType::Physical});
        std::mt19937 random(5000);
        std::uniform_real_distribution<float> along(0.0f, 1024.0f);
        for (int i = 0; i < c_informations; ++i) world.place("crate", Vec3(along(random), 12.0f, along(random)), 2);
        world.world.objects->updateCullers();
        for (int i = 0; i < 64; ++i) centres.push_back(Vec3(along(random), 0.0f, along(random)));
    }

    vdtest::RestoreGlobal<kesk::vd::ai::IAISettings*> keepSettings{kesk::vd::ai::aiSettings};
    vdtest::RestoreGlobal<kesk::vd::ai::IAISettingsModifier*> keepModifier{kesk::vd::ai::aiSettingsModifier};
    kesk::vd::ai::AISettings settings;
    // Before the AI main object, which lays its path maps over the world map.
    struct Shape {
        explicit Shape(kesk::vd::ai::AISettings& s) {
            s.setMaxNBots(4);
            s.setNSides(2);
            s.setWorldMapSize(1024, 1024);
        }
    } shape{settings};
    testsupport::AIWorld world;
    std::vector<Vec3> centres;
};

template <typename Query>
void runQueries(benchmark::State& state, const Query& query) {
    Crates crates;
    AcceptAll all;
    std::vector<uint32_t> out;
    out.reserve(c_informations);
    size_t next = 0, found = 0, queries = 0;
    for (auto _ : state) {
        const Vec3& at = crates.centres[next++ % crates.centres.size()];
        out.clear();
        query(out, at, all);
        benchmark::DoNotOptimize(out.data());
        found += out.size();
        ++queries;
    }
    state.counters["found"] = queries ? double(found) / double(queries) : 0.0;
}

void BM_InformationGridQuery(benchmark::State& state) {
    runQueries(state, [](std::vector<uint32_t>& out, const Vec3& at, AcceptAll& all) {
        kesk::vd::ai::vdEnvironment->getInformationGrid(1, false)->collect(at.x, at.z, c_radius, out, &all);
    });
}
BENCHMARK(BM_InformationGridQuery);

void BM_InformationScanQuery(benchmark::State& state) {
    runQueries(state, [](std::vector<uint32_t>& out, const Vec3& at, AcceptAll& all) {
        kesk::vd::ai::vdEnvironment->collectInformationInRadius(out, at, c_radius, 1, all);
    });
}
BENCHMARK(BM_InformationScanQuery);

// 20 manned enemy vehicles of the AI template "enemyAI" 30 to 80 m round a point, each remembered by the bot.
struct EnemyRing {
    explicit EnemyRing(testsupport::AIWorld& in) : world(in) {}
    ~EnemyRing() {
        for (auto* vehicle : vehicles) {
            world.world.objects->removePlayerControlObject(vehicle);
            vehicle->destroy();
        }
    }
    void surround(testsupport::PlanBot& bot, const Vec3& at) {
        for (int i = 0; i < 20; ++i) {
            const float angle = 0.31f * float(i), reach = 30.0f + 2.5f * float(i);
            auto* vehicle = world.controlObject("enemy" + std::to_string(i), "enemyAI");
            vehicle->setPosition(Vec3(at.x + reach * std::cos(angle), 12, at.z + reach * std::sin(angle)));
            vehicle->occupied = true;
            testsupport::AIWorld::ai(vehicle)->setSide(2);
            vehicles.push_back(vehicle);
            seen.push_back(std::make_unique<kesk::vd::ai::MemoryEntry>());
            seen.back()->handle = testsupport::AIWorld::ai(vehicle)->getInformationHandle(1);
            bot.enemies.push_back(seen.back().get());
        }
    }

    testsupport::AIWorld& world;
    std::vector<worldtest::FakePosition*> vehicles;
    std::vector<std::unique_ptr<kesk::vd::ai::MemoryEntry>> seen;
};

// A tank of side 1 at the middle of the map with a cover search radius of 60, 40 crates of cover within it,
// 20 manned enemy vehicles 30 to 80 away, and the 5,000 crates of the grid query besides.
struct Battle {
    Battle() {
        using kesk::vd::ai::AIObjectPlugInType;
        kesk::vd::ai::AITemplate& tank =
            crates.world.kind("tank", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
        auto mobile = std::make_shared<kesk::vd::ai::AITemplateMobile>();
        mobile->m_maxSpeed = 10.0f;
        mobile->m_coverSearchRadius = 60.0f;
        mobile->m_vehicleNumber = 0;
        tank.addPlugIn(mobile);
        tank.addPlugIn(std::make_shared<kesk::vd::ai::AITemplateControlInfo>());
        crates.world.kind("cover", {AIObjectPlugInType::Physical, AIObjectPlugInType::Cover})
            .addType(kesk::vd::ai::ITCover);
        auto& unit = static_cast<kesk::vd::ai::AITemplateUnit&>(
            *crates.world.aiTemplate("enemyAI", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit})
                 .getPlugIn(AIObjectPlugInType::Unit));
        unit.m_battleStrength[0] = 1;
        paths().addSearchMap("land", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 0, 2);
        paths().addSearchType("tank", 0, 0);
        const Vec3 at(512, 12, 512);
        bot.handle = testsupport::AIWorld::ai(boxed("tank", at, Vec3(2, 1, 3), 1))->getInformationHandle(1);
        for (int i = 0; i < 40; ++i) {
            const float angle = 0.157f * float(i), reach = 10.0f + float(i);
            boxed("cover", Vec3(at.x + reach * std::cos(angle), 12, at.z + reach * std::sin(angle)), Vec3(1, 1, 1), 0);
        }
        enemies.surround(bot, at);
        crates.world.world.objects->updateCullers();
    }
    kesk::vd::ai::AIPathfinding& paths() { return *crates.world.main.getPathfinding(); }
    IObject* boxed(const char* kind, const Vec3& at, const Vec3& half, int32_t side) {
        IObject* object = crates.world.place(kind, at, side);
        object->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&shapes.emplace_back(half));
        object->setFlags(kesk::orn2::world::radiusChanged, 0);
        return object;
    }

    // Before the world, which still reads its objects' shapes as it ends.
    std::deque<testsupport::BoxCollisionMesh> shapes;
    Crates crates;
    testsupport::PlanBot bot;
    EnemyRing enemies{crates.world};
};

// Runs the call once, then measures it and counts its allocations per call.
template <typename Call>
void countCalls(benchmark::State& state, const Call& call) {
    call();
    const bool counting = startCountingAllocations();
    uint64_t calls = 0;
    for (auto _ : state) {
        call();
        ++calls;
    }
    g_countAllocations = false;
    if (counting && calls) state.counters["allocations"] = double(g_allocations) / double(calls);
}
void BM_TakeCoverFullUpdate(benchmark::State& state) {
    Battle battle;
    kesk::vd::ai::BBTakeCover behaviour(2, 0, new kesk::vd::ai::BBPTakeCover(2), {}, nullptr, nullptr);
    float urgency = 0.0f;
    countCalls(state, [&] {
        urgency = behaviour.updateUrge(&battle.bot, true, 1.0f);
        benchmark::DoNotOptimize(urgency);
    });
    state.counters["urgency"] = urgency;
}
BENCHMARK(BM_TakeCoverFullUpdate);

void BM_TakeCoverCandidateQuery(benchmark::State& state) {
    Battle battle;
    std::vector<uint32_t> out;
    out.reserve(64);
    for (auto _ : state) {
        out.clear();
        kesk::vd::ai::vdEnvironment->findCoverCandidates(&battle.bot, out, Vec3());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["found"] = double(out.size());
}
BENCHMARK(BM_TakeCoverCandidateQuery);

// A soldier of side 1 at the middle of the map (search radius 60) among 30 buildings of 1 to 8 doors, each 6 a
// side, 15 to 44 m away all round him; 20 manned enemies 30 to 80 m off and 10 fresh shots from 50 m.
struct InfantryBattle {
    InfantryBattle() {
        using kesk::vd::ai::AIObjectPlugInType;
        kesk::vd::ai::AITemplate& soldier = crates.world.kind(
            "soldier", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit, AIObjectPlugInType::Mobile});
        auto& moves =
            static_cast<kesk::vd::ai::AITemplateMobile&>(*soldier.getPlugIn(AIObjectPlugInType::Mobile));
        moves.m_coverSearchRadius = 60.0f;
        moves.m_vehicleNumber = 0;
        soldier.addPlugIn(std::make_shared<kesk::vd::ai::AITemplateControlInfo>());
        auto& unit = static_cast<kesk::vd::ai::AITemplateUnit&>(
            *crates.world.aiTemplate("enemyAI", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit})
                 .getPlugIn(AIObjectPlugInType::Unit));
        unit.m_battleStrength[0] = 1;
        paths().addSearchMap("land", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 0, 2);
        paths().addSearchType("land", 0, 0);
        IObject* own = crates.world.place("soldier", at, 1);
        own->m_geometry =
            kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&shapes.emplace_back(Vec3(0.5f, 1, 0.5f)));
        own->setFlags(kesk::orn2::world::radiusChanged, 0);
        bot.handle = testsupport::AIWorld::ai(own)->getInformationHandle(1);
        for (int doors = 1; doors <= 8; ++doors) {
            kesk::vd::ai::AITemplate& house = crates.world.kind(
                "house" + std::to_string(doors), {AIObjectPlugInType::Physical, AIObjectPlugInType::Cover});
            house.addType(kesk::vd::ai::ITCover);
            auto& cover = static_cast<kesk::vd::ai::AITemplateCover&>(*house.getPlugIn(AIObjectPlugInType::Cover));
            for (int d = 0; d < doors; ++d) {
                const float angle = 0.785f * float(d);
                cover.m_coverPoints.push_back(Vec3(3 * std::sin(angle), 0, 3 * std::cos(angle)));
                cover.m_coverPointVectors.push_back(Vec3(-std::sin(angle), 0, -std::cos(angle)));
            }
        }
        for (int i = 0; i < 30; ++i) {
            const int doors = i % 8 + 1;
            const float angle = 0.2094f * float(i), reach = 15.0f + float(i);
            const Vec3 there(at.x + reach * std::cos(angle), 12, at.z + reach * std::sin(angle));
            IObject* house = crates.world.place("house" + std::to_string(doors), there, 0);
            house->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&houses.emplace_back(
                Vec3(3, 2, 3), std::vector<std::vector<Vec3>>(size_t(doors), {Vec3(), Vec3(0, 1, 0)})));
            house->setFlags(kesk::orn2::world::radiusChanged, 0);
        }
        const std::vector<float> values(6, 0.05f);
        enemies.surround(bot, at);
        for (int i = 0; i < 10; ++i) {
            const float angle = 0.6f * float(i);
            shots.emplace_back(kesk::vd::ai::AIFireEvent::create(
                Vec3(at.x + 50 * std::cos(angle), 12, at.z + 50 * std::sin(angle)), at, values.data(), 6, i % 2 == 0,
                0.0f, 1.0f));
            bot.fireEvents.push_back(kesk::vd::ai::FireEventRef{shots.back().get(), uint32_t(i)});
        }
        crates.world.world.objects->updateCullers();
    }
    kesk::vd::ai::AIPathfinding& paths() { return *crates.world.main.getPathfinding(); }

    const Vec3 at{512, 12, 512};
    // Before the world, which still reads its objects' shapes as it ends.
    std::deque<testsupport::BoxCollisionMesh> shapes;
    std::deque<mapbuildfakes::PortalBox> houses;
    Crates crates;
    testsupport::PlanBot bot;
    EnemyRing enemies{crates.world};
    std::vector<std::unique_ptr<kesk::vd::ai::AIFireEvent>> shots;
};

void BM_InfantryFindCover(benchmark::State& state) {
    InfantryBattle battle;
    kesk::vd::ai::BBTakeCoverInfantry behaviour(2, 0, nullptr, {}, nullptr, nullptr);
    const Vec3 danger(battle.at.x, 12, battle.at.z + 40);
    int32_t handle = -1;
    Vec3 spot;
    countCalls(state, [&] {
        benchmark::DoNotOptimize(behaviour.findCover(&battle.bot, danger, nullptr, false, handle, spot, false));
    });
    state.counters["chosen"] = handle >= 0 ? 1.0 : 0.0;
}
BENCHMARK(BM_InfantryFindCover);

void BM_InfantryCoverBareLoop(benchmark::State& state) {
    InfantryBattle battle;
    std::vector<uint32_t> candidates;
    uint32_t chosen = kesk::vd::ai::c_noHandle;
    size_t found = 0;
    countCalls(state, [&] {
        candidates.clear();
        kesk::vd::ai::aiEnvironment->findCoverCandidates(&battle.bot, candidates, Vec3());
        float best = 0.0f;
        for (const uint32_t handle : candidates) {
            Information* known = kesk::vd::ai::aiHandleTable->resolve(handle);
            const auto* cover = known ? static_cast<const kesk::vd::ai::IPICover*>(
                                            known->getPlugIn(kesk::vd::ai::InformationPlugInType::Cover))
                                      : nullptr;
            if (!cover) continue;
            const float score = cover->getSource().getTemplate().m_coverValue /
                                kesk::orn2::length(kesk::orn2::sub(known->getPosition(), battle.at));
            if (score > best) {
                best = score;
                chosen = handle;
            }
        }
        found = candidates.size();
        benchmark::DoNotOptimize(chosen);
    });
    state.counters["found"] = double(found);
}
BENCHMARK(BM_InfantryCoverBareLoop);

void BM_InfantryTakeCoverFullUpdate(benchmark::State& state) {
    InfantryBattle battle;
    kesk::vd::ai::BBTakeCoverInfantry behaviour(2, 0, new kesk::vd::ai::BBPTakeCoverInfantry(2), {}, nullptr,
                                                nullptr);
    float urgency = 0.0f;
    countCalls(state, [&] {
        urgency = behaviour.updateUrge(&battle.bot, true, 1.0f);
        benchmark::DoNotOptimize(urgency);
    });
    state.counters["urgency"] = urgency;
}
BENCHMARK(BM_InfantryTakeCoverFullUpdate);

}  // namespace
}  // namespace takecoverbench
