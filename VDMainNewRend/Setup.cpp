/*
 * Takes the process from its command line to the end of the frame loop. `run` applies the options,
 * then `init` installs the log sinks, picks the mod, registers the modules, makes the network
 * managers, runs the mod's init script and only then scans mods and mounts archives. Each step
 * relies on state left by the earlier ones, above all the mod folder path and the global pointers.
 * The set-up owns several objects that other code reaches through globals, so tearing down clears
 * a global before its object is destroyed. A step that returns false ends `init`, and `run` goes
 * straight to the shutdown.
 */
#include "VDMainNewRend/Setup.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "AI/Module.h"
#include "Engine/Animation/AnimModule.h"
#include "Engine/Core/IClassManager.h"
#include "Engine/Core/IFileManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/MathModule.h"
#include "Engine/Core/Profiler.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Core/TextBank.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Fx/Module.h"
#include "Engine/Geom/BaseModule.h"
#include "Engine/Geom/CollisionModule.h"
#include "Engine/Geom/GeometryTemplateCommands.h"
#include "Engine/Geom/Module.h"
#include "Engine/Geom/PatchTerrainModule.h"
#include "Engine/Io/Console/BaseModule.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileModule.h"
#include "Engine/Io/File/FlatArchive.h"
#include "Engine/Io/File/System.h"
#include "Engine/Io/Module.h"
#include "Engine/Io/Net/NetworkModule.h"
#include "Engine/Io/Net/ProtocolModule.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/Tool/LevelListScanner.h"
#include "Engine/Tool/MenuModule.h"
#include "Engine/Tool/ObjectModule.h"
#include "Engine/World/AreaObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/Module.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/ObjTemplFxModule.h"
#include "Engine/World/ObjTemplLodModule.h"
#include "Engine/World/ObjTemplNetworkModule.h"
#include "Engine/World/ObjTemplPortalModule.h"
#include "Engine/World/ObjTemplVDModule.h"
#include "Engine/World/ObjTemplVehicleModule.h"
#include "Engine/World/ObjectModule.h"
#include "Engine/World/PhysicsModule.h"
#include "Engine/World/PlayerModule.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Engine/World/SoundScript.h"
#include "Engine/World/VDMaterialSystemModule.h"
#include "Engine/World/VDSpawnSystemModule.h"
#include "Game/GameServer/GameServer.h"
#include "Matchmaking/ServerReporter.h"
#include "VDMainNewRend/Module.h"
#include "VDMainNewRend/EventLogWriter.h"
#include "VDMainNewRend/SoldierEventLog.h"
#include "VDMainNewRend/RemoteConsoleServer.h"
#include "VDMainNewRend/SetupServerReport.h"
#include "VDMainNewRend/StatusMonitor.h"

