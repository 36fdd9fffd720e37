#pragma once
// An owner of the game server that also records the round's entries of the event log, with the winner and
// victory type the close of a round sees, and the map change it is asked for.
#include <string>
#include <vector>

#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameServer/FakeGameServerOwner.h"

namespace vdtest {

struct RoundOwner : FakeGameServerOwner {
    void beginEventLogRound() override { rounds.push_back("begin"); }
    void closeEventLogRound() override {
        std::string line = "close";
        if (kesk::orn2::world::IScoreManager* scores = kesk::orn2::world::scoreManager)
            line += " winner " + std::to_string(scores->getWinner()) + " type " +
                    std::to_string(scores->getVictoryType());
        rounds.push_back(line);
    }
    bool isSinglePlayerGame() const override { return singlePlayer; }
    void writeCurrentServerSettings() override { rounds.push_back("settings"); }
    std::string getNextLevelModName() const override { return "nextmod"; }
    void restartExecutable(const std::string& extraOptions) override { restarts.push_back(extraOptions); }

    bool singlePlayer = false;
    std::vector<std::string> rounds;
    std::vector<std::string> restarts;
};

}  // namespace vdtest
