#pragma once
#include <cstdint>

#include "Engine/World/ObjTemplFxModule.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/SimpleObjectTemplate.h"

namespace kesk::orn2::world {

// The template of the glare of a bright light. Nothing on the server gives it flare entries or draws one, so it
// only lets a level's scripts create it; it is never written back as script.
class LensFlareTemplate : public SimpleObjectTemplate {
public:
    LensFlareTemplate() = default;

    uint32_t getClassId() override { return CID_LensFlareTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    // Writes nothing, not even its creation line, and answers false.
    bool saveAsScript(io::IStream*) override { return false; }

protected:
    ~LensFlareTemplate() override = default;
};

// A lens flare does nothing of its own: its update is empty.
class LensFlare : public SimpleObject {
public:
    explicit LensFlare(LensFlareTemplate* objectTemplate) : SimpleObject(objectTemplate) {}

    void update(float, uint32_t) override {}

protected:
    ~LensFlare() override = default;
};

static_assert(sizeof(LensFlare) <= c_objectPoolElementSize, "LensFlare does not fit objectPool");

}  // namespace kesk::orn2::world
