#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {
class IObject;
class ISpawnPoint;
}  // namespace kesk::orn2::world

namespace kesk::vd {

class GameServer;
class SpawnGroup;
class VDPlayer;

// Puts players into the round at the spawn group they chose: the group's checks, a free point of it, the soldier
// of the team's skin made there and entered, the kit of the player's choice, the point's extras (a parachute
// drop, a vehicle to enter), and the clients, the event log and the bots told. It also moves a living player's
// soldier to a new point. A chosen group is used once: a spawn, and every refusal tied to the group, forgets it.
// It keeps no state; the game server's settings and the player's fields are what it reads.
//
// The kit is made by the pick-up rules (`PickupRules::makeKit`, which refuses broken kit data) and handed over
// through `GameServer::handlePickup` (the event log, the clients, then the soldier takes it apart).
// Seam: the parachute is the soldier's to fill (`IGameSoldier::setParachute`).
class PlayerSpawner {
public:
    // Soldiers made for a team without a skin of its own.
    static constexpr const char* c_defaultSoldierTemplate = "USSoldier";
    // The speed a paratrooper starts falling at, and the lift that keeps a soldier out of the ground.
    static constexpr float c_paratrooperFallSpeed = 3.0f;
    static constexpr float c_spawnLift = 1.0f;
    // What the last vehicle use and the respawn countdown are stamped with at a spawn: long ago.
    static constexpr float c_longAgo = -9999.0f;

    explicit PlayerSpawner(GameServer& server) : m_server(server) {}
    PlayerSpawner(const PlayerSpawner&) = delete;
    PlayerSpawner& operator=(const PlayerSpawner&) = delete;

    // The spawn of a player the game server let through (its status and team-kill checks): true once a soldier was
    // made and entered and its kit handed over. A soldier without a kit lives, and the answer is false.
    bool spawn(VDPlayer& player);
    // A living player's soldier to a point of its chosen group, with the point's extras but no lift; true when
    // moved.
    bool respawn(VDPlayer& player);

private:
    // The chosen group when the player may use it now, else null with the choice forgotten. `askAsBot` is whom the
    // group is asked to be open to.
    SpawnGroup* usableGroup(VDPlayer& player, bool askAsBot);
    // A free point of the group, else null with the choice forgotten.
    orn2::world::ISpawnPoint* pickPoint(VDPlayer& player, SpawnGroup& group);
    // False, with the choice forgotten, when a control point now of another team hands the group out.
    bool groupNotLostWithControlPoint(VDPlayer& player);
    // Where the soldier goes: the local player's camera, or the point with its carrier's speed there. False when
    // there is no camera to spawn at.
    bool placement(orn2::world::ISpawnPoint* point, orn2::Vec3& position, orn2::Vec3& rotation,
                   orn2::Vec3& carrierVelocity);
    // The kit of the player's team and choice, made at the soldier and handed over; false without one.
    bool handOverKit(VDPlayer& player, const orn2::Vec3& position, const orn2::Vec3& rotation);
    // The point's parachute drop or vehicle to enter; true when it had one of them.
    bool applyPointExtras(VDPlayer& player, orn2::world::IObject* soldier, orn2::world::ISpawnPoint* point);
    void tellSpawned(VDPlayer& player);
    static bool forget(VDPlayer& player);

    GameServer& m_server;
};

}  // namespace kesk::vd
