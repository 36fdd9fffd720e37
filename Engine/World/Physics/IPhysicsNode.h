#pragma once
#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

// The physics node component of an object (component id IID_IPhysicsNode); static objects have none.
class IPhysicsNode : public IBase {
public:
    // Told when the object carrying the node joins a parent (its node, possibly null) or leaves it (null).
    virtual void setParentNode(IPhysicsNode* parentNode) = 0;
    virtual bool isSleeping() { return false; }

protected:
    ~IPhysicsNode() override = default;
};

}  // namespace kesk::orn2::world
