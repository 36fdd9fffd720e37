#pragma once
// Events about replicated objects and players: which exist, who sits in what, and the clients' requests about their
// own player. Objects travel as 16-bit network ids, players as 8-bit player ids, templates as 32-bit template ids.
#include <cstdint>
#include <string>

#include "Engine/Io/Net/NetMath.h"
#include "Game/GameEvents/GameEvent.h"

namespace kesk::vd {

// Objects of one template created at once under consecutive network ids. Its delivery tells the game server that
// the client has every one of them.
class CreateMultipleObjectsEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GECreateMultipleObjects);
    static constexpr int32_t c_maxCount = 15;
    void onDelivered(const int& connectionId) override;

    uint32_t m_templateId = 0;
    uint16_t m_firstNetworkId = 0;
    int32_t m_count = 0;
};

class DestroyObjectEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEDestroyObject);

    uint16_t m_networkId = 0;
};

// One object was created. Its delivery tells the game server that the client has it.
class CreateObjectEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GECreateObject);
    void onDelivered(const int& connectionId) override;

    uint32_t m_templateId = 0;
    uint16_t m_networkId = 0;
    bool m_hasTransform = false;
    orn2::Vec3 m_position;
    orn2::Vec3 m_rotation;
};

// A player exists (to clients), or a client asks for its player (the server uses only the team).
class CreatePlayerEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GECreatePlayer);
    std::string getName() const { return eventText(m_name, sizeof m_name); }

    uint8_t m_team = 0;
    uint8_t m_spawnGroup = 0;
    bool m_remote = false;
    char m_name[32] = {};
    uint8_t m_playerId = 0;
    uint16_t m_playerNetworkId = 0;
    uint16_t m_soldierNetworkId = 0;
    uint16_t m_vehicleNetworkId = 0;
    uint16_t m_linkedNetworkId = 0;
    bool m_isAI = false;
};

// A player's soldier (its default vehicle) was set.
class SetDefaultVehicleEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GESetDefaultVehicle);

    uint8_t m_playerId = 0;
    uint16_t m_networkId = 0;
};

// A player now controls an object.
class SetVehicleEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GESetVehicle);

    uint8_t m_playerId = 0;
    uint16_t m_networkId = 0;
};

class ExitVehicleEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEExitVehicle);

    uint8_t m_playerId = 0;
    bool m_flag = false;
};

class DestroyPlayerEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEDestroyPlayer);

    uint8_t m_playerId = 0;
};

// A player's name; the count includes the terminating zero.
class SetPlayerNameEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GESetPlayerName);
    static constexpr uint32_t c_maxNameCount = 33;

    SetPlayerNameEvent() = default;
    SetPlayerNameEvent(uint8_t playerId, const std::string& name);
    std::string getName() const { return eventText(m_name, m_nameCount); }

    char m_name[33] = {};
    uint32_t m_nameCount = 0;
    uint8_t m_playerId = 0;
};

// The object to use as the client's temporary camera.
class SetTempCameraEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GESetTempCamera);

    uint16_t m_networkId = 0;
};

// The client has created the player that the server announced.
class CreatePlayerAckEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GECreatePlayerAck);

    uint8_t m_playerId = 0;
};

class ReqScoutCameraEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEReqScoutCamera);

    uint8_t m_request = 0;
    uint16_t m_networkId = 0;
};

// The client's spawn choice; spawn group 0 withdraws it.
class SpawnRequestEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GESpawnRequest);

    uint8_t m_spawnGroup = 0;
    uint8_t m_kit = 0;
};

class SetTeamEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GESetTeam);

    uint8_t m_playerId = 0;
    uint8_t m_team = 0;
};

class ChangeKitEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEChangeKit);

    uint8_t m_kit = 0;
};

}  // namespace kesk::vd
