#pragma once
#include <cstdint>

#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

// What the control point's networkable reads of a point and hands back to it. The control point derives from it.
class IControlPointReplication {
public:
    // The owner team; 0 while neutral.
    virtual int32_t getTeam() = 0;
    // Set while the owner holds the point.
    virtual bool isHeld() = 0;
    // Ignored where the template keeps the owner.
    virtual void setTeam(int32_t team) = 0;
    virtual void setHeld(bool held) = 0;

protected:
    ~IControlPointReplication() = default;
};

// The object as a control point, null for any other object.
inline IControlPointReplication* controlPointReplicationOf(IObject* object) {
    return dynamic_cast<IControlPointReplication*>(object);
}

}  // namespace kesk::orn2::world
