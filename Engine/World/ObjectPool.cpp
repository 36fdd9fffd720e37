#include "Engine/World/ObjectPool.h"

#include <new>

#include "Engine/Core/LogMessage.h"

namespace kesk::orn2::world {

IAllocator* objectPool = nullptr;
IAllocator* relativeTransformPool = nullptr;

void* allocateObjectElement(size_t size) {
    // The pool ignores the size it is given, so a larger object would overrun its element.
    if (!objectPool || size > c_objectPoolElementSize) {
        VD_LOG_FATAL << "mem err";
        return nullptr;
    }
    return objectPool->allocate(static_cast<uint32_t>(size));
}

void freeObjectElement(void* element) {
    if (!element) return;
    if (!objectPool) {
        VD_LOG_FATAL << "mem err";
        return;
    }
    objectPool->free(element);
}

Mat4* allocateRelativeTransform() {
    static_assert(sizeof(Mat4) == 64);
    void* element = relativeTransformPool ? relativeTransformPool->allocate(sizeof(Mat4)) : nullptr;
    if (!element) {
        VD_LOG_FATAL << "mem err";
        return nullptr;
    }
    return new (element) Mat4(Mat4::identity());
}

void freeRelativeTransform(Mat4* transform) {
    if (!transform) return;
    if (!relativeTransformPool) {
        VD_LOG_FATAL << "mem err";
        return;
    }
    relativeTransformPool->free(transform);
}

}  // namespace kesk::orn2::world
