#pragma once
#include <initializer_list>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/IClassManager.h"
#include "Engine/Core/MemoryPool.h"
#include "support/PoolClassesModule.h"

namespace vdtest {

// A class registry of the test's own holding the pool classes (the standard pool as the default, as start-up
// sets it) and the given modules, registered and initialised in order, so that their classes and pools exist.
// At its end the modules shut down in reverse order and the registry the test found is put back.
class ScopedModules {
public:
    explicit ScopedModules(std::initializer_list<kesk::orn2::IModule*> modules)
        : m_saved(kesk::orn2::classManager), m_modules(modules) {
        using namespace kesk::orn2;
        classManager = static_cast<IClassManager*>(new ClassManager());
        IModule* pools = new PoolClassesModule();
        classManager->registerModule(pools);
        pools->release();
        classManager->setDefaultClass(IID_IMemoryPool, CID_MemoryPool);
        for (IModule* module : m_modules) classManager->registerModule(module);
        for (IModule* module : m_modules) module->init();
    }
    ~ScopedModules() {
        for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it) (*it)->shutdown();
        for (kesk::orn2::IModule* module : m_modules) module->release();
        kesk::orn2::classManager->release();
        kesk::orn2::classManager = m_saved;
    }
    ScopedModules(const ScopedModules&) = delete;
    ScopedModules& operator=(const ScopedModules&) = delete;

    // The count of elements a pool has handed out; -1 for no pool.
    static int32_t used(kesk::orn2::IMemoryPool* pool) {
        auto* standard = dynamic_cast<kesk::orn2::MemoryPool*>(pool);
        return standard ? standard->usedCount() : -1;
    }

private:
    kesk::orn2::IClassManager* m_saved;
    std::vector<kesk::orn2::IModule*> m_modules;
};

}  // namespace vdtest
