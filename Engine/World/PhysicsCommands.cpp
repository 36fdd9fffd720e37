// The "Physics" commands: the constants of the physics system, while it exists.

#include <string>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/Module.h"
#include "Engine/World/Physics/IPhysicsSystem.h"

namespace kesk::orn2::world {

// The function-local static is built on the first call, so the list exists by the time the
// commands below are constructed, whatever order static objects of different files are set up in.
ConsoleObjectList& physicsConsoleObjects() {
    static ConsoleObjectList commands;
    return commands;
}

namespace physicscommands {
namespace {

// Handed to the commands as a function, because basicPhysicsSystem may still be null when they are
// constructed during static initialization.
IPhysicsSystem* physics() { return basicPhysicsSystem; }

// The wind is set from its three components.
class Wind {
public:
    Vec3 get() { return m_physics->getWind(); }
    void set(const Vec3& wind) { m_physics->setWind(wind.x, wind.y, wind.z); }

    // One shared Wind is aimed at the current system on each call, so a system that has been
    // replaced is not used again.
    static Wind* of() {
        static Wind wind;
        wind.m_physics = basicPhysicsSystem;
        return wind.m_physics ? &wind : nullptr;
    }

private:
    IPhysicsSystem* m_physics = nullptr;
};

// Has to stand above the commands: statics of one file are constructed from top to bottom, and the
// commands take this reference.
ConsoleObjectList& list = physicsConsoleObjects();

ConsoleCategory s_physicsCategory("Physics", c_fullAccess);
ConsoleProperty<&IPhysicsSystem::getGravity, &IPhysicsSystem::setGravity> s_gravity(list, "gravity", &physics);
ConsoleProperty<&Wind::get, &Wind::set> s_wind(list, "wind", &Wind::of);
ConsoleProperty<&IPhysicsSystem::getAirDensityZeroAtHeight, &IPhysicsSystem::setAirDensityZeroAtHeight>
    s_airDensityZeroAtHeight(list, "airDensityZeroAtHeight", &physics);
ConsoleMethod<&IPhysicsSystem::listProperties> s_listProperties(list, "listProperties", &physics);

}  // namespace
}  // namespace physicscommands

}  // namespace kesk::orn2::world
