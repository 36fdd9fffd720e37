#pragma once
#include "Engine/Core/Vec3.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

// What the spring's networkable reads of a wheel's suspension besides its place: the displacement its node
// measures each tick, which a reset sets.
class ISpringReplication {
public:
    // False while the wheel has no suspension node.
    virtual bool hasSpringNode() = 0;
    virtual Vec3 getSpringVector() = 0;
    virtual void setSpringVector(const Vec3& displacement) = 0;

protected:
    ~ISpringReplication() = default;
};

// The object as a spring, null for any other object.
inline ISpringReplication* springReplicationOf(IObject* object) { return dynamic_cast<ISpringReplication*>(object); }

}  // namespace kesk::orn2::world
