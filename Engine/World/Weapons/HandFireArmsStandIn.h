#pragma once
#include <cstdint>

#include "Engine/World/Weapons/FireArmsTemplate.h"

namespace kesk::orn2::world {

// Holds the place of the hand fire-arms template until its own class is built (`HandFireArmsTemplate`, with the
// item interface, its deviations and the hand fire-arms commands): a fire-arms template under the hand fire-arms
// class id, so that the fire-arms commands already serve it as they will serve the real one. Its objects stay animated
// bundles until that class (stance deviation, the drawn weapon's ready message) is built.
class HandFireArmsStandIn final : public FireArmsTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer) {
        if (outer != 0) return nullptr;
        return answerOrRelease(new HandFireArmsStandIn(), interfaceId);
    }

    uint32_t getClassId() override { return CID_HandFireArmsTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override {
        if (classId == CID_HandFireArmsTemplate) return this;
        return FireArmsTemplate::queryClass(classId);
    }

    IObject* createObject() override { return AnimatedBundleTemplate::createObject(); }

private:
    ~HandFireArmsStandIn() override = default;
};

}  // namespace kesk::orn2::world
