#pragma once
// The game event system brought up as the game server does, for test and benchmark processes that run no start-up.
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/MemoryPool.h"
#include "Game/GameEvents/GameEventRegistry.h"
#include "support/PoolClassesModule.h"

namespace vdtest {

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
