/*
 * Builds a soldier from its template, gives it a player and takes the player away again, and
 * changes its items, kits and animation states. The constructor copies the template's skeleton
 * twice and hands the copies to the geometries of the parts; init then enters the soldier in the
 * object manager's registry. Both enter and detachPlayer go through setFirstPerson, which reads
 * m_player, so each sets m_player first. Slots hold object ids, and the object behind an id is
 * looked up in m_weapons, so an id missing from that list yields no item. State changes work on
 * four channels that index the table of one shared AnimationStateMachine and do nothing without
 * it.
 */
#include "Engine/World/Soldier/VDSoldier.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <type_traits>

#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/CLibraryRandom.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/IAnimatedMesh.h"
#include "Engine/Geom/ISkeletonCollisionMesh.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/CameraLists.h"
#include "Engine/World/IAnimatedBundle.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/IItemObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"
#include "Engine/World/ViewModifierWalk.h"

namespace kesk::orn2::world {

using animationTools::AnimationStateInstance;
using animationTools::AnimationStateMachine;
using animationTools::Skeleton;

namespace {

constexpr const char* c_parachuteTemplate = "Parachute";
constexpr const char* c_pelvisBone = "Bip01 Pelvis";
// The mode a camera is in while its soldier looks through it in first person.
constexpr int32_t c_insideViewMode = 3;
constexpr uint32_t c_splitAtPelvis = 0x01;
constexpr uint32_t c_standInVehicle = 0x10;
// A bot's soldier runs at 0.7 plus up to 31 steps of 0.3 / 31.
constexpr float c_aiBaseSpeed = 0.7f;
constexpr float c_aiSpeedStep = 0.009677419f;
// Given to the parts outside first person. Through viewModifierWord it arrives as the bits
// 0xBF800000, not as the integer -1.
constexpr float c_noViewModifier = -1.0f;
constexpr float c_kitDamage = 5.0f;
// The slot of a carried flag.
constexpr int32_t c_flagSlot = 7;

AnimationStateMachine* machine() { return AnimationStateMachine::getInstance(); }

// Gives -1 without a state machine, so callers need just the one test for a negative index.
int32_t stateIndexOf(const std::string& name) {
    const AnimationStateMachine* states = machine();
    return states ? states->getStateIndex(name) : -1;
}

bool isKitPart(IObject* object) {
    const uint32_t kind = object->m_template ? object->m_template->getClassId() : 0;
    return kind == CID_KitPartTemplate || kind == CID_ActiveKitPartTemplate;
}

// The geometries keep the view modifier as a word; the value's bits go there whole.
uint32_t viewModifierWord(float value) { return std::bit_cast<uint32_t>(value); }

// Visits the whole tree, siblings by the loop and children by recursion, and goes below objects
// that are no kit parts too, since a kit part may hang deeper. setFlags takes the bits to set
// first and the bits to clear second.
void setKitPartsDisabled(IObject* first, bool disabledOn) {
    for (IObject* object = first; object; object = object->m_nextSibling) {
        if (isKitPart(object))
            object->setFlags(disabledOn ? uint32_t{disabled} : 0u, disabledOn ? 0u : uint32_t{disabled});
        setKitPartsDisabled(object->getFirstChild(), disabledOn);
    }
}

void registerReplicated(IObject* object) {
    if (object->m_networkable && io::networkManager) io::networkManager->addObject(object);
}

// Id 0 stands for an object without a network id, which has nothing to unregister.
void unregisterReplicated(IObject* object) {
    const uint16_t id = networkIdOf(object);
    if (id != 0 && io::networkManager) io::networkManager->unregister(id);
}

}  // namespace

// The channels and the motion are made in the initialiser list, ahead of the early returns below,
// so channel() and motion() have something to refer to even when the skeleton is missing.
VDSoldier::VDSoldier(VDSoldierTemplate* objectTemplate)
    : Bundle(objectTemplate),
      m_channels(std::make_unique<std::array<AnimationStateInstance, SCChannelCount>>()),
      m_motion(std::make_unique<SoldierMotion>()) {
    // The soldier is its own single seat, so a lookup of control part 0 finds the soldier itself.
    m_controlParts[0] = this;
    if (!objectTemplate) return;
    m_itemContainerValue = objectTemplate->m_itemContainerValue;
    // -1 marks an empty slot. A negative count is raised to 0 first, because the cast to size_t
    // would turn it into a huge size.
    m_itemSlots.assign(static_cast<size_t>(std::max(objectTemplate->m_itemSlotCount, 0)), -1);
    setFlags(hasUpdate | hasSecondUpdate | hasDistanceUpdate | ownPhysicsNode | stateChanged, 0);

    const Skeleton* model = objectTemplate->getSkeleton();
    if (!model) {
        VD_LOG_FATAL << "no skeleton set\n";
        return;
    }
    // Null, with the pool's own report, while the skeleton pool is missing.
    m_animatedSkeleton.reset(new Skeleton(*model));
    m_collisionSkeleton.reset(new Skeleton(*model));
    if (!m_animatedSkeleton || !m_collisionSkeleton) return;
    if (m_animatedSkeleton->getBoneCount() == 0) {
        VD_LOG_FATAL << "error nBones 0\n";
        return;
    }
    // Needs both skeletons, as the geometries get raw pointers to them. It also fills
    // m_boundParts, which setDefaultAnimationStates searches for the face, so it has to come
    // before that call.
    handSkeletonsToParts();
    collectCameras(this, 0, m_cameras);
    objectTemplate->initAnimationStates();
    setDefaultAnimationStates();
}

VDSoldier::~VDSoldier() {
    if (objectManager) objectManager->removePlayerControlObject(this);
    // The mesh only points at the skeleton that goes now.
    if (m_collisionMesh) m_collisionMesh->setSkeleton(nullptr);
}

// Each interface is a separate base with its own address inside the object, hence one conversion
// per id. The other interfaces of the class, IGameSoldier for one, are not answered here.
IBase* VDSoldier::queryInterface(uint32_t iid) {
    switch (iid) {
        case IID_IBase:
        case IID_IObject: return interfaceOf<IObject>(this);
        case IID_IConsoleSaveable: return interfaceOf<IConsoleSaveable>(this);
        case IID_IItemContainerObject: return interfaceOf<IItemContainerObject>(this);
        case IID_IPlayerControlObject: return interfaceOf<IPlayerControlObject>(this);
        default: return nullptr;
    }
}

VDSoldierTemplate* VDSoldier::getSoldierTemplate() const {
    // The constructor takes nothing else.
    return static_cast<VDSoldierTemplate*>(getSimpleTemplate());
}

// Const, yet it returns a changeable instance, because the unique_ptr does not pass constness on.
// There is no range check: callers that start from a number test it first.
AnimationStateInstance& VDSoldier::channel(SoldierChannel which) const {
    return (*m_channels)[static_cast<size_t>(which)];
}

void VDSoldier::handSkeletonsToParts() {
    const std::vector<SkeletonPartBinding>& bindings = getSoldierTemplate()->getPartBindings();
    m_boundParts.reserve(bindings.size());
    // Level 0 is the soldier, level 1 its parts, each further level the parts of the first object of the level
    // before.
    auto handOut = [this](IObject* object) {
        IBase* geometry = object->m_geometry;
        // The collision mesh is tested first, so a geometry that offers both interfaces gets the
        // collision skeleton. With several such meshes m_collisionMesh keeps the last one found.
        if (auto* mesh = queryAs<geom::ISkeletonCollisionMesh>(geometry, geom::IID_ISkeletonCollisionMesh)) {
            m_collisionMesh = mesh;
            mesh->setSkeleton(m_collisionSkeleton.get());
        } else if (auto* animated = queryAs<geom::IAnimatedMesh>(geometry, geom::IID_IAnimatedMesh)) {
            animated->setSkeleton(m_animatedSkeleton.get());
        }
    };
    handOut(this);
    int32_t depth = 1;
    for (IObject* level = getFirstChild(); level; level = level->getFirstChild(), ++depth) {
        int32_t index = 0;
        for (IObject* object = level; object; object = object->m_nextSibling, ++index) {
            handOut(object);
            // Bindings and the parachute are looked for among direct children only, because
            // childIndex counts those. The index advances for every sibling, the parachute
            // included: childIndex 2 is the third child.
            if (depth != 1) continue;
            if (object->m_template && object->m_template->getName() == c_parachuteTemplate) {
                m_parachute = object;
                object->setFlags(disabled, 0);
            }
            for (const SkeletonPartBinding& binding : bindings) {
                // The first binding for a child wins; further ones with the same index are not
                // reached.
                if (binding.childIndex != index) continue;
                m_boundParts.push_back({object, binding.boneIndex, binding.parameter});
                break;
            }
        }
    }
}

void VDSoldier::init() {
    Bundle::init();
    // The rebuild appends: the list made at construction would hold every camera twice.
    if (m_parent) {
        m_cameras.clear();
        rebuildCameraLists(this);
    }
    if (objectManager) objectManager->addPlayerControlObject(this);
}

void VDSoldier::kill() {
    if (objectManager) {
        // Cancelled before the bundle goes, so that no delayed message reaches a soldier that has
        // been killed.
        objectManager->cancelMessages(this);
        objectManager->removePlayerControlObject(this);
    }
    Bundle::kill();
}

void VDSoldier::destroy() {
    // The search starts at the parent, so it cannot find the soldier itself. It has to run before
    // Bundle::destroy, while the soldier still hangs in the vehicle.
    if (IPlayerControlObject* vehicle = findControlObjectAbove(m_parent)) vehicle->exit(false);
    if (objectManager) objectManager->removePlayerControlObject(this);
    Bundle::destroy();
}

bool VDSoldier::createNetworkable() {
    if (!m_template || m_template->getNetworkableInfo().empty()) return false;
    return attachNetworkable(this, CID_VDSoldierNetworkable);
}

// ---- the player

bool VDSoldier::enter(IPlayer* player, bool) {
    if (!player) return false;
    // Set before setFirstPerson, which turns first person off when there is no player.
    m_player = player;
    player->setVehicle(this, 0);
    setFirstPerson(true);
    // Done here as well because setFirstPerson returns early when the view does not change, as for
    // a bot or a remote player, and then leaves the skeleton as it was.
    if (m_animatedSkeleton) {
        m_animatedSkeleton->clearPosedFlags();
        m_animatedSkeleton->updateWorldTransforms(nullptr, -1);
        m_animatedSkeleton->clearIKTargets();
    }
    setDefaultAnimationStates();
    m_cameraAngles = {};
    m_occupied = true;
    m_team = teamOf(player);
    tellAiTeam(m_team);
    if (player->isAi()) {
        // The mask keeps k within 0 to 31. With k = 0 the factor is 0.7, with k = 10 about 0.797
        // and with k = 31 about 1; the min stops rounding from lifting it above 1.
        const int32_t k = drawCLibraryRandom() & 31;
        m_speedFactor = std::min(1.0f, c_aiBaseSpeed + static_cast<float>(k) * c_aiSpeedStep);
    }
    if (IItemObject* item = activeItem()) item->enable();
    return true;
}

bool VDSoldier::exit(bool) {
    // detachPlayer leaves m_occupied set. It is cleared here only if there was a player to detach.
    if (!detachPlayer()) return false;
    m_occupied = false;
    return true;
}

IObject* VDSoldier::detachPlayer() {
    IPlayer* player = m_player;
    if (!player) return nullptr;
    // The player gets its default vehicle while the pointer is still at hand; m_player is cleared
    // after that, so setFirstPerson below already sees a soldier without a player.
    player->setVehicle(player->getDefaultVehicle(), -1);
    m_player = nullptr;
    setFirstPerson(false);
    if (IItemObject* item = activeItem()) item->disable();
    return this;
}

const Vec3& VDSoldier::getNameTagOffset() { return getSoldierTemplate()->m_firstVector; }

const Vec3& VDSoldier::getSpareVector() { return getSoldierTemplate()->m_secondVector; }

float VDSoldier::getSpareFactor() { return getSoldierTemplate()->m_factor; }

void VDSoldier::setFirstPerson(bool on) {
    if (m_flags & disabled) return;
    // For a bot or a remote player a request for first person becomes a request for third. As
    // m_firstPerson starts false, the next test then ends the call and none of the resets below
    // run.
    if (!m_player || m_player->isAi() || m_player->isNetwork()) on = false;
    if (on == m_firstPerson) return;
    VDSoldierTemplate* t = getSoldierTemplate();
    if (m_animatedSkeleton && t->getSkeleton()) {
        const Skeleton& rest = *t->getSkeleton();
        // The smaller count keeps the copy inside both bone arrays should they differ.
        const int32_t count = std::min(m_animatedSkeleton->getBoneCount(), rest.getBoneCount());
        for (int32_t i = 0; i < count; ++i) m_animatedSkeleton->getBones()[i].local = rest.getBones()[i].local;
        m_animatedSkeleton->updateWorldTransforms(nullptr, -1);
    }
    // Each body channel is reset to the state it already has, so the same states start over in the
    // new view.
    if (machine())
        for (SoldierChannel body : {SCLowerBody, SCUpperBody}) channel(body).reset(channel(body).getStateIndex());
    if (IObject* camera = m_cameras.empty() ? nullptr : queryAs<IObject>(m_cameras.front(), IID_IObject))
        camera->setRelativePosition(Vec3());
    // Only the look pitch and the head yaw go back to 0; the two lead angles stay as they are.
    m_cameraAngles[0] = 0.0f;
    m_cameraAngles[1] = 0.0f;
    m_firstPerson = on;
    m_thirdPerson = !on;

    // Kit parts are hidden from the player's own view and shown again when it ends.
    setKitPartsDisabled(getFirstChild(), on);
    setViewModifierRecursive(getFirstChild(), viewModifierWord(on ? t->m_1pFov : c_noViewModifier));
    if (!on) setFlags(visible, disabled);
    if (IItemObject* item = activeItem()) {
        // Off and on again after m_firstPerson has changed, so that the item is enabled under the
        // new view.
        item->disable();
        item->enable();
    }
    updatePartVisibility();
    if (on && !m_cameras.empty()) m_cameras.front()->setViewMode(c_insideViewMode, 0, false);
}

void VDSoldier::setFirstPersonViewModifier(float value) {
    // With a value of 0.5 and a template factor of 0.8 the parts get 0.4 in first person.
    const float modifier = m_firstPerson ? value * getSoldierTemplate()->m_1pFov : c_noViewModifier;
    setViewModifierRecursive(getFirstChild(), viewModifierWord(modifier));
}

float VDSoldier::computeLodFactor() {
    IObject* camera = objectManager ? objectManager->getCamera() : nullptr;
    const float scale = renderView ? renderView->getLodDistanceFactor() : 1.0f;
    // Kept for getLodDistance. Without a camera the distance is 0, which gives factor 0 for any
    // positive full distance. With a full distance of 100, a scaled distance of 30 gives 0.3 and
    // one of 150 gives 1.
    m_lodDistance = camera ? distance(camera->getPosition(), getPosition()) * scale : 0.0f;
    const float full = getSoldierTemplate()->m_lodDistance;
    // Also a distance that is no number, and any distance when the full one is 0.
    if (!(m_lodDistance < full)) return 1.0f;
    return std::max(0.0f, m_lodDistance / full);
}

// ---- items and kits

IItemObject* VDSoldier::activeItem() {
    if (m_activeItemIndex < 0 || m_activeItemIndex >= static_cast<int32_t>(m_itemSlots.size())) return nullptr;
    const int32_t id = m_itemSlots[static_cast<size_t>(m_activeItemIndex)];
    // Tested before the cast, which would turn the -1 of an empty slot into a large id.
    if (id < 0) return nullptr;
    // An id that the weapons list has lost gives null, and getWeaponFromId logs a warning on each
    // such call.
    return queryAs<IItemObject>(getWeaponFromId(static_cast<ObjectId>(id)), IID_IItemObject);
}

IObject* VDSoldier::getWeapon(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(m_weapons.size())) {
        // A client's item key can name a slot whose weapon has gone: no player's action may end the server.
        VD_LOG(c_DTWarning) << "getWeapon out of range, " << index << " size:" << m_weapons.size();
        return nullptr;
    }
    return m_weapons[static_cast<size_t>(index)];
}

