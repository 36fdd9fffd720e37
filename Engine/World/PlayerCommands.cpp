// The "Player" and "Physics" commands of the world module.

#include <string>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/Io/File/ServerPath.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Module.h"
#include "Engine/World/Physics/IPhysicsSystem.h"
#include "Engine/World/WorldConsoleValues.h"

namespace kesk::orn2::world {

ConsoleObjectList& playerConsoleObjects() {
    static ConsoleObjectList commands;
    return commands;
}

namespace {

IPlayer* createPlayer(const std::string& className, const std::string& playerName) {
    return playerManager ? playerManager->createPlayer(className, playerName, -1) : nullptr;
}

IPlayer* getActivePlayer() { return playerManager ? playerManager->getActivePlayer() : nullptr; }

void setActivePlayer(IPlayer* player) {
    if (playerManager) playerManager->setActivePlayer(player);
}

std::string listPlayerClasses() {
    std::string text;
    if (!playerManager) return text;
    PlayerClassList classes;
    playerManager->listPlayerClasses(classes);
    for (const auto& [classId, name] : classes) text += name + '\n';
    return text;
}

std::string listPlayers() {
    std::string text;
    if (!playerManager) return text;
    for (IPlayer* player : playerManager->getPlayers())
        if (player) text += player->getName() + '\n';
    return text;
}

// The name arrives as console text, which the remote console also sends: it must stay below the mod folder.
bool saveAll(const std::string& fileName) {
    std::string path;
    if (!io::resolveServerRelativePath(fileName, path)) {
        VD_LOG(c_DTWarning) << "Player.saveAll: refused \"" << fileName
                            << "\": only relative paths below the mod folder are allowed";
        return false;
    }
    return playerManager && playerManager->saveAll(path);
}

// The instance commands of "player" act on the manager's active player, and only while there is one.
class ActivePlayer {
public:
    bool isAi() { return m_player->hasFlags(playerFlagAi.set, playerFlagAi.clear); }
    void setAi(bool on) { change(on ? playerFlagAi : !playerFlagAi); }
    bool isNetwork() { return m_player->hasFlags(playerFlagNetwork.set, playerFlagNetwork.clear); }
    void setNetwork(bool on) { change(on ? playerFlagNetwork : !playerFlagNetwork); }
    const std::string& getName() { return m_player->getName(); }
    IObject* getVehicle() { return m_player->getVehicle(); }
    void setVehicle(IObject* vehicle) { m_player->setVehicle(vehicle, -1); }
    bool setVehicleWithInputId(IObject* vehicle, int32_t inputId) { return m_player->setVehicle(vehicle, inputId); }

    static ActivePlayer* get() {
        static ActivePlayer active;
        active.m_player = getActivePlayer();
        return active.m_player ? &active : nullptr;
    }

private:
    void change(const PlayerFlag& flag) { m_player->changeFlags(flag.set, flag.clear); }

    IPlayer* m_player = nullptr;
};

IPhysicsSystem* physics() { return basicPhysicsSystem; }

// The wind is set from its three components.
class Wind {
public:
    Vec3 get() { return m_physics->getWind(); }
    void set(const Vec3& wind) { m_physics->setWind(wind.x, wind.y, wind.z); }

    static Wind* of() {
        static Wind wind;
        wind.m_physics = basicPhysicsSystem;
        return wind.m_physics ? &wind : nullptr;
    }

private:
    IPhysicsSystem* m_physics = nullptr;
};

ConsoleObjectList& list = playerConsoleObjects();

ConsoleCategory s_playerCategory("Player", c_fullAccess);
ConsoleMethod<&createPlayer> s_create(list, "create");
ConsoleProperty<&getActivePlayer, &setActivePlayer> s_active(list, "active");
ConsoleMethod<&listPlayerClasses> s_listPlayerClasses(list, "listPlayerClasses");
ConsoleMethod<&listPlayers> s_list(list, "list");
ConsoleMethod<&saveAll> s_saveAll(list, "saveAll", std::string("level/players.con"));
ConsoleProperty<&ActivePlayer::isAi, &ActivePlayer::setAi> s_isAi(list, "isAi", &ActivePlayer::get);
ConsoleProperty<&ActivePlayer::isNetwork, &ActivePlayer::setNetwork> s_isNetwork(list, "isNetwork",
                                                                                  &ActivePlayer::get);
ConsoleReadOnlyProperty<&ActivePlayer::getName> s_name(list, "name", &ActivePlayer::get);
ConsoleProperty<&ActivePlayer::getVehicle, &ActivePlayer::setVehicle> s_vehicle(list, "vehicle",
                                                                                 &ActivePlayer::get);
ConsoleMethod<&ActivePlayer::setVehicleWithInputId> s_setVehicleWithInputId(list, "setVehicleWithInputId",
                                                                             &ActivePlayer::get);

ConsoleCategory s_physicsCategory("Physics", c_fullAccess);
ConsoleProperty<&IPhysicsSystem::getGravity, &IPhysicsSystem::setGravity> s_gravity(list, "gravity", &physics);
ConsoleProperty<&Wind::get, &Wind::set> s_wind(list, "wind", &Wind::of);
ConsoleProperty<&IPhysicsSystem::getAirDensityZeroAtHeight, &IPhysicsSystem::setAirDensityZeroAtHeight>
    s_airDensityZeroAtHeight(list, "airDensityZeroAtHeight", &physics);
ConsoleMethod<&IPhysicsSystem::listProperties> s_listProperties(list, "listProperties", &physics);

}  // namespace

}  // namespace kesk::orn2::world
