#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/World/IObject.h"

namespace kesk::orn2::world {

// The AI component of a world object (component id IID_IAIObject), as the world meets it: the AI makes it for
// objects of templates that name an AI template on an AI level, the object holds it and tells it of its init.
class IAIObject : public IBase {
public:
    // The owner's init has run.
    virtual void onOwnerInit() = 0;
    // The side it belongs to now (0 neutral); an object spawner hands it its team.
    virtual void setSide(int32_t /*side*/) {}

protected:
    ~IAIObject() override = default;
};

}  // namespace kesk::orn2::world
