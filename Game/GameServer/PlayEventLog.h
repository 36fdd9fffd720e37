#pragma once
#include <cstdint>
#include <string>

namespace kesk::vd {

class IGameServerOwner;
class VDPlayer;

// The event log's entries of a player's way through a round: spawning, respawning, entering and leaving vehicles
// and picking up flags and kits. Each names the player, and nothing is written while the owner's log is closed.
// `PlayerSpawner` writes the spawns, the game server's entering and leaving of vehicles the vehicles,
// and `PickupRules` the flags and kits.
class PlayEventLog {
public:
    explicit PlayEventLog(IGameServerOwner* owner) : m_owner(owner) {}

    // Once the player counts as alive at its spawn point.
    void spawned(const VDPlayer& player) const;
    // After the clients were told of the respawn.
    void respawned(const VDPlayer& player) const;
    // `vehicleTemplate`: the template name of what the player controls after entering (or as he leaves);
    // `pcoId`: the entered player-control object's template pco id.
    void enteredVehicle(const VDPlayer& player, const std::string& vehicleTemplate, int32_t pcoId, bool isDefault,
                        bool isFake) const;
    void exitedVehicle(const VDPlayer& player, const std::string& vehicleTemplate, bool isFake) const;
    void pickedUpFlag(const VDPlayer& player) const;
    void pickedUpKit(const VDPlayer& player, const std::string& kitTemplate) const;

private:
    bool isOpen() const;

    IGameServerOwner* m_owner;
};

}  // namespace kesk::vd
