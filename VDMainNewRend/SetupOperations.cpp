/*
 * Connects console scripts to the set-up, the running game server and the server's parts, and
 * holds the Setup methods behind several of those commands. A console object pairs a C++ function
 * with a finder such as currentSetup or runningBans, which gives null while its target does not
 * exist. The converters at the top turn console words into modes and small numbers. The objects
 * are statics built in order into one list, grouped by the category declared above them, and
 * registerSetupOperationCommands hands that list to the registry. Small command classes stand
 * between where the console's types or results differ from the server's.
 */
#include "VDMainNewRend/SetupOperations.h"

#include <string>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/Tool/LevelListScanner.h"
#include "Engine/Object/IObjectManager.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/GameRuleCommands.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::orn2 {

// The specialisations in this namespace must come before the console objects that use these types:
// a template specialised after its first use is ill-formed.
template <>
struct ConsoleTypeName<vd::VDGameMode> {
    static constexpr const char* value = "VDGameMode";
};

// Reading and writing share the name table behind these two functions, so a valid mode that is
// written out reads back as the same mode.
template <>
struct ConsoleValueIo<vd::VDGameMode> : NamedValueIo<vd::VDGameMode, &vd::parseVDGameMode, &vd::getVDGameModeName> {};

// A small unsigned number: decimal, 0 to 255; anything else does not convert.
template <>
struct ConsoleTypeName<uint8_t> {
    static constexpr const char* value = "U8";
};

template <>
struct ConsoleValueIo<uint8_t> {
    // The range is checked on the 32-bit number before it is narrowed. "255" gives 255, while
    // "256" returns false and leaves value untouched instead of wrapping round to 0.
    static bool read(std::string_view text, uint8_t& value) {
        uint32_t number = 0;
        if (!consolevalue::read(text, number) || number > 255u) return false;
        value = static_cast<uint8_t>(number);
        return true;
    }
    // Widened first so that the number overload is chosen. A uint8_t is normally a character type,
    // and 65 should come out as digits, not as the letter A.
    static void write(std::string& out, uint8_t value) { consolevalue::write(out, static_cast<uint32_t>(value)); }
};

template <>
struct ConsoleTypeName<vd::GamePlayMode> {
    static constexpr const char* value = "GamePlayMode";
};

// The mode names as scripts spell them; an unknown name is conquest and is reported, never refused.
template <>
struct ConsoleValueIo<vd::GamePlayMode> {
    // The order must follow the enum from GPM_CTF to GPM_OBJECTIVEMODE, because read and write
    // both index by the mode less GPM_CTF. A new mode needs its name at the matching place.
    static constexpr const char* c_names[] = {"GPM_CTF", "GPM_CQ", "GPM_TDM", "GPM_COOP", "GPM_OBJECTIVEMODE"};
    static void warnUndefined() {
        VD_LOG(c_DTWarning) << "The game type is not defined and is not defult(=GPM_CQ).";
    }
    // False is returned just when the text does not convert to a string. The comparison is exact,
    // so "gpm_ctf" matches no name: it logs the warning, sets GPM_CQ and still returns true.
    static bool read(std::string_view text, vd::GamePlayMode& value) {
        std::string word;
        if (!ConsoleValueIo<std::string>::read(text, word)) return false;
        for (uint32_t mode = vd::GPM_CTF; mode <= vd::GPM_OBJECTIVEMODE; ++mode)
            if (word == c_names[mode - vd::GPM_CTF]) {
                value = static_cast<vd::GamePlayMode>(mode);
                return true;
            }
        warnUndefined();
        value = vd::GPM_CQ;
        return true;
    }
    // A value outside the table logs the warning and appends nothing, so the caller's text stays
    // as it was.
    static void write(std::string& out, vd::GamePlayMode value) {
        if (value >= vd::GPM_CTF && value <= vd::GPM_OBJECTIVEMODE) out += c_names[value - vd::GPM_CTF];
        else warnUndefined();
    }
};

}  // namespace kesk::orn2

