/*
 * Translates between event ids and their printed names, in both directions, from one constant
 * table. Printing scans the table by id and reading scans it by name, so a single new row serves
 * both. The trip is lossy for ids without a row: 22 prints as "GENone", and reading that word back
 * gives 63.
 */
#include "Game/GameEvents/GameEventType.h"

#include <string>

namespace kesk::vd {

namespace {

struct NamedType {
    GameEventType type;
    const char* name;
};

// Several events print as "GENone" on purpose; they are simply absent here.
constexpr NamedType c_names[] = {
    {GEAckEvent, "GEAckEvent"},
    {GEDebugEvent, "GEDebugEvent"},
    {GESimulation, "GESimulation"},
    {GECreateMultipleObjects, "GECreateMultipleObjects"},
    {GEDestroyObject, "GEDestroyObject"},
    {GECreateObject, "GECreateObject"},
    {GECreatePlayer, "GECreatePlayer"},
    {GESetDefaultVehicle, "GESetDefaultVehicle"},
    {GESetVehicle, "GESetVehicle"},
    {GEExitVehicle, "GEExitVehicle"},
    {GEDestroyPlayer, "GEDestroyPlayer"},
    {GESetPlayerName, "GESetPlayerName"},
    {GESetTempCamera, "GESetTempCamera"},
    {GEConnectionType, "GEConnectionType"},
    {GEUpdateRate, "GEUpdateRate"},
    {GECreatePlayerAck, "GECreatePlayerAck"},
    {GEVote, "GEVote"},
    {GEMap, "GEMap"},
    {GEChallenge, "GEChallenge"},
    {GEChallengeResponse, "GEChallengeResponse"},
    {GECheckSumEvent, "GECheckSumEvent"},
    {GEServerInfoEvent, "GEServerInfoEvent"},
    {GEServerInfoEvent2, "GEServerInfoEvent2"},
    {GEFlagHolder, "GEFlagHolder"},
    {GEHandlePickup, "GEHandlePickup"},
    {GEGameStatus, "GEGameStatus"},
    {GEControlPointCaptured, "GEControlPointCaptured"},
    {GEChatFragment, "GEChatFragment"},
    {GEScoreMsg, "GEScoreMsg"},
    {GESpawnRequest, "GESpawnRequest"},
    {GEStatsKills, "GEStatsKills"},
    {GEStatsShots, "GEStatsShots"},
    {GEStatsHits, "GEStatsHits"},
    {GESuicide, "GESuicide"},
    {GEDatabaseComplete, "GEDatabaseComplete"},
    {GEDatabaseCompleteAck, "GEDatabaseCompleteAck"},
    {GESetLevel, "GESetLevel"},
    {GESetTeam, "GESetTeam"},
    {GERadioMessage, "GERadioMessage"},
    {GETriggerObjectSpawner, "GETriggerObjectSpawner"},
    {GEHitFromPos, "GEHitFromPos"},
    {GERemoteCommand, "GERemoteCommand"},
};

}  // namespace

// The parameter is a plain integer, so an id outside the enumeration can be asked for as well; it
// matches no row and falls through to the end.
const char* gameEventTypeName(int32_t type) {
    for (const NamedType& n : c_names)
        if (n.type == type) return n.name;
    return "GENone";
}

std::ostream& operator<<(std::ostream& out, GameEventType type) { return out << gameEventTypeName(type); }

std::istream& operator>>(std::istream& in, GameEventType& type) {
    std::string word;
    in >> word;
    // Set before the scan, so a failed read, an empty word or a name in other letter case ends as
    // GENone. That value, 63, is also GEDownloadManager, so the result alone cannot tell the two
    // apart.
    type = GENone;
    for (const NamedType& n : c_names)
        if (word == n.name) type = n.type;
    return in;
}

}  // namespace kesk::vd
