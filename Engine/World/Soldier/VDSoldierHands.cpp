// The soldier's hands: fire, alternative fire, eject and reload with their animations, the detonator, the medic
// and repair packs, the parachute and the recoil of a shot.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/RandomDistribution.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/GameTemplateEnums.h"
#include "Engine/World/IAnimatedBundle.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/IItemObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/Object/ObjectMessages.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPlayerControlObjectTemplate.h"
#include "Engine/World/IProjectileReplication.h"
#include "Engine/World/ObjectFlagPredicator.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "Engine/World/Soldier/ISoldierWeapon.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"
#include "Engine/World/SoldierPeriodTracker.h"

namespace kesk::orn2::world {

namespace vdsoldierhands {
namespace {

// Carries the same value as c_keyFourMessage in the items code. The detonator's alternative fire
// sends it through handleMessage, so the switch obeys the same checks as a key press.
constexpr uint32_t c_selectKeyFourMessage = 13;
constexpr int32_t c_expPackSlot = 4;
constexpr int32_t c_landmineSlot = 5;
constexpr int32_t c_placedPackSlot = 11;
// Only a starting value: the first candidate is taken because best is still null, and from then on
// a real squared distance stands here.
constexpr float c_noBestDistance = 9.9998e9f;

// Without "setGoBackOnRecoil" the kick only; with it the kick and a swing back. Indexed by the counter.
constexpr std::array<float, 9> c_recoilCurveA{0.0f, -0.01f, -0.03f, -0.05f, -0.07f, -0.1f, -0.13f, -0.16f, -0.2f};
// The entries cancel out: indices 1 to 12 add up to 0.75 and indices 13 to 20 to -0.75, so reading
// each entry once ends where it began. The entries of curve A add up to -0.75, which leaves the
// kick in place.
constexpr std::array<float, 21> c_recoilCurveB{0.0f,   0.02f,  0.03f,  0.05f,  0.07f,  0.09f,  0.12f,
                                               0.12f,  0.09f,  0.07f,  0.05f,  0.03f,  0.01f,  -0.01f,
                                               -0.03f, -0.05f, -0.07f, -0.1f,  -0.13f, -0.16f, -0.2f};

// Null for a null object as well as for one without armour, so isWounded can take the result
// unchecked.
IArmor* handsArmorOf(IObject* object) {
    return object ? static_cast<IArmor*>(object->getComponent(IID_IArmor, IID_IArmor)) : nullptr;
}

// The object itself must not be null; only a missing physics node is answered with null.
IPhysicsNode* handsNodeOf(IObject* object) {
    return object->m_physicsNode ? queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode) : nullptr;
}

// Gives -1 when there is no object or no template, so the empty hand can be compared like an item.
int32_t templateIdOf(IObject* object) {
    return object && object->m_template ? static_cast<int32_t>(object->m_template->getId()) : -1;
}

uint32_t templateClassOfObject(IObject* object) {
    return object && object->m_template ? object->m_template->getClassId() : 0;
}

// Left squared to save the root; callers must square their reach before they compare.
float squaredDistance(const Vec3& a, const Vec3& b) { return lengthSquared(sub(a, b)); }

// The root objects within the radius of the point, in the object manager's order.
ObjectVector rootsAround(const Vec3& at, float radius) {
    // Stays empty when there is no object manager, and the packs then find nobody but the soldier
    // himself.
    ObjectVector found;
    ObjectFlagPredicator roots(root);
    if (objectManager) objectManager->getObjectsInRadius(at, radius, found, &roots);
    return found;
}

// Destroyed armour does not count as wounded, so neither pack works on a wreck or a dead soldier,
// and full armour gives a pack nothing to do.
bool isWounded(IArmor* armor) {
    return armor && !armor->isDestroyed() && armor->getHitPoints() < armor->getMaxHitPoints();
}

}  // namespace
}  // namespace vdsoldierhands

using namespace vdsoldierhands;

// ---- messages 6 to 9

