// The "Player" commands: the player manager's players and classes, and the active player's settings.

#include <string>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/File/ServerPath.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Module.h"
#include "Engine/World/PlayerModule.h"
#include "Engine/World/WorldConsoleValues.h"

namespace kesk::orn2::world {

// Built on first use, so other static objects can ask for the list before this file's own statics
// are constructed.
ConsoleObjectList& playerConsoleObjects() {
    static ConsoleObjectList list;
    return list;
}

namespace playercommands {
namespace {

// The -1 leaves the choice of id to the manager, which takes the lowest free one. Null comes back
// when there is no manager, the class is unknown or the name is already in use.
IPlayer* createPlayer(const std::string& className, const std::string& name) {
    return playerManager ? playerManager->createPlayer(className, name, -1) : nullptr;
}

IPlayer* getActivePlayer() { return playerManager ? playerManager->getActivePlayer() : nullptr; }

void setActivePlayer(IPlayer* player) {
    if (playerManager) playerManager->setActivePlayer(player);
}

// One name per line, each with a closing newline, and empty text without a manager. The ids are
// dropped because the create command takes a class by name.
std::string listPlayerClasses() {
    std::string text;
    if (!playerManager) return text;
    std::vector<std::pair<uint32_t, std::string>> classes;
    playerManager->getPlayerClasses(classes);
    for (const auto& [classId, name] : classes) text += name + '\n';
    return text;
}

// Follows the order of the manager's own list, not the score order of getSortedPlayers.
std::string listPlayers() {
    std::string text;
    if (!playerManager) return text;
    for (IPlayer* player : playerManager->getPlayers())
        if (player) text += player->getName() + '\n';
    return text;
}

// The file name may come from the remote console: it must stay inside the server's folder.
bool saveAll(const std::string& fileName) {
    std::string path;
    if (!io::resolveServerRelativePath(fileName, path)) {
        VD_LOG(c_DTWarning) << "Player.saveAll: refused \"" << fileName
                            << "\": only paths inside the server folder are allowed";
        return false;
    }
    // The manager gets the resolved path, not the text as typed; passing fileName on would open
    // something other than what was checked.
    return playerManager && playerManager->saveAll(path);
}

// The instance commands of "player" act on the manager's active player, and only while there is one.
class ActivePlayer {
public:
    bool isAi() { return m_player->hasFlags(playerFlagAi); }
    void setAi(bool on) { m_player->setFlags(on ? playerFlagAi : !playerFlagAi); }
    bool isNetwork() { return m_player->hasFlags(playerFlagNetwork); }
    void setNetwork(bool on) { m_player->setFlags(on ? playerFlagNetwork : !playerFlagNetwork); }
    const std::string& getName() { return m_player->getName(); }
    IObject* getVehicle() { return m_player->getVehicle(); }
    // A property carries a single value, so there is no place for an input id and -1 is passed
    // instead. The result is dropped here; setVehicleWithInputId reports it and lets the caller
    // pick the entry point.
    void setVehicle(IObject* vehicle) { enter("Player.vehicle", vehicle, -1); }
    bool setVehicleWithInputId(IObject* vehicle, int32_t inputId) {
        return enter("Player.setVehicleWithInputId", vehicle, inputId);
    }

    // The one static object is aimed at the current active player on each call. Its pointer is
    // meant for the command at hand: if kept, it would act on another player after the next call.
    // Null while no player is active.
    static ActivePlayer* get() {
        static ActivePlayer active;
        active.m_player = getActivePlayer();
        return active.m_player ? &active : nullptr;
    }

private:
    // A name that names no object reaches here as none, which a player would take as leaving his seat.
    bool enter(const char* command, IObject* vehicle, int32_t inputId) {
        // Both vehicle commands pass through this test; the command text serves the log line
        // alone, so it names what was typed.
        if (!vehicle) {
            VD_LOG(c_DTWarning) << command << ": no such object";
            return false;
        }
        // The object is not null here, so these commands can move a player to another seat but
        // cannot just empty his seat.
        return m_player->setVehicle(vehicle, inputId);
    }

    IPlayer* m_player = nullptr;
};

// Has to come before the commands below, which take the reference while they are being constructed
// from top to bottom.
ConsoleObjectList& list = playerConsoleObjects();

ConsoleCategory s_playerCategory("Player", c_fullAccess);
// PlayerManager::addPlayer makes the new player the active one. A saved script depends on that:
// its isAi and isNetwork lines follow the create line and name no player.
ConsoleMethod<&createPlayer> s_create(list, "create");
ConsoleProperty<&getActivePlayer, &setActivePlayer> s_active(list, "active");
ConsoleMethod<&listPlayerClasses> s_listPlayerClasses(list, "listPlayerClasses");
ConsoleMethod<&listPlayers> s_list(list, "list");
ConsoleMethod<&saveAll> s_saveAll(list, "saveAll", std::string("level/players.con"));
ConsoleProperty<&ActivePlayer::isAi, &ActivePlayer::setAi> s_isAi(list, "isAi", &ActivePlayer::get);
ConsoleProperty<&ActivePlayer::isNetwork, &ActivePlayer::setNetwork> s_isNetwork(list, "isNetwork",
                                                                                  &ActivePlayer::get);
// No setter is offered: a rename must also move the entry in the manager's name table, as
// PlayerManager::renamePlayer does, and setName alone would leave the old entry behind.
ConsoleReadOnlyProperty<&ActivePlayer::getName> s_name(list, "name", &ActivePlayer::get);
ConsoleProperty<&ActivePlayer::getVehicle, &ActivePlayer::setVehicle> s_vehicle(list, "vehicle",
                                                                                 &ActivePlayer::get);
ConsoleMethod<&ActivePlayer::setVehicleWithInputId> s_setVehicleWithInputId(list, "setVehicleWithInputId",
                                                                             &ActivePlayer::get);

}  // namespace
}  // namespace playercommands

}  // namespace kesk::orn2::world
