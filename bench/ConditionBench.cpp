// The plan conditions that ask the world the most: 64 bots, each with 8 targets around it among crates that block
// some of the lines, each bot evaluating a line-of-fire condition (from its standing point to the target) and a
// view-volume condition per target, against a bare loop of the same `isLineBlocked`, view placement and sphere
// calls on values looked up beforehand, the two timed in alternating batches of one run. "condition_ns" is the
// time per pair of evaluations, "ratio" the conditions' time over the bare loop's (the conditions' own
// bookkeeping: handle lookups, the bot's information and player), "allocs_per_eval" the heap allocations of an
// evaluation, "bare_allocs_per_eval" those of the bare calls (the line test's own; the conditions add none) and
// "blocked_share" the share of lines the crates block.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIObject.h"
#include "AI/AIPlayerRef.h"
#include "AI/VDEnvironment.h"
#include "AllocationCount.h"
#include "Engine/Rend/Frustum.h"
#include "support/AIWorld.h"
#include "support/BoxCollisionMesh.h"
#include "support/PlanBot.h"

namespace conditionbench {
namespace {

using kesk::orn2::Frustum;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using namespace kesk::vd::ai;

constexpr int c_bots = 64;
constexpr int c_targets = 8;

struct Scene {
    // Before the world, which still reads its objects' shapes as it ends.
    std::deque<testsupport::BoxCollisionMesh> shapes;
    testsupport::AIWorld w;
    AIPlayerRef player;
    std::vector<std::unique_ptr<testsupport::PlanBot>> bots;
    std::vector<AIObject*> bodies;
    std::vector<std::unique_ptr<BAPCondition>> lines;
    std::vector<std::unique_ptr<BAPCondition>> views;
    // The bare loop's inputs, one per condition pair.
    std::vector<Vec3> from, to;
    std::vector<float> radius;
    std::vector<std::vector<AIObject*>> exclude;

    Scene() {
        w.world.terrain.height = 0.0f;
        w.kind("soldier", {AIObjectPlugInType::Physical}, {"hasCollisionPhysics 1"});
        w.kind("crate", {AIObjectPlugInType::Physical}, {"hasCollisionPhysics 1"});
        w.kind("target", {AIObjectPlugInType::Physical});
        player.setViewDistance(300.0f);
        for (int b = 0; b < c_bots; ++b) {
            const Vec3 at(float(b % 8) * 30.0f, 1.0f, float(b / 8) * 30.0f);
            IObject* body = box(w.place("soldier", at, 1), Vec3(0.4f, 0.9f, 0.4f));
            // A crate east of each bot shades one target in four.
            box(w.place("crate", Vec3(at.x + 6.0f, 1.0f, at.z + 6.0f)), Vec3(1, 1, 1));
            auto bot = std::make_unique<testsupport::PlanBot>();
            bot->handle = testsupport::AIWorld::ai(body)->getInformationHandle(1);
            bot->playerRef = &player;
            bodies.push_back(testsupport::AIWorld::ai(body));
            for (int t = 0; t < c_targets; ++t) {
                const float dx = float(t % 4) * 4.0f + 4.0f, dz = float(t / 4) * 8.0f + 4.0f;
                const Vec3 point(at.x + dx, 1.0f, at.z + dz);
                AIObject* target = testsupport::AIWorld::ai(w.place("target", point, 2));
                const uint32_t handle = target->getInformationHandle(1);
                lines.push_back(std::make_unique<BAPConLineOfFire>(point, true, 1));
                views.push_back(std::make_unique<BAPConObjectInsideFrustum>(handle, 0));
                from.push_back(at);
                to.push_back(point);
                radius.push_back(target->getRadius());
                exclude.push_back({bodies.back()});
            }
            bots.push_back(std::move(bot));
        }
        w.world.objects->updateCullers();
    }

    IObject* box(IObject* object, const Vec3& half) {
        object->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&shapes.emplace_back(half));
        object->setFlags(kesk::orn2::world::radiusChanged, 0);
        return object;
    }
};

void BM_LineOfFireAndFrustumConditions(benchmark::State& state) {
    Scene scene;
    Frustum bare;
    bare.setPerspective(2.0943952f, 1.0f, 0.01f, scene.player.getViewDistance());
    // The conditions build their projection and exclusion list at their first evaluation; that is not measured.
    for (size_t i = 0; i < scene.views.size(); ++i) {
        scene.views[i]->evaluate(scene.bots[i / c_targets].get());
        scene.lines[i]->evaluate(scene.bots[i / c_targets].get());
    }
    double conditionSeconds = 0.0, bareSeconds = 0.0;
    uint64_t evaluations = 0, allocations = 0, bareAllocations = 0, blocked = 0, disagreements = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const uint64_t before = processAllocationCount();
        uint64_t free = 0, seen = 0;
        const Clock::time_point a = Clock::now();
        for (size_t i = 0; i < scene.lines.size(); ++i) {
            testsupport::PlanBot* bot = scene.bots[i / c_targets].get();
            free += scene.lines[i]->evaluate(bot);
            seen += scene.views[i]->evaluate(bot);
        }
        const Clock::time_point b = Clock::now();
        const uint64_t between = processAllocationCount();
        allocations += between - before;
        uint64_t bareFree = 0, bareSeen = 0;
        for (size_t i = 0; i < scene.lines.size(); ++i) {
            bareFree += !vdEnvironment->isLineBlocked(scene.from[i], scene.to[i], scene.exclude[i], false, 0.75f, 1);
            bare.setTransform(scene.player.getViewMatrix());
            bareSeen += Frustum::intersectsSphere(bare, scene.to[i], scene.radius[i]);
        }
        const Clock::time_point c = Clock::now();
        bareAllocations += processAllocationCount() - between;
        conditionSeconds += std::chrono::duration<double>(b - a).count();
        bareSeconds += std::chrono::duration<double>(c - b).count();
        evaluations += scene.lines.size();
        blocked += scene.lines.size() - free;
        disagreements += (free != bareFree) + (seen != bareSeen);
    }
    state.counters["condition_ns"] = conditionSeconds / double(evaluations) * 1e9;
    state.counters["ratio"] = conditionSeconds / bareSeconds;
    state.counters["allocs_per_eval"] = double(allocations) / double(evaluations);
    state.counters["bare_allocs_per_eval"] = double(bareAllocations) / double(evaluations);
    state.counters["blocked_share"] = double(blocked) / double(evaluations);
    if (disagreements > 0) state.SkipWithError("the conditions and the bare calls disagree");
    if (blocked == 0) state.SkipWithError("no crate blocks a line");
    if (allocations > bareAllocations) state.SkipWithError("the conditions allocate");
}
BENCHMARK(BM_LineOfFireAndFrustumConditions);

}  // namespace
}  // namespace conditionbench