IObject* VDSoldier::getWeaponFromId(ObjectId id) {
    for (size_t i = 0; i < m_weapons.size(); ++i)
        if (m_weapons[i] && m_weapons[i]->m_id == id) return getWeapon(static_cast<int32_t>(i));
    VD_LOG(c_DTWarning) << "getWeaponFromId not found:" << id;
    return nullptr;
}

void VDSoldier::setKit(const std::string& templateName) {
    IObjectTemplate* kitTemplate = objectTemplateManager ? objectTemplateManager->getTemplate(templateName) : nullptr;
    if (!kitTemplate) {
        addDamage(c_kitDamage);
        return;
    }
    // A kit and a single item take the same path from here, with two differences: a single item
    // also clears the flag slot, and it goes into the hands at once.
    const bool isKit = kitTemplate->queryClass(CID_KitTemplate) != nullptr;
    if (!isKit && !kitTemplate->queryClass(CID_ItemTemplate)) {
        VD_LOG(c_DTWarning) << "setKit: " << templateName << " is neither a kit nor an item";
        return;
    }
    // Starts at 1 because slot 0 is not a valid slot number.
    for (int32_t slot = 1; slot < static_cast<int32_t>(m_itemSlots.size()); ++slot) {
        // A carried flag stays through a kit change.
        if (isKit && slot == c_flagSlot) continue;
        IObject* removed = removeItem(slot);
        if (!removed) continue;
        // Taken out of replication before kill, while the object and its network id can still be
        // read.
        unregisterReplicated(removed);
        removed->kill();
        m_itemSlots[static_cast<size_t>(slot)] = -1;
    }
    // The list may still point at items killed above, so it is emptied before the new kit or item
    // is added.
    clearWeapons();
    m_kitObjectId = -1;
    m_activeItemIndex = -1;
    // Told twice: here with the hands empty and again at the end with the new items in place.
    tellAiItemsChanged();

    IObject* kit = kitTemplate->createObject();
    if (!kit) return;
    kit->init();
    if (isKit) {
        addKit(kit);
    } else {
        // -1 is no valid slot, so addItem uses the item's own, and getItemIndex then names the
        // slot to enable.
        addItem(kit, -1);
        if (auto* item = queryAs<IItemObject>(kit, IID_IItemObject))
            enableItem(static_cast<int8_t>(item->getItemIndex()));
    }
    kit->setFlags(visible, disabled);
    registerReplicated(kit);
    tellAiItemsChanged();
}

