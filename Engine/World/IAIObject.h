#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

// The AI component of a world object (component id IID_IAIObject), as the world meets it: the AI makes it for
// objects of templates that name an AI template on an AI level, the object holds it and tells it of its init.
class IAIObject : public IBase {
public:
    // The owner's init has run.
    virtual void onOwnerInit() = 0;
    // The side it belongs to now (0 neutral): a vehicle's follows the player who enters it, and an object spawner
    // hands it its team.
    virtual void setSide(int32_t /*side*/) {}
    // The plug-ins take the owner's state anew (a vehicle position after it has gathered its parts).
    virtual void refreshPlugIns() {}
    // The owner's items or kit changed (a soldier's): the plug-ins that read them take them anew.
    virtual void onItemsChanged() { refreshPlugIns(); }
    // Seam: a soldier inside a vehicle leaves its side's known objects and comes back on leaving; the AI's
    // records of known objects answer these once they keep such a list.
    virtual void disable() {}
    virtual void enable() {}

protected:
    ~IAIObject() override = default;
};

}  // namespace kesk::orn2::world
