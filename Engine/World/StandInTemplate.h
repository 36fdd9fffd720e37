#pragma once
#include <cstdint>

#include "Engine/World/CompositeObject.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/ObjectTemplate.h"

namespace kesk::orn2::world {

// The networkable class the objects of a template class ask for when their class is built, for the stand-ins of
// the classes whose replication is built already; 0 for none.
constexpr uint32_t standInNetworkableClass(uint32_t templateClassId) {
    switch (templateClassId) {
        case CID_VDSoldierTemplate: return 39003;
        case CID_DestroyTargetObjectiveTemplate:
        case CID_ANDCompositeObjectiveTemplate:
        case CID_TimerObjectiveTemplate: return 39012;
        default: return 0;
    }
}

// A stand-in's object with the networkable its class's objects will have, when the template names an info.
inline IObject* standInObject(ObjectTemplate* objectTemplate, uint32_t templateClassId) {
    IObject* object = new PlayerObject(objectTemplate);
    if (object && standInNetworkableClass(templateClassId) != 0)
        attachNetworkable(object, standInNetworkableClass(templateClassId));
    return object;
}

// Holds the place of a template class that is not built yet: it has the class id, answers the class ids its class
// will answer, makes plain player objects (replicated as its class's objects will be, where that is built) and
// saves only the base lines.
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