void VDSoldier::fireActiveItem(uint32_t argument, bool& forward) {
    // Does the soldier's own part of a shot before the item sees the message. The caller passes
    // forward as true; it is cleared where the item must not fire, for instance when a pack found
    // nothing to heal or repair. Other items pass through untouched.
    IObject* item = queryAs<IObject>(activeItem(), IID_IObject);
    const VDSoldierTemplate* t = getSoldierTemplate();
    const int32_t id = templateIdOf(item);
    ISoldierWeapon* weapon = soldierWeaponOf(item);
    // The setting is cut to a whole number and the rounds must exceed it: with a setting of 2.5,
    // two rounds are too few and three are enough. With too few rounds the pack is not applied,
    // but forward stays true and the item still gets the message.
    const auto enoughRounds = [&] {
        return weapon && weapon->getFirstMagazineRounds() > static_cast<int32_t>(weapon->getReloadTimeSetting());
    };
    if (id == t->getKitTemplateId(SKTDetonator)) {
        // Nothing explodes while the detonator is not ready, yet forward stays true and the
        // detonator still receives the message.
        if (!weapon || !weapon->isReadyToFire()) return;
        // The charges were placed by the weapon in slot 4, not by the detonator in the hand, so
        // that weapon is looked up and told to set them off.
        IObject* pack = slotItem(c_expPackSlot);
        ISoldierWeapon* packs = soldierWeaponOf(pack);
        if (!packs || templateIdOf(pack) != t->getKitTemplateId(SKTExpPack)) {
            // A player's fire must not end the server.
            VD_LOG(c_DTWarning) << "ExpPack NotFound!";
            forward = false;
            return;
        }
        packs->detonateProjectiles();
    } else if (id == t->getKitTemplateId(SKTMedPack)) {
        // The order matters: useMedPack heals as a side effect, so it may run only once the rounds
        // are known to be enough.
        if (enoughRounds() && !useMedPack()) forward = false;
    } else if (id == t->getKitTemplateId(SKTRepairPack)) {
        if (enoughRounds() && !useRepairPack()) forward = false;
    }
    (void)argument;
}

void VDSoldier::handleHandsMessage(uint32_t message, uint32_t argument) {
    IItemObject* held = activeItem();
    IObject* item = queryAs<IObject>(held, IID_IObject);
    if (!item) return;
    // Only fire and alternative fire stop here for a disabled item. Eject and reload go on to the
    // animation, though the check before forwarding still keeps them from the item.
    if ((message == c_fireMessage || message == c_altFireMessage) && (item->m_flags & disabled)) return;
    bool forward = true;
    bool selectPlaced = false;
    const VDSoldierTemplate* t = getSoldierTemplate();
    if (message == c_fireMessage) {
        fireActiveItem(argument, forward);
    } else if (message == c_altFireMessage && held->isItem()) {
        const int32_t id = templateIdOf(item);
        if (id == t->getKitTemplateId(SKTExpPack)) {
            // The switch is put off until after the forwarding step, and the pack in the hand does
            // not get the alternative fire.
            selectPlaced = true;
            forward = false;
        } else if (id == t->getKitTemplateId(SKTDetonator)) {
            // Runs the whole key selection from inside this message: slot 4 is tried, and the
            // detonator's slot is the fallback if the explosive pack does not end up in the hand.
            handleMessage(c_selectKeyFourMessage, argument);
            forward = false;
        }
    }
    // The message may have changed the hands.
    item = queryAs<IObject>(activeItem(), IID_IObject);
    if (forward && item && !(item->m_flags & disabled)) item->handleMessage(message, argument);
    // Calls enableItem directly, so canChangeItem, which guards the select keys, is not asked
    // here.
    if (selectPlaced) enableItem(static_cast<int8_t>(c_placedPackSlot));
    // Comes last because the animation is chosen from the weapon's state after it has handled the
    // message, and from whichever item is held by then.
    playHandsAnimation(message);
}

