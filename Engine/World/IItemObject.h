#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IObject;
class IPlayer;

constexpr uint32_t IID_IItemObject = 50332;

// Everything a soldier carries: items, kits, flags and hand fire arms. The carrier selects an item by enabling it
// and puts it away by disabling it.
class IItemObject : public IBase {
public:
    // Owner id := the player's id, then the carrier's item container takes the item into its slot; false when the
    // carrier has no container or refuses.
    virtual bool attachTo(IPlayer* player, IObject* carrier) = 0;
    virtual bool detach(IPlayer* player, IObject* carrier) = 0;
    virtual void setOwnerId(int32_t playerId) = 0;
    virtual int32_t getOwnerId() = 0;
    virtual void setItemType(int32_t type) = 0;
    virtual int32_t getItemType() = 0;
    // Takes it out; false when it was out already, or refuses.
    virtual bool enable() = 0;
    virtual void disable() = 0;
    // The slot its template names; -1 for none.
    virtual int32_t getItemIndex() = 0;
    virtual bool isItem() = 0;

protected:
    ~IItemObject() override = default;
};

}  // namespace kesk::orn2::world
