/*
 * Defines the wire layout of the events that take a client from the join handshake to a loaded
 * level and then keep its clock and map in step. Constructors copy their texts into fixed arrays
 * and note the lengths; the `fields` templates then send each length with its upper bound and only
 * that many characters, except for a few arrays that always go whole. One template both reads and
 * writes, so the sequence of calls is the format. ResetMapEvent alone also acts on its delivery,
 * by telling the game server.
 */
#include "Game/GameEvents/SessionEvents.h"

#include <algorithm>
#include <cstring>

#include "Game/GameEvents/EventFields.h"
#include "Game/GameEvents/IGameServer.h"

namespace kesk::vd {

namespace {

// An over-long name given by the server's own configuration is cut, never fatal: it must not end the server when
// a client joins.
uint32_t storeReported(char* array, std::size_t size, const std::string& text, std::size_t maxChars,
                       const char* message) {
    // A text of exactly the limit passes quietly; with a limit of 15, the sixteenth character is
    // what triggers the warning. The log shows the full text, before the cut.
    if (text.size() > maxChars) VD_LOG(orn2::c_DTWarning) << message << text;
    return storeEventText(array, size, text, maxChars);
}

}  // namespace

template <class S>
void AckEvent::fields(S& s) {
    s.bits(m_value, 32);
}
VD_STREAMABLE_EVENT_IO(AckEvent)

template <class S>
void DebugEvent::fields(S& s) {
    s.signedInt(m_number, 32);
}
VD_STREAMABLE_EVENT_IO(DebugEvent)

template <class S>
void SimulationEvent::fields(S& s) {
    s.flag(m_flag);
    // The float travels as its raw 32 bits, so no precision is lost.
    s.raw32(m_gameTime);
}
VD_STREAMABLE_EVENT_IO(SimulationEvent)

template <class S>
void ConnectionTypeEvent::fields(S& s) {
    // The bounds 0 and 6 are part of the format, so a new link class beyond 6 needs both ends
    // changed together.
    s.ranged(m_connectionType, 0, 6);
}
VD_STREAMABLE_EVENT_IO(ConnectionTypeEvent)

template <class S>
void UpdateRateEvent::fields(S& s) {
    s.bits(m_updateRate, 8);
}
VD_STREAMABLE_EVENT_IO(UpdateRateEvent)

MapEvent::MapEvent(bool flag, const std::string& levelName, uint8_t gameMode, const std::string& modName)
    : m_flag(flag), m_gameMode(gameMode) {
    // Both limits are one less than their arrays, leaving room for the terminating zero, and both
    // fit the 8-bit length members. Unlike the names in ChallengeEvent, these are stored without a
    // warning when too long.
    m_levelNameLength = uint8_t(storeEventText(m_levelName, sizeof m_levelName, levelName, c_maxLevelName));
    m_modNameLength = uint8_t(storeEventText(m_modName, sizeof m_modName, modName, c_maxModName));
}

template <class S>
void MapEvent::fields(S& s) {
    s.flag(m_flag);
    // Both lengths go ahead of both texts here, whereas CheckSumEvent and ServerInfoEvent put each
    // length directly before its own text.
    s.checked(m_levelNameLength, 8, c_maxLevelName, "level name length");
    s.checked(m_modNameLength, 8, c_maxModName, "mod name length");
    s.bits(m_gameMode, 8);
    s.chars(m_levelName, m_levelNameLength);
    s.chars(m_modName, m_modNameLength);
}
VD_STREAMABLE_EVENT_IO(MapEvent)

ChallengeEvent::ChallengeEvent(const uint8_t challenge[10], const std::string& modName, int32_t modIdentifier,
                               const uint8_t* extra)
    : m_modIdentifier(modIdentifier) {
    // The size is taken from the member, because an array parameter is only a pointer and its
    // `sizeof` would be that of a pointer. The caller must supply ten readable bytes.
    std::memcpy(m_challenge, challenge, sizeof m_challenge);
    m_modNameLength = uint8_t(storeReported(m_modName, sizeof m_modName, modName, c_maxModName, "modName to long "));
    // With a null pointer the array keeps the zeros of its initializer. Only eight of the nine
    // bytes are filled, so the last one stays zero.
    if (extra) std::memcpy(m_extra, extra, 8);
}

template <class S>
void ChallengeEvent::fields(S& s) {
    s.array(m_challenge);
    s.signedInt(m_modIdentifier, 32);
    s.checked(m_modNameLength, 8, c_maxModName, "mod name length");
    s.chars(m_modName, m_modNameLength);
    // The explicit 8 keeps the ninth byte, the local terminator, off the wire.
    s.array(m_extra, 8);
}
VD_STREAMABLE_EVENT_IO(ChallengeEvent)

ChallengeResponseEvent::ChallengeResponseEvent(const uint8_t response[73], uint32_t value1, uint32_t value2,
                                               uint32_t value3, int32_t modIdentifier, const uint8_t* identity)
    : m_modIdentifier(modIdentifier), m_sessionValues{value1, value2, value3} {
    // Copies all 73 bytes unconditionally, so unlike `identity` the response must not be null.
    std::memcpy(m_response, response, sizeof m_response);
    if (identity) std::memcpy(m_identity, identity, 32);
}

template <class S>
void ChallengeResponseEvent::fields(S& s) {
    s.array(m_response);
    s.bits(m_sessionValues[0], 32);
    s.bits(m_sessionValues[1], 32);
    s.bits(m_sessionValues[2], 32);
    s.signedInt(m_modIdentifier, 32);
    // Sends 32 of the 33 bytes; the last is only the terminator for local use.
    s.array(m_identity, 32);
    // The constructor does not take this value, so it goes out as 0 unless the sender sets the
    // member afterwards. One bit leaves room for 0 and 1 only.
    s.bits(m_flag, 1);
}
VD_STREAMABLE_EVENT_IO(ChallengeResponseEvent)

GameRulesEvent::GameRulesEvent(uint8_t externalViews, uint8_t allowNoseCam, float soldierFFRatio, float ticketRatio,
                               uint32_t timeLimit, uint32_t gameTime, uint8_t crossHairCenterPoint)
    : m_externalViews(externalViews != 0),
      m_allowNoseCam(allowNoseCam != 0),
      m_soldierFFRatio(soldierFFRatio),
      m_ticketRatio(ticketRatio),
      m_timeLimit(timeLimit),
      m_gameTime(gameTime),
      m_crossHairCenterPoint(crossHairCenterPoint != 0) {}

template <class S>
void GameRulesEvent::fields(S& s) {
    // The wire order differs from the order of the constructor's parameters. In total the rules
    // take 131 bits: four values of 32 and three flags.
    s.raw32(m_soldierFFRatio);
    s.flag(m_externalViews);
    s.flag(m_allowNoseCam);
    s.raw32(m_ticketRatio);
    s.bits(m_timeLimit, 32);
    s.bits(m_gameTime, 32);
    s.flag(m_crossHairCenterPoint);
}
VD_STREAMABLE_EVENT_IO(GameRulesEvent)

WelcomeMsgEvent::WelcomeMsgEvent(int32_t lineIndex, const std::string& line) : m_lineIndex(lineIndex) {
    // At most 63 characters plus the terminating zero, so the count runs from 1, for an empty
    // line, to 64.
    m_textCount = storeEventText(m_text, sizeof m_text, line, c_maxTextCount - 1) + 1;
}

template <class S>
void WelcomeMsgEvent::fields(S& s) {
    s.checked(m_textCount, 8, c_maxTextCount, "text count");
    s.chars(m_text, m_textCount);
    // The line index has only eight signed bits, although the member is a 32-bit integer.
    s.signedInt(m_lineIndex, 8);
}
VD_STREAMABLE_EVENT_IO(WelcomeMsgEvent)

template <class S>
void ResetMapEvent::fields(S& s) {
    s.bits(m_highestNetworkId, 32);
}
VD_STREAMABLE_EVENT_IO(ResetMapEvent)

void ResetMapEvent::onDelivered(const int& connectionId) {
    // The hook gets only the connection, so the game server learns which client has the reset but
    // not the network id that was sent. Without a game server nothing happens.
    if (IGameServer* server = findGameServer()) server->onResetMapDelivered(connectionId);
}

CheckSumEvent::CheckSumEvent(const std::string& name, const std::string& secondText) {
    m_nameLength = uint8_t(storeEventText(m_name, sizeof m_name, name, c_maxName));
    m_secondTextLength = uint8_t(storeEventText(m_secondText, sizeof m_secondText, secondText, c_maxSecondText));
}

template <class S>
void CheckSumEvent::fields(S& s) {
    // The name's length and characters are complete before the second length starts, so a reader
    // can take the two texts strictly one after the other.
    s.checked(m_nameLength, 8, c_maxName, "name length");
    s.chars(m_name, m_nameLength);
    s.checked(m_secondTextLength, 8, c_maxSecondText, "second text length");
    s.chars(m_secondText, m_secondTextLength);
    s.bits(m_checksum, 32);
}
VD_STREAMABLE_EVENT_IO(CheckSumEvent)

ServerInfoEvent::ServerInfoEvent(const std::string& gameId, const std::string& modId, const std::string& mapId) {
    // Each identifier is cut and reported on its own: a map id of 20 characters logs one warning
    // and travels as its first 15, while the other two stay untouched.
    m_gameIdLength = uint8_t(storeReported(m_gameId, sizeof m_gameId, gameId, c_maxText, "gameId to long "));
    m_modIdLength = uint8_t(storeReported(m_modId, sizeof m_modId, modId, c_maxText, "modId to long "));
    m_mapIdLength = uint8_t(storeReported(m_mapId, sizeof m_mapId, mapId, c_maxText, "mapId to long "));
}

template <class S>
void ServerInfoEvent::fields(S& s) {
    s.checked(m_gameIdLength, 8, c_maxText, "game id length");
    s.chars(m_gameId, m_gameIdLength);
    s.checked(m_modIdLength, 8, c_maxText, "mod id length");
    s.chars(m_modId, m_modIdLength);
    s.checked(m_mapIdLength, 8, c_maxText, "map id length");
    s.chars(m_mapId, m_mapIdLength);
}
VD_STREAMABLE_EVENT_IO(ServerInfoEvent)

ServerInfoEvent2::ServerInfoEvent2(const std::string& serverName) {
    // The limit of 31 fits the 8-bit length, so the narrowing cast loses nothing.
    m_serverNameLength = uint8_t(
        storeReported(m_serverName, sizeof m_serverName, serverName, c_maxServerName, "serverName to long "));
}

template <class S>
void ServerInfoEvent2::fields(S& s) {
    s.checked(m_serverNameLength, 8, c_maxServerName, "server name length");
    s.chars(m_serverName, m_serverNameLength);
}
VD_STREAMABLE_EVENT_IO(ServerInfoEvent2)

template <class S>
void TimerSyncEvent::fields(S& s) {
    // The time limit comes before the game time, the same order and widths as in GameRulesEvent.
    s.bits(m_timeLimit, 32);
    s.bits(m_gameTime, 32);
}
VD_STREAMABLE_EVENT_IO(TimerSyncEvent)

template <class S>
void DataBaseCompleteEvent::fields(S& s) {
    s.bits(m_spawnPointManagerId, 16);
    s.bits(m_scoreManagerId, 16);
}
VD_STREAMABLE_EVENT_IO(DataBaseCompleteEvent)

template <class S>
void DatabaseCompleteAckEvent::fields(S&) {}
// With no fields to transfer, the arrival of the event's type is the entire message.
VD_STREAMABLE_EVENT_IO(DatabaseCompleteAckEvent)

template <class S>
void SetLevelEvent::fields(S& s) {
    // Both names always cost 64 bytes each, however short they are, and no length is sent; the
    // getters therefore pass the full array size.
    s.array(m_levelName);
    s.array(m_secondName);
    s.bits(m_settingA, 8);
    // The two distances differ in width: the first must stay within 255, the second within 65535.
    s.bits(m_nameTagDistance1, 8);
    s.bits(m_nameTagDistance2, 16);
    s.bits(m_templateChecksum, 8);
    s.bits(m_team1Tickets, 16);
    s.bits(m_team2Tickets, 16);
    s.bits(m_minimumPlayers, 8);
    s.bits(m_timeLimit, 32);
    s.bits(m_gameMode, 32);
}
VD_STREAMABLE_EVENT_IO(SetLevelEvent)

template <class S>
void SessionIdEvent::fields(S& s) {
    // All 64 bytes travel, including the unused ones after a shorter id.
    s.array(m_sessionId);
}
VD_STREAMABLE_EVENT_IO(SessionIdEvent)

}  // namespace kesk::vd
