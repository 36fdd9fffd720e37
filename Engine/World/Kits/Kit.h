#pragma once
#include <cstdint>

#include "Engine/World/Kits/Item.h"

namespace kesk::orn2::world {

class KitTemplate;

constexpr uint32_t CID_KitNetworkable = 39006;
// The message that ends a kit's time in the world.
constexpr uint32_t c_kitTimeToLiveMessage = 22;

// The equipment a player spawns with or picks up: an item whose children are weapons and kit parts, all disabled
// while the kit is whole. A soldier takes it apart; once enabled in a networked game it lies in the world for its
// template's time to live unless a soldier picks it up first. Its weapons get network ids of their own.
//
// On detach from a soldier the soldier's active kit parts restart their animation; attachTo answers true once the
// soldier has been handed the kit.
class Kit final : public Item {
public:
    // A kit without children, or two item children of one slot, is a fatal report: broken mod data.
    explicit Kit(KitTemplate* objectTemplate);

    void kill() override;
    // Any message ends a whole kit in a networked game; the bundle passes nothing on.
    void handleMessage(uint32_t message, uint32_t argument) override;
    bool createNetworkable() override;

    // Soldiers only; a pending end is cancelled.
    bool attachTo(IPlayer* player, IObject* carrier) override;
    bool detach(IPlayer* player, IObject* carrier) override;
    // Starts the time to live in a networked game.
    bool enable() override;

    void registerWeaponNetworkIds();
    void unregisterWeaponNetworkIds();

    KitTemplate* getKitTemplate() const;

private:
    ~Kit() override = default;

    // Disables every child but `child`; true when one of them is an item of the same slot.
    bool findItemIndexConflict(IObject* child, int32_t index);
};

static_assert(sizeof(Kit) <= c_objectPoolElementSize, "Kit does not fit objectPool");

}  // namespace kesk::orn2::world
