#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::io {

// Ties the io layer into the class manager and the console: the control-map classes and the Null managers, the
// io singletons with their default classes, and at init the io commands, the clock and the io constants.
class Module : public ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    void getSingletons(std::vector<SingletonInfo>& singletons) override;
    // Registers the io commands, adds the "string" alias, starts the clock (and hands it to the mutexes) and
    // defines the io constants. Always true.
    bool init() override;
    // The commands stay registered.
    bool shutdown() override;

protected:
    ~Module() override = default;
};

}  // namespace kesk::orn2::io
