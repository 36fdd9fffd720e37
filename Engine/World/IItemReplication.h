#pragma once
#include <cstdint>

#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

// What the item's and the kit's networkables read of a carried item and hand back to it; its place they reach as
// any object's. The item class derives from it.
class IItemReplication {
public:
    // The owning player's id; -1 for none.
    virtual int32_t getOwnerId() = 0;
    virtual void setOwnerId(int32_t playerId) = 0;
    virtual int32_t getItemType() = 0;
    virtual void setItemType(int32_t type) = 0;
    virtual bool isEnabled() const = 0;
    // Takes it out; false when it was out already, or refuses.
    virtual bool enable() = 0;
    virtual void disable() = 0;
    virtual int32_t getTeam() const = 0;
    // Only where the template's teamChange is on.
    virtual void setTeam(int32_t team) = 0;

protected:
    ~IItemReplication() = default;
};

// The object as an item, null for any other object.
inline IItemReplication* itemReplicationOf(IObject* object) { return dynamic_cast<IItemReplication*>(object); }

}  // namespace kesk::orn2::world
