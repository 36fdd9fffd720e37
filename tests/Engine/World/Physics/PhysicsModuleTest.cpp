/*
 * Checks what the physics module offers the engine: its class table and factories, the memory
 * pools behind its objects, the console names of the grip flags and the defaults of its
 * singletons. The fixture registers the pool classes and initialises a module first, so the pools
 * exist before a test body starts. Those pools outlive a test, which is why usage is mostly
 * compared with a count read beforehand instead of with zero. The last test swaps the global class
 * manager and physics system, and must restore both for the fixture's destructor.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Engine/World/Physics/PhysicsGripFlags.h"
#include "Engine/World/Physics/PhysicsPools.h"
#include "Engine/World/Physics/PointResponsePhysics.h"
#include "Engine/World/Physics/ResponsePhysics.h"
#include "Engine/World/Physics/PointPhysicsNode.h"
#include "Engine/World/Physics/StaticPhysicsNode.h"
#include "PhysicsFixture.h"

namespace physicstest {
namespace physicsmoduletest {
namespace {

// The cast goes down in two steps, through the pool interface to the concrete class, and neither
// step is checked at run time. It therefore holds only for allocators that really are MemoryPool
// objects, as the fixture's default class for IID_IMemoryPool arranges.
MemoryPool* asPool(IAllocator* allocator) { return static_cast<MemoryPool*>(static_cast<IMemoryPool*>(allocator)); }

using PhysicsModuleTest = PhysicsTest;

TEST_F(PhysicsModuleTest, RegistersThePhysicsClasses) {
    auto* module = new PhysicsModule();
    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    // The order matters as well as the content, because the loop below compares entry by entry at
    // the same index.
    const std::pair<uint32_t, const char*> expected[] = {
        {50131, "kesk.orn2.world.PhysicsSystem.Basic"},
        {50211, "kesk.orn2.world.PhysicsNode.Basic"},
        {50241, "kesk.orn2.world.PhysicsNodeManager.Basic"},
        {50221, "kesk.orn2.world.ResponsePhysics.Basic"},
        {50271, "kesk.orn2.world.ResponsePhysicsManager.Basic"},
    };
    // A fatal check, since the loop is bounded by the module's list and would read past the
    // expected table if that list were longer.
    ASSERT_EQ(classes.size(), std::size(expected));
    for (size_t i = 0; i < classes.size(); ++i) {
        EXPECT_EQ(classes[i].classId, expected[i].first);
        EXPECT_EQ(classes[i].className, expected[i].second);
    }
    std::vector<SingletonInfo> singletons;
    module->getSingletons(singletons);
    EXPECT_TRUE(singletons.empty());
    module->release();
}

// A factory refuses an outer object, and one asked for an interface its object lacks frees what it made.
TEST_F(PhysicsModuleTest, FactoriesRefuseOuterObjectsAndUnansweredInterfaces) {
    auto* module = new PhysicsModule();
    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    // The module can go before its factories are used: the class list was filled into a local
    // vector and the pools do not depend on this instance.
    module->release();
    MemoryPool* nodes = asPool(physicsNodePool);
    MemoryPool* responses = asPool(responsePhysicsPool);
    const int32_t before = nodes->usedCount();
    const int32_t responsesBefore = responses->usedCount();
    // One interface per class, in the order of the module's class table, so that index i names the
    // interface factory i must answer.
    const uint32_t answered[] = {IID_IPhysicsSystem, IID_IPhysicsNode, IID_IPhysicsNodeManager,
                                 IID_IResponsePhysics, IID_IResponsePhysicsManager};
    ASSERT_EQ(classes.size(), std::size(answered));
    for (size_t i = 0; i < classes.size(); ++i) {
        SCOPED_TRACE(classes[i].className);
        // The second argument is the outer object, and any value but 0 must be refused. The next
        // call passes 0 with an id that no class here answers. The two pool counts then show that
        // neither call left an object behind.
        EXPECT_EQ(classes[i].factory(IID_IBase, 1), nullptr);
        EXPECT_EQ(classes[i].factory(0x12345678, 0), nullptr);
        EXPECT_EQ(nodes->usedCount(), before);
        EXPECT_EQ(responses->usedCount(), responsesBefore);
        IBase* made = classes[i].factory(answered[i], 0);
        ASSERT_NE(made, nullptr);
        // The release below is the only one, yet the pool counts must return to their start. For
        // the pooled classes the query may therefore not leave a reference of its own.
        EXPECT_EQ(made->queryInterface(answered[i]), made);
        made->release();
        EXPECT_EQ(nodes->usedCount(), before);
        EXPECT_EQ(responses->usedCount(), responsesBefore);
    }
}

// Pools of 4096 that chain a further pool when full, so the 4097th node is no failure.
TEST_F(PhysicsModuleTest, NodesComeFromPoolsThatChainWhenFull) {
    for (IAllocator* pool : {pointPhysicsNodePool, pointResponsePhysicsPool, physicsNodePool, responsePhysicsPool,
                             staticPhysicsNodePool, staticResponsePhysicsPool}) {
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(asPool(pool)->capacity(), 4096);
    }
    MemoryPool* pool = asPool(physicsNodePool);
    const int32_t before = pool->usedCount();
    std::vector<IBase*> nodes;
    // Starting at the current usage brings the total to 4097 whatever was in use before. With 3
    // nodes already taken, 4094 are made: 4093 fill the first pool and the last one has to come
    // from the chained pool.
    for (int i = before; i < 4097; ++i) nodes.push_back(PhysicsNode::create(IID_IPhysicsNode, 0));
    // A pool counts its own blocks only, so the overflowing node shows up in the chained pool's
    // count and not here.
    EXPECT_EQ(pool->usedCount(), 4096);
    ASSERT_NE(pool->chainedPool(), nullptr);
    EXPECT_EQ(pool->chainedPool()->usedCount(), 1);
    EXPECT_NE(nodes.back(), nullptr);
    for (IBase* node : nodes) node->release();
    // Each block goes back to the pool it came from. The chained pool empties but stays attached,
    // as it is still read on the next line.
    EXPECT_EQ(pool->usedCount(), before);
    EXPECT_EQ(pool->chainedPool()->usedCount(), 0);

    // The point and static nodes take from their own pools and give back to them.
    MemoryPool* points = asPool(pointPhysicsNodePool);
    MemoryPool* statics = asPool(staticPhysicsNodePool);
    const int32_t pointsBefore = points->usedCount(), staticsBefore = statics->usedCount();
    PointPhysicsNode* point = PointPhysicsNode::create();
    StaticPhysicsNode* still = StaticPhysicsNode::create();
    EXPECT_EQ(points->usedCount(), pointsBefore + 1);
    EXPECT_EQ(statics->usedCount(), staticsBefore + 1);
    point->release();
    still->release();
    EXPECT_EQ(points->usedCount(), pointsBefore);
    EXPECT_EQ(statics->usedCount(), staticsBefore);

    // So do the three response components.
    for (auto [allocator, make] : {std::pair<IAllocator*, IResponsePhysics* (*)()>{pointResponsePhysicsPool,
                                       [] { return static_cast<IResponsePhysics*>(PointResponsePhysics::create()); }},
                                   {responsePhysicsPool,
                                       [] { return static_cast<IResponsePhysics*>(ResponsePhysics::create()); }},
                                   {staticResponsePhysicsPool,
                                       [] { return static_cast<IResponsePhysics*>(StaticResponsePhysics::create()); }}}) {
        MemoryPool* responsePool = asPool(allocator);
        const int32_t used = responsePool->usedCount();
        // The table's lambdas capture nothing and so convert to plain function pointers, and the
        // cast inside them gives three unrelated create functions one common return type.
        IResponsePhysics* response = make();
        EXPECT_EQ(responsePool->usedCount(), used + 1);
        // A result of 0 says the creator held the last reference, so the block must be back in its
        // pool by the next check.
        EXPECT_EQ(response->release(), 0u);
        EXPECT_EQ(responsePool->usedCount(), used);
    }
}

// Each grip constant reaches a command as its number.
TEST_F(PhysicsModuleTest, InitNamesTheGripFlags) {
    const std::pair<const char*, const char*> constants[] = {
        {"c_PGFNoGrip", "0"},          {"c_PGFContactGrip", "1"},          {"c_PGFRollGrip", "2"},
        {"c_PGFEngineGrip", "4"},      {"c_PGFRollGripWhenOccupied", "8"}, {"c_PGFDummyGrip", "32"},
        {"c_PGFEngineDummyGrip", "36"},
    };
    for (const auto& [name, value] : constants) {
        // Gravity serves as a probe: it accepts a number and prints it back, so setting it to a
        // constant's name and then reading it shows the value the console put in the name's place.
        // The setter itself prints nothing.
        EXPECT_EQ(run(std::string("physics.gravity ") + name), "") << name;
        EXPECT_EQ(run("physics.gravity"), value) << name;
    }
    // The combined flag is the union of the two single ones, 32 | 4 = 36, matching the last row of
    // the table.
    static_assert(c_PGFEngineDummyGrip == (c_PGFDummyGrip | c_PGFEngineGrip));
}

// With the world module's declarations the registry makes the system and the manager.
TEST_F(PhysicsModuleTest, TheSingletonsStartWithTheirDefaults) {
    auto* world = new Module();
    auto* physics = new PhysicsModule();
    classManager->registerModule(world);
    classManager->registerModule(physics);
    IPhysicsSystem* mine = basicPhysicsSystem;
    // Cleared so that the check after createSingletons proves a new system was made and is not
    // satisfied by the fixture's own.
    basicPhysicsSystem = nullptr;
    classManager->createSingletons();
    ASSERT_NE(basicPhysicsSystem, nullptr);
    ASSERT_NE(physicsNodeManager, nullptr);
    EXPECT_NE(dynamic_cast<BasicPhysicsSystem*>(basicPhysicsSystem), nullptr);
    EXPECT_NE(dynamic_cast<PhysicsNodeManager*>(physicsNodeManager), nullptr);
    EXPECT_EQ(run("physics.gravity"), "-14.73");
    EXPECT_EQ(run("physics.wind"), "0/0/0");
    EXPECT_EQ(run("physics.airDensityZeroAtHeight"), "1000");
    EXPECT_EQ(run("physics.listProperties"), "");
    // The registry lets its singletons go with it; the fixture's system comes back for its own end.
    classManager->release();
    // The fixture's destructor releases classManager, so a live one has to stand here again before
    // the test ends.
    classManager = static_cast<IClassManager*>(new ClassManager());
    EXPECT_EQ(basicPhysicsSystem, nullptr);
    EXPECT_EQ(physicsNodeManager, nullptr);
    basicPhysicsSystem = mine;
    // Registration keeps its own hold on a module, so these releases give up only the references
    // the test got from new.
    world->release();
    physics->release();
}

}  // namespace
}  // namespace physicsmoduletest
}  // namespace physicstest
