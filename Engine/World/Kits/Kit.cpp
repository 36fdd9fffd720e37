/*
 * Builds a kit as an item whose children are its parts, and handles its passing between soldier
 * and world. Construction disables the children, checks that no two items share a slot index and
 * records a fault, which createNetworkable may also set and getFaultReport puts into words. In a
 * networked game, enabling posts a time-to-live message, attaching to a soldier cancels it, and
 * its arrival destroys the kit. Weapon children get network ids through a separate call, and kill
 * gives them up.
 */
#include "Engine/World/Kits/Kit.h"

#include "Engine/Object/IObjectManager.h"
#include "Engine/World/Kits/ActiveKitPart.h"
#include "Engine/World/Kits/KitTemplate.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/Soldier/VDSoldier.h"

namespace kesk::orn2::world {

namespace kit {
namespace {

bool gameIsNetworked() { return simpleObjectGame && simpleObjectGame->isNetworked(); }

bool isWeapon(IObject* child) {
    const uint32_t kind = child->m_template ? child->m_template->getClassId() : 0;
    return kind == CID_FireArmsTemplate || kind == CID_HandFireArmsTemplate;
}

INetworkable* weaponNetworkable(IObject* child) {
    if (!isWeapon(child) || !child->m_networkable) return nullptr;
    return queryAs<INetworkable>(child->m_networkable, IID_INetworkable);
}

}  // namespace
}  // namespace kit

Kit::Kit(KitTemplate* objectTemplate) : Item(objectTemplate) {
    if (!getFirstChild()) {
        m_fault = Fault::noChildren;
        return;
    }
    // A reference to the template's own list: a kit that finds it empty fills it in child order,
    // and later kits leave it as it is.
    std::vector<int32_t>& indexes = objectTemplate->m_itemIndexes;
    const bool fills = indexes.empty();
    if (fills) indexes.reserve(8);
    for (IObject* child = getFirstChild(); child; child = child->m_nextSibling) {
        child->setFlags(disabled, 0);
        auto* item = queryAs<IItemObject>(child, IID_IItemObject);
        if (!item) continue;
        const int32_t index = item->getItemIndex();
        // Each child is compared with all its siblings, not just the earlier ones. With indexes 2,
        // 5 and 2 the first child already fails, and the report names index 2 and that child's
        // template.
        if (findItemIndexConflict(child, index)) {
            m_fault = Fault::indexConflict;
            m_conflictIndex = index;
            m_conflictTemplate = child->m_template;
            return;
        }
        if (fills) indexes.push_back(index);
    }
}

std::string Kit::getFaultReport() const {
    switch (m_fault) {
        case Fault::none: return std::string();
        case Fault::noChildren: return "No objects in Kit!";
        case Fault::indexConflict:
            return getSimpleTemplate()->getName() +
                   " Kit error, index conflic. Two or more weapons use the same item index:" +
                   std::to_string(m_conflictIndex) +
                   " checked KitPart:" + (m_conflictTemplate ? m_conflictTemplate->getName() : std::string());
        case Fault::networkable: return "Failed to create KitNetworkable";
    }
    return std::string();
}

KitTemplate* Kit::getKitTemplate() const {
    // The constructor takes nothing else.
    return static_cast<KitTemplate*>(getSimpleTemplate());
}

bool Kit::findItemIndexConflict(IObject* child, int32_t index) {
    bool conflict = false;
    // The walk goes on after a match because it also disables the siblings: when the constructor
    // returns early, the children it had not reached are disabled as well.
    for (IObject* other = getFirstChild(); other; other = other->m_nextSibling) {
        if (other == child) continue;
        other->setFlags(disabled, 0);
        if (auto* item = queryAs<IItemObject>(other, IID_IItemObject))
            if (item->getItemIndex() == index) conflict = true;
    }
    return conflict;
}

void Kit::kill() {
    // The ids go first, while the child list this walk reads is still untouched by the base kill.
    unregisterWeaponNetworkIds();
    Item::kill();
}

// Neither argument is read, so any message that arrives ends a networked kit that has children.
void Kit::handleMessage(uint32_t, uint32_t) {
    if (getFirstChild() && kit::gameIsNetworked()) simpleObjectGame->destroyObject(this);
}

bool Kit::createNetworkable() {
    if (!m_template || m_template->getNetworkableInfo().empty()) return false;
    if (attachNetworkable(this, CID_KitNetworkable)) return true;
    // A fault found by the constructor is kept and not overwritten.
    if (m_fault == Fault::none) m_fault = Fault::networkable;
    return false;
}

bool Kit::attachTo(IPlayer*, IObject* carrier) {
    if (!carrier || !carrier->m_template || carrier->m_template->getClassId() != CID_VDSoldierTemplate) return false;
    // Drops the pending time-to-live message, which would otherwise destroy the kit while a
    // soldier carries it.
    if (kit::gameIsNetworked() && objectManager) objectManager->cancelMessages(this);
    auto* soldier = dynamic_cast<VDSoldier*>(carrier);
    if (!soldier) return false;
    soldier->addKit(this);
    return true;
}

bool Kit::detach(IPlayer* player, IObject* carrier) {
    // The animation resets come before Item::detach, which takes the kit out of the carrier's
    // container.
    if (carrier && carrier->m_template && carrier->m_template->getClassId() == CID_VDSoldierTemplate)
        if (auto* soldier = dynamic_cast<VDSoldier*>(carrier))
            for (IObject* part : soldier->getActiveKitParts())
                if (auto* active = dynamic_cast<ActiveKitPart*>(part)) active->resetAnimation();
    return Item::detach(player, carrier);
}

bool Kit::enable() {
    // Leaving early keeps a second call from posting another message. A kit starts enabled, so its
    // first countdown needs a disable before it.
    if (m_enabled) return false;
    Item::enable();
    if (kit::gameIsNetworked() && objectManager)
        objectManager->postMessage(static_cast<IObject*>(this), c_kitTimeToLiveMessage, getKitTemplate()->m_timeToLiveAftherDeath);
    return true;
}

void Kit::registerWeaponNetworkIds() {
    if (!io::networkManager) return;
    for (IObject* child = getFirstChild(); child; child = child->m_nextSibling)
        if (INetworkable* networkable = kit::weaponNetworkable(child)) io::networkManager->assignNetworkId(networkable);
}

void Kit::unregisterWeaponNetworkIds() {
    if (!io::networkManager) return;
    for (IObject* child = getFirstChild(); child; child = child->m_nextSibling) {
        INetworkable* networkable = kit::weaponNetworkable(child);
        NetworkableBase* base = networkable ? networkableOf(child) : nullptr;
        // Id 0 counts as not assigned, so a weapon that was never registered is passed over.
        if (base && base->getNetworkId() != 0) io::networkManager->unregister(base->getNetworkId());
    }
}

}  // namespace kesk::orn2::world
