#pragma once
#include "Engine/Core/ModuleBase.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/GameSettings.h"
#include "VDMainNewRend/SetupCommands.h"
#include "VDMainNewRend/SetupModCommands.h"
#include "VDMainNewRend/SetupOperations.h"

namespace kesk::vd {

// The module of the game layer: the "game" and "admin" commands.
// It offers the game server class; its init registers the commands of the frame loop and the restart, and those of
// the server settings, the map list, the mods and the Setup operations.
class Module : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<::kesk::orn2::ClassInfo>& classes) override {
        classes.push_back({CID_GameServer, c_gameServerClassName, &::kesk::orn2::createObject<GameServer>});
    }
    bool init() override {
        const bool frameCommands = registerSetupFrameCommands();
        const bool settingsCommands = registerGameSettingsCommands();
        const bool modCommands = registerSetupModCommands();
        const bool operationCommands = registerSetupOperationCommands();
        return frameCommands && settingsCommands && modCommands && operationCommands;
    }

protected:
    ~Module() override = default;
};

}  // namespace kesk::vd
