/*
 * Holds the two pool pointers and hands out their elements; the pointers start null, and an
 * allocation before the object module's init fails with the fatal log.
 */
#include "Engine/World/ObjectPool.h"

#include <new>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/PoolAllocation.h"

namespace kesk::orn2::world {

IAllocator* objectPool = nullptr;
IAllocator* relativeTransformPool = nullptr;

void* allocateObjectElement(size_t size) { return allocateFromPool(objectPool, c_objectPoolElementSize, size); }

void freeObjectElement(void* element) { freeToPool(objectPool, element); }

Mat4* allocateRelativeTransform() {
    // Ties the type to the 64-byte element size with which the object module makes this pool.
    static_assert(sizeof(Mat4) == 64);
    void* element = relativeTransformPool ? relativeTransformPool->allocate(sizeof(Mat4)) : nullptr;
    if (!element) {
        VD_LOG_FATAL << "mem err";
        return nullptr;
    }
    return new (element) Mat4(Mat4::identity());
}

void freeRelativeTransform(Mat4* transform) { freeToPool(relativeTransformPool, transform); }

}  // namespace kesk::orn2::world
