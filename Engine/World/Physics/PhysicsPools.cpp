/*
 * Defines the pool pointers of the physics classes and passes the taking and giving back of
 * elements on to the general pool functions; callers name the same pool for both.
 */
#include "Engine/World/Physics/PhysicsPools.h"

#include "Engine/Core/PoolAllocation.h"

namespace kesk::orn2::world {

IAllocator* pointPhysicsNodePool = nullptr;
IAllocator* physicsNodePool = nullptr;
IAllocator* staticPhysicsNodePool = nullptr;
IAllocator* pointResponsePhysicsPool = nullptr;
IAllocator* responsePhysicsPool = nullptr;
IAllocator* staticResponsePhysicsPool = nullptr;

void* allocatePhysicsElement(IAllocator* pool, uint32_t elementSize, size_t size) {
    return allocateFromPool(pool, elementSize, size);
}

void freePhysicsElement(IAllocator* pool, void* element) { freeToPool(pool, element); }

}  // namespace kesk::orn2::world
