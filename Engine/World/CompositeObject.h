#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/BCompositeObject.h"
#include "Engine/World/BPlayerObject.h"
#include "Engine/World/ObjectPool.h"

namespace kesk::orn2::world {

constexpr uint32_t CID_CompositeObject = 50051;
constexpr uint32_t CID_PlayerObject = 50061;

// A node of an object tree with a reference count, living in objectPool.
class CompositeObject final : public BCompositeObject<ICompositeObject> {
public:
    explicit CompositeObject(IObjectTemplate* objectTemplate) : BCompositeObject<ICompositeObject>(objectTemplate) {}

    // Null when the pool has no element (the new-expression then constructs nothing).
    static void* operator new(size_t size) noexcept { return allocateObjectElement(size); }
    static void operator delete(void* element) { freeObjectElement(element); }

    // The class factory: a null template; refuses an outer object and an interface it lacks.
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;
    void releaseSelf() override { release(); }
    virtual uint32_t getClassId() { return CID_CompositeObject; }

private:
    ~CompositeObject() override = default;

    int32_t m_refCount = 1;
};

// The base of every game object: a composite with the player-input indexes and a reference count.
class PlayerObject : public BPlayerObject<IPlayerObject> {
public:
    explicit PlayerObject(IObjectTemplate* objectTemplate) : BPlayerObject<IPlayerObject>(objectTemplate) {}

    static void* operator new(size_t size) noexcept { return allocateObjectElement(size); }
    static void operator delete(void* element) { freeObjectElement(element); }

    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;
    void releaseSelf() override { release(); }
    virtual uint32_t getClassId() { return CID_PlayerObject; }

protected:
    ~PlayerObject() override = default;

private:
    int32_t m_refCount = 1;
};

static_assert(sizeof(CompositeObject) <= c_objectPoolElementSize, "CompositeObject does not fit objectPool");
static_assert(sizeof(PlayerObject) <= c_objectPoolElementSize, "PlayerObject does not fit objectPool");

}  // namespace kesk::orn2::world
