#include <ctime>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/EventLogWriter.h"
#include "VDMainNewRend/Setup.h"
#include "VDMainNewRend/SoldierEventLog.h"

namespace kesk::vd {

namespace {

constexpr const char* c_gameStartSource = "VDMainNewRend/Setup";
// Restarts of one server within a minute; past these the process runs without an event log.
constexpr int32_t c_maxEventLogsPerMinute = 100;

}  // namespace

bool Setup::startGame() {
    runProfileScripts();
    // The system timer was started by the io module's init, before anything reads the clock.
    // The map list may already have named the mod; only a start without any gets the default.
    if (m_currentModName.empty()) m_currentModName = "vd2740";
    // Generating the map list for the content checksums has nothing to do on the server.
    m_dedicated = true;
    if (m_game) return true;

    loadServerSettings();
    orn2::io::runMainConsoleScript(getSettingsPath("Settings/maplist.con"));
    // The level played now stays current; the next start of the process plays the one after it.
    writeMapList(&getNextLevel(true));

    if (getServerSettings().eventLogging) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const std::string name = buildEventLogName(local);
        m_eventLogWriter = std::make_unique<EventLogWriter>();
        // An earlier process of the same minute keeps its log: this one takes the next free name.
        bool opened = false;
        for (int32_t sequence = 1; sequence <= c_maxEventLogsPerMinute && !opened; ++sequence)
            opened = m_eventLogWriter->open(buildEventLogName(local, sequence), true);
        if (opened) {
            m_eventLogWriter->beginLog();
            m_soldierEventLog = std::make_unique<SoldierEventLog>(*this);
            orn2::world::soldierEventLog = m_soldierEventLog.get();
        } else {
            VD_LOG_AT(orn2::c_DTLog, c_gameStartSource) << "Couldn't open event log " << name;
            m_eventLogWriter.reset();
        }
    }
    startNetwork();
    return true;
}

std::string Setup::buildEventLogName(const std::tm& localTime, int32_t sequence) const {
    char stamp[128];
    if (std::strftime(stamp, sizeof(stamp), "%Y%m%d_%H%M", &localTime) == 0) stamp[0] = '\0';
    return (getOverlayPath().empty() ? m_modFolderPath : getOverlayPath()) + "Logs/ev_" +
           std::to_string(getServerSettings().serverPort) + "-" + stamp +
           (sequence > 1 ? "_" + std::to_string(sequence) : std::string()) +
           (getServerSettings().eventLogCompression ? ".zxml" : ".xml");
}

void Setup::closeEventLog() {
    if (orn2::world::soldierEventLog == m_soldierEventLog.get()) orn2::world::soldierEventLog = nullptr;
    m_soldierEventLog.reset();
    if (!m_eventLogWriter) return;
    m_eventLogWriter->endLog();
    m_eventLogWriter.reset();
}

void Setup::setCurrentLevelEntry(const MapListEntry& entry) {
    if (isGetContentCRC())
        m_mapList->setCurrentLevelUnchecked(MapListEntry{getLevel(), getCommandLineGamePlayMode(), m_currentModName});
    else if (!m_mapList->setCurrentLevel(entry))
        return;
    m_gameLevelPath = "vd2740/levels/" + getCurrentLevel().level + "/";
}

// The game server moves to the next level; before the network start there is none, and nothing happens.
void Setup::runNextLevel() {
    if (m_game) m_game->getRoundFlow().runNextLevel();
}

void Setup::restartServer() {
    setNextLevelEntry(getCurrentLevel());
    runNextLevel();
}

}  // namespace kesk::vd
