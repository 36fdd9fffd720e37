#pragma once
#include <vector>

#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/ModuleBase.h"

namespace vdtest {

// The pool classes as the engine's base module offers them.
class PoolClassesModule : public kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<kesk::orn2::ClassInfo>& classes) override {
        kesk::orn2::getMemoryPoolClasses(classes);
    }
};

}  // namespace vdtest
