#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

// The working values of an engine's physics node, carried as they are.
struct EngineNodeState {
    bool flag = false;
    int32_t gear = 0;
    float input = 0.0f;
    float speed = 0.0f;
    float factor = 0.0f;
};

// What the engine's networkable reads of an engine part and hands back to it. The engine class derives from it.
class IEngineReplication {
public:
    virtual bool isRunning() = 0;
    virtual void setRunning(bool running) = 0;
    // Sent: the object's flag that the damage messages raise and clear; received: the engine's own disabled flag,
    // which the same messages drive on the sending side.
    virtual bool isDisabledByMessage() = 0;
    virtual void setEngineDisabled(bool disabled) = 0;
    // False while the engine has no engine node.
    virtual bool getEngineNodeState(EngineNodeState& state) = 0;
    virtual bool setEngineNodeState(const EngineNodeState& state) = 0;
    // The current rotation and rotation speed of its turning part.
    virtual Vec3 getEngineRotation() = 0;
    virtual void setEngineRotation(const Vec3& rotation) = 0;
    virtual Vec3 getEngineRotationSpeed() = 0;
    virtual void setEngineRotationSpeed(const Vec3& speed) = 0;
    // The template's "ObjectTemplate.numberOfGears", "ObjectTemplate.minRotation" and "ObjectTemplate.maxRotation".
    virtual int32_t getNumberOfGears() = 0;
    virtual Vec3 getMinRotationLimit() = 0;
    virtual Vec3 getMaxRotationLimit() = 0;

protected:
    ~IEngineReplication() = default;
};

// The object as an engine, null for any other object.
inline IEngineReplication* engineReplicationOf(IObject* object) { return dynamic_cast<IEngineReplication*>(object); }

}  // namespace kesk::orn2::world