// The new kit is made before the old one is dropped, so an unknown name or a failed creation
// leaves the soldier with the kit it has. Unlike setKit, this costs no damage and lays the old kit
// down instead of killing its items.
void VDSoldier::changeKit(const std::string& templateName) {
    IObjectTemplate* kitTemplate = objectTemplateManager ? objectTemplateManager->getTemplate(templateName) : nullptr;
    IObject* kit = kitTemplate ? kitTemplate->createObject() : nullptr;
    if (!kit) return;
    kit->init();
    dropKit();
    addKit(kit);
}

// The same slot number goes to addItem and to enableItem; addItemFromConsole checks it before
// calling.
void VDSoldier::addItemByTemplateName(const std::string& templateName, int32_t slot) {
    IObjectTemplate* itemTemplate = objectTemplateManager ? objectTemplateManager->getTemplate(templateName) : nullptr;
    IObject* item = itemTemplate ? itemTemplate->createObject() : nullptr;
    if (!item) return;
    item->init();
    addItem(item, slot);
    enableItem(static_cast<int8_t>(slot));
}

void VDSoldier::addItemFromConsole(const std::string& templateName, int32_t slot) {
    if (!isValidSlot(slot)) {
        std::string text = "Object.addItem: wrong index:" + std::to_string(slot) + " item:" + templateName;
        VD_LOG(c_DTWarning) << text;
        io::mainConsole.print("Error: " + text);
        return;
    }
    addItemByTemplateName(templateName, slot);
}

