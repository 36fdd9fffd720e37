#pragma once
#include <vector>

#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::world {

// The module of the engine's players and the player manager: it offers both classes, names the engine's player
// class "Player" to the manager and brings the "Player.*" commands.
class PlayerModule : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override;
    bool init() override;

protected:
    ~PlayerModule() override = default;
};

// The "Player.*" console commands, active while the player manager exists.
ConsoleObjectList& playerConsoleObjects();

}  // namespace kesk::orn2::world
