#pragma once
// Events that set a client's session up and keep it in step with the server: the join handshake, the server's
// identity, the link quality, the level set-up on admission, the clock and the map reset.
#include <cstdint>
#include <string>

#include "Game/GameEvents/GameEvent.h"

namespace kesk::vd {

// The client's answer to the session check.
class AckEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEAckEvent);
    AckEvent() = default;
    explicit AckEvent(uint32_t value) : m_value(value) {}

    uint32_t m_value = 0;
};

// A running number of the client; each should follow the previous one.
class DebugEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEDebugEvent);

    int32_t m_number = 0;
};

class SimulationEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GESimulation);

    bool m_flag = false;
    float m_gameTime = 0.0f;
};

// The client's link class, `CTConnecting` 0 to `CTNumTypes` 6.
class ConnectionTypeEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEConnectionType);

    uint8_t m_connectionType = 0;
};

// Packets per second the server now sends to this client.
class UpdateRateEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEUpdateRate);

    uint8_t m_updateRate = 0;
};

// One entry of the server's map list.
class MapEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEMap);
    static constexpr uint32_t c_maxLevelName = 63;
    static constexpr uint32_t c_maxModName = 31;

    MapEvent() = default;
    MapEvent(bool flag, const std::string& levelName, uint8_t gameMode, const std::string& modName);
    std::string getLevelName() const { return eventText(m_levelName, m_levelNameLength); }
    std::string getModName() const { return eventText(m_modName, m_modNameLength); }

    bool m_flag = false;
    uint8_t m_levelNameLength = 0;
    uint8_t m_modNameLength = 0;
    uint8_t m_gameMode = 0;
    char m_levelName[64] = {};
    char m_modName[32] = {};
};

// The first event of the join handshake.
class ChallengeEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEChallenge);
    static constexpr uint32_t c_maxModName = 15;

    ChallengeEvent() = default;
    // A null `extra` sends eight zero bytes.
    ChallengeEvent(const uint8_t challenge[10], const std::string& modName, int32_t modIdentifier,
                   const uint8_t* extra);
    std::string getModName() const { return eventText(m_modName, m_modNameLength); }

    uint8_t m_challenge[10] = {};
    char m_modName[16] = {};
    uint8_t m_modNameLength = 0;
    int32_t m_modIdentifier = 0;
    char m_extra[9] = {};
};

// The client's answer to the challenge.
class ChallengeResponseEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEChallengeResponse);

    ChallengeResponseEvent() = default;
    // A null `identity` sends 32 zero bytes.
    ChallengeResponseEvent(const uint8_t response[73], uint32_t value1, uint32_t value2, uint32_t value3,
                           int32_t modIdentifier, const uint8_t* identity);
    std::string getIdentity() const { return eventText(m_identity, 32); }

    uint8_t m_response[73] = {};
    int32_t m_modIdentifier = 0;
    uint32_t m_sessionValues[3] = {};
    uint8_t m_flag = 0;
    char m_identity[33] = {};
};

// The round's rules.
class GameRulesEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEGameRules);

    GameRulesEvent() = default;
    GameRulesEvent(uint8_t externalViews, uint8_t allowNoseCam, float soldierFFRatio, float ticketRatio,
                   uint32_t timeLimit, uint32_t gameTime, uint8_t crossHairCenterPoint);

    bool m_externalViews = false;
    bool m_allowNoseCam = false;
    float m_soldierFFRatio = 0.0f;
    float m_ticketRatio = 0.0f;
    uint32_t m_timeLimit = 0;
    uint32_t m_gameTime = 0;
    bool m_crossHairCenterPoint = false;
};

// One line of the welcome message; the count includes the terminating zero.
class WelcomeMsgEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEWelcomeMsg);
    static constexpr uint32_t c_maxTextCount = 64;

    WelcomeMsgEvent() = default;
    WelcomeMsgEvent(int32_t lineIndex, const std::string& line);
    std::string getText() const { return eventText(m_text, m_textCount); }

    int32_t m_lineIndex = 0;
    char m_text[64] = {};
    uint32_t m_textCount = 0;
};

// The map was restarted. Its delivery tells the game server that the client has the reset.
class ResetMapEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEResetMap);
    void onDelivered(const int& connectionId) override;

    int32_t m_highestNetworkId = 0;
};

// Registered, but the server neither sends nor handles it.
class CheckSumEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GECheckSumEvent);
    static constexpr uint32_t c_maxName = 63;
    static constexpr uint32_t c_maxSecondText = 31;

    CheckSumEvent() = default;
    // The checksum is left for the sender to set.
    CheckSumEvent(const std::string& name, const std::string& secondText);
    std::string getName() const { return eventText(m_name, m_nameLength); }
    std::string getSecondText() const { return eventText(m_secondText, m_secondTextLength); }

    char m_name[64] = {};
    uint8_t m_nameLength = 0;
    char m_secondText[32] = {};
    uint8_t m_secondTextLength = 0;
    uint32_t m_checksum = 0;
};

// Three identifiers of the server's game.
class ServerInfoEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEServerInfoEvent);
    static constexpr uint32_t c_maxText = 15;

    ServerInfoEvent() = default;
    ServerInfoEvent(const std::string& gameId, const std::string& modId, const std::string& mapId);
    std::string getGameId() const { return eventText(m_gameId, m_gameIdLength); }
    std::string getModId() const { return eventText(m_modId, m_modIdLength); }
    std::string getMapId() const { return eventText(m_mapId, m_mapIdLength); }

    char m_gameId[16] = {};
    uint8_t m_gameIdLength = 0;
    char m_modId[16] = {};
    uint8_t m_modIdLength = 0;
    char m_mapId[16] = {};
    uint8_t m_mapIdLength = 0;
};

class ServerInfoEvent2 final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEServerInfoEvent2);
    static constexpr uint32_t c_maxServerName = 31;

    ServerInfoEvent2() = default;
    explicit ServerInfoEvent2(const std::string& serverName);
    std::string getServerName() const { return eventText(m_serverName, m_serverNameLength); }

    char m_serverName[32] = {};
    uint8_t m_serverNameLength = 0;
};

class TimerSyncEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GETimerSync);

    uint32_t m_timeLimit = 0;
    uint32_t m_gameTime = 0;
};

// The admitted client has been sent the initial state.
class DataBaseCompleteEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEDatabaseComplete);

    uint16_t m_spawnPointManagerId = 0;
    uint16_t m_scoreManagerId = 0;
};

// The client has processed the initial state.
class DatabaseCompleteAckEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEDatabaseCompleteAck);
};

// The level the client must load, with settings of the game server. Both names travel as whole arrays.
class SetLevelEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GESetLevel);
    std::string getLevelName() const { return eventText(m_levelName, sizeof m_levelName); }
    std::string getSecondName() const { return eventText(m_secondName, sizeof m_secondName); }

    char m_levelName[64] = {};
    char m_secondName[64] = {};
    uint32_t m_gameMode = 0;
    uint8_t m_settingA = 0;
    uint8_t m_nameTagDistance1 = 0;
    uint16_t m_nameTagDistance2 = 0;
    uint8_t m_templateChecksum = 0;
    uint16_t m_team1Tickets = 0;
    uint16_t m_team2Tickets = 0;
    uint8_t m_minimumPlayers = 0;
    uint32_t m_timeLimit = 0;
};

class SessionIdEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GESessionId);
    std::string getSessionId() const { return eventText(m_sessionId, sizeof m_sessionId); }

    char m_sessionId[64] = {};
};

}  // namespace kesk::vd
