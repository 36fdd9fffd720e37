#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/Core/MemoryPool.h"

namespace kesk::orn2::world {

// Every pool of physics objects holds this many elements and chains a further pool when full.
constexpr uint32_t c_physicsPoolElements = 4096;

// The pools the physics node classes live in; null until the physics module's init makes them. They are never
// released: a node may still be given back at any point of the shutdown.
extern IAllocator* pointPhysicsNodePool;
extern IAllocator* physicsNodePool;
extern IAllocator* staticPhysicsNodePool;
extern IAllocator* pointResponsePhysicsPool;
extern IAllocator* responsePhysicsPool;
extern IAllocator* staticResponsePhysicsPool;

// An element of the pool for an object of `size` bytes; null, with the fatal "mem err", when the pool is missing
// or the object would overrun the element.
void* allocatePhysicsElement(IAllocator* pool, uint32_t elementSize, size_t size);
void freePhysicsElement(IAllocator* pool, void* element);

}  // namespace kesk::orn2::world