// A value of the opposite sign first drops the byte to 0: with rise 10, a byte of -50 and a
// positive value give 10, not -40. With value 0 and fall 20, -50 becomes -30 and 15 becomes 0,
// without crossing zero. The result stays within -127 to 127, and a value that is no number leaves
// the byte alone.
void VDSoldier::stepInputByte(float value, int32_t rise, int32_t fall, int8_t& byte) {
    int32_t b = byte;
    if (value > 0.0f)
        b = std::min(127, std::max(b, 0) + rise);
    else if (value < 0.0f)
        b = std::max(-127, std::min(b, 0) - rise);
    else if (value == 0.0f)
        b = b > 0 ? std::max(b - fall, 0) : std::min(b + fall, 0);
    byte = static_cast<int8_t>(b);
}

// ---- the animation states

AnimationStateMachine* VDSoldier::getAnimationStateMachine() { return machine(); }

int32_t VDSoldier::getAnimationState(int32_t channelNumber) const {
    if (channelNumber < 0 || channelNumber >= SCChannelCount) return -1;
    return channel(static_cast<SoldierChannel>(channelNumber)).getStateIndex();
}

void VDSoldier::setAnimationState(int32_t channelNumber, int32_t stateIndex) {
    // The camera shake and the hand signs have setters of their own, so their channel numbers are
    // refused here.
    if (!machine() || (channelNumber != SCLowerBody && channelNumber != SCUpperBody)) return;
    channel(static_cast<SoldierChannel>(channelNumber)).setState(stateIndex);
    // No companion state: -1 without a state, -2 for a state that names none or an unknown one.
    if (channelNumber != SCUpperBody || channel(SCUpperBody).getOtherState(1) >= 0) return;
    IObject* item = queryAs<IObject>(activeItem(), IID_IObject);
    if (auto* animated = queryAs<IAnimatedBundle>(item, IID_IAnimatedBundle))
        animated->setAnimationStateByName("StopDummyState");
}

