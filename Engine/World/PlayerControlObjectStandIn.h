#pragma once
#include <array>
#include <cstdint>

#include "Engine/World/CompositeObject.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/ObjTemplVDModule.h"
#include "Engine/World/ObjectTemplate.h"
#include "Engine/World/StandInTemplate.h"

namespace kesk::orn2::world {

// Holds the place of the vehicle template until it is built, as the other template stand-ins do, and keeps the
// seven submarine values "ObjectTemplate.submarineData" hands it.
class PlayerControlObjectStandIn final : public ObjectTemplate {
public:
    // oxygen usage, oxygen fill and oxygen damage rates, periscope minimum and maximum depth, maximum depth and
    // the damage rate below it.
    using SubmarineData = std::array<float, 7>;

    PlayerControlObjectStandIn() = default;

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override {
        const uint32_t left = --m_refCount;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override { return answerTemplateInterface(iid); }
    uint32_t getClassId() override { return CID_PlayerControlObjectTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override {
        if (classId == CID_PlayerControlObjectTemplate || classId == CID_BundleTemplate ||
            classId == CID_SimpleObjectTemplate)
            return this;
        return ObjectTemplate::queryClass(classId);
    }
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override { return standInObject(this, CID_PlayerControlObjectTemplate); }

    void setSubmarineData(float oxygenUsageRate, float oxygenFillRate, float oxygenDamageRate,
                          float periscopeMinDepth, float periscopeMaxDepth, float maxDepth,
                          float maxDepthDamageRate) {
        m_submarineData = {oxygenUsageRate, oxygenFillRate,    oxygenDamageRate,  periscopeMinDepth,
                           periscopeMaxDepth, maxDepth, maxDepthDamageRate};
    }
    const SubmarineData& getSubmarineData() const { return m_submarineData; }

private:
    ~PlayerControlObjectStandIn() override = default;

    uint32_t m_refCount = 1;
    // A maximum depth of -1 means the vehicle has no submarine data.
    SubmarineData m_submarineData{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f};
};

}  // namespace kesk::orn2::world
