/*
 * Times the game's blast handling and a hand-written loop over the same layout of targets. Each
 * benchmark builds a Battlefield before its timed loop; that starts a round, swaps a flat terrain
 * and a material manager into the engine's globals, and places the targets in the object grid. Its
 * destructor puts the globals back. Both count one item per target, 232 an iteration, so their
 * rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/ArmorFakes.h"
#include "Engine/World/MaterialManager.h"
#include "Engine/World/VDMaterialSystemModule.h"
#include "Game/GameServer/ExplosionPredicator.h"
#include "Game/GameServer/HitFakes.h"
#include "Game/GameServer/RoundOwner.h"
#include "Game/GameServer/RoundRuleFakes.h"
#include "Game/GameServer/RoundWorld.h"
#include "support/TestTerrain.h"

// One blast in a full battle: 32 standing soldiers (nine segment queries and ground tests each) and 200 armoured
// objects within its radius, against a bare loop over the same 200 falloffs and 288 segment queries and ground
// tests. The damage it queues is applied between iterations, outside the timing.
namespace explosionbench {
namespace {

using namespace kesk::orn2;

constexpr int c_soldiers = 32;
constexpr int c_objects = 200;
constexpr float c_radius = 50.0f;
const Vec3 c_centre(0.0f, 3.0f, 0.0f);

struct Battlefield {
    Battlefield() : round(owner, true) {
        round.game->setGameStatus(1);
        round.world->objects->initGrid(Vec2(-512.0f, -512.0f), Vec2(512.0f, 512.0f), 0, Vec3());
        terrain.height = 0.0f;
        savedTerrain = geom::terrain;
        geom::terrain = &terrain;
        materials = static_cast<world::IMaterialManager*>(
            world::MaterialManager::create(world::IID_IMaterialManager, 0));
        materials->setDefaultDamageMod(1.0f);
        savedMaterials = world::materialManager;
        world::materialManager = materials;
        // Indices 0 to 31 are soldiers and 32 to 231 are barrels; the bare loop relies on this
        // split when it picks targets by index.
        for (int i = 0; i < c_soldiers + c_objects; ++i) {
            const bool soldier = i < c_soldiers;
            auto target = std::make_unique<vdtest::HitTarget>(soldier ? &soldierTemplate : &barrelTemplate, "t", 1e9f);
            const float angle = static_cast<float>(i) * 0.7f;
            // Distances run from 5 to 44 and repeat every 40 targets, while the angle keeps
            // growing: targets 5 and 45 both stand 10 away, on different bearings. With the height
            // difference of 1 the farthest is about 44.01 from the centre, still inside the radius
            // of 50.
            const float distance = 5.0f + static_cast<float>(i % 40);
            target->setPosition(Vec3(distance * std::cos(angle), 2.0f, distance * std::sin(angle)));
            target->setFlags(world::inGrid | world::hasCollision, 0);
            // The raw pointer stays valid after the move below, since moving the unique_ptr does
            // not move the target itself.
            round.world->objects->queueCullerUpdate(target.get());
            targets.push_back(std::move(target));
        }
        round.world->objects->updateCullers();
    }
    ~Battlefield() {
        // Targets go first, while the round, the terrain and the materials they were set up with
        // are still in place.
        targets.clear();
        world::materialManager = savedMaterials;
        materials->release();
        geom::terrain = savedTerrain;
    }

    worldtest::ScopedArmorPool armorPool;
    // Declared before the round, whose constructor takes it.
    vdtest::RoundOwner owner;
    vdtest::RoundWorld round;
    testsupport::TestTerrain terrain;
    world::IMaterialManager* materials = nullptr;
    vdtest::DamageableTemplate barrelTemplate{"barrel", 37999};
    vdtest::DamageableTemplate soldierTemplate{"soldier", world::CID_VDSoldierTemplate};
    std::vector<std::unique_ptr<vdtest::HitTarget>> targets;
    geom::ITerrain* savedTerrain = nullptr;
    world::IMaterialManager* savedMaterials = nullptr;
};

void BM_HandleExplosion(benchmark::State& state) {
    Battlefield field;
    for (auto _ : state) {
        field.round.game->getCombat().handleExplosion(c_centre, c_radius, 0, 100.0f, -1, nullptr, 2, -1, 0.0f, nullptr,
                                                      1.0f, true, false);
        state.PauseTiming();
        // Without this step the queued damage would pile up from one iteration to the next.
        field.round.game->updatePlayerUpkeep(1.0f / 30.0f);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (c_soldiers + c_objects));
}
BENCHMARK(BM_HandleExplosion);

// What any blast must do at the least: each object's falloff, and each soldier sample's segment and ground test.
void BM_BareBlastLoop(benchmark::State& state) {
    Battlefield field;
    // Three columns at three heights, as offsets along the world's axes from the soldier's
    // position.
    static const Vec3 samples[9] = {{0.0f, -0.1f, 0.0f},  {0.0f, -0.3f, 0.0f},  {0.0f, -0.7f, 0.0f},
                                    {-0.2f, -0.1f, 0.0f}, {-0.2f, -0.3f, 0.0f}, {-0.2f, -0.7f, 0.0f},
                                    {0.2f, -0.1f, 0.0f},  {0.2f, -0.3f, 0.0f},  {0.2f, -0.7f, 0.0f}};
    // Must follow the Battlefield, which sets the global terrain asked here.
    auto* ground = queryAs<geom::IVectorCollider>(geom::terrain, geom::IID_IVectorCollider);
    for (auto _ : state) {
        float total = 0.0f;
        for (int i = c_soldiers; i < c_soldiers + c_objects; ++i) {
            const float d = distance(field.targets[static_cast<size_t>(i)]->getPosition(), c_centre);
            // For target 32, d is about 37.01, so the falloff is (50 - 37.01) / 50 = 0.26 and adds
            // about 26.
            total += std::clamp((c_radius - d) / c_radius, 0.0f, 1.0f) * 100.0f;
        }
        int seen = 0;
        for (int i = 0; i < c_soldiers; ++i) {
            vdtest::HitTarget& soldier = *field.targets[static_cast<size_t>(i)];
            kesk::vd::ExplosionPredicator shields(&soldier);
            for (const Vec3& sample : samples) {
                // Runs from the blast centre to the sample: soldier 0 at (5, 2, 0) with the first
                // sample gives (5, -1.1, 0).
                const Vec3 offset = sub(add(soldier.getPosition(), sample), c_centre);
                world::IObject* hit = nullptr;
                Vec3 contact;
                Vec3 normal;
                float approach = 0.0f;
                float depth = 0.0f;
                float travel = 0.0f;
                // The ground is tested only when no object blocks the segment, so a blocked sample
                // costs one query instead of two.
                const bool blocked =
                    world::objectManager->getNearestHit(&hit, &contact, &normal, nullptr, c_centre, offset, &shields) ||
                    ground->collide(false, Mat4::identity(), c_centre, offset, normal, contact, approach, depth, travel,
                                    nullptr);
                if (!blocked) ++seen;
            }
        }
        // Keeps the compiler from dropping the loops, whose results are used nowhere else.
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * (c_soldiers + c_objects));
}
BENCHMARK(BM_BareBlastLoop);

}  // namespace
}  // namespace explosionbench
