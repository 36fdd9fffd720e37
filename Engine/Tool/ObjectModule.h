#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::tool {

// The module of the object save and load tools.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class ObjectModule : public ::kesk::orn2::ModuleBase {
protected:
    ~ObjectModule() override = default;
};

}  // namespace kesk::orn2::tool