void VDSoldier::setAnimationStateByName(int32_t channelNumber, const std::string& name, bool force) {
    const int32_t index = stateIndexOf(name);
    if (index < 0 || (channelNumber != SCLowerBody && channelNumber != SCUpperBody)) return;
    AnimationStateInstance& target = channel(static_cast<SoldierChannel>(channelNumber));
    if (target.getStateIndex() == index) {
        if (!force) return;
        // The next update enters the state afresh.
        target.m_lastUpdatedState = -1;
    }
    // Goes through setAnimationState so that an upper-body state without a companion also stops
    // the item's animation.
    setAnimationState(channelNumber, index);
}

void VDSoldier::setAnimationStateById(int32_t channelNumber, int32_t stateIndex) {
    if (channelNumber > SCUpperBody) return;
    // Read before and after the change, because the new state replaces the flags. Only a switch of
    // the climbing bit acts, so going from one climbing state to another neither starts nor ends
    // the climb.
    const bool climbingBefore = (channel(SCLowerBody).getStateFlags() & c_asmIsClimbing) != 0;
    setAnimationState(channelNumber, stateIndex);
    const bool climbingAfter = (channel(SCLowerBody).getStateFlags() & c_asmIsClimbing) != 0;
    if (climbingAfter && !climbingBefore) startLadderClimbing();
    if (climbingBefore && !climbingAfter) endLadderClimbing();
}

