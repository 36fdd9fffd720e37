/*
 * Defines the wire layout of the events of a running round. Each `fields` template lists its
 * members once, and the stream type S decides whether that list reads or writes, so the order and
 * widths of the calls are the format and both ends must agree on them. Where a part is optional,
 * the member that decides about it travels first, and `S::c_reading` selects code that only a
 * reader needs.
 */
#include "Game/GameEvents/GamePlayEvents.h"

#include <algorithm>

#include "Game/GameEvents/EventFields.h"

namespace kesk::vd {

template <class S>
void FlagHolderEvent::fields(S& s) {
    s.flag(m_pickedUp);
    s.bits(m_playerId, 8);
}
VD_STREAMABLE_EVENT_IO(FlagHolderEvent)

template <class S>
void HandlePickupEvent::fields(S& s) {
    s.bits(m_playerId, 8);
    s.bits(m_itemNetworkId, 16);
}
VD_STREAMABLE_EVENT_IO(HandlePickupEvent)

GameStatusEvent::GameStatusEvent(uint8_t status, const std::string& reconnectPassword, const std::string& mapName)
    : m_status(status) {
    // Four characters at most, which leaves the fifth byte of the array for the terminating zero.
    storeEventText(m_reconnectText, sizeof m_reconnectText, reconnectPassword, 4);
    m_mapNameLength = uint8_t(storeEventText(m_mapName, sizeof m_mapName, mapName, c_maxMapName));
}

template <class S>
void GameStatusEvent::fields(S& s) {
    s.bits(m_status, 8);
    // The status has to be transferred before this test, because a reader branches on the value it
    // has just received.
    if (m_status == c_restarting) {
        s.array(m_reconnectText);
        // Eight bits could carry a length up to 255 while the array holds 32, hence the explicit
        // bound of 31.
        s.checked(m_mapNameLength, 8, c_maxMapName, "map name length");
        s.chars(m_mapName, m_mapNameLength);
    } else if constexpr (S::c_reading) {
        m_mapNameLength = 0;
        std::fill(std::begin(m_mapName), std::end(m_mapName), '\0');
    }
}
VD_STREAMABLE_EVENT_IO(GameStatusEvent)

template <class S>
void ControlPointCapturedEvent::fields(S& s) {
    s.bits(m_firstValue, 8);
    s.bits(m_secondValue, 8);
}
VD_STREAMABLE_EVENT_IO(ControlPointCapturedEvent)

template <class S>
void SpecialGameEvent::fields(S& s) {
    s.bits(m_kind, 2);
}
VD_STREAMABLE_EVENT_IO(SpecialGameEvent)

template <class S>
void ScoreMsgEvent::fields(S& s) {
    s.ranged(m_kind, 0, 10);
    s.bits(m_playerId, 8);
    // Kinds 3 and 6 add 8 + 32 + 8 = 48 bits; for other kinds the message ends after the player
    // id.
    if (m_kind == c_kill || m_kind == c_teamKill) {
        s.bits(m_victimId, 8);
        s.bits(m_weaponTemplateId, 32);
        s.bits(m_extra, 8);
    } else if constexpr (S::c_reading) {
        // Clears what an earlier kill may have left when the same object is read into again.
        m_victimId = 0;
        m_weaponTemplateId = 0;
        m_extra = 0;
    }
}
VD_STREAMABLE_EVENT_IO(ScoreMsgEvent)

template <class S>
void PlayerStatsEvent::fields(S& s) {
    // An index and not a count: 9 is the highest value, for a page with all ten entries in use.
    s.checked(m_lastIndex, 8, c_entries - 1, "last index");
    s.bits(m_playerId, 8);
    // All ten entries always travel, filled or not.
    for (uint32_t i = 0; i < c_entries; ++i) {
        s.bits(m_keys[i], 32);
        s.bits(m_counts[i], 16);
    }
}

template <class S>
void StatsKillsEvent::fields(S& s) {
    // The qualified name is required: a bare `fields(s)` would find this class's own template and
    // recurse without end.
    PlayerStatsEvent::fields(s);
}
VD_STREAMABLE_EVENT_IO(StatsKillsEvent)

template <class S>
void StatsShotsEvent::fields(S& s) {
    PlayerStatsEvent::fields(s);
}
VD_STREAMABLE_EVENT_IO(StatsShotsEvent)

template <class S>
void StatsHitsEvent::fields(S& s) {
    PlayerStatsEvent::fields(s);
}
VD_STREAMABLE_EVENT_IO(StatsHitsEvent)

template <class S>
void SuicideEvent::fields(S&) {}
VD_STREAMABLE_EVENT_IO(SuicideEvent)

template <class S>
void TriggerObjectSpawnerEvent::fields(S& s) {
    s.bits(m_spawnerIndex, 8);
}
VD_STREAMABLE_EVENT_IO(TriggerObjectSpawnerEvent)

template <class S>
void HitFromPosEvent::fields(S& s) {
    // Three bits hold exactly the sectors 0 to 7.
    s.bits(m_direction, 3);
    s.bits(m_value, 8);
}
VD_STREAMABLE_EVENT_IO(HitFromPosEvent)

}  // namespace kesk::vd
