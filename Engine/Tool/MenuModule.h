#pragma once
#include "Engine/Core/ModuleBase.h"

namespace kesk::vd::menu {

// The module of the menu data and the level list.
// Nothing of it is built yet: it offers no classes and its init does nothing.
class MenuModule : public ::kesk::orn2::ModuleBase {
protected:
    ~MenuModule() override = default;
};

}  // namespace kesk::vd::menu
