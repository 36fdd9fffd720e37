#pragma once
#include <cstdint>
#include <string>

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
//
// Broken mod data (a kit without children, two item children of one slot, a networkable info nobody knows) does not
// end the server where the kit is made: the kit marks itself broken and keeps its report. Whoever made it decides.
// The level's precache reports it as fatal; the run-time makers (a spawn, a kit change: the client picks the kit)
// refuse the kit with a warning.
class Kit final : public Item {
public:
    enum class Fault : uint8_t { none, noChildren, indexConflict, networkable };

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

    bool isBroken() const { return m_fault != Fault::none; }
    Fault getFault() const { return m_fault; }
    // The text of the fault, as the precache reports it; empty for a sound kit.
    std::string getFaultReport() const;

private:
    ~Kit() override = default;

    // Disables every child but `child`; true when one of them is an item of the same slot.
    bool findItemIndexConflict(IObject* child, int32_t index);

    Fault m_fault = Fault::none;
    int32_t m_conflictIndex = 0;
    // The template of the child found in conflict; templates outlive their objects.
    IObjectTemplate* m_conflictTemplate = nullptr;
};

static_assert(sizeof(Kit) <= c_objectPoolElementSize, "Kit does not fit objectPool");

}  // namespace kesk::orn2::world
