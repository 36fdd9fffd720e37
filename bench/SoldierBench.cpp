#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "BenchTemplates.h"
#include "Engine/Animation/SkeletonPools.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/Physics/PhysicsPools.h"
#include "Engine/World/Physics/StaticPhysicsNode.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"
#include "Engine/World/TestGamePlayer.h"
#include "support/FakeStateMachine.h"
#include "support/RecordingSimpleObjectGame.h"
#include "support/ScopedFileManager.h"
#include "support/SoldierSkeletonBytes.h"
#include "support/TempDir.h"

namespace soldierbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_parts = 12;
// The bones a soldier's rules look up, and as many more.
constexpr int c_bones = 30;
constexpr int c_players = 64;
// The full-detail skeleton the pose is measured on.
constexpr int c_poseBones = 50;

using benchtemplates::make;
using benchtemplates::Templates;

// A soldier template of 12 parts on a skeleton of 30 bones, four of the parts bound to bones, beside a plain bundle
// template of the same 12 parts; the pools they take from, and a state machine of the states a soldier looks up.
// Made once and kept for the process.
struct Barracks {
    Barracks() {
        Open open(*this);
        // Read once: the template keeps its skeleton.
        vdtest::TempDir dir;
        vdtest::ScopedWorkingFolder folder{dir.path()};
        vdtest::ScopedFileManager files;
        dir.write("soldier.ske", vdtest::soldierSkeletonBytes(c_bones - 5));
        dir.write("posed.ske", vdtest::soldierSkeletonBytes(c_poseBones - 5));
        make<SimpleObjectTemplate>(templates, "Part");
        soldier = make<VDSoldierTemplate>(templates, "Soldier");
        bundle = make<BundleTemplate>(templates, "Squad");
        soldier->createSkeleton("soldier.ske");
        for (int i = 0; i < c_parts; ++i) {
            soldier->addTemplate("Part");
            bundle->addTemplate("Part");
            if (i % 3 == 0) soldier->bindToSkeletonPart("Bip01_Extra_" + std::to_string(i), 0);
        }
        soldier->setDefaultInitState(0, "Lb_SitInVehicle");
        posed = make<VDSoldierTemplate>(templates, "PosedSoldier");
        posed->createSkeleton("posed.ske");
        posed->setDefaultInitState(0, "Lb_Stand");
    }

    // The barracks' pools, templates and state machine in place of whatever the other benchmarks installed,
    // while it lives.
    struct Open {
        explicit Open(Barracks& b)
            : objects(objectPool), transforms(relativeTransformPool), nodes(staticPhysicsNodePool),
              skeletons(animationTools::skeletonPool), largeBones(animationTools::largeBonePool),
              smallBones(animationTools::smallBonePool), templateManager(objectTemplateManager) {
            objectPool = b.objects;
            relativeTransformPool = b.transforms;
            staticPhysicsNodePool = b.nodes;
            animationTools::skeletonPool = b.skeletons;
            animationTools::largeBonePool = b.largeBones;
            animationTools::smallBonePool = b.smallBones;
            objectTemplateManager = &b.templates;
            states.add({"Lb_Stand"}).addSoldierStates();
        }
        ~Open() {
            objectPool = objects;
            relativeTransformPool = transforms;
            staticPhysicsNodePool = nodes;
            animationTools::skeletonPool = skeletons;
            animationTools::largeBonePool = largeBones;
            animationTools::smallBonePool = smallBones;
            objectTemplateManager = templateManager;
        }
        IAllocator* objects;
        IAllocator* transforms;
        IAllocator* nodes;
        IMemoryPool* skeletons;
        IMemoryPool* largeBones;
        IMemoryPool* smallBones;
        IObjectTemplateManager* templateManager;
        vdtest::FakeStateMachine states;
    };

