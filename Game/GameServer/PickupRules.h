#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {
class IObject;
class IObjectTemplate;
class IPlayer;
}  // namespace kesk::orn2::world

namespace kesk::vd {

class GameServer;
class VDPlayer;

// Items changing holder as the round sees it: a flag or a kit taken or let go is written in the event log and told
// to the admitted clients before the item itself moves (the game's base pick-up and drop); the kit a soldier
// changes to is made, handed over, and the old one destroyed; a flag carrier that dies, or is still carrying when a
// capture-the-flag round restarts, lets go of its flag. It keeps no state.
//
// A kit made at run time answers a player's choice, so a kit of broken mod data is refused here with a warning
// (the level's precache is where such data ends the server).
class PickupRules {
public:
    // The slot of a carrier's items that holds a flag.
    static constexpr int32_t c_flagSlot = 7;
    // A squared distance beyond any kit a caller's radius reaches.
    static constexpr float c_farAway = 100000.0f;
    // A kit lying this close is picked up by the drop button, at most once in this many seconds.
    static constexpr float c_kitPickupReach = 1.1f;
    static constexpr float c_kitPickupPause = 2.0f;

    explicit PickupRules(GameServer& server) : m_server(server) {}
    PickupRules(const PickupRules&) = delete;
    PickupRules& operator=(const PickupRules&) = delete;

    // A flag: "pickupFlag" and FlagHolderEvent (1, player). A kit: "pickupKit" with its template name and
    // HandlePickupEvent (player, the kit's network id), when the kit has one. Then any item is attached to the
    // carrier. Without a player the item only changes holder.
    void handlePickup(orn2::world::IObject* item, orn2::world::IPlayer* player, orn2::world::IObject* carrier);
    // A flag: FlagHolderEvent (0, player). Then any item is detached and no longer steered by the player on the
    // clients.
    void handleDrop(orn2::world::IObject* item, orn2::world::IPlayer* player, orn2::world::IObject* carrier);
    // The kit whose squared distance to the position is least among the objects within the radius that are
    // deleted when killed; the first met wins a tie. Null for none. It fills the object manager's scratch vector.
    static orn2::world::IObject* findNearestKit(const orn2::Vec3& position, float radius);

    // The template "game.setKit" named for the team and kit type; null for none, with a warning when the level
    // names a template it does not have.
    orn2::world::IObjectTemplate* findKitTemplate(int32_t team, uint8_t kitType);
    // A networked kit of the template, at the place (all zero: the template's own), announced to admitted clients
    // only. Null, with a warning and nothing left in the world, when it cannot be made or its data is broken; for a
    // client's player the warning is told at most once a second, as its other failures are.
    orn2::world::IObject* makeKit(orn2::world::IObjectTemplate* kitTemplate, const orn2::Vec3& position,
                                  const orn2::Vec3& rotation, const VDPlayer* forPlayer = nullptr);
    // The soldier's kit becomes a new one of the template: made at the origin, handed over, the player's kit type
    // set, the soldier's present kit destroyed and its item selection made again. False, the player keeping its
    // kit, when the kit cannot be made.
    bool changeKit(VDPlayer& player, orn2::world::IObject* soldier, orn2::world::IObjectTemplate* kitTemplate,
                   uint8_t kitType);
    // The kit a soldier carries, emptied into it and kept disabled, is removed from the game with the soldier:
    // nothing reaches it once the soldier is gone, and every spawn would leave one behind until the round
    // restarts. Nothing for a soldier without a kit or for any other object.
    void removeCarriedKit(orn2::world::IObject* soldier);

    // The item in the flag slot of the carrier, dropped for the player; nothing without a container or a flag.
    void dropCarriedFlag(VDPlayer& player, orn2::world::IObject* carrier);
    // Every flag carrier is taken out of its vehicle, then lets go of its flag: a capture-the-flag round that
    // restarts while playing.
    void dropFlagsInPlay();

private:
    GameServer& m_server;
};

}  // namespace kesk::vd