// Handles eject, reload and the empty weapon. The animation of a real shot is set by
// playFireAnimation instead.
void VDSoldier::playHandsAnimation(uint32_t message) {
    IObject* item = queryAs<IObject>(activeItem(), IID_IObject);
    ISoldierWeapon* weapon = soldierWeaponOf(item);
    if (!item || !weapon) return;
    const bool lying = (channel(SCLowerBody).getStateFlags() & c_asmIsLying) != 0;
    if (message == c_ejectMessage) {
        // The eject animation is for first person only; other views keep the current upper body
        // state.
        if (m_firstPerson && weapon->isEjectStarting())
            setAnimationStateByName(SCUpperBody, lying ? "Ub_LieEjectClip" : "Ub_StandEjectClip", true);
    } else if (message == c_reloadMessage) {
        // Asks the weapon whether a reload has really begun, so a refused reload moves neither the
        // arms nor the camera angles.
        if (!weapon->isReloadStarting()) return;
        if (lying) {
            float s0 = 0.0f;
            float s1 = 0.0f;
            float s2 = 0.0f;
            channel(SCLowerBody).getStateSpeed(s0, s1, s2);
            // Crawling.
            if (!m_firstPerson && s0 != 0.0f) return;
        }
        setAnimationStateByName(SCUpperBody, lying ? "Ub_LieReload" : "Ub_StandReload", true);
        m_cameraAngles[2] = 0.0f;
        m_cameraAngles[3] = 0.0f;
    } else if (message == c_fireMessage) {
        // Only a weapon that has a magazine, has run out its fire time and is unloaded shows the
        // empty animation, and only in first person.
        if (!m_firstPerson || weapon->getFireTimeLeft() > 0.0f || weapon->getMagSizeSetting() < 1 ||
            !weapon->isUnloaded())
            return;
        // The state is set on the item's own animation, not on the soldier's, and its name ends in
        // the item's template name, so each such weapon needs a state of its own.
        if (auto* animated = queryAs<IAnimatedBundle>(item, IID_IAnimatedBundle))
            animated->setAnimationStateByName("WeaponOutOfAmmo" + item->m_template->getName());
    }
}

// ---- the parachute

void VDSoldier::setParachute(bool open) {
    SoldierMotion& m = *m_motion;
    // Asking for the state already held does nothing; otherwise a repeated request would restart
    // the animations.
    if (((m.stateBits & c_ssbParachute) != 0) == open) return;
    if (open)
        m.stateBits |= c_ssbParachute;
    else
        m.stateBits &= static_cast<uint16_t>(~c_ssbParachute);
    // The state bit is already changed here, so it follows the request even for a soldier without
    // a parachute object or physics node.
    IPhysicsNode* node = handsNodeOf(this);
    if (!m_parachute || !node) return;
    const VDSoldierTemplate* t = getSoldierTemplate();
    if (open) {
        node->setDrag(t->m_parachuteDrag);
        // The first argument holds the flags to set and the second those to clear: opening clears
        // disabled, closing sets it.
        m_parachute->setFlags(0, disabled);
        if (auto* animated = queryAs<IAnimatedBundle>(m_parachute, IID_IAnimatedBundle))
            animated->setAnimationStateByName("OpenParachute");
        setAnimationStateByName(SCLowerBody, "Lb_ParachuteOpen", true);
        setAnimationStateByName(SCUpperBody, "Ub_ParachuteOpen", true);
        return;
    }
    // Undoes the opening: the normal drag returns and the parachute object is disabled. A dead
    // soldier gets landing states of his own.
    node->setDrag(t->m_drag);
    m_parachute->setFlags(disabled, 0);
    setAnimationStateByName(SCLowerBody, m.dead ? "Lb_ParachuteDeadHitGround" : "Lb_ParachuteHitGround", true);
    setAnimationStateByName(SCUpperBody, m.dead ? "Ub_ParachuteDeadHitGround" : "Ub_ParachuteHitGround", true);
}

// ---- fire and recoil

void VDSoldier::playFireAnimation() {
    // Crouching has no state of its own here: anything but lying plays "Ub_Fire".
    const bool lying = (channel(SCLowerBody).getStateFlags() & c_asmIsLying) != 0;
    setAnimationStateByName(SCUpperBody, lying ? "Ub_LieFire" : "Ub_Fire", true);
}

// Without an item or without a recoil force it returns early and leaves any earlier forces and
// counter as they were.
void VDSoldier::startRecoil() {
    SoldierMotion& m = *m_motion;
    ISoldierWeapon* weapon = activeItem() ? getActiveWeapon() : nullptr;
    if (!weapon || !weapon->hasRecoilForce()) return;
    const int32_t tick = simpleObjectGame ? simpleObjectGame->getInputTick() : 0;
    // The seed is the input tick alone, so the same tick and weapon give the same forces wherever
    // this runs. The discarded first number and the order, up before side, are part of that result
    // and must not change.
    RandomGenerator local(static_cast<uint32_t>(tick) & 0x7FFFFFFFu);
    local.next();
    m.recoilUpForce = weapon->getRecoilForceUp().draw(local);
    m.recoilSideForce = weapon->getRecoilForceLeftRight().draw(local);
    // Starts at the last entry of the curve in use: 20 with the swing back, 8 without. A counter
    // other than 0 also makes canChangeItem refuse.
    m.recoilCounter = weapon->goesBackOnRecoil() ? static_cast<int32_t>(c_recoilCurveB.size()) - 1
                                                 : static_cast<int32_t>(c_recoilCurveA.size()) - 1;
}