    // Room for the 64 soldiers of a round's start with their parts, and their two skeletons each.
    IAllocator* objects = benchtemplates::pool(c_objectPoolElementSize, (c_parts + 2) * c_players + 8);
    IAllocator* transforms = benchtemplates::pool(sizeof(Mat4), (c_parts + 1) * c_players + 8);
    IAllocator* nodes = benchtemplates::pool(sizeof(StaticPhysicsNode), (c_parts + 1) * c_players + 8);
    // And as many posed soldiers of no parts.
    MemoryPool* skeletons = benchtemplates::pool(animationTools::c_skeletonElementSize, 4 * c_players + 4);
    MemoryPool* largeBones = benchtemplates::pool(animationTools::c_largeBoneElementSize, 4 * c_players + 4);
    MemoryPool* smallBones = benchtemplates::pool(animationTools::c_smallBoneElementSize, 4);
    Templates templates;
    VDSoldierTemplate* soldier = nullptr;
    BundleTemplate* bundle = nullptr;
    VDSoldierTemplate* posed = nullptr;

    // A full server of soldiers on the 50-bone skeleton without parts, made and initialised; the caller destroys
    // them.
    std::vector<VDSoldier*> posedServer() {
        std::vector<VDSoldier*> made(c_players);
        for (VDSoldier*& s : made) {
            s = static_cast<VDSoldier*>(posed->createObject());
            s->init();
        }
        return made;
    }

    // A full server's soldiers, made and initialised; the caller destroys them.
    std::vector<VDSoldier*> fullServer() {
        std::vector<VDSoldier*> made(c_players);
        for (VDSoldier*& s : made) {
            s = static_cast<VDSoldier*>(soldier->createObject());
            s->init();
        }
        return made;
    }
};

Barracks& barracks() {
    static Barracks* made = new Barracks();
    return *made;
}

int count(IObject* object) {
    int n = 1;
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling) n += count(child);
    return n;
}

// Makes, initialises and destroys one tree of the template per iteration, with its object count and the heap
// allocations of the last one.
template <typename Check>
void makeAndDestroy(benchmark::State& state, IObjectTemplate* t, Check check) {
    int made = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = processAllocationCount();
        IObject* object = t->createObject();
        object->init();
        made = count(object);
        if (!check(object)) state.SkipWithError("the tree is incomplete");
        object->destroy();
        allocations = processAllocationCount() - before;
    }
    if (made != c_parts + 1) state.SkipWithError("the tree did not get all its parts");
    state.counters["objects"] = made;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// One soldier: its parts, its two skeleton copies, its cameras and its default states. The heap allocations per
// soldier are a fixed number, since the skeletons come from their pool.
void BM_SoldierCreateAndDestroy(benchmark::State& state) {
    Barracks& b = barracks();
    Barracks::Open open(b);
    makeAndDestroy(state, b.soldier, [](IObject* object) {
        auto* s = static_cast<VDSoldier*>(object);
        return s->getSkeleton() && s->getBoundParts().size() == 4;
    });
}
BENCHMARK(BM_SoldierCreateAndDestroy)->Unit(benchmark::kMicrosecond);

// The floor: the same 12 parts as a plain bundle. The soldier is to stay within three times of it.
void BM_SoldierPartsAsBundle(benchmark::State& state) {
    Barracks& b = barracks();
    Barracks::Open open(b);
    makeAndDestroy(state, b.bundle, [](IObject*) { return true; });
}
BENCHMARK(BM_SoldierPartsAsBundle)->Unit(benchmark::kMicrosecond);

// A round's start on a full server: 64 players' soldiers made and initialised together, then taken away.
void BM_SoldierRoundStartOf64(benchmark::State& state) {
    Barracks& b = barracks();
    Barracks::Open open(b);
    std::vector<IObject*> soldiers(c_players);
    for (auto _ : state) {
        for (IObject*& s : soldiers) {
            s = b.soldier->createObject();
            s->init();
        }
        for (IObject* s : soldiers) s->destroy();
    }
    state.counters["players"] = c_players;
    state.SetItemsProcessed(int64_t(state.iterations()) * c_players);
}
BENCHMARK(BM_SoldierRoundStartOf64)->Unit(benchmark::kMicrosecond);

