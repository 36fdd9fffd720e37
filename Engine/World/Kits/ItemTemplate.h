#pragma once
#include <cstdint>

#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IItemTemplate.h"

namespace kesk::orn2::world {

// The template of something a soldier can carry: the slot its items take in the carrier's container, the type
// and team they copy, whether they may change team, and how fast a free one turns. Items read the slot, the turn
// and the team rule from here every time; type and team are copied when an item is made.
class ItemTemplate : public BundleTemplate, public IItemTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return BundleTemplate::addRef(); }
    uint32_t release() override { return BundleTemplate::release(); }
    IBase* queryInterface(uint32_t iid) override;
    uint32_t getClassId() override { return CID_ItemTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;

    void setItemIndex(int32_t index) override { m_itemIndex = index; }
    int32_t getItemIndex() override { return m_itemIndex; }
    void setItemType(int32_t type) override { m_itemType = type; }
    int32_t getItemType() override { return m_itemType; }

    // Radians a free item turns about its own up axis each tick; 0 turns nothing.
    float m_yawSpeed = 1.0f;
    // -1: no slot (no command sets it; the hand fire arms and flags have their own).
    int32_t m_itemIndex = -1;
    int32_t m_itemType = -1;
    int32_t m_team = -1;
    bool m_teamChange = false;

protected:
    ItemTemplate() = default;
    ~ItemTemplate() override = default;
};

}  // namespace kesk::orn2::world
