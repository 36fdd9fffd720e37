/*
 * Runs the life of a carried item on top of a bundle. An item copies type and team from its
 * template when made, but asks the template for slot, turn speed and team rule on each use.
 * Attaching stores the player's id and puts the item into the carrier's container, detaching
 * undoes both, and enabling or disabling moves a bool and the object's disabled flag together.
 */
#include "Engine/World/Kits/Item.h"

#include <numbers>

#include "Engine/World/IItemContainerObject.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/Kits/ItemTemplate.h"
#include "Engine/World/Networkable/NetworkableBase.h"

namespace kesk::orn2::world {

Item::Item(ItemTemplate* objectTemplate)
    : Bundle(objectTemplate), m_itemType(objectTemplate->m_itemType), m_team(objectTemplate->m_team) {
    // Decided once: a template that turns later turns only items updated for another reason.
    if (objectTemplate->m_yawSpeed != 0.0f) setFlags(hasUpdate, 0);
}

// Both IBase and IObject are answered through the IObject base, so the two ids give one pointer.
// An id not listed gives null; Bundle is not asked.
IBase* Item::queryInterface(uint32_t iid) {
    switch (iid) {
        case IID_IBase:
        case IID_IObject: return interfaceOf<IObject>(this);
        case IID_IConsoleSaveable: return interfaceOf<IConsoleSaveable>(this);
        case IID_IItemObject: return interfaceOf<IItemObject>(this);
        default: return nullptr;
    }
}

ItemTemplate* Item::getItemTemplate() const {
    // The constructor takes nothing else.
    return static_cast<ItemTemplate*>(getSimpleTemplate());
}

void Item::update(float, uint32_t updateFlags) {
    const float yawSpeed = getItemTemplate()->m_yawSpeed;
    if (yawSpeed == 0.0f || (updateFlags & c_physicsOnlyUpdate) || m_parent) return;
    Mat4 transform = getTransform();
    // The speed is kept in radians while the rotation is handed degrees: 0.1 becomes about 5.73
    // per update.
    transform.rotateAboutOwnY(yawSpeed * 180.0f / std::numbers::pi_v<float>);
    setTransform(transform);
}

bool Item::createNetworkable() {
    if (!m_template || m_template->getNetworkableInfo().empty()) return false;
    return attachNetworkable(this, CID_ItemNetworkable);
}

bool Item::attachTo(IPlayer* player, IObject* carrier) {
    if (player) m_ownerId = player->getId();
    auto* container = queryAs<IItemContainerObject>(carrier, IID_IItemContainerObject);
    if (!container) return false;
    const int32_t slot = getItemIndex();
    container->addItem(this, slot);
    // The container answers nothing of its own: it took the item when the slot holds it now.
    return container->getItem(slot) == this;
}

bool Item::detach(IPlayer*, IObject* carrier) {
    // The owner is cleared before the container is looked up, so the item ends up unowned even
    // when false is returned.
    m_ownerId = -1;
    auto* container = queryAs<IItemContainerObject>(carrier, IID_IItemContainerObject);
    return container && container->removeItemByObject(this) != nullptr;
}

bool Item::enable() {
    if (m_enabled) return false;
    m_enabled = true;
    setFlags(0, disabled);
    setUpdateCategory(0);
    return true;
}

void Item::disable() {
    if (!m_enabled) return;
    m_enabled = false;
    setFlags(disabled, 0);
}

int32_t Item::getItemIndex() { return getItemTemplate()->m_itemIndex; }

void Item::setTeam(int32_t team) {
    if (getItemTemplate()->m_teamChange) m_team = team;
}

}  // namespace kesk::orn2::world
