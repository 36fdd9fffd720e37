/*
 * Announces the physics classes to the class registry and prepares what their objects need at run
 * time. getClasses gives an id, a name and a creation function for each registered class. init
 * walks one table to create the missing pools and a second one to define the grip flags as console
 * constants. The pools are global pointers that the node classes allocate from, as
 * StaticPhysicsNode does, so init must run before the first node is made.
 */
#include "Engine/World/PhysicsModule.h"

#include <cstdint>

#include "Engine/Io/Console/ConsoleQueries.h"
#include "Engine/World/Module.h"
#include "Engine/World/Physics/BasicPhysicsSystem.h"
#include "Engine/World/Physics/PhysicsGripFlags.h"
#include "Engine/World/Physics/PhysicsNode.h"
#include "Engine/World/Physics/PhysicsNodeManager.h"
#include "Engine/World/Physics/PhysicsPools.h"
#include "Engine/World/Physics/PointPhysicsNode.h"
#include "Engine/World/Physics/PointResponsePhysics.h"
#include "Engine/World/Physics/ResponsePhysics.h"
#include "Engine/World/Physics/ResponsePhysicsManager.h"
#include "Engine/World/Physics/StaticPhysicsNode.h"

namespace kesk::orn2::world {

namespace {

// Holds the address of the global pool pointer, not its value, so that init can store the new pool
// through it.
struct PoolGeometry {
    IAllocator** pool;
    uint32_t elementSize;
};

// In the order they are made.
const PoolGeometry c_pools[] = {
    {&pointPhysicsNodePool, sizeof(PointPhysicsNode)},
    {&pointResponsePhysicsPool, sizeof(PointResponsePhysics)},
    {&physicsNodePool, c_physicsNodeElementSize},
    {&responsePhysicsPool, sizeof(ResponsePhysics)},
    {&staticPhysicsNodePool, sizeof(StaticPhysicsNode)},
    {&staticResponsePhysicsPool, sizeof(StaticResponsePhysics)},
};

struct GripConstant {
    const char* name;
    uint32_t value;
};

// A flag added in the header stays unknown to the scripts until it gets a row here.
const GripConstant c_gripConstants[] = {
    {"c_PGFNoGrip", c_PGFNoGrip},
    {"c_PGFContactGrip", c_PGFContactGrip},
    {"c_PGFRollGrip", c_PGFRollGrip},
    {"c_PGFEngineGrip", c_PGFEngineGrip},
    {"c_PGFRollGripWhenOccupied", c_PGFRollGripWhenOccupied},
    {"c_PGFDummyGrip", c_PGFDummyGrip},
    {"c_PGFEngineDummyGrip", c_PGFEngineDummyGrip},
};

}  // namespace

// Appends without touching entries already in the list. The point and static variants have pools
// above but no entry here, so this module offers no creation by class id for them.
void PhysicsModule::getClasses(std::vector<ClassInfo>& classes) {
    classes.push_back(
        {CID_BasicPhysicsSystem, "kesk.orn2.world.PhysicsSystem.Basic", &createObject<BasicPhysicsSystem>});
    classes.push_back({CID_PhysicsNode, "kesk.orn2.world.PhysicsNode.Basic", &PhysicsNode::create});
    classes.push_back(
        {CID_PhysicsNodeManager, "kesk.orn2.world.PhysicsNodeManager.Basic", &createObject<PhysicsNodeManager>});
    classes.push_back({CID_ResponsePhysics, "kesk.orn2.world.ResponsePhysics.Basic", &ResponsePhysics::createInstance});
    classes.push_back({CID_ResponsePhysicsManager, "kesk.orn2.world.ResponsePhysicsManager.Basic",
                       &ResponsePhysicsManager::create});
}

// Element sizes are raised to the next multiple of the pointer size: with 8-byte pointers, 61
// becomes (61 + 7) / 8 * 8 = 64, while 64 stays 64. The block size is that result times
// c_physicsPoolElements.
bool PhysicsModule::init() {
    for (const PoolGeometry& geometry : c_pools) {
        // A second init keeps the pools it finds: nodes may already live in them.
        if (*geometry.pool) continue;
        // Rounded as the pool rounds its elements, so the block holds the full count.
        const uint32_t element = (geometry.elementSize + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*);
        *geometry.pool = createMemoryPool(element, element * c_physicsPoolElements, 0, 0);
    }
    // Runs on a repeated init too, unlike the pool creation above.
    for (const GripConstant& grip : c_gripConstants) defineConsoleConstant(grip.name, grip.value);
    return true;
}

}  // namespace kesk::orn2::world
