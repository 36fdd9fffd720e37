/*
 * Defines the wire layout of the events about objects and players, and what happens once a client
 * has acknowledged a creation. The `fields` templates serve reading and writing alike, so
 * reordering or resizing a call changes the format for both sides. The two creation events also
 * override `onDelivered`, which looks up the game server and reports each network id through the
 * same `onObjectCreated` hook, so the server need not know whether an object was announced alone
 * or in a group.
 */
#include "Game/GameEvents/ObjectEvents.h"

#include "Game/GameEvents/EventFields.h"
#include "Game/GameEvents/IGameServer.h"

namespace kesk::vd {

template <class S>
void CreateMultipleObjectsEvent::fields(S& s) {
    s.bits(m_templateId, 32);
    s.bits(m_firstNetworkId, 16);
    // More objects than the 4-bit count holds cannot be announced in one event.
    s.checked(m_count, 4, c_maxCount, "count");
}
VD_STREAMABLE_EVENT_IO(CreateMultipleObjectsEvent)

void CreateMultipleObjectsEvent::onDelivered(const int& connectionId) {
    IGameServer* server = findGameServer();
    // Without a game server there is nobody to tell, and the delivery is dropped silently.
    if (!server) return;
    // The ids are not sent one by one but rebuilt from the first: first id 100 with count 3
    // reports 100, 101 and 102. A count of 0 reports nothing.
    for (int32_t i = 0; i < m_count; ++i) server->onObjectCreated(connectionId, int(m_firstNetworkId) + i);
}

template <class S>
void DestroyObjectEvent::fields(S& s) {
    s.bits(m_networkId, 16);
}
VD_STREAMABLE_EVENT_IO(DestroyObjectEvent)

template <class S>
void CreateObjectEvent::fields(S& s) {
    s.bits(m_templateId, 32);
    s.bits(m_networkId, 16);
    // The flag is transferred and tested in one step, so an object without a transform costs one
    // bit here instead of two vectors.
    if (s.flag(m_hasTransform)) {
        s.rawVec3(m_position);
        s.rawVec3(m_rotation);
    } else if constexpr (S::c_reading) {
        // Resets both vectors, so that a reused event does not show the transform of an earlier
        // object.
        m_position = orn2::Vec3();
        m_rotation = orn2::Vec3();
    }
}
VD_STREAMABLE_EVENT_IO(CreateObjectEvent)

void CreateObjectEvent::onDelivered(const int& connectionId) {
    if (IGameServer* server = findGameServer()) server->onObjectCreated(connectionId, m_networkId);
}

template <class S>
void CreatePlayerEvent::fields(S& s) {
    // Three bits limit the team to 0 to 7 and the next four the spawn group to 0 to 15;
    // SpawnRequestEvent and SetTeamEvent give the same quantities eight bits.
    s.bits(m_team, 3);
    s.bits(m_spawnGroup, 4);
    s.flag(m_remote);
    s.bits(m_playerId, 8);
    s.bits(m_playerNetworkId, 16);
    s.bits(m_soldierNetworkId, 16);
    s.bits(m_vehicleNetworkId, 16);
    s.bits(m_linkedNetworkId, 16);
    s.flag(m_isAI);
    // The name goes as the whole 32-byte array with no length ahead of it.
    s.array(m_name);
}
VD_STREAMABLE_EVENT_IO(CreatePlayerEvent)

template <class S>
void SetDefaultVehicleEvent::fields(S& s) {
    s.bits(m_playerId, 8);
    s.bits(m_networkId, 16);
}
VD_STREAMABLE_EVENT_IO(SetDefaultVehicleEvent)

template <class S>
void SetVehicleEvent::fields(S& s) {
    s.bits(m_playerId, 8);
    s.bits(m_networkId, 16);
}
VD_STREAMABLE_EVENT_IO(SetVehicleEvent)

template <class S>
void ExitVehicleEvent::fields(S& s) {
    // The flag precedes the player id on the wire, although the class declares them the other way
    // round.
    s.flag(m_flag);
    s.bits(m_playerId, 8);
}
VD_STREAMABLE_EVENT_IO(ExitVehicleEvent)

template <class S>
void DestroyPlayerEvent::fields(S& s) {
    s.bits(m_playerId, 8);
}
VD_STREAMABLE_EVENT_IO(DestroyPlayerEvent)

SetPlayerNameEvent::SetPlayerNameEvent(uint8_t playerId, const std::string& name) : m_playerId(playerId) {
    // Up to 32 characters are stored and one is added for the terminating zero: "Ann" gives 4, an
    // empty name 1, and the longest name 33, the full array.
    m_nameCount = storeEventText(m_name, sizeof m_name, name, c_maxNameCount - 1) + 1;
}

template <class S>
void SetPlayerNameEvent::fields(S& s) {
    // The count must come before the text, since a reader needs it to know how many characters
    // follow.
    s.checked(m_nameCount, 8, c_maxNameCount, "name count");
    s.chars(m_name, m_nameCount);
    s.bits(m_playerId, 8);
}
VD_STREAMABLE_EVENT_IO(SetPlayerNameEvent)

template <class S>
void SetTempCameraEvent::fields(S& s) {
    s.bits(m_networkId, 16);
}
VD_STREAMABLE_EVENT_IO(SetTempCameraEvent)

template <class S>
void CreatePlayerAckEvent::fields(S& s) {
    s.bits(m_playerId, 8);
}
VD_STREAMABLE_EVENT_IO(CreatePlayerAckEvent)

template <class S>
void ReqScoutCameraEvent::fields(S& s) {
    s.bits(m_request, 8);
    s.bits(m_networkId, 16);
}
VD_STREAMABLE_EVENT_IO(ReqScoutCameraEvent)

template <class S>
void SpawnRequestEvent::fields(S& s) {
    s.bits(m_spawnGroup, 8);
    s.bits(m_kit, 8);
}
VD_STREAMABLE_EVENT_IO(SpawnRequestEvent)

template <class S>
void SetTeamEvent::fields(S& s) {
    s.bits(m_team, 8);
    s.bits(m_playerId, 8);
}
VD_STREAMABLE_EVENT_IO(SetTeamEvent)

template <class S>
void ChangeKitEvent::fields(S& s) {
    s.bits(m_kit, 8);
}
VD_STREAMABLE_EVENT_IO(ChangeKitEvent)

}  // namespace kesk::vd
