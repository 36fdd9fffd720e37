#pragma once
#include <cstdint>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/ObjTemplVehicleModule.h"
#include "Engine/World/RotationalBundle.h"

namespace kesk::orn2::world {

class PhysicsWing;

// The lift settings of a wing, a flap or a rudder, and of its regulator.
class WingTemplate : public RotationalBundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_WingTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;
    // A PhysicsWing whatever the physics flags say.
    void createPhysicsNode(IObject* object) override;

    void setWingLift(float lift) { m_wingLift = lift; }
    void setFlapLift(float lift) { m_flapLift = lift; }
    void setPitchOffset(float degrees) { m_pitchOffset = degrees; }
    void setPositionOffset(const Vec3& offset) { m_positionOffset = offset; }
    // Also switches the regulator on, for good.
    void setRegulateToLift(float lift) {
        m_regulate = true;
        m_regulateToLift = lift;
    }
    void setWingToRegulatorRatio(float ratio) { m_wingToRegulatorRatio = ratio; }

    float m_wingLift = 1.0f;
    float m_flapLift = 0.1f;
    // Taken off the flap angle the lift sees; the regulator trims toward it.
    float m_pitchOffset = 0.0f;
    // Where the lift acts, from the wing's place.
    Vec3 m_positionOffset;
    bool m_regulate = false;
    float m_regulateToLift = 4.91f;
    float m_wingToRegulatorRatio = 1.0f;

protected:
    WingTemplate() = default;
    ~WingTemplate() override = default;
};


// A lifting surface. It turns its flap by the pitch input (or its regulator), shows the full flap angle while its
// node sees the flap only by its share of the lift, and loses lift on critical damage, more on the side the hit
// came from. It passes no message on.
class Wing : public RotationalBundle {
public:
    explicit Wing(WingTemplate* objectTemplate);

    void update(float dt, uint32_t updateFlags) override;
    void handleMessage(uint32_t message, uint32_t argument) override;

    WingTemplate* getWingTemplate() const;
    PhysicsWing* getWingNode();
    // The lift the wing would give at air velocity v with its flap at the angle (degrees).
    float liftAtAngle(const Vec3& v, float degrees, float coefficient);

    // The flap's turn about the wing's own x axis: a positive angle lifts the lift axis toward the forward axis.
    static Mat4 flapTurn(float degrees);
    // The angle the lift sees: the flap's share of the pitch, less the pitch offset; without lift at all only
    // the offset.
    static float liftFrameAngle(float pitch, float wingLift, float flapLift, float pitchOffset);
    // What a critically damaged wing keeps of its lift at p on a root at q of radius r: more on the root's +x
    // side, 0.1 to 1, turned over by a hit from -x; 0.5 for a root without radius.
    static float damagedLiftShare(const Vec3& p, const Vec3& q, float r, float hitX);

    // The pitch input the node's regulator works out, -1 to 1.
    float m_regulatorValue = 0.0f;
    float m_wingLift;
    float m_flapLift;

protected:
    ~Wing() override = default;
};

static_assert(sizeof(Wing) <= c_objectPoolElementSize, "Wing does not fit objectPool");

}  // namespace kesk::orn2::world