// Multiplies stance factor, force and curve entry: a factor of 1.5, a force of 2 and counter 8 on
// curve A give 1.5 * 2 * -0.2 = -0.6. A held item without recoil clears the counter, which lifts
// the block on changing items; an empty hand leaves it alone.
float VDSoldier::recoilOf(float force) {
    SoldierMotion& m = *m_motion;
    if (!activeItem()) return 0.0f;
    ISoldierWeapon* weapon = getActiveWeapon();
    if (!weapon || !weapon->hasRecoilForce()) {
        m.recoilCounter = 0;
        return 0.0f;
    }
    // A replicated counter runs to 31: past a curve's end it reads the curve's last entry.
    const size_t at = static_cast<size_t>(std::max(m.recoilCounter, 0));
    // The clamp uses the size of the curve in use: a counter of 31 reads entry 20 of curve B or
    // entry 8 of curve A.
    const float curve = weapon->goesBackOnRecoil() ? c_recoilCurveB[std::min(at, c_recoilCurveB.size() - 1)]
                                                   : c_recoilCurveA[std::min(at, c_recoilCurveA.size() - 1)];
    return weapon->getStanceFactor(getStance()) * force * curve;
}

// Yaw and pitch share one counter and curve and differ only in the force drawn by startRecoil.
float VDSoldier::getRecoilYaw() { return recoilOf(m_motion->recoilSideForce); }

float VDSoldier::getRecoilPitch() { return recoilOf(m_motion->recoilUpForce); }

// ---- the medic and repair packs

SoldierLogSubject VDSoldier::logSubject() {
    SoldierLogSubject subject;
    // The id -1 stands for a soldier without a player, and itemRounds keeps its default when no
    // weapon is held.
    subject.playerId = m_player ? m_player->getId() : -1;
    if (activeItem())
        if (ISoldierWeapon* weapon = getActiveWeapon()) subject.itemRounds = weapon->getFirstMagazineRounds();
    return subject;
}

bool VDSoldier::useMedPack() {
    SoldierMotion& m = *m_motion;
    // The player is required because the heal step below reads his id for the log.
    if (!m_player) return false;
    const VDSoldierTemplate* t = getSoldierTemplate();
    const Vec3 at = getTransform().row(3);
    const ObjectVector found = rootsAround(at, t->m_healDistance);
    const uint32_t ownTemplate = t->getId();
    // Healing is damage with a minus sign. The status is read afterwards, so it includes the gain:
    // 60 of 100 hit points gives 0.6.
    const auto heal = [&](IObject* target, IArmor* armor, float factor) {
        if (auto* simple = dynamic_cast<SimpleObject*>(target)) simple->addDamage(-factor);
        m.medPackStatus = armor->getHitPoints() / armor->getMaxHitPoints();
        std::optional<int32_t> healedPlayer;
        if (target == this)
            healedPlayer = m_player->getId();
        else if (auto* control = queryAs<IPlayerControlObject>(target, IID_IPlayerControlObject))
            if (control->isOccupied() && control->getPlayer()) healedPlayer = control->getPlayer()->getId();
        m.periods.heal(logSubject(), healedPlayer, soldierEventLog);
        return true;
    };
    // The first wounded soldier in the manager's order is healed, not the nearest or the worst
    // hit, and each call heals one target. The user himself comes only after everyone else, with a
    // factor of his own.
    for (IObject* candidate : found) {
        // Only objects with the soldier's own template count, and their team is not compared,
        // unlike in useRepairPack.
        if (candidate == this || !candidate->m_template || candidate->m_template->getId() != ownTemplate) continue;
        if (squaredDistance(candidate->getTransform().row(3), at) > t->m_healDistance * t->m_healDistance) continue;
        IArmor* armor = handsArmorOf(candidate);
        if (isWounded(armor)) return heal(candidate, armor, t->m_healFactor);
    }
    IArmor* own = handsArmorOf(this);
    if (isWounded(own)) return heal(this, own, t->m_selfHealFactor);
    return false;
}

