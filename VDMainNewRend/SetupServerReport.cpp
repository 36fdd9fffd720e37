/*
 * Answers the questions of a server report from the live set-up, game server, player manager and
 * score manager. Getters that depend on the set-up test it first and then pass on its current
 * value, so they can be called while there is none. Values of the running round go one step
 * further, from the set-up to its game server, and fall back when either is null. Players and team
 * scores come from the world managers instead and do not need the set-up.
 */
#include "VDMainNewRend/SetupServerReport.h"

#include "Engine/Io/File/System.h"
#include "Engine/Io/Net/INetServer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

ServerReportSettings SetupServerReportSource::getSettings() const {
    return setup ? setup->getSettingsStore().getReportSettings() : ServerReportSettings();
}

std::string SetupServerReportSource::getCurrentLevelName() const {
    return setup ? setup->getCurrentLevel().level : std::string();
}

GamePlayMode SetupServerReportSource::getGamePlayMode() const {
    return setup ? setup->getGamePlayMode() : GPM_UNDEFINED;
}

std::string SetupServerReportSource::getCurrentModName() const {
    return setup ? setup->getCurrentModName() : std::string();
}

std::string SetupServerReportSource::getMapId() const { return setup ? setup->getMapId() : std::string(); }

float SetupServerReportSource::getAverageFps() const { return setup ? setup->getAverageFps() : 0.0f; }

int32_t SetupServerReportSource::getContentCheck() const { return setup ? setup->getServerContentCheck() : 0; }

std::string SetupServerReportSource::getUnpureMods() const {
    return setup ? setup->getServerUnpureMods() : std::string();
}

// The names come out in ascending order and without duplicates, because they are copied from a
// set.
std::vector<std::string> SetupServerReportSource::getActiveMods() const {
    if (!setup) return {};
    const std::set<std::string>& mods = setup->getActiveMods();
    return std::vector<std::string>(mods.begin(), mods.end());
}

// A null set-up and a null game server both give 0, so a caller can't tell them from a server
// whose own status is 0.
int32_t SetupServerReportSource::getGameStatus() const {
    const GameServer* server = setup ? setup->getGameServer() : nullptr;
    return server ? server->getGameStatus() : 0;
}

int32_t SetupServerReportSource::getTimeLimit() const {
    const GameServer* server = setup ? setup->getGameServer() : nullptr;
    return server ? server->getTimeLimit() : 0;
}

double SetupServerReportSource::getElapsedTime() const {
    const GameServer* server = setup ? setup->getGameServer() : nullptr;
    return server ? server->getRoundFlow().getRoundTime() : 0.0;
}

float SetupServerReportSource::getSpawnDelay() const {
    const GameServer* server = setup ? setup->getGameServer() : nullptr;
    return server ? server->getRules().spawnDelay : 0.0f;
}

// Tells only whether a password is set and does not hand out the password itself. A missing net
// server reads as no password.
bool SetupServerReportSource::hasJoinPassword() const {
    const GameServer* server = setup ? setup->getGameServer() : nullptr;
    orn2::io::INetServer* net = server ? server->getNetServer() : nullptr;
    return net && !net->getPassword().empty();
}

std::vector<ServerReportPlayer> SetupServerReportSource::getPlayers() const {
    std::vector<ServerReportPlayer> players;
    if (!orn2::world::playerManager) return players;
    for (orn2::world::IPlayer* listed : orn2::world::playerManager->getPlayers()) {
        VDPlayer* player = toVDPlayer(listed);
        // Entries that do not convert to a VDPlayer are left out, so the result can be shorter
        // than the manager's list.
        if (!player) continue;
        ServerReportPlayer row;
        row.name = player->getName();
        row.ai = player->isAi();
        const orn2::world::ScoreCounters& stats = player->getRoundStats();
        row.kills = stats[orn2::world::SCKills];
        row.deaths = stats[orn2::world::SCDeaths];
        row.score = stats[orn2::world::SCScore];
        row.ping = player->getPing();
        row.team = player->getTeam();
        row.keyHash = player->getIdentity();
        players.push_back(std::move(row));
    }
    return players;
}

ServerReportTeam SetupServerReportSource::getTeam(int32_t team) const { return readTeamScore(team); }

// The team number goes to the score manager unchecked, so the caller must keep to its range. The
// counters are copied, so the result does not follow later score changes.
ServerReportTeam readTeamScore(int32_t team) {
    ServerReportTeam values;
    if (!orn2::world::scoreManager) return values;
    const orn2::world::TeamScore& score = orn2::world::scoreManager->getTeamScore(team);
    values.flagCaptures = score.counters[orn2::world::SCCaptures];
    values.score = score.counters[orn2::world::SCScore];
    values.tickets = score.tickets;
    return values;
}

// Read again each time: the clock can change while the server runs.
uint32_t SetupServerReportSource::getProcessorMhz() const {
    return orn2::io::readCpuMhz(orn2::io::defaultCpuSources().cpuInfoPath);
}

// Built on the first call and kept until the process ends, so a reporter may hold the reference.
SetupServerReportSource& setupServerReportSource() {
    static SetupServerReportSource source;
    return source;
}

}  // namespace kesk::vd
