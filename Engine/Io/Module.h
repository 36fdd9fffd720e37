#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"

namespace kesk::orn2::io {

// Ties the io layer into the class manager. So far it declares the "FileManager" singleton only; the io classes,
// the further singletons, console commands and constants join when they exist.
class Module : public ModuleBase {
public:
    void getSingletons(std::vector<SingletonInfo>& singletons) override;

protected:
    ~Module() override = default;
};

}  // namespace kesk::orn2::io
