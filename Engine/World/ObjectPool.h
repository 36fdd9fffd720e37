#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/Core/Mat4.h"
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

// The pool of 64-byte elements that hold the parent-relative transforms of composite objects; null until the
// object module makes it.
extern IAllocator* relativeTransformPool;

// A Mat4 in an element of relativeTransformPool, set to the identity; null, with the fatal "mem err", without one.
Mat4* allocateRelativeTransform();
void freeRelativeTransform(Mat4* transform);

}  // namespace kesk::orn2::world
