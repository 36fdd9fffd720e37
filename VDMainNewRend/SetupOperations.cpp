#include "VDMainNewRend/SetupOperations.h"

#include <string>

#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/Tool/LevelListScanner.h"
#include "Engine/World/IObjectManager.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<vd::VDGameMode> {
    static constexpr const char* value = "VDGameMode";
};

template <>
struct ConsoleValueIo<vd::VDGameMode> : NamedValueIo<vd::VDGameMode, &vd::parseVDGameMode, &vd::getVDGameModeName> {};

}  // namespace kesk::orn2

namespace kesk::vd {

WorldSize worldSize;
int32_t savedGameStatus = 0;

GameServer* runningGameServer() { return setup ? setup->getGameServer() : nullptr; }
Game* runningGame() { return runningGameServer(); }

namespace {

constexpr const char* c_vdGameModeNames[] = {"GMSingle", "GMClient", "GMServer", "GMClientServer"};
constexpr int c_worldGridLevels = 7;

}  // namespace

const char* getVDGameModeName(VDGameMode mode) {
    return mode < GMInvalid ? c_vdGameModeNames[mode] : "GMInvalid";
}

VDGameMode parseVDGameMode(const std::string& text) {
    for (uint32_t mode = GMSingle; mode < GMInvalid; ++mode)
        if (text == c_vdGameModeNames[mode]) return static_cast<VDGameMode>(mode);
    return GMInvalid;
}

void Setup::toggleGamePause(uint8_t argument) {
    GameServer* server = m_game.get();
    if (!server) return;
    const int32_t status = server->getGameStatus();
    if (status == 2) return;
    // The request takes effect at the next frame, when the frame loop asks again.
    if (!m_pausePending) {
        m_pausePending = true;
        m_pauseArgument = argument;
        return;
    }
    // A round about to begin cannot pause; the request waits for it.
    if (status == 3) return;
    m_pausePending = false;
    if (status == 4) {
        server->setGameStatus(savedGameStatus);
    } else {
        savedGameStatus = status;
        server->setGameStatus(4);
    }
}

std::string Setup::getMapId() const {
    const menu::LevelListScanner* levels = menu::levelListScanner;
    if (!levels || !levels->getCurrentLevel()) return std::string();
    return levels->getCurrentLevel()->mapId;
}

void Setup::setNameTagDistance(float nearDistance, float farDistance) {
    // A distance of 0 or less has no reciprocal; such a request is dropped whole.
    if (!(nearDistance > 0.0f) || !(farDistance > 0.0f)) return;
    // Before the game server exists the maxima are the pair the set-up will hand to it.
    const GameServer* server = m_game.get();
    const float maxNear = server ? server->getMaxNameTagDistance() : m_maxNameTagDistance;
    const float maxFar = server ? server->getMaxNameTagDistanceScope() : m_maxNameTagDistanceScope;
    if (nearDistance > maxNear) nearDistance = maxNear;
    if (farDistance > maxFar) farDistance = maxFar;
    if (!m_nameTagDistances) {
        m_nameTagDistances = std::make_unique<NameTagDistances>(nearDistance, farDistance);
        return;
    }
    m_nameTagDistances->inverseNear = 1.0f / nearDistance;
    m_nameTagDistances->nearDistance = nearDistance;
    m_nameTagDistances->inverseFar = 1.0f / farDistance;
    m_nameTagDistances->farDistance = farDistance;
}

void Setup::reapplyNameTagDistance() {
    if (!m_nameTagDistances) return;
    setNameTagDistance(1.0f / m_nameTagDistances->inverseNear, 1.0f / m_nameTagDistances->inverseFar);
}

void Setup::setWorldSize(int32_t size) {
    if (size <= 0) return;
    worldSize.xInt = size;
    worldSize.zInt = size;
    worldSize.x = static_cast<float>(size);
    worldSize.z = worldSize.x;
    if (orn2::world::IObjectManager* objects = orn2::world::objectManager)
        objects->initGrid(orn2::Vec2(0.0f, 0.0f), orn2::Vec2(worldSize.x, worldSize.z), c_worldGridLevels,
                          orn2::Vec3(0.0f, 200.0f, 2000.0f));
}

int32_t Setup::getWorldSize() const { return static_cast<int32_t>(worldSize.x); }

void Setup::setViewDistance(float distance) { m_viewDistance = distance; }

float Setup::getViewDistance() const { return m_viewDistance; }

std::string Setup::getServerWelcomeMessage(int32_t index) const {
    if (index < 0 || index >= c_maxWelcomeLines) return std::string();
    return getServerSettings().welcomeLines[index];
}

void Setup::setSettingsModPath(const std::string& path) {
    if (m_mods->isMultiModScan()) return;
    m_settingsModPath = path;
}

std::string Setup::getSettingsBaseFolder() const { return getOverlayPath().empty() ? m_settingsModPath : getOverlayPath(); }

orn2::ConsoleObjectList& setupOperationCommands() {
    static orn2::ConsoleObjectList list;
    return list;
}

bool registerSetupOperationCommands() {
    return orn2::consoleRegistry.registerConsoleObjects(setupOperationCommands());
}

namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;

Setup* currentSetup() { return setup; }
ClientSettings* currentClientSettings() { return setup ? &setup->getClientSettings() : nullptr; }

// The "admin" commands over the set-up that answer nothing or reach its info service.
class AdminCommands {
public:
    static AdminCommands* active() {
        static AdminCommands commands;
        return setup ? &commands : nullptr;
    }
    void enableConsoleInfoServer() { setup->getConsoleInfoServer().setEnabled(true); }
    void disableConsoleInfoServer() { setup->getConsoleInfoServer().setEnabled(false); }
    void toggleGamePause() { setup->toggleGamePause(1); }
    void enableRemoteConsole(const std::string& user, const std::string& password, int32_t port) {
        setup->enableRemoteConsole(user, password, port);
    }
};


// The "admin" commands that need the game; they answer nothing.
class GameAdminCommands {
public:
    static GameAdminCommands* active() {
        static GameAdminCommands commands;
        return runningGameServer() ? &commands : nullptr;
    }
    void enable(const std::string& password) { runningGameServer()->enableRemoteAdmin(password); }
    void disable() { runningGameServer()->disableRemoteAdmin(); }
    // "admin.serverMessage": the game's message to all from the server.
    void serverMessage(const std::string& text) { runningGameServer()->serverMessage(text); }
};

// The "game" commands that start and stop hosting.
class HostingCommands {
public:
    static HostingCommands* active() {
        static HostingCommands commands;
        return runningGameServer() ? &commands : nullptr;
    }
    // Without arguments on every address at the default port; false while hosting already.
    bool startServer(const std::string& address, int32_t port) {
        return runningGameServer()->startServer(address, port, std::string(), 0);
    }
};

// The "game" commands over the players; a created player's id is not answered.
class PlayerCommands {
public:
    static PlayerCommands* active() {
        static PlayerCommands commands;
        return runningGameServer() ? &commands : nullptr;
    }
    void createUnspawnedAIPlayer(const std::string& name, int32_t team) {
        runningGameServer()->createUnspawnedAIPlayer(name, team);
    }
};

// Commands of the game's client side: the server accepts them and does nothing.
void getNameTagDistance() {}
bool createLocalPlayer(const std::string&) { return true; }
bool connectToServer(const std::string&, const std::string&) { return false; }
bool getWorldBorderFog() { return false; }
void setWorldBorderFog(bool) {}
void createBillboards() {}

orn2::ConsoleObjectList& list = setupOperationCommands();

ConsoleCategory s_game("Game", orn2::c_fullAccess);
ConsoleMethod<&Setup::setNameTagDistance> s_setNameTagDistance(list, "setNameTagDistance", &currentSetup);
ConsoleProperty<&Setup::getViewDistance, &Setup::setViewDistance> s_viewDistance(list, "viewDistance",
                                                                                 &currentSetup);
ConsoleMethod<&Setup::getServerWelcomeMessage> s_getServerWelcomeMessage(list, "getServerWelcomeMessage",
                                                                         &currentSetup);
ConsoleProperty<&Setup::getSettingsBaseFolder, &Setup::setSettingsModPath> s_settingsPath(list, "settingsPath",
                                                                                           &currentSetup);

ConsoleProperty<&Setup::isDedicated, &Setup::setDedicatedServer> s_dedicatedServer(list, "dedicatedServer",
                                                                                     &currentSetup);
ConsoleProperty<&Setup::getUseMenu, &Setup::setUseMenu> s_useMenu(list, "useMenu", &currentSetup);
ConsoleProperty<&Setup::isDebugCallbackDisabled, &Setup::setDebugCallbackDisabled> s_debugCallbackDisabled(
    list, "debugCallbackDisabled", &currentSetup);
ConsoleProperty<&ClientSettings::getIntensityScale, &ClientSettings::setIntensityScale> s_intensityScale(
    list, "intensityScale", &currentClientSettings);
ConsoleProperty<&ClientSettings::getShowNetworkInfo, &ClientSettings::setShowNetworkInfo> s_showNetworkInfo(
    list, "showNetworkInfo", &currentClientSettings);
ConsoleProperty<&ClientSettings::getMouseLook, &ClientSettings::setMouseLook> s_mouseLook(list, "mouseLook",
                                                                                          &currentClientSettings);
ConsoleProperty<&ClientSettings::getAiPathfindingDebuggingActive, &ClientSettings::setAiPathfindingDebuggingActive>
    s_aiPathfindingDebuggingActive(list, "aiPathfindingDebuggingActive", &currentClientSettings);
ConsoleProperty<&ClientSettings::getAiSensingDebuggingActive, &ClientSettings::setAiSensingDebuggingActive>
    s_aiSensingDebuggingActive(list, "aiSensingDebuggingActive", &currentClientSettings);
ConsoleMethod<&Setup::setPendingRemoteInput> s_setRemoteConsoleCurrentLine(list, "setRemoteConsoleCurrentLine",
                                                                           &currentSetup, std::string());
ConsoleMethod<&getNameTagDistance> s_getNameTagDistance(list, "getNameTagDistance");
ConsoleMethod<&createLocalPlayer> s_createLocalPlayer(list, "createLocalPlayer");
ConsoleMethod<&connectToServer> s_connectToServer(list, "connectToServer");
ConsoleProperty<&getWorldBorderFog, &setWorldBorderFog> s_worldBorderFog(list, "worldBorderFog");
ConsoleMethod<&createBillboards> s_createBillboards(list, "createBillboards");
ConsoleProperty<&Setup::getGameMode, &Setup::setGameMode> s_gameMode(list, "gameMode", &currentSetup);
ConsoleMethod<&Setup::setBeforeSpawnCameraPosition> s_setBeforeSpawnCameraPosition(
    list, "setBeforeSpawnCameraPosition", &currentSetup);
ConsoleMethod<&HostingCommands::startServer> s_startServer(list, "startServer", &HostingCommands::active,
                                                            std::string(), int32_t(GameServer::c_defaultPort));
ConsoleMethod<&GameServer::disconnect> s_disconnect(list, "disconnect", &runningGameServer);
ConsoleMethod<&Game::writePrecache> s_writePrecache(list, "writePrecache", &runningGame);
ConsoleMethod<&GameServer::listPlayers> s_listPlayers(list, "listPlayers", &runningGameServer);
ConsoleMethod<&PlayerCommands::createUnspawnedAIPlayer> s_createUnspawnedAIPlayer(list, "createUnspawnedAIPlayer",
                                                                                 &PlayerCommands::active);
ConsoleMethod<&GameServer::spawnObjectAt> s_spawnObjectAt(list, "spawnObjectAt",
                                                            orn2::ConsoleTypes{nullptr, {nullptr, "Pos3"}},
                                                            &runningGameServer);
ConsoleMethod<&GameServer::spawnObject> s_spawnObject(list, "spawnObject", &runningGameServer);

ConsoleCategory s_admin("Admin", orn2::c_endUserAccess);
ConsoleMethod<&AdminCommands::toggleGamePause> s_toggleGamePause(list, "toggleGamePause", &AdminCommands::active);
ConsoleMethod<&Setup::isRemoteConsoleEnabled> s_getRemoteConsoleEnabled(list, "getRemoteConsoleEnabled",
                                                                         &currentSetup);
ConsoleMethod<&AdminCommands::enableRemoteConsole> s_enableRemoteConsole(list, "enableRemoteConsole",
                                                                         &AdminCommands::active, 4711);
ConsoleMethod<&Setup::disableRemoteConsole> s_disableRemoteConsole(list, "disableRemoteConsole", &currentSetup);
ConsoleMethod<&GameAdminCommands::enable> s_enableRemoteAdmin(list, "enableRemoteAdmin", &GameAdminCommands::active);
ConsoleMethod<&GameAdminCommands::disable> s_disableRemoteAdmin(list, "disableRemoteAdmin",
                                                                  &GameAdminCommands::active);
ConsoleMethod<&GameAdminCommands::serverMessage> s_serverMessage(list, "serverMessage", &GameAdminCommands::active);
ConsoleMethod<&GameServer::kickPlayer> s_kickPlayer(list, "kickPlayer", &runningGameServer);
ConsoleMethod<&GameServer::kickPlayerByName> s_kickPlayerByName(list, "kickPlayerByName", &runningGameServer);
// The bans take an optional time; their kicks, like the others, happen at the end of the next simulation step.
ConsoleMethod<&GameServer::banPlayer> s_banPlayer(list, "banPlayer", &runningGameServer, std::string());
ConsoleMethod<&GameServer::banPlayerKey> s_banPlayerKey(list, "banPlayerKey", &runningGameServer, std::string());
ConsoleMethod<&GameServer::changeMap> s_changeMap(list, "changeMap", &runningGameServer);
ConsoleProperty<&GameServer::getTagPlayerId, &GameServer::setTagPlayerId> s_tagPlayerId(list, "tagPlayerId",
                                                                                        &runningGameServer);
// The ban lists need the game server's network server.
ConsoleMethod<&GameServer::addAddressToBanList> s_addAddressToBanList(list, "addAddressToBanList", &runningGameServer,
                                                                      std::string());
ConsoleMethod<&GameServer::removeAddressFromBanList> s_removeAddressFromBanList(list, "removeAddressFromBanList",
                                                                                &runningGameServer);
ConsoleMethod<&GameServer::listBannedAddresses> s_listBannedAddresses(list, "listBannedAddresses", &runningGameServer);
ConsoleMethod<&GameServer::clearBanList> s_clearBanList(list, "clearBanList", &runningGameServer);
ConsoleMethod<&GameServer::addKeyToBanList> s_addKeyToBanList(list, "addKeyToBanList", &runningGameServer, std::string());
ConsoleMethod<&GameServer::removeKeyFromBanList> s_removeKeyFromBanList(list, "removeKeyFromBanList", &runningGameServer);
ConsoleMethod<&GameServer::listBannedKeys> s_listBannedKeys(list, "listBannedKeys", &runningGameServer);
ConsoleMethod<&AdminCommands::enableConsoleInfoServer> s_enableConsoleInfoServer(list, "enableConsoleInfoServer",
                                                                                  &AdminCommands::active);
ConsoleMethod<&AdminCommands::disableConsoleInfoServer> s_disableConsoleInfoServer(list, "disableConsoleInfoServer",
                                                                                    &AdminCommands::active);

ConsoleCategory s_console("Console", orn2::c_fullAccess);
ConsoleProperty<&Setup::getWorldSize, &Setup::setWorldSize> s_worldSize(list, "worldsize", &currentSetup);
ConsoleProperty<&ClientSettings::getEngineSpeed, &ClientSettings::setEngineSpeed> s_engineSpeed(
    list, "engineSpeed", &currentClientSettings);

}  // namespace

}  // namespace kesk::vd
