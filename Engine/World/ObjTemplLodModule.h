#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::world {

// The module of level of detail: the level-of-detail object template and the four selector template kinds, the
// "LodSelectorTemplateManager" singleton, the selector pool, the "LodObject" template type and the commands.
class ObjTemplLodModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    void getSingletons(std::vector<SingletonInfo>& singletons) override;
    bool init() override;
    // The pool stays until the process ends: selectors still held by objects live in it.
    bool shutdown() override;

protected:
    ~ObjTemplLodModule() override = default;
};

}  // namespace kesk::orn2::world
