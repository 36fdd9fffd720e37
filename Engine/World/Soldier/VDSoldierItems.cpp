// The soldier's item slots and the item in its hands, and the kits it takes apart and drops.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Geom/Terrain/ITerrain.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/IAIObject.h"
#include "Engine/World/IItemObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/ObjectMessages.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/Kits/ActiveKitPart.h"
#include "Engine/World/Kits/KitPart.h"
#include "Engine/World/Kits/KitTemplate.h"
#include "Engine/World/ObjectPredicator.h"
#include "Engine/World/ObjectTreeWalkers.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/Soldier/ISoldierWeapon.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"
#include "Engine/World/ViewModifierWalk.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"

namespace kesk::orn2::world {

namespace vdsoldieritems {
namespace {

// dropKit leaves this slot filled when it empties the others, as the flag stays with the soldier.
constexpr int32_t c_keptFlagSlot = 7;
constexpr int32_t c_expPackKeySlot = 4;
constexpr int32_t c_keyFourDetonatorSlot = 11;
// The keys run in slot order: this first message selects slot 1, the next slot 2, and so on up to
// the last one.
constexpr uint32_t c_firstSelectKeyMessage = c_itemKeyMessageBase + 1;
constexpr uint32_t c_lastSelectKeyMessage = 17;
constexpr uint32_t c_keyFourMessage = 13;
constexpr uint32_t c_armourDestroyedMessage = 21;
constexpr uint32_t c_contactGraceEndMessage = 22;
// Fire, alternative fire, eject and reload; then the parachute.
constexpr uint32_t c_firstHandsMessage = c_fireMessage;
constexpr uint32_t c_lastHandsMessage = c_reloadMessage;
constexpr uint32_t c_parachuteMessage = 18;
// The view modifier given to items that are not shown in the first person view; items in that view
// get the field of view from the template.
constexpr float c_awayFromView = -1.0f;
// The kit is laid where a segment this long straight down from the soldier meets a roof, or on the terrain.
constexpr float c_kitDropReach = 1000.0f;

// View modifiers travel as 32-bit words, so the bits of the float are passed on unchanged, not its
// rounded value.
uint32_t itemViewWord(float value) { return std::bit_cast<uint32_t>(value); }

uint32_t itemClassOf(IObject* object) {
    return object && object->m_template ? object->m_template->getClassId() : 0;
}

std::string nameOfTemplate(IObject* object) {
    return object && object->m_template ? object->m_template->getName() : std::string();
}

IItemObject* itemOfObject(IObject* object) { return queryAs<IItemObject>(object, IID_IItemObject); }

// Null for items that are not fire arms; callers then use a default camera position and no select
// link.
FireArmsTemplate* fireArmsOfItem(IObject* object) {
    return object && object->m_template ? dynamic_cast<FireArmsTemplate*>(object->m_template) : nullptr;
}

// Looks among the colliding objects first and then among the others, so an id is found whichever
// group the object is in.
IObject* kitObjectById(ObjectId id) {
    if (!objectManager) return nullptr;
    if (IObject* object = objectManager->getCollidingObjectById(id)) return object;
    return objectManager->getNonCollidingObjectById(id);
}

// Root objects with collision that are not player-control objects: what a dropped kit may lie on.
class ObjectDropKitPredicator final : public ObjectPredicator {
public:
    bool accept(IObject* object) override {
        // Comparing with the whole mask demands both bits; a plain test for non-zero would let an
        // object with only one of them through.
        return object && (object->m_flags & c_mask) == c_mask &&
               !queryAs<IPlayerControlObject>(object, IID_IPlayerControlObject);
    }
    uint32_t getFlags() override { return c_mask; }

private:
    static constexpr uint32_t c_mask = 0x2000200;
};

}  // namespace
}  // namespace vdsoldieritems

using namespace vdsoldieritems;

// ---- the container

IObject* VDSoldier::slotItem(int32_t slot) {
    // Slots hold ids, not pointers, so every use looks the object up again and a vanished item
    // shows up as null. This is more than a read: it can empty the slot.
    if (!isValidSlot(slot)) return nullptr;
    int32_t& id = m_itemSlots[static_cast<size_t>(slot)];
    if (id < 0) return nullptr;
    IObject* item = getWeaponFromId(static_cast<ObjectId>(id));
    // The item went while the slot kept its id; a player's key reaches this, so the slot is given up.
    if (!item) id = -1;
    return item;
}

bool VDSoldier::isAddItemOk(IObject* item, int32_t slot) {
    IItemObject* asAnItem = itemOfObject(item);
    if (!asAnItem) return false;
    // An invalid slot such as -1 means the item's own index; addItem picks the slot by the same
    // rule.
    if (!isValidSlot(slot)) slot = asAnItem->getItemIndex();
    if (!isValidSlot(slot)) {
        VD_LOG_FATAL << "isAddItemOk(), wrong index:" << slot << " item:" << nameOfTemplate(item);
        return false;
    }
    // Only an empty slot is accepted. addItem does not repeat this test and overwrites the slot,
    // so callers who care about the old item must ask here first.
    return m_itemSlots[static_cast<size_t>(slot)] == -1;
}

void VDSoldier::addItem(IObject* item, int32_t slot) {
    if (!item) return;
    IItemObject* asAnItem = itemOfObject(item);
    if (!asAnItem) {
        VD_LOG_FATAL << "addItem(), not an item: " << nameOfTemplate(item);
        return;
    }
    if (!isValidSlot(slot)) slot = asAnItem->getItemIndex();
    if (!isValidSlot(slot)) {
        VD_LOG_FATAL << "addItem(), wrong index:" << slot << " item:" << nameOfTemplate(item);
        return;
    }
    // From here the slot refers to the item, but it does not become the item in the hands: it is
    // disabled below and waits for enableItem or setActiveItem.
    m_itemSlots[static_cast<size_t>(slot)] = static_cast<int32_t>(item->m_id);
    // An item given to a deactivated soldier must follow him into that state with its whole tree.
    if (isObjectDeactivated(this)) deactivateObjectTree(item, true);
    addWeapon(item);
    asAnItem->disable();
    if (m_player) asAnItem->setOwnerId(m_player->getId());
    // In first person the whole item tree gets the soldier's field of view at once, before it is
    // ever raised.
    if (m_firstPerson) setViewModifierOfTree(item, itemViewWord(getSoldierTemplate()->m_1pFov));
    tellAiItemsChanged();
}

IObject* VDSoldier::getItem(int32_t slot) { return slotItem(slot); }

IObject* VDSoldier::removeItem(int32_t slot) {
    if (!isValidSlot(slot)) {
        VD_LOG_FATAL << "removeItem() wrong index:" << slot;
        return nullptr;
    }
    // Goes through slotItem, so an id whose object has gone is cleared and reported as null.
    IObject* item = slotItem(slot);
    if (!item) return nullptr;
    if (item->m_parent) removeChild(item);
    // The slot is emptied, but this method does not touch m_weapons or m_activeItemIndex. dropKit
    // depends on the first, since it hands the items over from m_weapons afterwards.
    m_itemSlots[static_cast<size_t>(slot)] = -1;
    if (IItemObject* asAnItem = itemOfObject(item)) asAnItem->disable();
    setViewModifierOfTree(item, itemViewWord(c_awayFromView));
    tellAiItemsChanged();
    return item;
}

IObject* VDSoldier::removeItemByObject(IObject* item) {
    // Starts at slot 1, so an item in slot 0 is not found here.
    for (int32_t slot = 1; slot < static_cast<int32_t>(m_itemSlots.size()); ++slot)
        if (item && getItem(slot) == item) return removeItem(slot);
    return nullptr;
}

// ---- the hands

void VDSoldier::raiseActiveItem(bool force) {
    // Puts the item of the active slot into the hands. The index must be set before the call; with
    // an empty slot nothing happens.
    IObject* item = slotItem(m_activeItemIndex);
    if (!item) return;
    const VDSoldierTemplate* t = getSoldierTemplate();
    // An item that already has a parent is not added again; only one taken from the slots is
    // enabled and attached.
    if (!item->m_parent) {
        item->setFlags(0, disabled);
        addChild(item);
    }
    setViewModifierOfTree(item, itemViewWord(m_firstPerson ? t->m_1pFov : c_awayFromView));
    const FireArmsTemplate* weapon = fireArmsOfItem(item);
    // Anything that is not a fire arm resets the camera position to zero, so the value of the
    // weapon held before does not linger.
    m_motion->weaponCameraPosition = weapon ? weapon->m_soldierCameraPosition : Vec3();
    m_motion->weaponCameraFactor = 1.0f;

    const uint32_t flags = channel(SCLowerBody).getStateFlags();
    // Lying is tested before crouching and wins if both flags are set. The item's template name is
    // appended, so each item needs its raise state for all three stances.
    const char* stance = (flags & c_asmIsLying)        ? "Ub_LieRaiseWeapon"
                         : (flags & c_asmIsCrouching) ? "Ub_CrouchRaiseWeapon"
                                                      : "Ub_StandRaiseWeapon";
    setAnimationStateByName(SCUpperBody, stance + nameOfTemplate(item), force);
    // The item sits in the hand in this very tick.
    animationTools::AnimationStateInstance& upper = channel(SCUpperBody);
    // A step of zero time advances nothing, but it makes the new state current so that the pose
    // can be written to the skeleton right away.
    upper.update(0.0f, m_firstPerson ? 1u : 0u, "");
    if (m_animatedSkeleton) upper.applyToSkeleton(*m_animatedSkeleton, m_firstPerson ? 1u : 0u, -1);
}

void VDSoldier::enableItem(int8_t requested) {
    const int32_t slot = requested;
    // Asking for the slot already in the hands is no change, so the raise animation does not start
    // again.
    if (slot == m_activeItemIndex) return;
    // States that hide the weapon block any change of item until they end.
    if (channel(SCLowerBody).getStateFlags() & c_asmHideWeapon) return;
    if (!isValidSlot(slot)) {
        VD_LOG_FATAL << "enableItem(), wrong index:" << slot;
        return;
    }
    IObject* item = slotItem(slot);
    if (!item) return;
    int32_t selected = slot;
    const FireArmsTemplate* weapon = fireArmsOfItem(item);
    // Some weapons name another slot that goes first. If slot 2 links to slot 5 and the weapon
    // there has rounds in its first magazine, slot 5 is selected; once that is empty, slot 2
    // itself is.
    const int32_t link = weapon ? weapon->m_selectInhibitLink : -1;
    if (isValidSlot(link)) {
        IObject* linked = slotItem(link);
        ISoldierWeapon* linkedWeapon = linked ? soldierWeaponOf(linked) : nullptr;
        if (linkedWeapon && linkedWeapon->getFirstMagazineRounds() > 0) {
            selected = link;
            item = linked;
        }
    }
    IItemObject* asAnItem = itemOfObject(item);
    // The new item is enabled before the old one is put away, so a refusal leaves the hands as
    // they were.
    if (!asAnItem || !asAnItem->enable()) return;
    const int32_t before = m_activeItemIndex;
    if (activeItem()) disableItem(static_cast<int8_t>(m_activeItemIndex));
    m_activeItemIndex = selected;
    if (m_activeItemIndex != before) raiseActiveItem(true);
}

// Unlike enableItem it follows no select link and accepts an invalid slot, which empties the
// hands.
void VDSoldier::setActiveItem(int8_t requested) {
    const int32_t slot = requested;
    if (slot == m_activeItemIndex) return;
    if (channel(SCLowerBody).getStateFlags() & c_asmHideWeapon) return;
    bool change = true;
    if (isValidSlot(slot)) {
        IObject* item = slotItem(slot);
        if (!item) {
            // A valid slot without an item changes nothing; the current item is raised again
            // below.
            change = false;
        } else {
            IItemObject* asAnItem = itemOfObject(item);
            if (!asAnItem || !asAnItem->enable()) return;
        }
    }
    if (change) {
        // The old index is needed to put the old item away, so the index is overwritten only
        // afterwards.
        if (activeItem()) disableItem(static_cast<int8_t>(m_activeItemIndex));
        m_activeItemIndex = slot;
    }
    // Passes false, so the raise state is not forced as it is in enableItem. With an invalid slot
    // no item is found and the call returns.
    raiseActiveItem(false);
}

void VDSoldier::disableItem(int8_t requested) {
    const int32_t slot = requested;
    if (!isValidSlot(slot)) {
        VD_LOG_FATAL << "disableItem(), wrong index:" << slot;
        return;
    }
    IObject* item = slotItem(slot);
    if (!item) return;
    // Takes the item out of the hands only: the slot keeps its id, so the item can be selected
    // again, unlike after removeItem.
    if (item->m_parent) removeChild(item);
    if (IItemObject* asAnItem = itemOfObject(item)) asAnItem->disable();
}

bool VDSoldier::isReadyForAction() {
    if (channel(SCLowerBody).getStateFlags() & c_asmHideWeapon) return false;
    IObject* item = slotItem(m_activeItemIndex);
    // Only hand fire arms can be busy; empty hands or any other item count as ready.
    if (!item || itemClassOf(item) != CID_HandFireArmsTemplate) return true;
    ISoldierWeapon* weapon = soldierWeaponOf(item);
    return !weapon || weapon->isIdle();
}

IAIObject* VDSoldier::rootAiObject() {
    // Asks the root of the object tree, so a soldier attached to another object reports to the AI
    // object of that root, not to one of his own.
    IObject* root = getRootObject(this);
    return root ? queryAs<IAIObject>(root->m_aiObject, IID_IAIObject) : nullptr;
}

void VDSoldier::tellAiTeam(int32_t team) {
    if (IAIObject* ai = rootAiObject()) ai->setSide(team);
}

void VDSoldier::tellAiItemsChanged() {
    if (IAIObject* ai = rootAiObject()) ai->onItemsChanged();
}

bool VDSoldier::canChangeItem() {
    // No change of item while a recoil is running, since the recoil is computed from the weapon in
    // the hands.
    if (m_motion->recoilCounter != 0) return false;
    IObject* item = slotItem(m_activeItemIndex);
    if (!item || itemClassOf(item) != CID_HandFireArmsTemplate) return true;
    ISoldierWeapon* weapon = soldierWeaponOf(item);
    return !weapon || weapon->allowsItemChange();
}

void VDSoldier::handleMessage(uint32_t message, uint32_t argument) {
    // Comes before the check for death, so the base class gets this message even for a dead
    // soldier; all others stop there.
    if (message == c_armourDestroyedMessage) {
        Bundle::handleMessage(message, argument);
        return;
    }
    if (m_motion->dead) return;
    // Stands before the check for hidden weapons so that such a state cannot block the parachute.
    // It opens only from the falling state, and a template without that state has index -1 and
    // never opens it.
    if (message == c_parachuteMessage) {
        const int32_t fall = getSoldierTemplate()->getStateIndex(SSLbParachuteFall);
        if (fall >= 0 && getAnimationState(SCLowerBody) == fall) setParachute(true);
        return;
    }
    if (channel(SCLowerBody).getStateFlags() & c_asmHideWeapon) return;
    // Each message that gets this far clears both readings, and only a pack used by this same
    // message fills them again. Clearing them after the hands code would wipe the fresh value.
    m_motion->medPackStatus = -1.0f;
    m_motion->repairStatus = -1.0f;
    if (message >= c_firstSelectKeyMessage && message <= c_lastSelectKeyMessage) {
        if (!canChangeItem()) return;
        // Turns the message into a slot number: the first select key gives 1, the third gives 3.
        enableItem(static_cast<int8_t>(message - c_firstSelectKeyMessage + 1));
        if (message != c_keyFourMessage) return;
        // Key 4 holds the explosive pack, else the detonator of slot 11.
        IObject* held = slotItem(m_activeItemIndex);
        const int32_t expPack = getSoldierTemplate()->getKitTemplateId(SKTExpPack);
        // If slot 4 was empty or refused, the hands still hold something else and the detonator
        // slot is tried. With empty hands nothing more happens.
        if (held && held->m_template && static_cast<int32_t>(held->m_template->getId()) != expPack)
            enableItem(static_cast<int8_t>(c_keyFourDetonatorSlot));
        return;
    }
    if (message == c_contactGraceEndMessage) {
        m_motion->ignoredCollisionObject = nullptr;
        return;
    }
    if (message >= c_firstHandsMessage && message <= c_lastHandsMessage) {
        handleHandsMessage(message, argument);
        return;
    }
    Bundle::handleMessage(message, argument);
}

const Vec3& VDSoldier::getWeaponCameraPosition() const { return m_motion->weaponCameraPosition; }

float VDSoldier::getWeaponCameraFactor() const { return m_motion->weaponCameraFactor; }

// ---- kits

int32_t VDSoldier::getKitType() const { return m_motion->kitType; }

const std::vector<ObjectId>& VDSoldier::getKitPartIds() const { return m_motion->kitPartIds; }

const std::vector<IObject*>& VDSoldier::getActiveKitParts() const { return m_motion->activeKitParts; }

float VDSoldier::getKitDamping() {
    // The strongest damping wins and the values are not multiplied: parts with 0.8 and 0.6 give
    // 0.6. Starting from 1, the result never exceeds 1, and it is 1 with no active part.
    float damping = 1.0f;
    for (IObject* part : m_motion->activeKitParts)
        if (auto* t = part->m_template ? dynamic_cast<ActiveKitPartTemplate*>(part->m_template) : nullptr)
            damping = std::min(damping, t->m_damping);
    return damping;
}

const std::vector<int32_t>* VDSoldier::getKitItemIndexes() {
    if (m_kitObjectId < 0) return nullptr;
    IObject* kit = kitObjectById(static_cast<ObjectId>(m_kitObjectId));
    auto* t = kit && kit->m_template ? dynamic_cast<KitTemplate*>(kit->m_template) : nullptr;
    // The list belongs to the kit's template, so callers must not free it or keep it longer than
    // the template; without a kit the answer is null.
    return t ? &t->m_itemIndexes : nullptr;
}

bool VDSoldier::attachKitPart(IObject* part) {
    const uint32_t kind = itemClassOf(part);
    if (kind != CID_KitPartTemplate && kind != CID_ActiveKitPartTemplate) return false;
    auto* kitPart = dynamic_cast<KitPart*>(part);
    if (!kitPart) return false;
    if (m_player) kitPart->setTeam(teamOf(m_player));
    // Parts worn on the body are disabled for the soldier seen in first person and enabled for
    // everyone else.
    part->setFlags(m_firstPerson ? uint32_t{disabled} : 0u, m_firstPerson ? 0u : uint32_t{disabled});
    KitPartTemplate* t = kitPart->getKitPartTemplate();
    // The ids are recorded only after the part is bound to its bone, so kitPartIds holds just the
    // parts that dropKit can find among the children.
    if (!addKitPart(part, t->getBoneId(), t->getCopyLinksCount())) return false;
    m_motion->kitPartIds.push_back(part->m_id);
    if (kitPart->isActive()) m_motion->activeKitParts.push_back(part);
    return true;
}

bool VDSoldier::addKitPart(IObject* part, uint16_t boneId, int32_t parameter) {
    if (!part) return false;
    // The bone is resolved once, here, and its index is stored with the part. A missing skeleton
    // or bone fails before anything is attached.
    const int32_t bone = m_animatedSkeleton ? m_animatedSkeleton->findBoneIndex(static_cast<int16_t>(boneId)) : -1;
    if (bone < 0) {
        const std::string& boneName =
            animationTools::BoneNameTable::getInstance()->getBoneName(static_cast<int16_t>(boneId));
        VD_LOG_FATAL << "addKitPart: " << nameOfTemplate(part) << " bone not found: \"" << boneName << "\"";
        return false;
    }
    addChild(part);
    m_boundParts.push_back({part, bone, parameter});
    return true;
}

bool VDSoldier::removeKitPart(IObject* part) {
    const auto bound = std::find_if(m_boundParts.begin(), m_boundParts.end(),
                                    [part](const BoundPart& b) { return b.part == part; });
    // Only parts bound by addKitPart are accepted; for any other child the call changes nothing
    // and returns false.
    if (!part || bound == m_boundParts.end()) return false;
    removeChild(part);
    m_boundParts.erase(bound);
    return true;
}

bool VDSoldier::addKit(IObject* kit) {
    if (!kit) return false;
    // The old kit must go first, because its items would otherwise still fill the slots and
    // m_weapons that the new kit is about to use.
    if (m_kitObjectId != -1) dropKit();
    // Takes the first child until none is left, so every branch has to remove the child from the
    // kit or the loop would not end.
    while (IObject* child = kit->getFirstChild()) {
        const uint32_t kind = itemClassOf(child);
        if (itemOfObject(child)) {
            kit->removeChild(child);
            // The slot -1 lets the item choose its own index.
            addItem(child, -1);
        } else if (kind == CID_KitPartTemplate || kind == CID_ActiveKitPartTemplate) {
            kit->removeChild(child);
            if (!attachKitPart(child))
                VD_LOG_FATAL << "Unable to add kitPart <" << nameOfTemplate(child) << "> to Soldier!";
        } else {
            VD_LOG_FATAL << "Unknown part in kit!";
            // Set-up data; the loop must still end.
            kit->removeChild(child);
        }
    }
    if (ISimpleObjectGame* game = simpleObjectGame)
        if (const std::map<int32_t, std::string>* table = game->getKitTable())
            for (const auto& [key, name] : *table)
                if (kit->m_template && equalsNoCase(name, kit->m_template->getName())) {
                    // Keeps the key within one byte: key 259 gives type 3. If no name matches, the
                    // earlier type stays.
                    m_motion->kitType = key % 256;
                    break;
                }
    m_kitObjectId = static_cast<int32_t>(kit->m_id);
    IItemObject* kitItem = itemOfObject(kit);
    if (m_player && kitItem) kitItem->setOwnerId(m_player->getId());
    tellAiItemsChanged();
    tellAiKitTaken(kit);

    // These calls build on each other: slot 2, then the next weapon with ammunition, then the
    // default states, and last slot 3. If slot 3 is empty, the earlier choice stays in the hands.
    enableItem(2);
    selectNextWeaponWithAmmo();
    setDefaultAnimationStates();
    enableItem(3);

    // The kit object lives on while it is worn: it is emptied, moved to the origin and disabled,
    // and dropKit finds it again by its id.
    kit->setPosition(Vec3());
    if (kitItem) kitItem->disable();
    // A trigger held while the kit was taken fires nothing until it is pressed again.
    for (IObject* carried : m_weapons)
        if (auto* fireArms = dynamic_cast<FireArms*>(carried)) fireArms->setTriggerMark(false);
    return true;
}

// The contact and normal are meaningful only when this returns true; without an object manager it
// is false.
bool VDSoldier::findSurfaceBelow(const Vec3& from, Vec3& contact, Vec3& normal) {
    if (!objectManager) return false;
    ObjectDropKitPredicator roofs;
    IObject* hitObject = nullptr;
    return objectManager->getNearestHit(&hitObject, &contact, &normal, nullptr, from,
                                        Vec3(0.0f, -c_kitDropReach, 0.0f), &roofs);
}

bool VDSoldier::dropKit() {
    IObject* kit = m_kitObjectId < 0 ? nullptr : kitObjectById(static_cast<ObjectId>(m_kitObjectId));
    if (!kit) {
        tellAiItemsChanged();
        return false;
    }
    // The active item goes through removeItem because it may hang on the soldier and be shown in
    // first person; the other slots only need their ids cleared.
    if (isValidSlot(m_activeItemIndex)) removeItem(m_activeItemIndex);
    for (int32_t slot = 1; slot < static_cast<int32_t>(m_itemSlots.size()); ++slot)
        if (slot != c_keptFlagSlot) m_itemSlots[static_cast<size_t>(slot)] = -1;

    IObject* flag = nullptr;
    for (IObject* carried : m_weapons) {
        if (!carried) continue;
        // The flag is not part of the kit, so it is left out here and put back as the only entry
        // of m_weapons.
        if (itemClassOf(carried) == CID_FlagTemplate) {
            flag = carried;
            continue;
        }
        // Detached from the soldier before the kit becomes its parent; items that were not in the
        // hands may have no such link.
        if (carried->m_parent == this) removeChild(carried);
        kit->addChild(carried);
    }
    m_weapons.clear();
    if (flag) m_weapons.push_back(flag);

    // The ids are matched against the soldier's current children, so a part that has gone is
    // logged and skipped instead of being used through an old pointer.
    for (ObjectId id : m_motion->kitPartIds) {
        IObject* part = getFirstChild();
        while (part && part->m_id != id) part = part->m_nextSibling;
        if (!part) {
            VD_LOG_FATAL << "kitpart not found connected to soldier, objectId:" << id;
            continue;
        }
        if (!removeKitPart(part)) VD_LOG_FATAL << "kitpart not found connected to soldier: " << nameOfTemplate(part);
        part->setFlags(disabled, 0);
        kit->addChild(part);
        auto& active = m_motion->activeKitParts;
        if (const auto at = std::find(active.begin(), active.end(), part); at != active.end()) {
            // Must leave the list now, or getKitDamping would go on counting a part the soldier no
            // longer wears.
            active.erase(at);
            if (auto* animated = dynamic_cast<ActiveKitPart*>(part)) animated->resetAnimation();
        }
    }
    m_motion->kitPartIds.clear();

    // On the ground below: the terrain, or a roof between the soldier and it.
    const Mat4& at = getTransform();
    const Vec3 p = at.row(3);
    Vec3 normal(0.0f, 1.0f, 0.0f);
    float drop = 0.0f;
    bool ground = false;
    if (geom::terrain) {
        // The drop is relative to the soldier: standing at 12 above ground at 10 gives -2. Terrain
        // above him gives a positive value and lifts the kit.
        drop = geom::terrain->getHeightAndNormal(p.x, p.z, normal) - p.y;
        ground = true;
    }
    Vec3 contact;
    Vec3 hitNormal;
    // The hit replaces the terrain only when it is closer: a roof at 11 below a soldier at 12 is 1
    // away against 2 for ground at 10, so the kit lies on the roof. Without terrain any hit is
    // taken, and without either the kit stays at his height.
    if (findSurfaceBelow(p, contact, hitNormal) && (!ground || std::fabs(contact.y - p.y) < std::fabs(drop))) {
        normal = hitNormal;
        drop = contact.y - p.y;
    }
    Mat4 laid = Mat4::identity();
    // Builds the axes from the soldier's heading and the surface normal, so the kit lies along a
    // slope. On flat ground the side (1, 0, 0) and the normal (0, 1, 0) give forward (0, 0, 1),
    // and the second cross product gives the side back.
    const Vec3 forward = cross(at.row(0), normal);
    laid.setRow(0, cross(normal, forward));
    laid.setRow(1, normal);
    laid.setRow(2, forward);
    laid.setRow(3, Vec3(p.x, p.y + drop, p.z));

    IItemObject* kitItem = itemOfObject(kit);
    if (kitItem) kitItem->enable();
    kit->setTransform(laid);
    // The owner -1 marks the kit as nobody's, the reverse of what addKit does.
    if (kitItem) kitItem->setOwnerId(-1);
    m_kitObjectId = -1;
    tellAiItemsChanged();
    // No item is in the hands any more; a stale index would make enableItem ignore a request for
    // that same slot when the next kit is taken.
    m_activeItemIndex = -1;
    return true;
}

}  // namespace kesk::orn2::world
