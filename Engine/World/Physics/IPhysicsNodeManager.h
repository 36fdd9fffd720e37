#pragma once
#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IPhysicsNode;

// The list of moving physics nodes that the simulation steps; the "PhysicsNodeManager" singleton answers it.
class IPhysicsNodeManager : public IBase {
public:
    // Keeps the node only when it is mobile.
    virtual void addNode(IPhysicsNode* node) = 0;
    virtual void removeNode(IPhysicsNode* node) = 0;

protected:
    ~IPhysicsNodeManager() override = default;
};

}  // namespace kesk::orn2::world
