#include "Engine/World/Physics/PhysicsPools.h"

#include "Engine/Core/LogMessage.h"

namespace kesk::orn2::world {

IAllocator* pointPhysicsNodePool = nullptr;
IAllocator* physicsNodePool = nullptr;
IAllocator* staticPhysicsNodePool = nullptr;
IAllocator* pointResponsePhysicsPool = nullptr;
IAllocator* responsePhysicsPool = nullptr;
IAllocator* staticResponsePhysicsPool = nullptr;

void* allocatePhysicsElement(IAllocator* pool, uint32_t elementSize, size_t size) {
    // The pool ignores the size it is given.
    if (!pool || size > elementSize) {
        VD_LOG_FATAL << "mem err";
        return nullptr;
    }
    return pool->allocate(static_cast<uint32_t>(size));
}

void freePhysicsElement(IAllocator* pool, void* element) {
    if (!element) return;
    if (!pool) {
        VD_LOG_FATAL << "mem err";
        return;
    }
    pool->free(element);
}

}  // namespace kesk::orn2::world
