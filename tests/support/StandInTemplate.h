#pragma once
#include <cstdint>

#include "Engine/World/CompositeObject.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/ObjectTemplate.h"

namespace kesk::orn2::world {

// The networkable class the objects of a template class ask for; 0 for the classes the tests need none of.
constexpr uint32_t standInNetworkableClass(uint32_t templateClassId) {
    switch (templateClassId) {
        case CID_VDSoldierTemplate: return 39003;
        case CID_DestroyTargetObjectiveTemplate:
        case CID_ANDCompositeObjectiveTemplate:
        case CID_TimerObjectiveTemplate: return 39012;
        default: return 0;
    }
}

// A stand-in's object with the networkable its class's objects have, when the template names an info.
inline IObject* standInObject(ObjectTemplate* objectTemplate, uint32_t templateClassId) {
    IObject* object = new PlayerObject(objectTemplate);
    if (object && standInNetworkableClass(templateClassId) != 0)
        attachNetworkable(object, standInNetworkableClass(templateClassId));
    return object;
}

// A template of any class id for the tests: it answers the class ids given, makes plain player objects (with the
// networkable of its class's objects) and saves only the base lines, so that a test meets a template's class
// without the rest of that class.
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
    IObject* createObject() override { return standInObject(this, ClassId); }

private:
    ~StandInTemplate() override = default;

    uint32_t m_refCount = 1;
};

}  // namespace kesk::orn2::world
