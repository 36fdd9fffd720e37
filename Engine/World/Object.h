#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/World/BObject.h"
#include "Engine/World/ObjectPool.h"

namespace kesk::orn2::world {

constexpr uint32_t CID_Object = 50041;

// The plain world object: the shared implementation plus a reference count, living in objectPool.
class Object final : public BObject<IObject> {
public:
    explicit Object(IObjectTemplate* objectTemplate) : BObject<IObject>(objectTemplate) {}

    // Null when the pool has no element (the new-expression then constructs nothing).
    static void* operator new(size_t size) noexcept { return allocateObjectElement(size); }
    static void operator delete(void* element) { freeObjectElement(element); }

    // The class factory: a null template; refuses an outer object and an interface it lacks.
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;
    void releaseSelf() override { release(); }
    virtual uint32_t getClassId() { return CID_Object; }

    int32_t refCount() const { return m_refCount; }

private:
    ~Object() override = default;

    int32_t m_refCount = 1;
};

static_assert(sizeof(Object) <= c_objectPoolElementSize, "Object does not fit an element of objectPool");

}  // namespace kesk::orn2::world
