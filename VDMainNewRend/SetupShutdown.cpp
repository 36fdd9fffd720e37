#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "Engine/Core/IModule.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/UnixFileStream.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/Tool/LevelListScanner.h"
#include "Matchmaking/ServerReporter.h"
#include "VDMainNewRend/Setup.h"
#include "VDMainNewRend/StatusMonitor.h"

namespace kesk::vd {

namespace {

constexpr const char* c_serverFile = "./vd2740_lnxded";
// The reconnect password the game server makes is four characters.
constexpr size_t c_reconnectPasswordLength = 4;
constexpr size_t c_reconnectSlotsDigits = 9;

bool allOf(const std::string& text, int (*test)(int)) {
    for (char c : text)
        if (!test(static_cast<unsigned char>(c))) return false;
    return true;
}

// The extra options of a restart carry only the reconnect options the game server builds: "+hostServer 1",
// "+reconnectPassword" with up to four letters and digits, "+reconnectSlots" with a count. Anything else could
// put further options into the new process.
bool areRestartOptionsSafe(const std::string& extraOptions) {
    std::istringstream words(extraOptions);
    std::string name, value;
    while (words >> name) {
        if (!(words >> value)) return false;
        if (name == "+hostServer") {
            if (value != "1" && value != "0") return false;
        } else if (name == "+reconnectPassword") {
            if (value.size() > c_reconnectPasswordLength || !allOf(value, std::isalnum)) return false;
        } else if (name == "+reconnectSlots") {
            if (value.size() > c_reconnectSlotsDigits || !allOf(value, std::isdigit)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The new process joins its arguments with blanks and splits them again at blanks, so a value with white space
// in it travels quoted.
std::string quotedIfBlank(const std::string& value) {
    for (char c : value)
        if (std::isspace(static_cast<unsigned char>(c))) return "\"" + value + "\"";
    return value;
}

}  // namespace

bool Setup::stopGame() {
    if (!m_gameInitDone) return false;
    m_gameInitDone = false;
    // The clients' players go while the objects they stand in still exist: their deaths read their soldiers.
    if (m_game) m_game->disconnect();
    if (m_game) m_game->detachPlayersFromVehicles();
    m_frameServices->destroyAllObjects();
    if (m_game) {
        m_game->shutdown();
        setGame(nullptr);
    }
    return true;
}

bool Setup::closeRound() {
    closeEventLog();
    m_statusMonitor.reset();
    return true;
}

bool Setup::shutdown(bool) {
    m_interactiveMode = false;
    delete serverReporter;
    serverReporter = nullptr;
    delete menu::levelListScanner;
    menu::levelListScanner = nullptr;
    m_nameTagDistances.reset();
    releaseInitObjects();
    m_frameServices->releaseAllGeometries();
    m_frameServices->removeAllTemplates();
    size_t count = 0;
    while (ModuleTable[count]) ++count;
    while (count > 0) ModuleTable[--count]->shutdown();
    return true;
}

std::vector<std::string> Setup::buildRestartArguments(const std::string& extraOptions,
                                                      const std::string& modName) const {
    std::vector<std::string> arguments = {c_serverFile, "+game", modName, "+restart 1", "+dedicated 1"};
    if (!extraOptions.empty()) arguments.push_back(extraOptions);
    arguments.insert(arguments.end(),
                     {"+config", quotedIfBlank(getConfigFileName()), "+statusMonitor",
                      isStatusMonitorRequested() ? "1" : "0", "+overlayPath",
                      getOverlayPath().empty() ? "---" : quotedIfBlank(getOverlayPath()), "+priorityDaemon",
                      isPriorityDaemonEnabled() ? "1" : "0"});
    return arguments;
}

void Setup::restartExecutable(const std::string& extraOptions, std::string& modName) {
    if (modName.empty()) modName = m_currentModName;
    saveAdminSettingsOfGame();
    if (serverReporter) {
        serverReporter->stopService("gamespy");
        serverReporter->stopService("ase");
        serverReporter->stopService("lan");
    }
    stopGame();
    closeRound();
    stopRemoteConsole();
    shutdown(false);
    if (m_exitAtRestart) std::exit(0);

    std::set<int32_t>& descriptors = orn2::io::openFileDescriptors();
    for (int32_t descriptor : descriptors) ::close(descriptor);
    descriptors.clear();

    std::string extra = extraOptions;
    if (!areRestartOptionsSafe(extra)) {
        // The text may hold the reconnect password: it is not repeated here.
        VD_LOG(orn2::c_DTWarning)
            << "restart: the extra start options are not reconnect options; restarting without them";
        extra.clear();
    }
    const std::vector<std::string> arguments = buildRestartArguments(extra, modName);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    ::execv(c_serverFile, argv.data());
    std::fprintf(stderr, "\n\ncouldn't restart server: %s\n\n\n", std::strerror(errno));
    std::exit(1);
}

}  // namespace kesk::vd
