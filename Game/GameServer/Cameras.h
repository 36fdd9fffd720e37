#pragma once
#include <cstdint>

#include "Game/GameServer/CameraFollow.h"

namespace kesk::orn2::world {
class IObject;
class IPlayerControlObject;
}  // namespace kesk::orn2::world

namespace kesk::vd {

class GameServer;
class VDPlayer;

// The cameras the game server moves for a player: the wreck of the vehicle it was in, and the one follow of an
// object (the machine's own player's, or a client's scout request).
class Cameras {
public:
    explicit Cameras(GameServer& server) : m_server(server) {}

    // The occupant of a destroyed vehicle leaves it; one that came back to another vehicle and lands there again
    // watches the wreck through that vehicle's first camera, from behind it, for the destroyed position's delay
    // time, and its client is told which object shows it. Nothing more without a delay time.
    void sendVehicleDeathCamera(orn2::world::IObject* destroyed, VDPlayer* player,
                                orn2::world::IPlayerControlObject* destroyedControl);
    // The machine's own player's camera follows the object of that id; an unknown id ends a follow under way.
    // Nothing without a player of this machine (a dedicated server has none).
    void followObjectWithCamera(int32_t objectId);
    // The player's camera follows the object of that network id; the connection's own player only (the dispatcher
    // passes its id). An unknown network id ends the machine's own player's follow under way.
    void requestScoutCamera(uint16_t networkId, uint8_t playerId);
    const CameraFollow& getCameraFollow() const { return m_follow; }

private:
    // The follow of the player's camera: its position must show the player's camera; with `scout` the follow's
    // view is asked for only when the camera did not show it yet, else always, and the object is then kept.
    void followWithCamera(VDPlayer& player, orn2::world::IObject* object, bool scout);
    void endCameraFollow();

    GameServer& m_server;
    CameraFollow m_follow;
};

}  // namespace kesk::vd