void VDSoldier::setDefaultAnimationStates() {
    if (!machine()) return;
    const VDSoldierTemplate* t = getSoldierTemplate();
    channel(SCLowerBody).reset(t->getDefaultInitState(0));
    channel(SCUpperBody).reset(t->getDefaultInitState(1));
    // While hand signs are still queued the face is left alone, so a reset to the defaults does
    // not interrupt them.
    if (m_handSignQueue.empty()) setFaceState("FaceLook");
}

void VDSoldier::resetAnimationStates(uint32_t flags, const std::string& lowerState, const std::string& upperState) {
    m_poseMatrix = Mat4::identity();
    // The ladder and the parachute are ended first, because ending them can change the body's
    // states; the seated states set below must come last to stay.
    if (isOnLadder()) endLadderClimbing();
    setParachute(false);
    // An earlier split is always removed, so the body is split only when this call asks for it and
    // the pelvis bone is known.
    if (m_animatedSkeleton) m_animatedSkeleton->clearSplitBone();
    const VDSoldierTemplate* t = getSoldierTemplate();
    if (!upperState.empty())
        setAnimationStateByName(SCUpperBody, upperState, true);
    else
        setAnimationState(SCUpperBody, t->getStateIndex(SSUbSitInVehicle));
    if ((flags & c_splitAtPelvis) && m_animatedSkeleton) {
        const int32_t pelvis = animationTools::BoneNameTable::getInstance()->findBone(c_pelvisBone);
        if (pelvis >= 0) m_animatedSkeleton->setSplitBone(static_cast<int16_t>(pelvis));
    }
    if (!lowerState.empty())
        setAnimationStateByName(SCLowerBody, lowerState, true);
    else
        setAnimationState(SCLowerBody, t->getStateIndex((flags & c_standInVehicle) ? SSLbStandInVehicle
                                                                                   : SSLbSitInVehicle));
    if (IItemObject* item = activeItem()) item->disable();
    // Reads the parent, so the soldier must already hang in the vehicle. The view then follows the
    // vehicle's first camera, and without a camera it stays as it is.
    IPlayerControlObject* vehicle = findControlObjectAbove(m_parent);
    if (vehicle && !vehicle->getCameras().empty())
        setFirstPerson(vehicle->getCameras().front()->getViewMode() == c_insideViewMode);
}

