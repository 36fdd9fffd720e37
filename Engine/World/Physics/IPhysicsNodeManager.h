#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IPhysicsNode;

constexpr uint32_t IID_IPhysicsNodeManager = 50240;
constexpr uint32_t CID_PhysicsNodeManager = 50241;

// The list of mobile physics nodes the simulation steps once per tick.
class IPhysicsNodeManager : public IBase {
public:
    // Only mobile nodes are kept, each at most once.
    virtual void addNode(IPhysicsNode* node) = 0;
    virtual void removeNode(IPhysicsNode* node) = 0;
    // With a node, steps only it; without one, every listed node that is neither disabled nor deactivated.
    virtual void update(float dt, IPhysicsNode* node) = 0;
    // The sizes, drag, inertia and mass of every listed root body that has geometry.
    virtual std::string printProperties() = 0;

protected:
    ~IPhysicsNodeManager() override = default;
};

}  // namespace kesk::orn2::world