bool VDSoldier::useRepairPack() {
    SoldierMotion& m = *m_motion;
    if (!m_player) return false;
    const VDSoldierTemplate* t = getSoldierTemplate();
    const Vec3 at = getTransform().row(3);
    // Searches with the larger of the two distances, because one query serves both jobs; the exact
    // reach is checked for each candidate.
    const ObjectVector found = rootsAround(at, std::max(t->m_disarmMinesDistance, t->m_repairDistance));
    const bool crouching = getStance() == 1;
    const int32_t packId = t->getKitTemplateId(SKTExpPackProjectile);
    const int32_t mineId = t->getKitTemplateId(SKTLandmineProjectile);
    IObject* best = nullptr;
    IArmor* bestArmor = nullptr;
    float bestDistance = c_noBestDistance;
    float bestRadius = 0.0f;
    for (IObject* candidate : found) {
        if (candidate == this || templateClassOfObject(candidate) == CID_VDSoldierTemplate) continue;
        const float d2 = squaredDistance(candidate->getTransform().row(3), at);
        const float radius = candidate->getRadius();
        // Crouching turns the pack into a tool for disarming: it takes the first explosive pack or
        // landmine in reach and never goes on to repair.
        if (crouching) {
            const int32_t id = templateIdOf(candidate);
            if (id < 0 || (id != packId && id != mineId)) continue;
            // The object's own radius extends the reach: radius 0.5 and distance 2 allow 2.5, so
            // d2 may be up to 6.25.
            const float reach = radius + t->m_disarmMinesDistance;
            if (d2 > reach * reach) continue;
            IObject* refilled = slotItem(id == packId ? c_expPackSlot : c_landmineSlot);
            ISoldierWeapon* weapon = soldierWeaponOf(refilled);
            // One round goes back to the soldier only if the weapon in the matching slot fires
            // this very projectile; the object is dealt with either way.
            if (weapon && templateClassOfObject(refilled) == CID_HandFireArmsTemplate &&
                weapon->getProjectileTemplateId() == id)
                weapon->addAmmo(1);
            if (auto* projectile = dynamic_cast<IProjectileReplication*>(candidate)) projectile->detonate();
            return true;
        }
        IArmor* armor = handsArmorOf(candidate);
        auto* control = queryAs<IPlayerControlObject>(candidate, IID_IPlayerControlObject);
        // Team 0 is accepted beside the soldier's own team, so a vehicle that belongs to neither
        // side can be repaired.
        if (!armor || !control || (control->getTeam() != 0 && control->getTeam() != m_team)) continue;
        const float reach = radius + t->m_repairDistance;
        if (d2 > reach * reach || !isWounded(armor)) continue;
        auto* vehicle = dynamic_cast<IPlayerControlObjectTemplate*>(candidate->m_template);
        // A sinking boat cannot be saved.
        if (vehicle && vehicle->getVehicleCategory() == VCSea && armor->getHitPoints() <= armor->getCriticalDamage())
            continue;
        // A later candidate must be nearer and no larger. Against a best of d2 16 and radius 3,
        // one with d2 9 and radius 5 loses while one with d2 9 and radius 2 wins, so the order of
        // the list can matter.
        if (!best || (d2 < bestDistance && radius <= bestRadius)) {
            best = candidate;
            bestArmor = armor;
            bestDistance = d2;
            bestRadius = radius;
        }
    }
    if (!best) return false;
    bestArmor->repair(t->m_repairFactor);
    // The status counts from the critical level, not from zero: with 100 at most, 20 critical and
    // 60 left it is 40 / 80 = 0.5. Below the critical level it is negative.
    const float span = bestArmor->getMaxHitPoints() - bestArmor->getCriticalDamage();
    // A vehicle without a span above its critical level reads 0.
    m.repairStatus = span != 0.0f ? (bestArmor->getHitPoints() - bestArmor->getCriticalDamage()) / span : 0.0f;
    std::optional<int32_t> vehiclePlayer;
    auto* control = queryAs<IPlayerControlObject>(best, IID_IPlayerControlObject);
    if (control && control->isOccupied() && control->getPlayer()) vehiclePlayer = control->getPlayer()->getId();
    m.periods.repair(logSubject(), best->m_template->getName(), vehiclePlayer, soldierEventLog);
    return true;
}

}  // namespace kesk::orn2::world
