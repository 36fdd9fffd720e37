/*
 * Gives effect benchmarks a private object world by swapping the engine's global managers and
 * pools for fresh ones as long as a World lives. Its members first save the old globals and
 * install the pools, then create the two managers, which the constructor body publishes. Teardown
 * runs the other way: objects, managers, pools, and last the saved globals, restored as the
 * members are destroyed.
 */
#pragma once
#include <cstdint>

#include "Engine/Core/MemoryPool.h"
#include "Engine/Geom/Mesh/ParticleSystem.h"
#include "Engine/World/Effects/Particle.h"
#include "Engine/World/Module.h"
#include "Engine/World/ObjTemplFxModule.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/Physics/PhysicsNodeManager.h"
#include "Engine/World/Physics/PhysicsPools.h"
#include "Engine/World/Physics/PointPhysicsNode.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "Engine/World/WorldFakes.h"
#include "support/RestoreGlobal.h"

namespace effectbench {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// The second argument is in bytes: 4096 elements of 64 bytes ask for 262144. The product must fit
// in 32 bits. The caller owns the pool and has to release it.
inline MemoryPool* pool(uint32_t elementSize, uint32_t count) {
    auto* made = new MemoryPool();
    made->init(elementSize, elementSize * count, 0);
    return made;
}

// A manager with null cullers, a node manager, and every pool the effect objects and plain objects come from, of
// the sizes the modules make them. Simple objects get no bodies: an effect's update reads none of its own.
struct World {
    World() {
        worldtest::registerFakeCullers();
        objectManager = manager;
        physicsNodeManager = nodes;
    }
    // Objects live in pool memory, so they must be deleted before the pools are released. The
    // globals still name this world's pools here, because members are destroyed only after this
    // body.
    ~World() {
        manager->removeAllObjects();
        manager->deleteKilledObjects();
        manager->release();
        nodes->release();
        for (IAllocator* made : {objectPool, pointPhysicsNodePool}) made->release();
        for (IMemoryPool* made : {particlePool, spriteParticlePool, emitterPool, effectBundlePool,
                                  geom::particleSystemPool})
            made->release();
    }

    vdtest::RestoreGlobal<IObjectManager*> keepManager{objectManager};
    vdtest::RestoreGlobal<IPhysicsNodeManager*> keepNodes{physicsNodeManager};
    vdtest::RestoreGlobal<PhysicsComponentMakers> noBodies{physicsComponentMakers, PhysicsComponentMakers{}};
    vdtest::RestoreGlobal<IAllocator*> objects{objectPool, pool(c_objectPoolElementSize, 4096)};
    vdtest::RestoreGlobal<IMemoryPool*> particles{particlePool, pool(c_effectObjectElementSize, 4096)};
    vdtest::RestoreGlobal<IMemoryPool*> sprites{spriteParticlePool, pool(c_effectObjectElementSize, 4096)};
    vdtest::RestoreGlobal<IMemoryPool*> emitters{emitterPool, pool(c_effectObjectElementSize, 4096)};
    vdtest::RestoreGlobal<IMemoryPool*> bundles{effectBundlePool, pool(c_effectObjectElementSize, 4096)};
    vdtest::RestoreGlobal<IAllocator*> points{pointPhysicsNodePool, pool(sizeof(PointPhysicsNode), 4096)};
    vdtest::RestoreGlobal<IMemoryPool*> systems{
        geom::particleSystemPool, pool(sizeof(geom::ParticleSystem), geom::c_particleSystemsPerBlock)};
    // Declared after the pools, so those are in place when the managers are constructed.
    ObjectManager* manager = new ObjectManager();
    PhysicsNodeManager* nodes = new PhysicsNodeManager();
};

}  // namespace effectbench
