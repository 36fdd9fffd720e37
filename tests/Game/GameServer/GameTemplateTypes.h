#pragma once
// The game template module's classes in the class registry and its type names in the template manager, as start-up
// gives them: the registry and the template manager must exist first.
#include "Engine/Core/IClassManager.h"
#include "Engine/World/ObjTemplVDModule.h"

namespace vdtest {

// False when the module's init or shutdown fails.
inline bool installGameTemplateTypes() {
    using namespace kesk::orn2;
    auto* module = new world::ObjTemplVDModule();
    classManager->registerModule(module);
    module->release();
    // Init names the game's template types to the template manager.
    auto* types = new world::ObjTemplVDModule();
    const bool initialised = types->init();
    const bool shutDown = types->shutdown();
    types->release();
    return initialised && shutDown;
}

}  // namespace vdtest