namespace kesk::vd {

using namespace kesk::orn2;

Setup* setup = nullptr;

// The loops in `registerModules` stop at the null entry, not at the array size. A new module goes
// before that entry, at the place where its registration and initialisation are wanted, and the
// size grows here and in the header's declaration.
orn2::IModule* ModuleTable[31] = {
    new vd::Module(),
    new orn2::Module(),
    new orn2::MathModule(),
    new orn2::io::Module(),
    new orn2::io::FileModule(),
    new vd::menu::MenuModule(),
    new orn2::geom::Module(),
    new orn2::geom::BaseModule(),
    new orn2::geom::PatchTerrainModule(),
    new orn2::geom::CollisionModule(),
    new orn2::world::Module(),
    new orn2::world::ObjectModule(),
    new orn2::world::ObjTemplBaseModule(),
    new orn2::world::ObjTemplFxModule(),
    new orn2::world::ObjTemplVehicleModule(),
    new orn2::world::ObjTemplNetworkModule(),
    new orn2::world::ObjTemplVDModule(),
    new orn2::world::ObjTemplLodModule(),
    new orn2::world::ObjTemplPortalModule(),
    new orn2::world::PhysicsModule(),
    new orn2::world::PlayerModule(),
    new orn2::fx::Module(),
    new orn2::animationTools::AnimModule(),
    new orn2::tool::ObjectModule(),
    new orn2::io::NetworkModule(),
    new orn2::io::ProtocolModule(),
    new orn2::world::VDMaterialSystemModule(),
    new orn2::world::ScoreSystemModule(),
    new vd::ai::Module(),
    new vd::VDSpawnSystemModule(),
    nullptr,
};

namespace {

constexpr const char* c_setupSource = "VDMainNewRend/Setup";
constexpr const char* c_buildText = "VD2740 (Ver: Mon, 02 Feb 2004 15:10:05)";
constexpr float c_simulationRate = simulationRate;

// Interface id -> class id defaults, in the order they are set: the world object interface ends up with the
// player object class.
constexpr uint32_t c_defaultClasses[][2] = {{50040, 50041}, {50040, 50061}, {40005, 40051}, {50000, 50001}};
constexpr uint32_t c_heightMapClassId = 0x8B039BFD;
constexpr uint32_t c_inputDeviceManagerClassId = 0x072ED200;
constexpr uint32_t c_spawnPointManagerClassId = 50312;
constexpr uint32_t c_materialManagerClassId = 50351;
constexpr uint32_t c_scoreManagerClassId = 50361;

// Each search starts again at the beginning, so matches formed by an earlier replacement are
// caught too: with "//" to "/", "a///b" becomes "a//b" and then "a/b". `from` must not be empty
// and `to` must not contain `from`, or the loop would never end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from))
        text.replace(at, from.size(), to);
}

// A mod name becomes one folder below "mods/"; anything that would lead elsewhere is no mod name.
bool isSingleFolderName(const std::string& name) {
    // An accepted name is put into "mods/%s/", so ".." would give "mods/../" and "a/b" a folder
    // two levels down; both are refused, as is an empty name.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

}  // namespace

// Both distances must be non-zero because their reciprocals are stored. The set-up's default
// maxima of 75 and 300 give about 0.0133 and 0.0033.
NameTagDistances::NameTagDistances(float nearValue, float farValue)
    : inverseNear(1.0f / nearValue), nearDistance(nearValue), inverseFar(1.0f / farValue), farDistance(farValue) {}

orn2::world::AreaObject* Setup::getCurrentAreaObject() const { return orn2::world::currentAreaObject; }

Setup::Setup()
    : m_gameLevelPath("vd2740/levels/guadalCanal/"),
      m_currentModName("VD2740"),
      m_modFolderPath("mods/VD2740/"),
      m_settingsModPath("mods/VD2740/") {
    // The members, `m_clientSettings` among them, are already built when the body runs, so both
    // the set-up and its effect settings can be published here.
    setup = this;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    m_viewDistance = 1.0f;
    orn2::world::effectSettings = m_clientSettings.get();
}

// The game hears nothing more of a set-up that is gone.
bool Setup::startRemoteConsole(const std::string& user, const std::string& password, int32_t port) {
    // Before the network has started nothing happens here, but a login stored by
    // `enableRemoteConsole` stays stored. A console already running counts as success and keeps
    // its present login and port. The game server is needed because its host settings supply the
    // local address to listen on.
    if (!m_networkStarted) return false;
    if (m_remoteAdmin->isConsoleRunning()) return true;
    GameServer* server = m_game.get();
    if (!server) return false;
    return m_remoteAdmin->start(server->getHostSettings().getLocalAddress(), user, password, port);
}

Setup::~Setup() {
    // Each global is cleared only if it still points at this set-up's own object, so one published
    // by somebody else stays. This must happen in the body, as the members themselves are
    // destroyed after it.
    if (orn2::world::soldierEventLog == m_soldierEventLog.get()) orn2::world::soldierEventLog = nullptr;
    if (orn2::world::effectSettings == m_clientSettings.get()) orn2::world::effectSettings = nullptr;
    // The game is dropped first, while the socket and network managers still exist.
    setGame(nullptr);
    releaseInitObjects();
}

// Goes through the objects in the reverse of the order `init` made them, and takes each out of its
// global before destroying it. A second call finds empty pointers and does nothing.
void Setup::releaseInitObjects() {
    if (m_renderView && renderView == m_renderView.get()) renderView = nullptr;
    m_renderView.reset();
    if (m_socketManager && network::socketManager == m_socketManager.get()) network::socketManager = nullptr;
    m_socketManager.reset();
    if (m_networkManager && io::networkManager == m_networkManager.get()) io::networkManager = nullptr;
    m_networkManager.reset();
}

void Setup::setStatusMonitor(std::unique_ptr<StatusMonitor> monitor) { m_statusMonitor = std::move(monitor); }

// The result is true on every path, whether an option ended the run early, `init` failed or the
// loop ran to its end. An option that ends the run returns before anything was initialised, so no
// shutdown is called for it.
bool Setup::run(const std::string& commandLine) {
    m_commandLine = commandLine;
    if (!commandLine.empty() && !applyCommandLineOptions(commandLine)) return true;
    if (!init()) {
        shutdown(true);
        return true;
    }
    if (startGame()) {
        // A monitor already handed in through `setStatusMonitor` is kept; one is made here only
        // when the options ask for it and none is there.
        if (isStatusMonitorRequested() && !m_statusMonitor) m_statusMonitor = std::make_unique<StatusMonitor>();
        while (frame()) {
        }
        if (m_gameInitDone) stopGame();
    }
    // These steps run even when `startGame` failed, so they have to cope with a game that never
    // started.
    closeRound();
    stopRemoteConsole();
    shutdown(true);
    return true;
}

// The mod, the play mode and the dedicated switch are taken over even when the line ends the run;
// only the steps after the `carryOn` test are skipped. A game name "Abc" gives the folder
// "mods/Abc/". The name is not checked against the installed mods here.
bool Setup::applyCommandLineOptions(const std::string& commandLine) {
    const bool carryOn = m_options->apply(commandLine);
    if (m_options->isDedicatedRequested()) m_dedicated = true;
    if (m_options->isGameGiven()) {
        m_currentModName = m_options->getGameName();
        m_modFolderPath = formatString("mods/%s/", m_currentModName.c_str());
    }
    if (m_options->isGamePlayModeGiven()) m_gamePlayMode = m_options->getGamePlayMode();
    if (!carryOn) return false;
    // Every run that carries on is dedicated, whether or not the option was given.
    m_dedicated = true;
    if (m_options->isHostServerRequested()) hostServer(true);
    return true;
}

bool Setup::init() {
    // Comes first so that messages of all later steps reach the set-up's own sink.
    if (!installDebugOutput()) return false;
    if (m_dedicated) {
        world::setDisableSoundScript(true);
        m_useMenu = false;
        m_interactiveMode = false;
        // Asks for two frames per simulation tick: `setTickLength` later sets a tick to the
        // reciprocal of the same rate, so a rate of 30 would mean 60 frames.
        m_frameClock->setFrameRate(2.0f * c_simulationRate);
    }
    // The map list's mod replaces the one from the command line, and this must be settled before
    // `openTextLog`, which builds the log and init script paths from the mod folder. Runs that
    // compute content checksums or generate their map list keep the command line's mod.
    if ((m_dedicated || m_hostServer) && !isGetContentCRC() && !isGenerateMapListForCrcContent())
        readCurrentModFromMapList();
    if (!registerModules()) return false;
    io::mainConsole.setUseRelativePaths(true);
    if (!createNetworkManagers()) return false;
    if (!applyLanguage()) return false;
    if (!openTextLog()) return false;
    // Follows `openTextLog` because `addModPath` treats paths added while the init script runs
    // differently; scanning and mounting wait until that script has finished.
    scanMods();
    mountArchives(m_currentModName);

    VD_LOG_AT(c_DTLog, c_setupSource) << "SystemInfo:";
    VD_LOG_AT(c_DTLog, c_setupSource) << "-----------\n";
    if (io::detectCpu()) {
        VD_LOG_AT(c_DTLog, c_setupSource) << "Cpu:";
        VD_LOG_AT(c_DTLog, c_setupSource) << "Running on " << io::getProcessorName() << " at " << io::getCpuMhz()
                                          << " MHz";
        if (io::has3DNow()) VD_LOG_AT(c_DTLog, c_setupSource) << "Supports AMD 3DNow";
        if (io::hasMMX()) VD_LOG_AT(c_DTLog, c_setupSource) << "Supports MMX";
        if (io::hasSSE()) VD_LOG_AT(c_DTLog, c_setupSource) << "Supports SSE";
        if (io::hasSSE2()) VD_LOG_AT(c_DTLog, c_setupSource) << "Supports SSE2";
        VD_LOG_AT(c_DTLog, c_setupSource) << "";
    }

    if (!setTickLength()) return false;
    if (!installQuitHandlers()) return false;
    m_nameTagDistances = std::make_unique<NameTagDistances>(m_maxNameTagDistance, m_maxNameTagDistanceScope);
    serverReporter = new ServerReporter(this);
    serverReporter->setSource(&setupServerReportSource());
    // A view that already exists is used as it is. `m_renderView` then stays empty, and
    // `releaseInitObjects` leaves the foreign view alone.
    if (!renderView) {
        m_renderView = std::make_unique<RenderView>();
        renderView = m_renderView.get();
    }
    menu::levelListScanner = new menu::LevelListScanner();
    menu::levelListScanner->scan("Vd2740/Levels/");
    return true;
}

bool Setup::installDebugOutput() {
    for (uint32_t level : {c_DTDebug, c_DTWarning, c_DTAssert, c_DTInfo, c_DTError, c_DTLog})
        setLogSink(level, setupDebugOutput);
    return true;
}

// An overlay path takes the place of the settings mod path. The whole path is lowered, folders
// included: "mods/VD2740/" leads to "mods/vd2740/settings/maplist.con", so on a case-sensitive
// file system the folders and the file must be named in lower case.
std::string Setup::getMapListPath() const {
    std::string path = (getOverlayPath().empty() ? m_settingsModPath : getOverlayPath()) + "Settings/maplist.con";
    normalizeSeparators(path, '/');
    makeLowerCase(path);
    return path;
}

void Setup::readCurrentModFromMapList() {
    // No module exists yet, so the map list is read straight from the disk.
    const std::string path = getMapListPath();
    std::ifstream in(path);
    if (!in) {
        VD_LOG_FATAL << "couldn't open '" << path << "'";
        return;
    }
    std::string word, level, mode, mod;
    while (in >> word) {
        // Only the first such command counts, in any letter case. The next three words are level,
        // mode and mod; if words are missing at the end of the file, the later strings stay empty
        // and the check below refuses the entry.
        if (toLowerCase(word) == "game.setcurrentlevel") {
            in >> level >> mode >> mod;
            break;
        }
    }
    if (mode.empty() || mod.empty() || !isSingleFolderName(mod)) {
        VD_LOG_FATAL << "couldn't find current mod from maplist.con, corrupt file?";
        return;
    }
    // Reached only with a complete entry and a valid folder name, so a refused map list leaves the
    // mode, the mod and its folder as they were.
    setGamePlayMode(parseGamePlayMode(mode));
    m_currentModName = mod;
    m_modFolderPath = formatString("mods/%s/", mod.c_str());
}

void Setup::setGamePlayMode(GamePlayMode mode) {
    // A content checksum run holds on to the command line's mode, whatever the map list or another
    // caller asks for. The mode is kept twice, in the set-up and in the settings record, and both
    // are set together here.
    if (isGetContentCRC()) mode = getCommandLineGamePlayMode();
    m_gamePlayMode = mode;
    serverSettings().gamePlayMode = mode;
}

bool Setup::registerModules() {
    // All modules are registered before the class defaults and singletons are set up, and the
    // singletons exist before the first module's `init` runs. Merging the two loops would let a
    // module initialise while classes of later modules are still unknown.
    for (orn2::IModule** module = ModuleTable; *module; ++module) classManager->registerModule(*module);
    for (const auto& [interfaceId, classId] : c_defaultClasses) classManager->setDefaultClass(interfaceId, classId);
    classManager->setSingletonClass("HeightMap", c_heightMapClassId);
    classManager->setSingletonClass("InputDeviceManager", c_inputDeviceManagerClassId);
    classManager->createSingletons();
    for (orn2::IModule** module = ModuleTable; *module; ++module) (*module)->init();
    // Hands over the address of the global pointer rather than its value, so a change of object
    // manager can be seen through it.
    geom::setObjectManagerHolder(&world::objectManager);
    world::setSpawnPointManagerClass(c_spawnPointManagerClassId);
    world::createMaterialManager(c_materialManagerClassId);
    world::createScoreManager(c_scoreManagerClassId);
    if (profiler) profiler->enable(false);
    return true;
}

bool Setup::createNetworkManagers() {
    m_networkManager = std::make_unique<io::NetworkManager>();
    io::networkManager = m_networkManager.get();
    m_socketManager.reset(network::createSocketManager());
    network::socketManager = m_socketManager.get();
    // Without a socket manager this step fails, which makes `init` fail and `run` shut down.
    return network::socketManager != nullptr;
}

bool Setup::applyLanguage() {
    textBank.setLanguage(static_cast<uint32_t>(getLanguageId()));
    return true;
}

int32_t Setup::getLanguageId() {
    // 9 stands for "not worked out yet". The first call looks the name up and keeps the result, so
    // "French" gives 2 and a name outside the table gives 0, the same as English; changing
    // `m_language` afterwards has no effect. The comparison is case-sensitive.
    if (m_languageId != 9) return m_languageId;
    static const struct {
        const char* name;
        int32_t id;
    } languages[] = {{"English", 0}, {"German", 1},   {"French", 2}, {"Italian", 3},
                     {"Spanish", 4}, {"Japanese", 6}, {"Korean", 7}, {"Chinese", 8}};
    m_languageId = 0;
    for (const auto& language : languages)
        if (m_language == language.name) m_languageId = language.id;
    return m_languageId;
}

// Falls back on the mod folder, not the settings mod path that the map list uses. With the
// defaults the log is "mods/VD2740/Logs/VdLog_local.log".
std::string Setup::getTextLogPath() const {
    return (getOverlayPath().empty() ? m_modFolderPath : getOverlayPath()) + "Logs/" + m_textLogName;
}

bool Setup::openTextLog() {
    // The file system and the archive handler go in before the init script is looked for, since
    // that lookup goes through the file manager. The reference obtained here is released after
    // each hand-over.
    if (io::fileManager) {
        if (IBase* made = classManager->createInstanceByName(io::c_unixFileSystemClassName, io::IID_IFileSystem, 0)) {
            io::IFileSystem* fileSystem = static_cast<io::IFileSystem*>(made);
            io::fileManager->setFileSystem(fileSystem);
            fileSystem->release();
        }
        if (IBase* made =
                classManager->createInstanceByName(io::c_flatArchiveHandlerClassName, io::IID_IArchiveHandler, 0)) {
            io::IArchiveHandler* handler = static_cast<io::IArchiveHandler*>(made);
            io::fileManager->addArchiveHandler(handler);
            handler->release();
        }
    }

    m_textLogSuffix = "local";
    // The name must be set before the open below, because `getTextLogPath` puts it at the end of
    // the path.
    m_textLogName = "VdLog_" + m_textLogSuffix + ".log";
    m_textLog.open(getTextLogPath(), io::FDCreateAlways, io::FAWrite, 0);
    VD_LOG_AT(c_DTLog, c_setupSource) << "Version " << getVersionText() << " " << c_buildText;

    std::string initScript = formatString("%s/init.con", m_modFolderPath.c_str());
    // The mod folder already ends in "/", so the format yields "mods/VD2740//init.con"; this turns
    // it into "mods/VD2740/init.con".
    replaceAll(initScript, "//", "/");
    if (!io::fileManager || !io::fileManager->fileExists(initScript)) {
        // The process ends as if all went well, so at least say why.
        std::fprintf(stderr, "couldn't find the mod's init script '%s'\n", initScript.c_str());
        std::exit(0);
    }
    // The flag is off exactly while the init script runs, and `addModPath` passes it on to the mod
    // catalogue. It has to be set again afterwards, or later paths would still count as added by
    // the init script.
    m_modInitDone = false;
    const std::string arguments[8];
    io::mainConsole.runFile(initScript, arguments, io::consoleScratchResult);
    m_modInitDone = true;
    return true;
}

bool Setup::setTickLength() {
    m_frameClock->setTickLength(1.0f / c_simulationRate);
    return true;
}

bool Setup::installQuitHandlers() {
    // Both consoles share one handler, so a quit typed locally or remotely ends the server the
    // same way.
    io::mainConsole.setQuitHandler(onConsoleQuit);
    io::remoteConsole.setQuitHandler(onConsoleQuit);
    return true;
}

void Setup::onConsoleQuit() {
    // The handler is static and finds the set-up through the global. It only raises a flag: the
    // command returns normally, and the loop in `run` ends when `frame` sees the flag, so the
    // orderly stop still takes place.
    if (setup) setup->m_quitRequested = true;
}

}  // namespace kesk::vd
