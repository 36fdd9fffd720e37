#pragma once
#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

// What the world tells the AI. The AI main object sets the pointer below while it exists: the world sits below
// the AI and cannot reach it otherwise.
class IAIMain {
public:
    virtual ~IAIMain() = default;
    // The object carrying this AI component has a fresh culler entry.
    virtual void objectMoved(IBase* aiObject) = 0;
};

inline IAIMain* aiMain = nullptr;

}  // namespace kesk::orn2::world
