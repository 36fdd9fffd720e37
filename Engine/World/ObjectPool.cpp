#include "Engine/World/ObjectPool.h"

#include "Engine/Core/LogMessage.h"

namespace kesk::orn2::world {

IAllocator* objectPool = nullptr;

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

}  // namespace kesk::orn2::world
