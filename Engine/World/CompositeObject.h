#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/BCompositeObject.h"
#include "Engine/World/BPlayerObject.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/PooledObject.h"

namespace kesk::orn2::world {

constexpr uint32_t CID_CompositeObject = 50051;
constexpr uint32_t CID_PlayerObject = 50061;

// A node of an object tree with a reference count, living in objectPool.
class CompositeObject final : public PooledObject<CompositeObject, BCompositeObject<ICompositeObject>> {
public:
    using PooledObject::PooledObject;

    IBase* queryInterface(uint32_t interfaceId) override;
    virtual uint32_t getClassId() { return CID_CompositeObject; }

private:
    ~CompositeObject() override = default;
};

// The base of every game object: a composite with the player-input indexes and a reference count.
class PlayerObject : public PooledObject<PlayerObject, BPlayerObject<IPlayerObject>> {
public:
    using PooledObject::PooledObject;

    IBase* queryInterface(uint32_t interfaceId) override;
    virtual uint32_t getClassId() { return CID_PlayerObject; }

protected:
    ~PlayerObject() override = default;
};

static_assert(sizeof(CompositeObject) <= c_objectPoolElementSize, "CompositeObject does not fit objectPool");
static_assert(sizeof(PlayerObject) <= c_objectPoolElementSize, "PlayerObject does not fit objectPool");

}  // namespace kesk::orn2::world