void VDSoldier::setHandSign(int32_t sign, const std::string& text) {
    if (!machine()) return;
    const int32_t freeze = stateIndexOf("HandSign_Freeze");
    if (freeze < 0) {
        VD_LOG_FATAL << "handsign not found";
        return;
    }
    // The signs must lie in a row in the state table. If HandSign_Freeze had index 120, sign 3
    // would play 123, sign 9 would be held to 126 and sign -1 to 120.
    channel(SCHandSign).setState(freeze + std::clamp(sign, 0, c_lastHandSign));
    m_handSignQueue = text;
    m_handSignTimer = 0.0f;
}

void VDSoldier::addHandSign(int32_t sign, const std::string& text) {
    if (!machine()) return;
    // A sign outside the range leaves the channel alone and only adds the text. The timer is not
    // restarted, so a queue that is playing keeps its pace.
    if (sign >= 0 && sign <= c_lastHandSign) {
        const int32_t freeze = stateIndexOf("HandSign_Freeze");
        if (freeze < 0) {
            VD_LOG_FATAL << "handsign not found";
            return;
        }
        channel(SCHandSign).setState(freeze + sign);
    }
    m_handSignQueue += text;
}

template <typename State>
void VDSoldier::setFaceStateOf(const State& state) {
    for (const BoundPart& bound : m_boundParts) {
        auto* animated = queryAs<IAnimatedBundle>(bound.part, IID_IAnimatedBundle);
        if (!animated) continue;
        // The choice is made at compile time, so each instantiation contains only the call that
        // accepts its type.
        if constexpr (std::is_same_v<State, std::string>)
            animated->setAnimationStateByName(state);
        else
            animated->setAnimationState(state);
        return;
    }
}

void VDSoldier::setFaceState(const std::string& name) { setFaceStateOf(name); }

void VDSoldier::setFaceStateIndex(int32_t stateIndex) { setFaceStateOf(stateIndex); }

void VDSoldier::startCameraShake(int32_t shake) {
    if (!machine()) return;
    if (shake == -1) {
        channel(SCCameraShake).reset(0);
        return;
    }
    // The shake states follow SSBigExplosion in SoldierState, and this range keeps the sum below
    // from running into other states.
    if (shake < 0 || shake >= c_soldierCameraShakes) return;
    const auto state = static_cast<SoldierState>(SSBigExplosion + shake);
    channel(SCCameraShake).setState(getSoldierTemplate()->getStateIndex(state));
}

bool VDSoldier::setCameraShakeState(int32_t stateIndex) {
    // Without a state machine the channel is not touched and the answer is false.
    return machine() && channel(SCCameraShake).setState(stateIndex);
}

}  // namespace kesk::orn2::world
