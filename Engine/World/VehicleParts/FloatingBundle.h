#pragma once
#include <cstdint>

#include "Engine/World/ObjTemplVehicleModule.h"
#include "Engine/World/RotationalBundle.h"

namespace kesk::orn2::world {

class PhysicsFloatingBundle;

// The settings of a float: its hull height and lifts, which its node reads.
class FloatingBundleTemplate : public RotationalBundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_FloatingBundleTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;
    // A PhysicsFloatingBundle whatever the physics flags say.
    void createPhysicsNode(IObject* object) override;

    void setWaterHeight(float height) { m_waterHeight = height; }
    void setHullHeight(float height) { m_hullHeight = height; }
    void setFloatMaxLift(float lift) { m_floatMaxLift = lift; }
    void setFloatMinLift(float lift) { m_floatMinLift = lift; }
    void setDragModifier(float modifier) { m_dragModifier = modifier; }

    // Stored and written back only: the node floats on the terrain's water.
    float m_waterHeight = 0.0f;
    float m_hullHeight = 1.0f;
    float m_floatMaxLift = 10.0f;
    float m_floatMinLift = 10.0f;
    // Stored and written back only.
    float m_dragModifier = 400.0f;
    // No command sets it; written back when it is not 1.
    float m_sinkingSpeedMod = 1.0f;

protected:
    FloatingBundleTemplate() = default;
    ~FloatingBundleTemplate() override = default;
};

// A float of a vessel. It hands its node the dive (its negated pitch, a submarine's dive control) and, once the
// vessel is critically damaged, a sinking rate that is larger toward +x and +z of the root, so the vessel tilts as
// it goes down. It passes no message on. Its own transform never moves.
class FloatingBundle : public RotationalBundle {
public:
    explicit FloatingBundle(FloatingBundleTemplate* objectTemplate);

    void update(float dt, uint32_t updateFlags) override;
    void handleMessage(uint32_t message, uint32_t argument) override;

    FloatingBundleTemplate* getFloatingTemplate() const;
    PhysicsFloatingBundle* getFloatNode();
    // The vessel's driver has left: the dive follows at the next turning update.
    void zeroRotation() { m_rotation = Vec3(); }
    // The sinking rate a tick of a float at p on a root at q of radius r: its share grows from 0 at x and z
    // offsets of -r to 1 at +r (limited; 0.5 for a root without radius), and every float gets a tenth more.
    static float sinkingRate(const Vec3& p, const Vec3& q, float r, float sinkingSpeedMod);

    float m_dive = 0.0f;

protected:
    ~FloatingBundle() override = default;

private:
    // While the armour deciding for this part is the one telling of its damage.
    bool isGoverningArmorReporting();
};

static_assert(sizeof(FloatingBundle) <= c_objectPoolElementSize, "FloatingBundle does not fit objectPool");

}  // namespace kesk::orn2::world
