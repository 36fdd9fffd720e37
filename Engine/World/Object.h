#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/BObject.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/PooledObject.h"

namespace kesk::orn2::world {

constexpr uint32_t CID_Object = 50041;

// The plain world object: the shared implementation plus a reference count, living in objectPool.
class Object final : public PooledObject<Object, BObject<IObject>> {
public:
    using PooledObject::PooledObject;

    IBase* queryInterface(uint32_t interfaceId) override;
    virtual uint32_t getClassId() { return CID_Object; }

private:
    ~Object() override = default;
};

static_assert(sizeof(Object) <= c_objectPoolElementSize, "Object does not fit an element of objectPool");

}  // namespace kesk::orn2::world