// One simulation tick's soldier work for a full server: each of 64 soldiers on 30-bone skeletons takes its player's
// input (holding forward and turning) and its tick update, against the 33.3 ms a tick lasts. Counted over 60 simulated
// seconds: the skeleton refreshes per tick (mean near 64 / (0.98 x 30), the maximum after the first two seconds far
// below 64) and the heap allocations per tick after those two seconds.
void BM_SoldierTickOf64(benchmark::State& state) {
    Barracks& b = barracks();
    Barracks::Open open(b);
    std::vector<VDSoldier*> soldiers = b.fullServer();
    kesk::vd::PlayerInput input;
    for (uint32_t id : {io::c_PIThrottle, io::c_PIMouseLookX}) input.setPresent(id, true);
    input.m_values[io::c_PIThrottle] = 1.0f;
    constexpr float c_tick = 1.0f / 30.0f;
    const auto tick = [&] {
        int refreshes = 0;
        for (VDSoldier* s : soldiers) {
            input.m_values[io::c_PIMouseLookX] = s->getTurnAngle() > 5.0f ? 1.0f : -1.0f;
            s->handleInput(nullptr, input, c_tick);
            const float before = s->motion().skeletonRefreshTimer;
            s->update(c_tick, 0);
            if (s->motion().skeletonRefreshTimer > before) ++refreshes;
        }
        return refreshes;
    };
    constexpr int c_minute = 60 * 30;
    int most = 0;
    int64_t total = 0;
    uint64_t allocations = 0;
    for (int i = 0; i < c_minute; ++i) {
        const uint64_t before = processAllocationCount();
        const int refreshes = tick();
        // The first tick refreshes every soldier, whose timers all start at 0; the spread shows after it.
        if (i >= 60) {
            allocations += processAllocationCount() - before;
            most = std::max(most, refreshes);
        }
        total += refreshes;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tick();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    for (VDSoldier* s : soldiers) s->destroy();
    state.counters["refreshes_mean"] = static_cast<double>(total) / c_minute;
    state.counters["refreshes_max"] = most;
    state.counters["allocations_per_tick"] = static_cast<double>(allocations) / (c_minute - 60);
    state.counters["tick_share_pct"] = 100.0 * seconds / static_cast<double>(state.iterations()) / (1.0 / 30.0);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_players);
}
BENCHMARK(BM_SoldierTickOf64)->Unit(benchmark::kMicrosecond);

// The floor of that tick: the 64 bodies as plain bundles of the same parts, taking their input and update.
void BM_SoldierTickOf64AsBundles(benchmark::State& state) {
    Barracks& b = barracks();
    Barracks::Open open(b);
    std::vector<IObject*> bundles(c_players);
    for (IObject*& o : bundles) {
        o = b.bundle->createObject();
        o->init();
    }
    kesk::vd::PlayerInput input;
    input.setPresent(io::c_PIThrottle, true);
    input.m_values[io::c_PIThrottle] = 1.0f;
    for (auto _ : state)
        for (IObject* o : bundles) {
            o->handleInput(input);
            o->update(1.0f / 30.0f, 0);
        }
    for (IObject* o : bundles) o->destroy();
    state.SetItemsProcessed(int64_t(state.iterations()) * c_players);
}
BENCHMARK(BM_SoldierTickOf64AsBundles)->Unit(benchmark::kMicrosecond);

// A tick's contacts for a full server: each of 64 soldiers touches the ground five times (normals from steep to
// flat) and the next soldier once, through the soldier's contact handling or, with the same objects and contacts,
// through the simple object's (`asSimpleObjects`). The heap allocations per tick after a warm-up tick are counted.
template <bool asSimpleObjects>
void contactsOf64(benchmark::State& state) {
    Barracks& b = barracks();
    Barracks::Open open(b);
    std::vector<VDSoldier*> soldiers = b.fullServer();
    const Vec3 grounds[] = {Vec3(0.0f, 0.2f, 0.98f), Vec3(0.0f, 0.5f, 0.87f), Vec3(0.0f, 0.7f, 0.71f),
                            Vec3(0.0f, 0.9f, 0.44f), Vec3(0.0f, 1.0f, 0.0f)};
    const Vec3 side(1.0f, 0.0f, 0.0f);
    const Vec3 still;
    bool responses = true;
    const auto tick = [&] {
        for (size_t i = 0; i < soldiers.size(); ++i) {
            VDSoldier* s = soldiers[i];
            IObject* neighbour = soldiers[(i + 1) % soldiers.size()];
            for (const Vec3& n : grounds) {
                const bool r = asSimpleObjects ? s->SimpleObject::handleCollision(nullptr, still, n, still, 0, 0)
                                               : s->handleCollision(nullptr, still, n, still, 0, 0);
                responses = responses && r;
            }
            const bool r = asSimpleObjects ? s->SimpleObject::handleCollision(neighbour, still, side, still, 0, 0)
                                           : s->handleCollision(neighbour, still, side, still, 0, 0);
            responses = responses && r;
        }
    };
    tick();
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = processAllocationCount();
        tick();
        allocations += processAllocationCount() - before;
    }
    for (VDSoldier* s : soldiers) s->destroy();
    if (!responses) state.SkipWithError("a contact was refused");
    state.counters["allocations_per_tick"] = static_cast<double>(allocations) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * c_players * 6);
}
void BM_SoldierContactsOf64(benchmark::State& state) { contactsOf64<false>(state); }
void BM_SoldierContactsOf64AsSimpleObjects(benchmark::State& state) { contactsOf64<true>(state); }
BENCHMARK(BM_SoldierContactsOf64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoldierContactsOf64AsSimpleObjects)->Unit(benchmark::kMicrosecond);

