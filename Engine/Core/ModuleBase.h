#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/IModule.h"

namespace kesk::orn2 {

// The shape every module shares: one reference count, and the module interfaces answered by the object itself.
// A module overrides what it offers; by default it offers no classes and no singletons and its init and shutdown
// succeed without doing anything.
class ModuleBase : public IModule {
    VD_IMPLEMENT_REFCOUNT

public:
    IBase* queryInterface(uint32_t interfaceId) override {
        if (interfaceId == IID_IBase || interfaceId == IID_IClassServer || interfaceId == IID_IModule)
            return interfaceOf<IModule>(this);
        return nullptr;
    }
    void getClasses(std::vector<ClassInfo>&) override {}
    void getSingletons(std::vector<SingletonInfo>&) override {}
    bool init() override { return true; }
    bool shutdown() override { return true; }

protected:
    ~ModuleBase() override = default;
};

}  // namespace kesk::orn2
