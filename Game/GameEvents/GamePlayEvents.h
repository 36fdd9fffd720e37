#pragma once
// Events of a running round: flags and pick-ups, the round status, scores, per-weapon statistics, hit indications,
// object spawners and the clients' suicide and special requests.
#include <cstdint>
#include <string>

#include "Game/GameEvents/GameEvent.h"

namespace kesk::vd {

class FlagHolderEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEFlagHolder);

    bool m_pickedUp = false;
    uint8_t m_playerId = 0;
};

class HandlePickupEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEHandlePickup);

    uint8_t m_playerId = 0;
    uint16_t m_itemNetworkId = 0;
};

// The round status (`GameStatus` 1 to 5). Only a restart (5) carries the reconnect text and the next map.
class GameStatusEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEGameStatus);
    static constexpr uint8_t c_restarting = 5;
    static constexpr uint32_t c_maxMapName = 31;

    GameStatusEvent() = default;
    GameStatusEvent(uint8_t status, const std::string& reconnectPassword, const std::string& mapName);
    std::string getReconnectText() const { return eventText(m_reconnectText, 4); }
    std::string getMapName() const { return eventText(m_mapName, m_mapNameLength); }

    uint8_t m_status = 0;
    char m_reconnectText[5] = {};
    uint8_t m_mapNameLength = 0;
    char m_mapName[32] = {};
};

// Registered, but the server neither sends nor handles it.
class ControlPointCapturedEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEControlPointCaptured);

    uint8_t m_firstValue = 0;
    uint8_t m_secondValue = 0;
};

class SpecialGameEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GESpecialGame);

    SpecialGameEvent() = default;
    explicit SpecialGameEvent(uint8_t kind) : m_kind(kind) {}

    uint8_t m_kind = 0;
};

// A score event of a player (`ScoreEventType` 0 to 9). Kills and team kills (3 and 6) also name the victim and
// the weapon.
class ScoreMsgEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEScoreMsg);
    static constexpr uint32_t c_kill = 3;
    static constexpr uint32_t c_teamKill = 6;

    uint32_t m_kind = 0;
    uint8_t m_playerId = 0;
    uint8_t m_victimId = 0;
    uint32_t m_weaponTemplateId = 0;
    uint32_t m_extra = 0;
};

// One page of up to ten entries of a player's per-weapon statistics; the three kinds share the layout.
class PlayerStatsEvent : public StreamableEvent {
public:
    static constexpr uint32_t c_entries = 10;

    template <class S>
    void fields(S& s);

    uint8_t m_lastIndex = 0;
    uint8_t m_playerId = 0;
    uint32_t m_keys[c_entries] = {};
    uint16_t m_counts[c_entries] = {};
};

class StatsKillsEvent final : public PlayerStatsEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEStatsKills);
};

class StatsShotsEvent final : public PlayerStatsEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEStatsShots);
};

class StatsHitsEvent final : public PlayerStatsEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEStatsHits);
};

class SuicideEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GESuicide);
};

class TriggerObjectSpawnerEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GETriggerObjectSpawner);

    uint32_t m_spawnerIndex = 0;
};

// A hit indication: the sector (0 to 7) the receiving player was hit from, and a value of the game server's.
class HitFromPosEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEHitFromPos);

    HitFromPosEvent() = default;
    HitFromPosEvent(uint8_t direction, uint8_t value) : m_direction(direction), m_value(value) {}

    uint8_t m_direction = 0;
    uint8_t m_value = 0;
};

}  // namespace kesk::vd
