#pragma once
#include <cstdint>
#include <istream>
#include <ostream>

namespace kesk::vd {

// Wire ids of the game events, written in 7 bits ahead of every event's fields. Ids not listed are unused.
enum GameEventType : int32_t {
    GEAckEvent = 2,
    GEDebugEvent = 3,
    GESimulation = 4,
    GECreateMultipleObjects = 5,
    GEDestroyObject = 6,
    GECreateObject = 7,
    GECreatePlayer = 8,
    GESetDefaultVehicle = 9,
    GESetVehicle = 10,
    GEExitVehicle = 11,
    GEDestroyPlayer = 12,
    GESetPlayerName = 13,
    GESetTempCamera = 14,
    GEConnectionType = 15,
    GEUpdateRate = 16,
    GECreatePlayerAck = 17,
    GEVote = 18,
    GEMap = 19,
    GEChallenge = 20,
    GEChallengeResponse = 21,
    GEGameRules = 22,
    GEWelcomeMsg = 23,
    GEResetMap = 24,
    GECheckSumEvent = 25,
    GEServerInfoEvent = 26,
    GEServerInfoEvent2 = 27,
    GEFlagHolder = 30,
    GEHandlePickup = 35,
    GEGameStatus = 36,
    GEControlPointCaptured = 37,
    GEReqScoutCamera = 38,
    GESpecialGame = 39,
    GEChatFragment = 40,
    GETimerSync = 41,
    GEScoreMsg = 42,
    GESpawnRequest = 47,
    GEStatsKills = 48,
    GEStatsShots = 49,
    GEStatsHits = 50,
    GESuicide = 51,
    GEDatabaseComplete = 52,
    GEDatabaseCompleteAck = 53,
    GESetLevel = 54,
    GESessionId = 55,
    GESetTeam = 57,
    GERadioMessage = 58,
    GETriggerObjectSpawner = 59,
    GEHitFromPos = 60,
    GERemoteCommand = 61,
    GEChangeKit = 62,
    GEDownloadManager = 63,
    // What the parser answers for a word that names no event.
    GENone = 63,
};

// Width of the type id on the wire: the fewest bits n with 2^n - 1 >= 64.
constexpr uint32_t c_gameEventTypeBits = 7;

// The printed name of an id; "GENone" for every id without a name of its own.
const char* gameEventTypeName(int32_t type);

std::ostream& operator<<(std::ostream& out, GameEventType type);
// Reads one word; a printed name other than "GENone" gives its id, anything else GENone.
std::istream& operator>>(std::istream& in, GameEventType& type);

}  // namespace kesk::vd
