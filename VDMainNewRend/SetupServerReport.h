#pragma once
#include "Matchmaking/ServerReporter.h"

namespace kesk::vd {

// The server report's values as the set-up and the running game server hold them. Every answer is read at the
// moment it is asked for; without a set-up or a game server the defaults of the report's records stand.
class SetupServerReportSource : public ServerReportSource {
public:
    ServerReportSettings getSettings() const override;
    std::string getCurrentLevelName() const override;
    GamePlayMode getGamePlayMode() const override;
    std::string getCurrentModName() const override;
    std::string getMapId() const override;
    float getAverageFps() const override;
    int32_t getContentCheck() const override;
    std::string getUnpureMods() const override;
    std::vector<std::string> getActiveMods() const override;

    int32_t getGameStatus() const override;
    int32_t getTimeLimit() const override;
    double getElapsedTime() const override;
    float getSpawnDelay() const override;
    bool hasJoinPassword() const override;
    std::vector<ServerReportPlayer> getPlayers() const override;
    ServerReportTeam getTeam(int32_t team) const override;
    uint32_t getProcessorMhz() const override;
};

// A team's values as the score manager keeps them (team 1 or 2); all 0 without a score manager.
ServerReportTeam readTeamScore(int32_t team);

// The one source of the process, for the reporter that Setup creates.
SetupServerReportSource& setupServerReportSource();

}  // namespace kesk::vd
