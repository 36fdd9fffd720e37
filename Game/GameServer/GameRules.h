#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "Game/ClientConnection/ConnectionType.h"
#include "Game/GameServer/VoteSettings.h"

namespace kesk::vd {

// The round rules in one value record: what the settings table's declarations write and the console's rules read
// and write. The game server hands the record out for reading; a rule is written through `GameServer::setRule`,
// which holds the value to the rule's bounds (`heldRule`) and carries out what the change asks (`ruleEffect`).
// Only the values set from outside live here; what the round counts down from them is the round's own state.
struct GameRules {
    // Spawning.
    bool spawnPlayers = true;
    float timeToNextWave = 20.0f;
    float spawnWaveTime = 5.0f;
    bool spawnWaves = true;
    float spawnDelay = 3.0f;
    bool autoSpawnBots = true;

    // Teams: wanted players of team 1 to team 2.
    bool autoBalanceTeam = false;
    bool forcePlayerToTeam = false;
    float teamRatio1 = 1.0f;
    float teamRatio2 = 1.0f;
    // Scales the player maximum of the moment, without the cap.
    float playerCountFactor = 1.0f;

    // Tickets and score. A loss rate is per minute at 16 players; teams 1 and 2 at 0 and 1.
    uint32_t scoreLimit = 0;
    uint32_t rulesValue = 0;
    std::array<float, 2> ticketLostPerMin = {};
    float alternateTicketLostPerMin = 0.0f;
    float ticketRatio = 1.0f;
    // Stands in for the ticket ratio in the objective mode.
    float objectiveTicketFactor = 1.0f;
    int32_t ticketsLostPerDeath = 1;
    // The attacking team of the objective mode: 1, 2, or 0 for any other value.
    uint8_t assultTeam = 0;

    // Delays. The start delay is also the delay of every later round until that one is set; the time before the
    // map restarts is held to 1..30 seconds.
    float delayBeforeStartingGame = 0.0f;
    float roundDelayBeforeStartingGame = 0.0f;
    float timeBeforeRestartMap = 10.0f;

    // Friendly fire, each held to 0..2, and the kick-back of a team hit.
    float soldierFFRatio = 0.3f;
    float vehicleFFRatio = 0.8f;
    float soldierFFRatioOnSplash = 1.0f;
    float vehicleFFRatioOnSplash = 1.0f;
    float kickBack = 0.0f;
    float kickBackOnSplash = 0.0f;

    // Damage outside the combat area, per second, and the terrain material that stands for it.
    float damageForBeingOutSideWorld = 5.0f;
    uint8_t materialToGiveDamage = 7;
    bool godMode = false;
    bool debugDamage = false;
    // A blast pushes a soldier by this much, this share of it upwards.
    float soldierExplosionPushFraction = 0.5f;
    float soldierExplosionPush = 5.0f;

    // Rounds and victory shares.
    int32_t nrOfRounds = 0;
    float majorVictory = 0.8f;
    float minorVictory = 0.4f;

    // The single-player campaign's values; a dedicated server leaves them be.
    int32_t campaignNumber = 0;
    int32_t missionNumber = -1;
    int32_t campaignScore = 0;

    // The views every client is told of.
    bool allowNoseCam = true;
    bool externalViews = true;
    bool crossHairCenterPoint = true;

    // Limits: bytes per second for all clients together (0 for none), and the fastest connection type allowed.
    uint32_t bandwidthChokeLimit = 0;
    ConnectionType maxAllowedConnectionType = CTLanT1;

    // Team kills. A negative limit would never be reached by a count either: it is held as 0, no limit.
    float spawnDelayPenaltyForTK = 1.0f;
    float nrOfTKToKick = 5.0f;
    bool banPlayerOnTKKick = false;
    bool tkPunishMode = false;

    // The votes, saved with the admin settings at a level change.
    AdminVoteSettings votes;

    // Debugging.
    bool drawDebug = false;
    bool gameModeTest = false;
};

// What a rule's change asks of the round or the clients, besides the value.
enum class RuleEffect {
    None,
    TellClients,         // the admitted clients are told the rules again
    RestartWavePeriod,   // the wave under way takes the new period
    SetRoundDelay,       // the later rounds' start delay follows
    RestartCountdown,    // the map's restart countdown starts again
    SetRoundsLeft,       // the rounds left start again
    ApplyChoke,          // the choke is shared out again
    LowerConnections,    // every faster client is lowered to the new type
    ScalePlayerMaximum,  // the player maximum of the moment scales
};

namespace gamerules {
template <auto A, auto B>
constexpr bool is = false;
template <auto A>
constexpr bool is<A, A> = true;
template <auto Rule, auto... Of>
constexpr bool isAnyOf = (is<Rule, Of> || ...);
}  // namespace gamerules

// The type of a rule's value.
template <auto Rule>
using RuleValue = std::remove_cvref_t<decltype(std::declval<GameRules&>().*Rule)>;

template <auto Rule>
constexpr RuleEffect ruleEffect() {
    using namespace gamerules;
    if constexpr (isAnyOf<Rule, &GameRules::allowNoseCam, &GameRules::externalViews, &GameRules::crossHairCenterPoint>)
        return RuleEffect::TellClients;
    else if constexpr (is<Rule, &GameRules::spawnWaveTime>)
        return RuleEffect::RestartWavePeriod;
    else if constexpr (is<Rule, &GameRules::delayBeforeStartingGame>)
        return RuleEffect::SetRoundDelay;
    else if constexpr (is<Rule, &GameRules::timeBeforeRestartMap>)
        return RuleEffect::RestartCountdown;
    else if constexpr (is<Rule, &GameRules::nrOfRounds>)
        return RuleEffect::SetRoundsLeft;
    else if constexpr (is<Rule, &GameRules::bandwidthChokeLimit>)
        return RuleEffect::ApplyChoke;
    else if constexpr (is<Rule, &GameRules::maxAllowedConnectionType>)
        return RuleEffect::LowerConnections;
    else if constexpr (is<Rule, &GameRules::playerCountFactor>)
        return RuleEffect::ScalePlayerMaximum;
    else
        return RuleEffect::None;
}

// Whether a written value is refused, the rule left as it is and nothing done.
template <auto Rule>
constexpr bool ruleRefuses(RuleValue<Rule> value) {
    if constexpr (gamerules::is<Rule, &GameRules::maxAllowedConnectionType>)
        return !isConnectionType(value);
    else
        return false;
}

// The value a rule takes when `value` is written.
template <auto Rule>
constexpr RuleValue<Rule> heldRule(RuleValue<Rule> value) {
    using namespace gamerules;
    if constexpr (isAnyOf<Rule, &GameRules::soldierFFRatio, &GameRules::vehicleFFRatio,
                          &GameRules::soldierFFRatioOnSplash, &GameRules::vehicleFFRatioOnSplash>)
        return std::clamp(value, 0.0f, 2.0f);
    else if constexpr (is<Rule, &GameRules::timeBeforeRestartMap>)
        return std::clamp(value, 1.0f, 30.0f);
    else if constexpr (is<Rule, &GameRules::nrOfTKToKick>)
        return value < 0.0f ? 0.0f : value;
    else if constexpr (is<Rule, &GameRules::assultTeam>)
        return value == 1 || value == 2 ? value : uint8_t{0};
    else
        return value;
}

}  // namespace kesk::vd
