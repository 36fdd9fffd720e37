#pragma once
// The game event system brought up as the game server does, for test and benchmark processes that run no start-up.
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/ModuleBase.h"
#include "Game/GameEvents/GameEventRegistry.h"

namespace vdtest {

// The pool classes as the engine's base module offers them.
class PoolClassesModule : public kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<kesk::orn2::ClassInfo>& classes) override {
        kesk::orn2::getMemoryPoolClasses(classes);
    }
};

// Makers and pool, once per process, with the memory-pool default class that start-up sets. True when the event
// pool exists.
inline bool bringUpGameEventSystem() {
    static const bool ready = [] {
        using namespace kesk::orn2;
        uint32_t classId = 0;
        if (!classManager->getDefaultClass(IID_IMemoryPool, classId)) {
            IModule* module = new PoolClassesModule();
            classManager->registerModule(module);
            module->release();
            classManager->setDefaultClass(IID_IMemoryPool, CID_MemoryPool);
        }
        kesk::vd::initGameEventSystem();
        return true;
    }();
    return ready && kesk::vd::gameEventPool != nullptr;
}

}  // namespace vdtest
