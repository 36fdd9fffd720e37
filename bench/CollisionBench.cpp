/*
 * Measures what one call into a body's collision response costs, for two overlapping bodies and
 * for a body against the terrain. World puts its own class manager and terrain into the engine's
 * globals, gives each body a physics node and a response, and restores the old globals when it
 * ends. The timed loops call the response directly and clear its contacts after every call, while
 * counts kept by the test mesh and terrain show how many queries were made.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/Physics/PhysicsNode.h"
#include "Engine/World/Physics/ResponsePhysics.h"
#include "Engine/World/PhysicsModule.h"
#include "support/BoxCollisionMesh.h"
#include "support/PhysicsOwnerFake.h"
#include "support/TestTerrain.h"

namespace collisionbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

using testsupport::BoxCollisionMesh;

constexpr float c_tick = 1.0f / 30.0f;

struct PoolClasses : ModuleBase {
    void getClasses(std::vector<ClassInfo>& classes) override { getMemoryPoolClasses(classes); }
};

// A body whose geometry answers the shape lookups.
class Body : public testsupport::PhysicsOwnerFake {
public:
    explicit Body(uint32_t classId) : kind("body", classId) {
        // The template pointer refers to the body's own member, so a Body has to stay where it was
        // built; World keeps each one behind a unique_ptr.
        m_template = &kind;
        m_flags |= hasCollision;
    }
    // World has released the response by now but left the pointer set, so it is cleared before the
    // base destructor runs.
    ~Body() override { m_responsePhysics = nullptr; }
    void* getComponent(uint32_t iid, uint32_t wanted) override {
        IBase* member = iid == IID_IGeometryComponent ? m_geometry : nullptr;
        return member ? member->queryInterface(wanted) : nullptr;
    }
    bool handleCollision(IObject*, const CollisionContact*) override { return true; }
    testsupport::PhysicsTemplateFake kind;
};

// The pools, a flat test terrain and bodies with nodes and full responses.
struct World {
    World() : previousClasses(classManager), previousTerrain(geom::terrain) {
        classManager = static_cast<IClassManager*>(new ClassManager());
        auto* pools = new PoolClasses();
        classManager->registerModule(pools);
        pools->release();
        classManager->setDefaultClass(IID_IMemoryPool, CID_MemoryPool);
        // The module object was created earlier, with the members, but init() waits until the
        // class manager is in place and has its default pool class.
        module->init();
        geom::terrain = &terrain;
        terrain.waterLevel = -100.0f;
    }
    // The Body objects are destroyed with the vector, after these statements, so their responses
    // and nodes are released here while the module and class manager still exist. The terrain
    // global is put back before the terrain member goes.
    ~World() {
        for (auto& b : bodies) {
            if (b->m_responsePhysics) b->m_responsePhysics->release();
            if (b->m_physicsNode) b->m_physicsNode->release();
            b->attach(nullptr);
        }
        geom::terrain = previousTerrain;
        module->release();
        classManager->release();
        classManager = previousClasses;
    }

    // The returned pointer is borrowed from bodies and stays valid as more are added, because
    // growth moves the unique_ptrs and not the bodies.
    Body* add(uint32_t classId, BoxCollisionMesh& shape, const Vec3& at, const Vec3& velocity, float radius) {
        auto& b = bodies.emplace_back(std::make_unique<Body>(classId));
        b->m_geometry = interfaceOf<geom::IGeometry>(&shape);
        b->setPosition(at);
        b->radius = radius;
        auto* node = static_cast<IPhysicsNode*>(PhysicsNode::create(IID_IPhysicsNode, 0));
        node->setOwner(b.get());
        node->setVelocity(velocity);
        b->attach(node);
        ResponsePhysics* response = ResponsePhysics::create();
        response->setOwner(b.get());
        b->m_responsePhysics = response;
        return b.get();
    }

    IClassManager* previousClasses;
    geom::ITerrain* previousTerrain;
    PhysicsModule* module = new PhysicsModule();
    testsupport::TestTerrain terrain;
    std::vector<std::unique_ptr<Body>> bodies;
};

// Vertices spread over the front face of a box of half size 0.5, all of them reaching into the block.
std::vector<geom::CollisionVertex> frontFace(int count) {
    // The index walks an 8 by 8 grid in steps of 0.125, y fastest: vertex 10 lies at y -0.25 and z
    // -0.375. A count above 64 would repeat points.
    std::vector<geom::CollisionVertex> out;
    for (int i = 0; i < count; ++i)
        out.push_back({0.5f, -0.5f + float(i % 8) / 8.0f, -0.5f + float(i / 8 % 8) / 8.0f, 0});
    return out;
}

// One pair: a crate of N vertices at LOD 0 driving into a block; a root radius of 4 or more tests the block's
// LOD 0, a smaller one its LOD 1.
void BM_ObjectPair(benchmark::State& state) {
    const int vertices = static_cast<int>(state.range(0));
    const bool coarse = state.range(1) != 0;
    World world;
    BoxCollisionMesh crateShape(Vec3(0.5f, 0.5f, 0.5f)), blockShape(Vec3(1, 1, 1));
    crateShape.levels[0] = frontFace(vertices);
    blockShape.lodCount = 2;
    // Level 1 copies level 0, so both radius cases find the same vertices whichever level is
    // chosen.
    blockShape.levels.push_back(blockShape.levels[0]);
    Body* crate = world.add(0, crateShape, Vec3(), Vec3(3, 0, 0), coarse ? 1.0f : 6.0f);
    // The block's near face is at 1.45 - 1 = 0.45 and the crate's vertices are at 0.5, so they
    // start 0.05 inside it.
    Body* block = world.add(0, blockShape, Vec3(1.45f, 0, 0), Vec3(), 1.0f);
    auto* response = static_cast<IResponsePhysics*>(crate->m_responsePhysics);
    for (auto _ : state) {
        response->respondToObject(crate, block, c_tick, 1.0f);
        response->clearContacts();
        static_cast<IResponsePhysics*>(block->m_responsePhysics)->clearContacts();
    }
    state.SetItemsProcessed(state.iterations());
    // -1 shows that no level was ever set on the block.
    state.counters["colliderLod"] = blockShape.lodsSet.empty() ? -1 : blockShape.lodsSet.back();
    state.counters["queriesPerPair"] =
        benchmark::Counter(double(blockShape.queries) / double(state.iterations()));
}
BENCHMARK(BM_ObjectPair)->ArgsProduct({{4, 8, 32, 64}, {1, 0}});

// One body's terrain test per tick: the height queries per tested vertex stay within the vertex count, five for
// a soldier and none for a body high above the ground.
void BM_TerrainTest(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    World world;
    BoxCollisionMesh shape(Vec3(2, 1, 4));
    shape.levels[0] = BoxCollisionMesh::corners(Vec3(2, 1, 4));
    for (int i = 0; i < 8; ++i) shape.levels[0].push_back({0, -1, float(i) - 4.0f, 0});
    const uint32_t classId = kind == 1 ? CID_VDSoldierTemplate : 0;
    // With a half height of 1 the underside is at 9.5 for the first two kinds and at 99 for the
    // third.
    const float height = kind == 2 ? 100.0f : 10.5f;
    Body* b = world.add(classId, shape, Vec3(0, height, 0), Vec3(), 2.0f);
    auto* response = static_cast<IResponsePhysics*>(b->m_responsePhysics);
    for (auto _ : state) {
        response->collideWithTerrain(c_tick);
        response->clearContacts();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(kind == 0 ? "16 vertices" : kind == 1 ? "soldier" : "high above");
    state.counters["vertexQueriesPerTick"] =
        benchmark::Counter(double(world.terrain.vertexQueries) / double(state.iterations()));
}
BENCHMARK(BM_TerrainTest)->DenseRange(0, 2);

}  // namespace
}  // namespace collisionbench
