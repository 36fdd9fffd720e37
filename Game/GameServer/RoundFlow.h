#pragma once
#include <cstdint>
#include <string>

#include "Game/GameServer/RoundRules.h"

namespace kesk::vd {

class Campaign;
class GameServer;
class SpawnWaves;
struct GameRules;

// The game status from tick to tick and the round clock: the countdown before a round, the round's play until a
// team wins or time runs out, and the pause after it that ends in the same map again or in the next one. The
// status itself and what the clients are told of it stay the game server's (`GameServer::setGameStatus`); this part
// decides when it changes, and does what each change asks of the world, the players and the clients. A change of
// map that an administrator or a vote asks for goes to the owner, which moves to the level.
class RoundFlow {
public:
    RoundFlow(GameServer& server, GameRules& rules, SpawnWaves& waves, Campaign& campaign)
        : m_server(server), m_rules(rules), m_waves(waves), m_campaign(campaign) {}
    RoundFlow(const RoundFlow&) = delete;
    RoundFlow& operator=(const RoundFlow&) = delete;

    // The clock of a fresh game: no tick played, the restart countdown at its default.
    void resetClock();
    // Once per tick outside the pause: the minimum of players, the step of the status (pre-game, playing, round
    // over), then the queued kicks.
    void update(float dt);
    // The round is over now and the map changes after it, whatever the rounds left.
    void runNextLevel();
    bool isRunNextLevel() const { return m_runNextLevel; }
    // The map list's entry (from 0) or the level, its mode's name and mod, as the next level, which follows at
    // once; nothing for an index out of the list or a level the map list refuses.
    void changeMapToIndex(int32_t index);
    void changeMap(const std::string& level, const std::string& gameMode, const std::string& mod);
    // Plays the level again in place: the round's objects go, scores and tickets start again, every client's
    // world is reset, and the round waits in pre-game. The settings stay as they are.
    void restartMap();
    // Kills the players, puts the humans in their spectator cameras and takes soldiers, vehicles and kits away.
    void clearRound();
    // The three best players of the round each count one more place of theirs.
    void awardTopThree();
    // The round over now is the level's last: it ends in the map change. Rounds left of -1 are not the last (the
    // map restarts, and -2 after it is).
    bool isLeavingLevel() const { return (m_roundsLeft <= 1 && m_roundsLeft != -1) || m_runNextLevel; }

    // Playing ticks of the round and their time in seconds.
    uint32_t getRoundTickCount() const { return m_roundTickCount; }
    double getRoundTime() const { return m_roundTime; }
    // The countdown to the map's restart once the round is over.
    float getRestartMapCountdown() const { return m_restartMapCountdown; }
    void setRestartMapCountdown(float seconds) { m_restartMapCountdown = seconds; }
    // The rounds left; the rule of the rounds to play starts them again.
    int32_t getRoundsLeft() const { return m_roundsLeft; }
    void setRoundsLeft(int32_t rounds) { m_roundsLeft = rounds; }

    // The score manager reads the round's status from the newest game server; a restart's newer one keeps it.
    void claimStatusSource(bool claim);

private:
    void updatePreGame(float dt);
    void beginRound();
    void updatePlaying(float dt);
    void updateRoundOver(float dt);
    void resetToPreGame();
    void initRound();
    void endRound();
    // Each player's round tallies to the clients, ten entries to an event.
    void sendRoundStatistics();
    // The last step of this process: the settings saved, the clients told and dropped, the server executed
    // anew. It returns only for an owner that does not restart.
    void reexecuteOnNextLevel();
    // A new reconnect password and slot count, told to the admitted clients with the next level's mod.
    void announceReconnect();
    // The standing the end of the round is decided from.
    RoundStanding makeRoundStanding() const;
    float startingTicketRatio() const;

    GameServer& m_server;
    GameRules& m_rules;
    SpawnWaves& m_waves;
    Campaign& m_campaign;
    uint32_t m_roundTickCount = 0;
    double m_roundTime = 0.0;
    // Each of the round's first pre-game, first playing and first round-over ticks runs once.
    bool m_roundStartPending = true;
    bool m_roundInitPending = true;
    bool m_roundEndPending = true;
    bool m_runNextLevel = false;
    float m_restartMapCountdown = 10.0f;
    int32_t m_roundsLeft = 0;
};

}  // namespace kesk::vd
