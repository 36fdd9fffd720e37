#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"
#include "Engine/World/ObjTemplFxModule.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/SimpleObjectTemplate.h"

namespace kesk::orn2::world {

// The template of the lights levels and effect bundles place. The server draws nothing: it keeps the ambient
// colour so that the mod's scripts load and are written back as they were.
class LightTemplate : public SimpleObjectTemplate {
public:
    LightTemplate() = default;

    uint32_t getClassId() override { return CID_LightTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    // The simple-object lines, then the ambient colour, always.
    bool saveAsScript(io::IStream* out) override;

    void setAmbient(const Vec3& colour) { m_ambient = colour; }
    const Vec3& getAmbient() const { return m_ambient; }

protected:
    ~LightTemplate() override = default;

private:
    Vec3 m_ambient{0.25f, 0.25f, 0.25f};
};

// A light is a plain simple object here.
class Light : public SimpleObject {
public:
    explicit Light(LightTemplate* objectTemplate) : SimpleObject(objectTemplate) {}

protected:
    ~Light() override = default;
};

static_assert(sizeof(Light) <= c_objectPoolElementSize, "Light does not fit objectPool");

}  // namespace kesk::orn2::world