// The pose of a full server at full detail: 64 soldiers on 50-bone skeletons, each posed once a second as the skeleton
// refresh of the tick does (a second's poses over its 30 ticks), looking up and strafing so that the spine, the lean
// and the root all take part. Against the tick's 33.3 ms (aim under 3 %).
void BM_SoldierPoseOf64(benchmark::State& state) {
    Barracks& b = barracks();
    Barracks::Open open(b);
    std::vector<VDSoldier*> soldiers = b.posedServer();
    for (VDSoldier* s : soldiers) {
        s->setPointAngle(6.0f);
        s->motion().stateBits = c_ssbRight | c_ssbForward;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (VDSoldier* s : soldiers) s->updateSkeletonPose(1.0f / 30.0f);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    for (VDSoldier* s : soldiers) s->destroy();
    state.counters["tick_share_pct"] = 100.0 * seconds / static_cast<double>(state.iterations()) / 30.0 / (1.0 / 30.0);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_players);
}
BENCHMARK(BM_SoldierPoseOf64)->Unit(benchmark::kMicrosecond);

// The floor of that pose: the same 64 skeletons' bone matrix products (each bone's local matrix after its parent's
// world matrix) in a bare loop. The pose is to stay within two times of it.
void BM_SoldierPoseOf64BareProducts(benchmark::State& state) {
    Barracks& b = barracks();
    Barracks::Open open(b);
    std::vector<VDSoldier*> soldiers = b.posedServer();
    const Mat4 root = Mat4::identity();
    for (auto _ : state)
        for (VDSoldier* s : soldiers) {
            animationTools::Skeleton& skeleton = *s->getSkeleton();
            animationTools::SkeletonBone* bones = skeleton.getBones();
            for (int32_t i = 0; i < skeleton.getBoneCount(); ++i)
                bones[i].world = bones[i].local * (bones[i].parent ? bones[i].parent->world : root);
            benchmark::DoNotOptimize(bones);
        }
    for (VDSoldier* s : soldiers) s->destroy();
    state.SetItemsProcessed(int64_t(state.iterations()) * c_players);
}
BENCHMARK(BM_SoldierPoseOf64BareProducts)->Unit(benchmark::kMicrosecond);

// The hit test's question for one soldier: where a remote shooter with a ping of 50 ms saw it. Constant time, no
// allocation.
void BM_SoldierLagCompensatedPosition(benchmark::State& state) {
    Barracks& b = barracks();
    Barracks::Open open(b);
    auto* s = static_cast<VDSoldier*>(b.posed->createObject());
    s->init();
    for (int i = 0; i < 16; ++i) {
        s->setPosition(Vec3(static_cast<float>(i), 0.0f, 0.0f));
        s->update(1.0f / 30.0f, 0);
    }
    struct Remote final : worldtest::TestGamePlayer {
        using TestGamePlayer::TestGamePlayer;
        int32_t getPing() const override { return 50; }
    } shooter(1, "shooter");
    shooter.network = true;
    testsupport::RecordingSimpleObjectGame game;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = processAllocationCount();
        benchmark::DoNotOptimize(s->getLagCompensatedPosition(&shooter));
        allocations += processAllocationCount() - before;
    }
    s->destroy();
    state.counters["allocations"] = static_cast<double>(allocations);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SoldierLagCompensatedPosition);

}  // namespace
}  // namespace soldierbench
