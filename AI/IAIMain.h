#pragma once
#include "Engine/Core/IBase.h"

namespace kesk::vd::ai {

// What the world tells the AI.
class IAIMain {
public:
    virtual ~IAIMain() = default;
    // The object carrying this AI component has a fresh culler entry.
    virtual void objectMoved(orn2::IBase* aiObject) = 0;
};

// Null while the AI does not exist.
inline IAIMain* aiMain = nullptr;

}  // namespace kesk::vd::ai
