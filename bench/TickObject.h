#pragma once
#include <cstdint>

#include "Engine/World/BObject.h"

namespace benchobjects {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// An object whose update does as little as an update can: the cheapest moving thing of a level.
class TickObject final : public BObject<IObject> {
public:
    TickObject() : BObject<IObject>(nullptr) {}
    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override {
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    void releaseSelf() override { release(); }
    void update(float dt, uint32_t) override { m_time += dt; }

private:
    ~TickObject() override = default;
    uint32_t m_refs = 1;
    float m_time = 0.0f;
};

}  // namespace benchobjects
