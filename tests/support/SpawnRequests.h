#pragma once
// What a joined test client sends to play and what it hears of it: the team and spawn choice, and the score
// messages that tell of spawns, deaths and kills.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "support/GameTestClient.h"

namespace vdtest {

inline constexpr uint32_t c_scoreDeath = 4;
inline constexpr uint32_t c_scoreSpawned = 7;

// Queues the event and sends a packet at once.
inline void sendNow(GameTestClient& client, const kesk::vd::GameEvent& event) {
    ASSERT_TRUE(sendGameEvent(client.connection().getGameEventManager(), event));
    ASSERT_TRUE(client.sendPacket());
}

// The team, then the spawn group with the kit of that type (0 by default).
inline void askToSpawn(GameTestClient& client, uint8_t team, uint8_t group, uint8_t kit = 0) {
    kesk::vd::SetTeamEvent setTeam;
    setTeam.m_team = team;
    sendNow(client, setTeam);
    kesk::vd::SpawnRequestEvent request;
    request.m_spawnGroup = group;
    request.m_kit = kit;
    sendNow(client, request);
}

// The score messages of the kind for the player among the events.
inline size_t scoresOf(const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received, uint32_t kind, int32_t id) {
    size_t n = 0;
    for (const auto& e : received)
        if (e->getType() == kesk::vd::GEScoreMsg) {
            const auto& score = static_cast<const kesk::vd::ScoreMsgEvent&>(*e);
            n += score.m_kind == kind && score.m_playerId == id;
        }
    return n;
}

// The kill messages among the events that give the killer's player the victim's.
inline size_t killsOf(const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received, int32_t killer,
                      int32_t victim) {
    size_t n = 0;
    for (const auto& e : received)
        if (e->getType() == kesk::vd::GEScoreMsg) {
            const auto& score = static_cast<const kesk::vd::ScoreMsgEvent&>(*e);
            n += score.m_kind == kesk::vd::ScoreMsgEvent::c_kill && score.m_playerId == killer &&
                 score.m_victimId == victim;
        }
    return n;
}

// Frames with the client talking until it has heard that many score messages of the kind for the player.
inline bool awaitScores(GameTestClient& client, std::vector<std::unique_ptr<kesk::vd::GameEvent>>& heard,
                        uint32_t kind, int32_t id, size_t count,
                        std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    return client.runUntil(
        [&] {
            client.takeEvents(heard);
            return scoresOf(heard, kind, id) == count;
        },
        timeout);
}

}  // namespace vdtest
