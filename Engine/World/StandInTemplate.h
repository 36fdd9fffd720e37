#pragma once
#include <cstdint>

#include "Engine/World/CompositeObject.h"
#include "Engine/World/ObjectTemplate.h"

namespace kesk::orn2::world {

// Holds the place of a template class that is not built yet: it has the class id, answers the class ids its class
// will answer, makes plain player objects and saves only the base lines.
template <uint32_t ClassId, uint32_t... KindsOf>
class StandInTemplate final : public ObjectTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer) {
        if (outer != 0) return nullptr;
        return answerOrRelease(new StandInTemplate(), interfaceId);
    }

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override {
        const uint32_t left = --m_refCount;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override { return answerTemplateInterface(iid); }
    uint32_t getClassId() override { return ClassId; }
    IObjectTemplate* queryClass(uint32_t classId) override {
        if (classId == ClassId || ((classId == KindsOf) || ...)) return this;
        return ObjectTemplate::queryClass(classId);
    }
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override { return new PlayerObject(this); }

private:
    ~StandInTemplate() override = default;

    uint32_t m_refCount = 1;
};

}  // namespace kesk::orn2::world
