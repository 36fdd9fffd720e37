/*
 * Answers interface queries for the world's physics constants and passes the property listing on
 * to the node manager, giving an empty string while there is none.
 */
#include "Engine/World/Physics/BasicPhysicsSystem.h"

#include "Engine/World/Module.h"
#include "Engine/World/Physics/IPhysicsNodeManager.h"

namespace kesk::orn2::world {

IBase* BasicPhysicsSystem::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IPhysicsSystem) return interfaceOf<IPhysicsSystem>(this);
    return nullptr;
}

std::string BasicPhysicsSystem::listProperties() {
    return physicsNodeManager ? physicsNodeManager->printProperties() : std::string();
}

}  // namespace kesk::orn2::world
