#pragma once
#include <cstdint>

#include "Engine/World/Bundle.h"
#include "Engine/World/IItemObject.h"
#include "Engine/World/IItemReplication.h"

namespace kesk::orn2::world {

class ItemTemplate;

constexpr uint32_t CID_ItemNetworkable = 39005;

// A bundle a soldier can carry. A carrier takes it into the slot its template names and selects it by enabling
// it; lying free in the world it turns slowly about its own up axis. Its team changes only where its template
// allows it.
class Item : public Bundle, public IItemObject, public IItemReplication {
public:
    explicit Item(ItemTemplate* objectTemplate);

    uint32_t addRef() override { return Bundle::addRef(); }
    uint32_t release() override { return Bundle::release(); }
    IBase* queryInterface(uint32_t iid) override;

    // The turn of a free item: nothing with a parent or under a physics-only update; dt is not read.
    void update(float dt, uint32_t updateFlags) override;
    bool createNetworkable() override;

    bool attachTo(IPlayer* player, IObject* carrier) override;
    bool detach(IPlayer* player, IObject* carrier) override;
    void setOwnerId(int32_t playerId) override { m_ownerId = playerId; }
    int32_t getOwnerId() override { return m_ownerId; }
    void setItemType(int32_t type) override { m_itemType = type; }
    int32_t getItemType() override { return m_itemType; }
    bool enable() override;
    void disable() override;
    int32_t getItemIndex() override;
    bool isItem() override { return true; }

    bool isEnabled() const override { return m_enabled; }
    // Only where the template's teamChange is on.
    void setTeam(int32_t team) override;
    int32_t getTeam() const override { return m_team; }
    ItemTemplate* getItemTemplate() const;

protected:
    ~Item() override = default;

    bool m_enabled = true;

private:
    int32_t m_ownerId = -1;
    int32_t m_itemType;
    int32_t m_team;
};

static_assert(sizeof(Item) <= c_objectPoolElementSize, "Item does not fit objectPool");

}  // namespace kesk::orn2::world
