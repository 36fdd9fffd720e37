#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/World/ObjectPool.h"

namespace kesk::orn2::world {

// What every concrete world class shares: it lives in objectPool, counts its references and is made by the class
// factory with a null template. Base is the shared implementation it completes (BObject<I>, BCompositeObject<I>...).
template <typename Derived, typename Base>
class PooledObject : public Base {
public:
    using Base::Base;

    // Null when the pool has no element (the new-expression then constructs nothing).
    static void* operator new(size_t size) noexcept { return allocateObjectElement(size); }
    static void operator delete(void* element) { freeObjectElement(element); }

    // The class factory: refuses an outer object and an interface the object lacks.
    static IBase* create(uint32_t interfaceId, uint32_t outer) {
        if (outer != 0) return nullptr;
        Derived* object = new Derived(nullptr);
        if (!object) return nullptr;
        IBase* answer = object->queryInterface(interfaceId);
        if (!answer) object->release();
        return answer;
    }

    uint32_t addRef() override { return static_cast<uint32_t>(++m_refCount); }
    uint32_t release() override {
        const int32_t left = --m_refCount;
        if (left == 0) delete this;
        return static_cast<uint32_t>(left);
    }
    void releaseSelf() override { release(); }

    int32_t refCount() const { return m_refCount; }

protected:
    ~PooledObject() override = default;

private:
    int32_t m_refCount = 1;
};

}  // namespace kesk::orn2::world
