#pragma once
#include <cstdint>

#include "Engine/World/Kits/ItemTemplate.h"
#include "Engine/World/StandInTemplate.h"

namespace kesk::orn2::world {

// Holds the place of the flag template until its own class is built (`FlagTemplate`, with the flag object): an
// item template under the flag class id, so that the item commands already serve it as they will serve the real
// one. Its objects are the stand-ins' plain objects, not items.
class FlagStandIn final : public ItemTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer) {
        if (outer != 0) return nullptr;
        return answerOrRelease(new FlagStandIn(), interfaceId);
    }

    uint32_t getClassId() override { return CID_FlagTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override {
        if (classId == CID_FlagTemplate) return this;
        return ItemTemplate::queryClass(classId);
    }
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override { return standInObject(this, CID_FlagTemplate); }

private:
    ~FlagStandIn() override = default;
};

}  // namespace kesk::orn2::world