namespace kesk::vd {

// One size in two forms, whole numbers and floats. setWorldSize writes the four members together;
// a change to one alone would leave the forms in disagreement.
WorldSize worldSize;
// The status to go back to when a pause ends. toggleGamePause fills it just before it sets status
// 4, so it has a meaning only while the game is paused.
int32_t savedGameStatus = 0;

// The root of the finders below: null without a set-up or without a game server, and they are null
// in the same cases. They look the server up afresh on each call, so do not keep a result across
// createGame, which replaces the server.
GameServer* runningGameServer() { return setup ? setup->getGameServer() : nullptr; }
NetworkFigures* runningNetworkFigures() {
    return runningGameServer() ? &runningGameServer()->getNetworkFigures() : nullptr;
}
RoundFlow* runningRoundFlow() { return runningGameServer() ? &runningGameServer()->getRoundFlow() : nullptr; }
Combat* runningCombat() { return runningGameServer() ? &runningGameServer()->getCombat() : nullptr; }
// The return converts the server to its base class, for commands bound to members of Game. A null
// pointer stays null in the conversion.
Game* runningGame() { return runningGameServer(); }

namespace {

Bans* runningBans() { return runningGameServer() ? &runningGameServer()->getBans() : nullptr; }

// Indexed by the mode's value, with one name for each mode below GMInvalid. The order must match
// the enum.
constexpr const char* c_vdGameModeNames[] = {"GMSingle", "GMClient", "GMServer", "GMClientServer"};
constexpr int c_worldGridLevels = 7;

}  // namespace

// The bound check makes GMInvalid and anything above it answer "GMInvalid" instead of reading past
// the table.
const char* getVDGameModeName(VDGameMode mode) {
    return mode < GMInvalid ? c_vdGameModeNames[mode] : "GMInvalid";
}

// The match is exact, case included. Any word outside the table gives GMInvalid, and so does the
// word "GMInvalid" itself.
VDGameMode parseVDGameMode(const std::string& text) {
    for (uint32_t mode = GMSingle; mode < GMInvalid; ++mode)
        if (text == c_vdGameModeNames[mode]) return static_cast<VDGameMode>(mode);
    return GMInvalid;
}

// A pause takes two calls. The first notes the request and its argument; the next, made by the
// frame loop, carries it out. From status 1, the second call saves 1 and sets 4; a later pair of
// calls finds 4 and puts 1 back.
void Setup::toggleGamePause(uint8_t argument) {
    GameServer* server = m_game.get();
    if (!server) return;
    const int32_t status = server->getGameStatus();
    // In this status nothing is noted or carried out, and a request that is already pending stays
    // pending.
    if (status == 2) return;
    // The request takes effect at the next frame, when the frame loop asks again.
    if (!m_pausePending) {
        m_pausePending = true;
        m_pauseArgument = argument;
        return;
    }
    // A round about to begin cannot pause; the request waits for it.
    if (status == 3) return;
    // Lowered as the request is carried out, so that the call after this one counts as a new
    // request.
    m_pausePending = false;
    if (status == 4) {
        server->setGameStatus(savedGameStatus);
    } else {
        // Saved before the next line overwrites it; the way out of the pause depends on this
        // value.
        savedGameStatus = status;
        server->setGameStatus(4);
    }
}

// Empty when there is no level scanner or it has no current level. describeServer and
// getLevelContentCrcs pass the result on unchecked, so their users must expect an empty id.
std::string Setup::getMapId() const {
    const menu::LevelListScanner* levels = menu::levelListScanner;
    if (!levels || !levels->getCurrentLevel()) return std::string();
    return levels->getCurrentLevel()->mapId;
}

// Keeps the pair together with its reciprocals, each distance cut to its maximum. With a near
// maximum of 40, a request of 50 is kept as 40 with a reciprocal of 0.025. The tests are written
// as "not greater than 0" so that NaN is refused as well.
void Setup::setNameTagDistance(float nearDistance, float farDistance) {
    // A distance of 0 or less has no reciprocal; such a request is dropped whole.
    if (!(nearDistance > 0.0f) || !(farDistance > 0.0f)) return;
    // Before the game server exists the maxima are the pair the set-up will hand to it.
    const GameServer* server = m_game.get();
    const float maxNear = server ? server->getMaxNameTagDistance() : m_maxNameTagDistance;
    const float maxFar = server ? server->getMaxNameTagDistanceScope() : m_maxNameTagDistanceScope;
    if (nearDistance > maxNear) nearDistance = maxNear;
    if (farDistance > maxFar) farDistance = maxFar;
    // The first accepted request creates the object. Later ones change it in place, so a pointer
    // to it stays good.
    if (!m_nameTagDistances) {
        m_nameTagDistances = std::make_unique<NameTagDistances>(nearDistance, farDistance);
        return;
    }
    // The reciprocals must change along with the distances, since reapplyNameTagDistance works the
    // pair out from them.
    m_nameTagDistances->inverseNear = 1.0f / nearDistance;
    m_nameTagDistances->nearDistance = nearDistance;
    m_nameTagDistances->inverseFar = 1.0f / farDistance;
    m_nameTagDistances->farDistance = farDistance;
}

// Sends the present pair through setNameTagDistance again, so that maxima lowered in the meantime
// take hold. Raising a maximum does not bring back a distance that was cut earlier, because the
// original request is not kept. A stored 0.025 gives 40 again, apart from rounding.
void Setup::reapplyNameTagDistance() {
    if (!m_nameTagDistances) return;
    setNameTagDistance(1.0f / m_nameTagDistances->inverseNear, 1.0f / m_nameTagDistances->inverseFar);
}

// The world is square, and a size of 0 or less is ignored. The size is recorded even without an
// object manager, but the grid is then not set up. A size of 2048 gives a grid from (0, 0) to
// (2048, 2048).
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

// Read from the float form, which holds whole numbers exactly up to 16777216; a larger size may
// come back rounded.
int32_t Setup::getWorldSize() const { return static_cast<int32_t>(worldSize.x); }

void Setup::setViewDistance(float distance) { m_viewDistance = distance; }

float Setup::getViewDistance() const { return m_viewDistance; }

// The optional is filled on every call here. The limits are copied from the settings at that
// moment, so a later change of a setting shows up only in the next call. Designated initialisers
// must keep the order in which ClientLimits declares its members.
std::optional<ClientLimits> Setup::getClientLimits() const {
    const ServerSettings& s = getServerSettings();
    return ClientLimits{.renameRate = s.clientRenameRate,
                        .teamChangeRate = s.clientTeamChangeRate,
                        .voteRate = s.clientVoteRate,
                        .chatRate = s.clientChatRate,
                        .radioRate = s.clientRadioRate,
                        .kitChangeRate = s.clientKitChangeRate,
                        .spawnRequestRate = s.clientSpawnRequestRate,
                        .suicideRate = s.clientSuicideRate,
                        .useRate = s.clientUseRate,
                        .seatChangeRate = s.clientSeatChangeRate,
                        .kitPickupRate = s.clientKitPickupRate,
                        .joinTimeOut = s.clientJoinTimeOut,
                        .maxJoiningPerAddress = s.clientMaxJoiningPerAddress,
                        .uploadQuota = s.clientUploadQuota,
                        .totalUploadQuota = s.clientTotalUploadQuota};
}

// The index counts from 0 and is held against the capacity, c_maxWelcomeLines, whereas
// getWelcomeLines stops at the configured count. Outside that range the answer is an empty string.
std::string Setup::getServerWelcomeMessage(int32_t index) const {
    if (index < 0 || index >= c_maxWelcomeLines) return std::string();
    return getServerSettings().welcomeLines[index];
}

// Dropped without a message while the mods object reports a multi-mod scan, so the path from
// before the scan survives it.
void Setup::setSettingsModPath(const std::string& path) {
    if (m_mods->isMultiModScan()) return;
    m_settingsModPath = path;
}

// An overlay path wins over the folder set by script; the latter is used only when the overlay is
// empty.
std::string Setup::getSettingsBaseFolder() const { return getOverlayPath().empty() ? m_settingsModPath : getOverlayPath(); }

// Kept inside the function so that the first console object to ask finds the list already built.
orn2::ConsoleObjectList& setupOperationCommands() {
    static orn2::ConsoleObjectList list;
    return list;
}

bool registerSetupOperationCommands() {
    return orn2::consoleRegistry.registerConsoleObjects(setupOperationCommands());
}

namespace setupoperations {
namespace {

using orn2::ConsoleCategory;
using orn2::ConsoleMethod;
using orn2::ConsoleProperty;

Setup* currentSetup() { return setup; }
// The client settings belong to the set-up, so they are missing exactly when it is.
ClientSettings* currentClientSettings() { return setup ? &setup->getClientSettings() : nullptr; }

// The "admin" commands over the set-up that answer nothing or reach its info service.
class AdminCommands {
public:
    // The instance has no state; it merely gives the console a target. Null stands for a missing
    // set-up, which is why the members use setup without testing it. Call them through this
    // finder.
    static AdminCommands* active() {
        static AdminCommands commands;
        return setup ? &commands : nullptr;
    }
    void enableConsoleInfoServer() { setup->getConsoleInfoServer().setEnabled(true); }
    void disableConsoleInfoServer() { setup->getConsoleInfoServer().setEnabled(false); }
    // The console command takes no argument. The fixed 1 ends up in m_pauseArgument when the call
    // is the one that opens the request.
    void toggleGamePause() { setup->toggleGamePause(1); }
    void enableRemoteConsole(const std::string& user, const std::string& password, int32_t port) {
        setup->enableRemoteConsole(user, password, port);
    }
};


// The "admin" commands that need the game; they answer nothing.
class GameAdminCommands {
public:
    // Tests for the game server and not just the set-up, because the members dereference
    // runningGameServer() directly.
    static GameAdminCommands* active() {
        static GameAdminCommands commands;
        return runningGameServer() ? &commands : nullptr;
    }
    void enable(const std::string& password) { runningGameServer()->enableRemoteAdmin(password); }
    void disable() { runningGameServer()->disableRemoteAdmin(); }
};

// The "game" commands that start and stop hosting.
class HostingCommands {
public:
    // The same guard as above: startServer has no null test of its own and relies on being reached
    // through here.
    static HostingCommands* active() {
        static HostingCommands commands;
        return runningGameServer() ? &commands : nullptr;
    }
    // Without arguments on every address at the default port; false while hosting already.
    bool startServer(const std::string& address, int32_t port) {
        // The last two arguments are not offered to scripts; they are fixed to the same values
        // that startNetwork passes.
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
// The fixed answers differ: a script sees createLocalPlayer succeed and connectToServer fail. The
// unnamed parameters stay because the console takes the argument types from the signature.
bool createLocalPlayer(const std::string&) { return true; }
bool connectToServer(const std::string&, const std::string&) { return false; }
bool getWorldBorderFog() { return false; }
// The value is dropped, so the property still reads false after true has been written.
void setWorldBorderFog(bool) {}
void createBillboards() {}

// Comes before the objects because they take this reference in their constructors, and statics in
// a file are built from top to bottom.
orn2::ConsoleObjectList& list = setupOperationCommands();

// No object names its category, so its place in the file is the link: objects belong to the
// nearest category above them. Moving a line past a category changes the command's access level.
ConsoleCategory s_game("Game", orn2::c_fullAccess);
ConsoleMethod<&Setup::setNameTagDistance> s_setNameTagDistance(list, "setNameTagDistance", &currentSetup);
// Declared for viewDistance alone, to let archive scripts reach it; the next category returns to
// full access.
ConsoleCategory s_archivedGame("Game", orn2::c_archiveScriptAccess);
ConsoleProperty<&Setup::getViewDistance, &Setup::setViewDistance> s_viewDistance(list, "viewDistance",
                                                                                 &currentSetup);
// Needed although the name is "Game" again: without it the commands below would fall under the
// archive script level.
ConsoleCategory s_gameAfterView("Game", orn2::c_fullAccess);
ConsoleMethod<&Setup::getServerWelcomeMessage> s_getServerWelcomeMessage(list, "getServerWelcomeMessage",
                                                                         &currentSetup);
// The two directions do not mirror each other. Writing sets m_settingsModPath, while reading gives
// the overlay path if there is one, so a script may read back something other than what it wrote.
ConsoleProperty<&Setup::getSettingsBaseFolder, &Setup::setSettingsModPath> s_settingsPath(list, "settingsPath",
                                                                                           &currentSetup);

ConsoleProperty<&Setup::isDedicated, &Setup::setDedicatedServer> s_dedicatedServer(list, "dedicatedServer",
                                                                                     &currentSetup);
ConsoleProperty<&Setup::getUseMenu, &Setup::setUseMenu> s_useMenu(list, "useMenu", &currentSetup);
// Opens the one property below to end users; full access is declared again straight after it.
ConsoleCategory s_endUserDebugCallback("Game", orn2::c_endUserAccess);
ConsoleProperty<&Setup::isDebugCallbackDisabled, &Setup::setDebugCallbackDisabled> s_debugCallbackDisabled(
    list, "debugCallbackDisabled", &currentSetup);
ConsoleCategory s_gameAfterDebugCallback("Game", orn2::c_fullAccess);
// These properties act on the client settings, so their finder is currentClientSettings and not
// currentSetup.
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
ConsoleCategory s_endUserRemoteLine("Game", orn2::c_endUserAccess);
// The trailing value is the default for the argument: with no text given, the pending input is set
// to an empty string.
ConsoleMethod<&Setup::setPendingRemoteInput> s_setRemoteConsoleCurrentLine(list, "setRemoteConsoleCurrentLine",
                                                                           &currentSetup, std::string());
ConsoleCategory s_gameAfterRemoteLine("Game", orn2::c_fullAccess);
// Free functions need no target object, so no finder is passed and they can be called without a
// set-up or a game.
ConsoleMethod<&getNameTagDistance> s_getNameTagDistance(list, "getNameTagDistance");
ConsoleMethod<&createLocalPlayer> s_createLocalPlayer(list, "createLocalPlayer");
ConsoleMethod<&connectToServer> s_connectToServer(list, "connectToServer");
ConsoleProperty<&getWorldBorderFog, &setWorldBorderFog> s_worldBorderFog(list, "worldBorderFog");
ConsoleMethod<&createBillboards> s_createBillboards(list, "createBillboards");
ConsoleProperty<&Setup::getGameMode, &Setup::setGameMode> s_gameMode(list, "gameMode", &currentSetup);
ConsoleMethod<&Setup::setBeforeSpawnCameraPosition> s_setBeforeSpawnCameraPosition(
    list, "setBeforeSpawnCameraPosition", &currentSetup);
// Both arguments have defaults. The cast makes the port constant an int32_t, the type startServer
// takes.
ConsoleMethod<&HostingCommands::startServer> s_startServer(list, "startServer", &HostingCommands::active,
                                                            std::string(), int32_t(HostSettings::c_defaultPort));
ConsoleMethod<&GameServer::disconnect> s_disconnect(list, "disconnect", &runningGameServer);
ConsoleMethod<&Game::writePrecache> s_writePrecache(list, "writePrecache", &runningGame);
// Narrows the end-user level to listPlayers; the category after it closes the group again.
ConsoleCategory s_endUserListPlayers("Game", orn2::c_endUserAccess);
ConsoleMethod<&GameServer::listPlayers> s_listPlayers(list, "listPlayers", &runningGameServer);
ConsoleCategory s_gameAfterListPlayers("Game", orn2::c_fullAccess);
ConsoleMethod<&PlayerCommands::createUnspawnedAIPlayer> s_createUnspawnedAIPlayer(list, "createUnspawnedAIPlayer",
                                                                                 &PlayerCommands::active);
// The first entry names the result and the inner list the arguments. A nullptr keeps the type's
// usual name, so here just the second argument is renamed, to "Pos3".
ConsoleMethod<&GameServer::spawnObjectAt> s_spawnObjectAt(list, "spawnObjectAt",
                                                            orn2::ConsoleTypes{nullptr, {nullptr, "Pos3"}},
                                                            &runningGameServer);
ConsoleMethod<&GameServer::spawnObject> s_spawnObject(list, "spawnObject", &runningGameServer);

// The commands from here to the "Console" category are entered at end-user level, so a command
// added in between gets that level too.
ConsoleCategory s_admin("Admin", orn2::c_endUserAccess);
ConsoleMethod<&AdminCommands::toggleGamePause> s_toggleGamePause(list, "toggleGamePause", &AdminCommands::active);
ConsoleMethod<&Setup::isRemoteConsoleEnabled> s_getRemoteConsoleEnabled(list, "getRemoteConsoleEnabled",
                                                                         &currentSetup);
// The default fills the last parameter: a call with a user and a password listens on port 4711.
ConsoleMethod<&AdminCommands::enableRemoteConsole> s_enableRemoteConsole(list, "enableRemoteConsole",
                                                                         &AdminCommands::active, 4711);
ConsoleMethod<&Setup::disableRemoteConsole> s_disableRemoteConsole(list, "disableRemoteConsole", &currentSetup);
ConsoleMethod<&GameAdminCommands::enable> s_enableRemoteAdmin(list, "enableRemoteAdmin", &GameAdminCommands::active);
ConsoleMethod<&GameAdminCommands::disable> s_disableRemoteAdmin(list, "disableRemoteAdmin",
                                                                  &GameAdminCommands::active);
// Chat has no finder of its own here; runningPart makes one from the server getter it is given.
ConsoleMethod<&Chat::serverMessage> s_serverMessage(list, "serverMessage", &runningPart<&GameServer::getChat>);
ConsoleMethod<&Bans::kickPlayer> s_kickPlayer(list, "kickPlayer", &runningBans);
ConsoleMethod<&Bans::kickPlayerByName> s_kickPlayerByName(list, "kickPlayerByName", &runningBans);
// The bans take an optional time; their kicks, like the others, happen at the end of the next simulation step.
ConsoleMethod<&Bans::banPlayer> s_banPlayer(list, "banPlayer", &runningBans, std::string());
// The time is the trailing argument and an empty string when left out, as for the other bans and
// the two commands that add to the ban lists.
ConsoleMethod<&Bans::banPlayerKey> s_banPlayerKey(list, "banPlayerKey", &runningBans, std::string());
ConsoleMethod<&RoundFlow::changeMap> s_changeMap(list, "changeMap", &runningRoundFlow);
ConsoleProperty<&GameServer::getTagPlayerId, &GameServer::setTagPlayerId> s_tagPlayerId(list, "tagPlayerId",
                                                                                        &runningGameServer);
// The ban lists need the game server's network server.
ConsoleMethod<&Bans::addAddressToBanList> s_addAddressToBanList(list, "addAddressToBanList", &runningBans,
                                                                std::string());
ConsoleMethod<&Bans::removeAddressFromBanList> s_removeAddressFromBanList(list, "removeAddressFromBanList",
                                                                          &runningBans);
ConsoleMethod<&Bans::listBannedAddresses> s_listBannedAddresses(list, "listBannedAddresses", &runningBans);
ConsoleMethod<&Bans::clearBanList> s_clearBanList(list, "clearBanList", &runningBans);
ConsoleMethod<&Bans::addKeyToBanList> s_addKeyToBanList(list, "addKeyToBanList", &runningBans, std::string());
ConsoleMethod<&Bans::removeKeyFromBanList> s_removeKeyFromBanList(list, "removeKeyFromBanList", &runningBans);
ConsoleMethod<&Bans::listBannedKeys> s_listBannedKeys(list, "listBannedKeys", &runningBans);
// The info service is a part of the set-up and not a target of its own, so this command and its
// counterpart go through AdminCommands, which calls setEnabled with true or false.
ConsoleMethod<&AdminCommands::enableConsoleInfoServer> s_enableConsoleInfoServer(list, "enableConsoleInfoServer",
                                                                                  &AdminCommands::active);
ConsoleMethod<&AdminCommands::disableConsoleInfoServer> s_disableConsoleInfoServer(list, "disableConsoleInfoServer",
                                                                                    &AdminCommands::active);

ConsoleCategory s_console("Console", orn2::c_fullAccess);
// The console name is all lower case, unlike its neighbours. Writing 0 or less changes nothing, so
// the property then still reads the earlier size.
ConsoleProperty<&Setup::getWorldSize, &Setup::setWorldSize> s_worldSize(list, "worldsize", &currentSetup);
ConsoleProperty<&ClientSettings::getEngineSpeed, &ClientSettings::setEngineSpeed> s_engineSpeed(
    list, "engineSpeed", &currentClientSettings);

// ---- Round rules and live administration settings ----

// The rule commands whose console types differ from the game server's own: U32 teams, the game-hook getters
// declared on the game, and a signed choke limit.
class RuleCommands {
public:
    // The gate for the whole class: null without a game server, so the console has no object to
    // call the members on.
    static RuleCommands* active() {
        static RuleCommands commands;
        return runningGameServer() ? &commands : nullptr;
    }
    // Lets 1 and 2 through and turns everything else into 0, so 3 becomes 0. The test comes before
    // the cast, so a huge number cannot turn into a negative team.
    static int32_t team(uint32_t number) { return number == 1 || number == 2 ? static_cast<int32_t>(number) : 0; }
    // Read as the countdown under way, which is the configured time until a round ends.
    float getTimeBeforeRestartMap() const { return server()->getRoundFlow().getRestartMapCountdown(); }
    // Writes the configured rule and not the countdown that the getter reads, so a value read back
    // right after a write can differ from it.
    void setTimeBeforeRestartMap(float seconds) { server()->setRule<&GameRules::timeBeforeRestartMap>(seconds); }
    // Read as the rounds left.
    int32_t getNrOfRounds() const { return server()->getRoundFlow().getRoundsLeft(); }
    // Sets the configured number of rounds, while the getter gives the rounds left. After setting
    // 3, a script may well read a smaller number.
    void setNrOfRounds(int32_t rounds) { server()->setRule<&GameRules::nrOfRounds>(rounds); }
    // The ticket commands send their team number through team() first, so the game code receives
    // 0, 1 or 2 whatever the script wrote.
    void setTicketLostPerMin(uint32_t number, float rate) {
        server()->getCombat().setTicketLostPerMin(team(number), rate);
    }
    void setNumberOfTickets(uint32_t number, uint32_t tickets) { server()->setNumberOfTickets(team(number), tickets); }
    void setNumberOfTicketPerPlayer(uint32_t number, uint32_t tickets) {
        server()->getCombat().setNumberOfTicketPerPlayer(team(number), tickets);
    }
    void setCurrentNumberOfTickets(uint32_t number, uint32_t tickets) {
        server()->getCombat().setCurrentNumberOfTickets(team(number), tickets);
    }
    // Whole numbers from the script are kept as floats, in the same two rules that startNetwork
    // fills from the settings: 3 and 2 become 3.0 and 2.0.
    void setTeamRatio(uint32_t team1, uint32_t team2) {
        server()->setRule<&GameRules::teamRatio1>(static_cast<float>(team1));
        server()->setRule<&GameRules::teamRatio2>(static_cast<float>(team2));
    }
    int32_t getMaxNrOfPlayers() const { return server()->getMaxNrOfPlayers(); }
    // Goes through the server's own setter and not setRule, as the time limit does; keep it so,
    // since the server may do more than store the number.
    void setMaxNrOfPlayers(int32_t count) { server()->setMaxNrOfPlayers(count); }
    uint32_t getTimeLimit() const { return server()->getTimeLimit(); }
    void setTimeLimit(uint32_t seconds) { server()->setTimeLimit(seconds); }
    // Undoes the cast in the setter. A limit of -1 is stored as 4294967295 and reads back here as
    // -1.
    int32_t getBandwidthChokeLimit() const { return static_cast<int32_t>(server()->getRules().bandwidthChokeLimit); }
    // A negative limit reads as the largest one, which never slows a client.
    void setBandwidthChokeLimit(int32_t limit) {
        server()->setRule<&GameRules::bandwidthChokeLimit>(static_cast<uint32_t>(limit));
    }

private:
    // Not tested for null; active() has already ruled that out by the time the console calls a
    // member.
    static GameServer* server() { return runningGameServer(); }
};

using Rules = RuleCommands;
using G = GameServer;
// Renames the team argument to "U32"; the nullptr leaves the float under its usual name. The two
// constants below do the same for two arguments and for one.
constexpr orn2::ConsoleTypes c_teamAndFloat{nullptr, {"U32", nullptr}};
constexpr orn2::ConsoleTypes c_twoU32{nullptr, {"U32", "U32"}};
constexpr orn2::ConsoleTypes c_oneU32{nullptr, {"U32"}};

// Takes a getter and a setter, for rules that are read from one place and written to another or
// need a conversion. RuleProperty names a GameRules field directly.
template <auto Get, auto Set>
using GameRule = ConsoleProperty<Get, Set>;
using GR = GameRules;

// Reopens "Game" at full access after the "Console" group above; the rules below would otherwise
// be entered there.
ConsoleCategory s_rules("Game", orn2::c_fullAccess);
RuleProperty<&GR::spawnPlayers> s_spawnPlayers(list, "spawnPlayers", &GameRuleCommands::active);
RuleProperty<&GR::spawnWaves> s_spawnWaves(list, "spawnWaves", &GameRuleCommands::active);
RuleProperty<&GR::spawnDelay> s_spawnDelay(list, "spawnDelay", &GameRuleCommands::active);
RuleProperty<&GR::timeToNextWave> s_timeToNextWave(list, "timeToNextWave", &GameRuleCommands::active);
RuleProperty<&GR::spawnWaveTime> s_spawnWaveTime(list, "spawnWaveTime", &GameRuleCommands::active);
RuleProperty<&GR::damageForBeingOutSideWorld> s_damageForBeingOutSideWorld(list, "damageForBeingOutSideWorld",
                                                                           &GameRuleCommands::active);
RuleProperty<&GR::materialToGiveDamage> s_materialToGiveDamage(list, "materialToGiveDamage", &GameRuleCommands::active);
RuleProperty<&GR::forcePlayerToTeam> s_forcePlayerToTeam(list, "forcePlayerToTeam", &GameRuleCommands::active);
RuleProperty<&GR::autoBalanceTeam> s_autoBalanceTeam(list, "autoBalanceTeam", &GameRuleCommands::active);
// For a property, the first entry of ConsoleTypes is the value's own type name, here given as
// "unsigned int".
RuleProperty<&GR::scoreLimit> s_scoreLimit(list, "scoreLimit", orn2::ConsoleTypes{"unsigned int"},
                                           &GameRuleCommands::active);
RuleProperty<&GR::ticketRatio> s_ticketRatio(list, "ticketRatio", &GameRuleCommands::active);
RuleProperty<&GR::kickBack> s_kickBack(list, "kickBack", &GameRuleCommands::active);
RuleProperty<&GR::kickBackOnSplash> s_kickBackOnSplash(list, "kickBackOnSplash", &GameRuleCommands::active);
// Bound to the same field as the entry above, so either one reads and writes the same rule.
RuleProperty<&GR::kickBackOnSplash> s_kickBackOnSplashAgain(list, "kickBackOnSplash", &GameRuleCommands::active);
RuleProperty<&GR::soldierFFRatio> s_soldierFFRatio(list, "soldierFFRatio", &GameRuleCommands::active);
RuleProperty<&GR::vehicleFFRatio> s_vehicleFFRatio(list, "vehicleFFRatio", &GameRuleCommands::active);
RuleProperty<&GR::soldierFFRatioOnSplash> s_soldierFFRatioOnSplash(list, "soldierFFRatioOnSplash",
                                                                   &GameRuleCommands::active);
RuleProperty<&GR::vehicleFFRatioOnSplash> s_vehicleFFRatioOnSplash(list, "vehicleFFRatioOnSplash",
                                                                   &GameRuleCommands::active);
// The console name follows the field's spelling. Scripts must use it as it stands, so correcting
// it would break them.
RuleProperty<&GR::assultTeam> s_assultTeam(list, "assultTeam", &GameRuleCommands::active);
RuleProperty<&GR::delayBeforeStartingGame> s_delayBeforeStartingGame(list, "delayBeforeStartingGame",
                                                                     &GameRuleCommands::active);
RuleProperty<&GR::roundDelayBeforeStartingGame> s_roundDelayBeforeStartingGame(list, "roundDelayBeforeStartingGame",
                                                                               &GameRuleCommands::active);
// Read as the countdown under way, which is the configured time until a round ends.
GameRule<&Rules::getTimeBeforeRestartMap, &Rules::setTimeBeforeRestartMap> s_timeBeforeRestartMap(
    list, "timeBeforeRestartMap", &Rules::active);
// Reads the rounds left and writes the configured number, as RuleCommands defines the pair.
GameRule<&Rules::getNrOfRounds, &Rules::setNrOfRounds> s_nrOfRounds(list, "nrOfRounds", &Rules::active);
GameRule<&Rules::getMaxNrOfPlayers, &Rules::setMaxNrOfPlayers> s_maxNrOfPlayers(list, "maxNrOfPlayers",
                                                                                 &Rules::active);
GameRule<&Rules::getTimeLimit, &Rules::setTimeLimit> s_timeLimit(list, "timeLimit", orn2::ConsoleTypes{"unsigned int"},
                                                                 &Rules::active);
// The team is shown as "U32" although Combat takes a signed team number; RuleCommands converts
// between the two.
ConsoleMethod<&Rules::setTicketLostPerMin> s_setTicketLostPerMin(list, "setTicketLostPerMin", c_teamAndFloat,
                                                                  &Rules::active);
ConsoleMethod<&Rules::setNumberOfTickets> s_setNumberOfTickets(list, "setNumberOfTickets", c_twoU32, &Rules::active);
ConsoleMethod<&Rules::setNumberOfTicketPerPlayer> s_setNumberOfTicketPerPlayer(list, "setNumberOfTicketPerPlayer",
                                                                                c_twoU32, &Rules::active);
ConsoleMethod<&Rules::setCurrentNumberOfTickets> s_setCurrentNumberOfTickets(list, "setCurrentNumberOfTickets",
                                                                              c_twoU32, &Rules::active);
ConsoleMethod<&Rules::setTeamRatio> s_setTeamRatio(list, "setTeamRatio", c_twoU32, &Rules::active);
// Bound straight to the server, since there is no team number to check and just the argument's
// type name differs.
ConsoleMethod<&G::setMinNrOfPlayers> s_setMinNrOfPlayers(list, "setMinNrOfPlayers", c_oneU32, &runningGameServer);
// Entered as a set command, not a property, so this name offers no way to read the value.
RuleSetter<&GR::minorVictory> s_setMinorVictory(list, "setMinorVictory", &GameRuleCommands::active);
RuleSetter<&GR::majorVictory> s_setMajorVictory(list, "setMajorVictory", &GameRuleCommands::active);
// These maxima cap what setNameTagDistance accepts. A lowered maximum reaches a pair that is
// already stored once that pair is set or reapplied.
ConsoleMethod<&G::setMaxNameTagDistance> s_setMaxNameTagDistance(list, "setMaxNameTagDistance", &runningGameServer);
// This member and the next belong to Game, so they use runningGame and not the finder for the
// server.
ConsoleMethod<&Game::setUseActiveCombatArea> s_setUseActiveCombatArea(list, "setUseActiveCombatArea", &runningGame);
ConsoleMethod<&Game::setActiveCombatArea> s_setActiveCombatArea(list, "setActiveCombatArea", &runningGame);
// A word that is no mode name sets conquest and logs a warning. startNetwork picks the mode script
// from this value, so a change after that point does not pick another one.
ConsoleProperty<&Setup::getGamePlayMode, &Setup::setGamePlayMode> s_gamePlayMode(list, "gamePlayMode",
                                                                                 &currentSetup);

// The twins reach the very same getters and setters at the end-user level.
ConsoleCategory s_adminRules("Admin", orn2::c_endUserAccess);
RuleProperty<&GR::autoBalanceTeam> s_adminAutoBalanceTeam(list, "autoBalanceTeam", &GameRuleCommands::active);
RuleProperty<&GR::delayBeforeStartingGame> s_adminDelayBeforeStartingGame(list, "delayBeforeStartingGame",
                                                                          &GameRuleCommands::active);
RuleProperty<&GR::roundDelayBeforeStartingGame> s_adminRoundDelayBeforeStartingGame(list,
                                                                                    "roundDelayBeforeStartingGame",
                                                                                    &GameRuleCommands::active);
RuleProperty<&GR::soldierFFRatio> s_adminSoldierFFRatio(list, "soldierFFRatio", &GameRuleCommands::active);
RuleProperty<&GR::vehicleFFRatio> s_adminVehicleFFRatio(list, "vehicleFFRatio", &GameRuleCommands::active);
RuleProperty<&GR::soldierFFRatioOnSplash> s_adminSoldierFFRatioOnSplash(list, "soldierFFRatioOnSplash",
                                                                        &GameRuleCommands::active);
RuleProperty<&GR::vehicleFFRatioOnSplash> s_adminVehicleFFRatioOnSplash(list, "vehicleFFRatioOnSplash",
                                                                        &GameRuleCommands::active);
RuleProperty<&GR::kickBack> s_adminKickBack(list, "kickBack", &GameRuleCommands::active);
RuleProperty<&GR::kickBackOnSplash> s_adminKickBackOnSplash(list, "kickBackOnSplash", &GameRuleCommands::active);
RuleProperty<&GR::kickBackOnSplash> s_adminKickBackOnSplashAgain(list, "kickBackOnSplash", &GameRuleCommands::active);
GameRule<&Rules::getTimeLimit, &Rules::setTimeLimit> s_adminTimeLimit(list, "timeLimit",
                                                                      orn2::ConsoleTypes{"unsigned int"},
                                                                      &Rules::active);
RuleProperty<&GR::scoreLimit> s_adminScoreLimit(list, "scoreLimit", orn2::ConsoleTypes{"unsigned int"},
                                                &GameRuleCommands::active);
// Has the same split as its twin: it reads the running countdown and writes the configured time.
GameRule<&Rules::getTimeBeforeRestartMap, &Rules::setTimeBeforeRestartMap> s_adminTimeBeforeRestartMap(
    list, "timeBeforeRestartMap", &Rules::active);
RuleProperty<&GR::timeToNextWave> s_adminTimeToNextWave(list, "timeToNextWave", &GameRuleCommands::active);
RuleProperty<&GR::spawnWaveTime> s_adminSpawnWaveTime(list, "spawnWaveTime", &GameRuleCommands::active);
// Here the ratio can be set but not read; reading it takes the ticketRatio property in the "Game"
// category.
RuleSetter<&GR::ticketRatio> s_adminSetTicketRatio(list, "setTicketRatio", &GameRuleCommands::active);
// Writes the same rule as the nrOfRounds property. It needs no wrapper class, because the wrapper
// is there for reading the rounds left.
RuleSetter<&GR::nrOfRounds> s_adminSetNrOfRounds(list, "setNrOfRounds", &GameRuleCommands::active);
// The live settings without a twin.
RuleProperty<&GR::spawnDelayPenaltyForTK> s_spawnDelayPenaltyForTK(list, "spawnDelayPenaltyForTK",
                                                                   &GameRuleCommands::active);
RuleProperty<&GR::nrOfTKToKick> s_nrOfTKToKick(list, "nrOfTKToKick", &GameRuleCommands::active);
RuleProperty<&GR::banPlayerOnTKKick> s_banPlayerOnTKKick(list, "banPlayerOnTKKick", &GameRuleCommands::active);
// The console name begins with capitals while the field is tkPunishMode; the string is what
// scripts have to match.
RuleProperty<&GR::tkPunishMode> s_TKPunishMode(list, "TKPunishMode", &GameRuleCommands::active);
RuleProperty<&GR::maxAllowedConnectionType> s_maxAllowedConnectionType(list, "maxAllowedConnectionType",
                                                                       &GameRuleCommands::active);
// Goes through RuleCommands because the rule is unsigned while scripts see a signed number, where
// -1 stands for the largest limit.
GameRule<&Rules::getBandwidthChokeLimit, &Rules::setBandwidthChokeLimit> s_bandwidthChokeLimit(
    list, "bandwidthChokeLimit", &Rules::active);
RuleProperty<&GR::allowNoseCam> s_allowNoseCam(list, "allowNoseCam", &GameRuleCommands::active);
RuleProperty<&GR::externalViews> s_externalViews(list, "externalViews", &GameRuleCommands::active);
RuleProperty<&GR::crossHairCenterPoint> s_crossHairCenterPoint(list, "crossHairCenterPoint", &GameRuleCommands::active);

}  // namespace
}  // namespace setupoperations

}  // namespace kesk::vd
