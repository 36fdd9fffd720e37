/*
 * Registers the base commands and owns the engine profiler's lifetime; commands can be registered
 * first because their getters answer null until the profiler exists.
 */
#include "Engine/Io/Console/BaseModule.h"

#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/Profiler.h"
#include "Engine/Io/Console/BaseConsoleObjects.h"

namespace kesk::orn2 {

void Module::getClasses(std::vector<ClassInfo>& classes) { getMemoryPoolClasses(classes); }

bool Module::init() {
    registerBaseConsoleObjects();
    profiler = new Profiler(false);
    return true;
}

bool Module::shutdown() {
    delete profiler;
    // Cleared at once so that the command getters answer null and not a deleted profiler.
    profiler = nullptr;
    unregisterBaseConsoleObjects();
    return true;
}

}  // namespace kesk::orn2
