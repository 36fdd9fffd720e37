#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/Core/MemoryPool.h"

namespace kesk::orn2::world {

// The one element size of the pool every world object lives in; each concrete class asserts that it fits.
constexpr uint32_t c_objectPoolElementSize = 1736;

// The pool of world objects, made by the object module; null until then.
extern IAllocator* objectPool;

// An element of objectPool for an object of `size` bytes; null, with the fatal "mem err", when there is no pool
// or the object would not fit.
void* allocateObjectElement(size_t size);
void freeObjectElement(void* element);

}  // namespace kesk::orn2::world
