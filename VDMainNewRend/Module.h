#pragma once
#include "Engine/Core/ModuleBase.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "Game/Players/VDPlayerCommands.h"
#include "VDMainNewRend/GameCommands.h"
#include "VDMainNewRend/GameSettings.h"
#include "VDMainNewRend/SetupCommands.h"
#include "VDMainNewRend/SetupModCommands.h"
#include "VDMainNewRend/SetupOperations.h"

namespace kesk::vd {

// The module of the game layer: the "game" and "admin" commands.
// It offers the game server and the player class; its init names the player class to the player manager and
// registers the commands of the frame loop and the restart, and those of the server settings, the map list, the
// mods, the Setup operations, the game's players and the game's in-game, debug and client-side commands.
class Module : public ::kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<::kesk::orn2::ClassInfo>& classes) override {
        classes.push_back({CID_GameServer, c_gameServerClassName, &::kesk::orn2::createObject<GameServer>});
        classes.push_back({CID_VDPlayer, c_vdPlayerClassName, &::kesk::orn2::createObject<VDPlayer>});
    }
    bool init() override {
        // The player manager exists by now: the world module's singletons are made before any module's init.
        if (orn2::world::playerManager)
            orn2::world::playerManager->registerPlayerClass(CID_VDPlayer, c_vdPlayerManagerClassName);
        const bool frameCommands = registerSetupFrameCommands();
        const bool settingsCommands = registerGameSettingsCommands();
        const bool modCommands = registerSetupModCommands();
        const bool operationCommands = registerSetupOperationCommands();
        const bool playerCommands = registerVDPlayerCommands();
        const bool gameCommands = registerGameCommands();
        return frameCommands && settingsCommands && modCommands && operationCommands && playerCommands &&
               gameCommands;
    }

protected:
    ~Module() override = default;
};

}  // namespace kesk::vd
