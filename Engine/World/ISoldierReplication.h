#pragma once
#include <cstdint>

#include "Engine/Object/IObject.h"

namespace kesk::orn2::animationTools {
class AnimationStateInstance;
}

namespace kesk::orn2::world {

// What the soldier's networkable reads from a soldier and hands back to it; its transform, physics node and armour
// it reaches as any object's. The soldier class derives from it and answers each operation; the neutral answers
// here are those of a body without the part asked about.
class ISoldierReplication {
public:
    // The aim in degrees: up/down point angle and left/right turn angle.
    virtual float getPointAngle() { return 0.0f; }
    virtual void setPointAngle(float) {}
    virtual float getTurnAngle() { return 0.0f; }
    virtual void setTurnAngle(float) {}
    // The template's limits of the aim: (left, right) turn and (up, down) point.
    virtual void getTurnLimits(float& left, float& right) { left = right = 0.0f; }
    virtual void getPointLimits(float& up, float& down) { up = down = 0.0f; }
    // The two movement-input bytes in their order in the soldier.
    virtual void getMovementInput(int8_t& first, int8_t& second) { first = second = 0; }
    virtual void setMovementInput(int8_t, int8_t) {}
    // The lower-body (0) and upper-body (1) animation channels; null for a channel the soldier does not have.
    virtual animationTools::AnimationStateInstance* getAnimationChannel(int32_t /*channel*/) { return nullptr; }
    // Sets a channel's state from received data.
    virtual void setAnimationStateById(int32_t /*channel*/, int32_t /*state*/) {}
    virtual uint32_t getActiveItem() { return 0; }
    // Makes the item at that index the active one.
    virtual void selectItem(int8_t) {}
    virtual uint16_t getNetworkStateBits() { return 0; }
    virtual void setNetworkStateBits(uint16_t) {}
    // The soldier's own damage handling with its hit and death reactions; a negative amount repairs.
    virtual void applyDamage(float) {}
    virtual bool isDead() { return false; }
    virtual void setDead(bool) {}
    // True while an explosion throws the soldier.
    virtual bool isExplosionReacting() { return false; }
    // The first of its active kit parts: whether there is one, its state and its activation flag.
    virtual bool hasActiveKitPart() { return false; }
    virtual int32_t getActiveKitPartState() { return 0; }
    virtual void setActiveKitPartState(int32_t) {}
    virtual bool getActiveKitPartFlag() { return false; }

protected:
    ~ISoldierReplication() = default;
};

// The object as a soldier its networkable replicates, null for any other object.
inline ISoldierReplication* soldierReplicationOf(IObject* object) { return dynamic_cast<ISoldierReplication*>(object); }

}  // namespace kesk::orn2::world
