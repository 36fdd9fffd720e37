/*
 * Turns each moment it is told of into one logEvent call on the owner, made of a fixed entry name,
 * the player's id and a parameter list. The entry methods ask isOpen first and do nothing when it
 * is false. Only the owner pointer is held, so an instance can be built for a single call, as
 * PickupRules does.
 */
#include "Game/GameServer/PlayEventLog.h"

#include "Game/GameServer/IGameServerOwner.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

namespace {

// A flag is logged as a number: true for "is_fake" becomes 1 with an empty text and a false last
// argument, which is true where the text carries the value.
GameLogParam flagParam(const char* name, bool value) { return GameLogParam(name, value ? 1 : 0, std::string(), false); }

}  // namespace

// A null owner counts as a closed log, which is what lets the entry methods use `m_owner`
// unchecked afterwards.
bool PlayEventLog::isOpen() const { return m_owner && m_owner->isEventLogOpen(); }

void PlayEventLog::spawned(const VDPlayer& player) const {
    if (isOpen()) m_owner->logEvent("spawnEvent", player.getId(), {{"team", player.getTeam(), std::string(), false}});
}

void PlayEventLog::respawned(const VDPlayer& player) const {
    if (isOpen())
        m_owner->logEvent("reSpawnEvent", player.getId(), {{"team", player.getTeam(), std::string(), false}});
}

void PlayEventLog::enteredVehicle(const VDPlayer& player, const std::string& vehicleTemplate, int32_t pcoId,
                                  bool isDefault, bool isFake) const {
    if (!isOpen()) return;
    m_owner->logEvent("enterVehicle", player.getId(),
                      {{"vehicle", 0, vehicleTemplate, true},
                       {"pco_id", pcoId, std::string(), false},
                       flagParam("is_default", isDefault),
                       flagParam("is_fake", isFake)});
}

void PlayEventLog::exitedVehicle(const VDPlayer& player, const std::string& vehicleTemplate, bool isFake) const {
    if (!isOpen()) return;
    m_owner->logEvent("exitVehicle", player.getId(),
                      {{"vehicle", 0, vehicleTemplate, true}, flagParam("is_fake", isFake)});
}

void PlayEventLog::pickedUpFlag(const VDPlayer& player) const {
    if (isOpen()) m_owner->logEvent("pickupFlag", player.getId(), {});
}

void PlayEventLog::pickedUpKit(const VDPlayer& player, const std::string& kitTemplate) const {
    if (isOpen()) m_owner->logEvent("pickupKit", player.getId(), {{"kit", 0, kitTemplate, true}});
}

}  // namespace kesk::vd
