#include <string>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/File/ServerPath.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/PlayerModule.h"

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<world::IPlayer*> {
    static constexpr const char* value = "IPlayer*";
};

// A player is shown by its name; "NoPlayer" stands for none.
template <>
struct ConsoleValueIo<world::IPlayer*> {
    static void write(std::string& out, world::IPlayer* player) { out += player ? player->getName() : "NoPlayer"; }
};

}  // namespace kesk::orn2

namespace kesk::orn2::world {

ConsoleObjectList& playerConsoleObjects() {
    static ConsoleObjectList list;
    return list;
}

namespace {

class PlayerCommands {
public:
    static PlayerCommands* active() {
        static PlayerCommands commands;
        return playerManager ? &commands : nullptr;
    }

    IPlayer* create(const std::string& className, const std::string& name) {
        return playerManager->createPlayer(className, name, -1);
    }

    // The file name may come from the remote console: it must stay inside the server's folder.
    bool saveAll(const std::string& fileName) {
        std::string path;
        if (!io::resolveServerRelativePath(fileName, path)) {
            VD_LOG(c_DTWarning) << "Player.saveAll: refused \"" << fileName
                                << "\": only paths inside the server folder are allowed";
            return false;
        }
        return playerManager->saveAll(path);
    }
};

using C = PlayerCommands;
ConsoleObjectList& list = playerConsoleObjects();

ConsoleCategory s_player("Player", c_fullAccess);
ConsoleMethod<&C::create> s_create(list, "create", &C::active);
ConsoleMethod<&C::saveAll> s_saveAll(list, "saveAll", &C::active, std::string("level/players.con"));

}  // namespace

}  // namespace kesk::orn2::world
