#include "Engine/Core/IModule.h"
#include "Engine/Io/NetworkManager.h"
#include "Engine/Tool/LevelListScanner.h"
#include "Matchmaking/ServerReporter.h"
#include "VDMainNewRend/Setup.h"
#include "VDMainNewRend/StatusMonitor.h"

namespace kesk::vd {

// So far only what start-up creates is taken down: there is no game, event log, remote console or template
// manager yet.

bool Setup::stopGame() {
    if (!m_gameInitDone) return false;
    m_gameInitDone = false;
    return true;
}

bool Setup::closeRound() {
    if (m_statusMonitor) {
        delete m_statusMonitor;
        m_statusMonitor = nullptr;
    }
    return true;
}

bool Setup::stopRemoteConsole() {
    m_remoteConsoleEnabled = false;
    return true;
}

bool Setup::shutdown(bool) {
    m_interactiveMode = false;
    delete serverReporter;
    serverReporter = nullptr;
    delete menu::levelListScanner;
    menu::levelListScanner = nullptr;
    delete orn2::io::networkManager;
    orn2::io::networkManager = nullptr;
    delete m_nameTagDistances;
    m_nameTagDistances = nullptr;
    size_t count = 0;
    while (ModuleTable[count]) ++count;
    while (count > 0) ModuleTable[--count]->shutdown();
    return true;
}

}  // namespace kesk::vd
