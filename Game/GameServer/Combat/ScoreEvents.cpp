// The events of play that earn or cost points: logged, counted by the score manager, told to the clients, and
// checked against the score limit of the modes that have one.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameServer/Combat/Combat.h"
#include "Game/GameServer/GameServer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// The names stand in the order of the enum's values, so a kind is its own index; a value of 10 or
// more reads "(unknown)".
const char* scoreTypeText(world::ScoreEventType kind) {
    static const char* const texts[] = {"FlagCapture", "Attack", "Defence", "Kill",      "Death",
                                        "DeathNoMsg",  "TK",     "Spawned", "Objective", "ObjectiveTK"};
    return kind < std::size(texts) ? texts[kind] : "(unknown)";
}

// A negative id, a missing template manager and an id without a template all give "(none)", so the
// log entry still has its weapon field.
std::string weaponName(int32_t weaponId) {
    world::IObjectTemplate* weapon =
        weaponId >= 0 && world::objectTemplateManager
            ? world::objectTemplateManager->getTemplateById(static_cast<uint32_t>(weaponId))
            : nullptr;
    return weapon ? weapon->getName() : "(none)";
}

}  // namespace

// Damage calls this for a kill or team kill before the victim is killed. The victim may be null,
// but without a player nothing happens.
void Combat::handleScoreEvent(world::IPlayer* player, world::ScoreEventType kind, world::IPlayer* victim,
                              int32_t weaponId, int32_t scoreExtra) {
    if (!player) return;
    // Only the log depends on the playing status; the counting and the message below do not.
    if (m_server.getGameStatus() == m_server.c_statusPlaying && m_server.getOwner() &&
        m_server.getOwner()->isEventLogOpen()) {
        std::vector<GameLogParam> params{{"score_type", 0, scoreTypeText(kind), true}};
        if (victim) params.push_back({"victim_id", victim->getId(), std::string(), false});
        params.push_back({"weapon", 0, weaponName(weaponId), true});
        m_server.logEvent("scoreEvent", player->getId(), params);
    }
    if (world::scoreManager) world::scoreManager->addScoreEvent(player, kind);
    // A player who is its own victim is logged and counted, but the clients get no message and the
    // limit is not checked.
    if (player == victim) return;

    ScoreMsgEvent message;
    message.m_kind = kind;
    message.m_playerId = static_cast<uint8_t>(player->getId());
    // Other kinds leave these fields as the message was constructed. An extra of -1 is sent as
    // 255, its low byte.
    if (victim && (kind == world::SEKill || kind == world::SETK)) {
        message.m_victimId = static_cast<uint8_t>(victim->getId());
        message.m_weaponTemplateId = static_cast<uint32_t>(weaponId);
        message.m_extra = static_cast<uint32_t>(scoreExtra) & 0xFFu;
    }
    m_server.sendEventToClients(message, true);

    // A limit of 0 means the round has no score limit.
    if (m_server.getRules().scoreLimit == 0 || !world::scoreManager) return;
    const auto reached = [this](int32_t team) {
        const world::ScoreCounters& counters = world::scoreManager->getTeamScore(team).counters;
        if (m_server.getGamePlayMode() == GPM_CTF)
            return static_cast<uint32_t>(counters[world::SCCaptures]) >= m_server.getRules().scoreLimit;
        // Compared as signed 64-bit values, since a team's score can be negative: -5 read as
        // unsigned would be 4294967291 and pass a limit of 50.
        return int64_t(counters[world::SCScore]) >= int64_t(m_server.getRules().scoreLimit);
    };
    if (m_server.getGamePlayMode() != GPM_CTF && m_server.getGamePlayMode() != GPM_TDM) return;
    // Team 1 first: when both get there with one event, team 1 wins.
    const uint8_t winner = reached(1) ? 1 : reached(2) ? 2 : 0;
    if (winner == 0) return;
    // The winner and victory type are set before the status changes, so they are already in place
    // when the round is over.
    world::scoreManager->setWinner(winner);
    world::scoreManager->setVictoryType(1);
    m_server.setGameStatus(m_server.c_statusRoundOver);
}

}  // namespace kesk::vd
