/*
 * Keeps a weapon's magazines, timers, heat and spread, and answers whether it may fire, reload or
 * be put away. Magazines are a list whose front is the loaded one, and -1 stands for rounds
 * without end. A weapon may be linked to another item of its holder, so the ammunition and timer
 * checks go through the magazine owner. startReload only sets a timer, and endReload changes the
 * magazines. addAmmo takes rounds from outside, such as a supply depot, and returns those it could
 * not use.
 */
#include "Engine/World/Weapons/FireArms.h"

#include <algorithm>
#include <numeric>

#include "Engine/Core/LogMessage.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IItemContainerObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"
#include "Engine/World/Weapons/Projectile.h"

namespace kesk::orn2::world {

namespace firearmscpp {

// The special game event that tells a player his weapon's ammunition rose.
constexpr int32_t c_ammunitionRoseEvent = 0;
// The fire input the soldier's primary fire is.
constexpr int32_t c_primaryFireInput = 8;
// Links are followed this far; a longer chain is a loop in the mod's data.
constexpr int32_t c_mostLinks = 8;

uint32_t templateClassOf(IObject* object) {
    return object && object->m_template ? object->m_template->getClassId() : 0;
}

IObjectTemplate* lookUpAndPreCache(const std::string& name) {
    if (name.empty() || !objectTemplateManager) return nullptr;
    IObjectTemplate* found = objectTemplateManager->getTemplate(name);
    if (found) found->preCache();
    return found;
}

bool servesNetworkedProjectiles(IObjectTemplate* projectile) {
    return projectile && !projectile->getNetworkableInfo().empty() && simpleObjectGame &&
           simpleObjectGame->isNetworked();
}

}  // namespace firearmscpp

using namespace firearmscpp;

FireArms::FireArms(FireArmsTemplate* objectTemplate)
    : AnimatedBundle(objectTemplate), m_fireArmsTemplate(objectTemplate), m_weaponLink(&objectTemplate->m_weaponLink) {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    // A link of -1 means the weapon has its own ammunition. With 3 magazines of 30 the list is
    // {30, 30, 30}, and starting unloaded puts an extra empty one in front: {0, 30, 30, 30}. A
    // linked weapon gets a single -1 instead.
    if (t.m_weaponLink == -1) {
        if (t.m_numOfMag == -1) {
            m_magazines.assign(1, t.m_magSize);
        } else {
            if (t.m_startUnloaded) m_magazines.push_back(0);
            m_magazines.insert(m_magazines.end(), static_cast<size_t>(std::max(t.m_numOfMag, 0)), t.m_magSize);
        }
    } else {
        m_magazines.assign(1, -1);
    }
    m_ammunitionCount = getTotalAmmo();
    m_projectileTemplate = lookUpAndPreCache(t.m_projectileTemplate);
    m_projectile2Template = lookUpAndPreCache(t.m_projectile2Template);
    m_tracerTemplate = lookUpAndPreCache(t.m_tracerTemplate);
    m_visibleDummyProjectileTemplate = lookUpAndPreCache(t.m_visibleDummyProjectileTemplate);
    m_visibleBarrelTemplate = lookUpAndPreCache(t.m_visibleBarrelTemplate);
    m_fireDelayTimer = t.m_fireDelay;
    // Without a rate there is no interval rather than an endless one.
    reserveProjectiles();
    m_roundTime = t.m_roundOfFire != 0.0f ? 1.0f / t.m_roundOfFire : 0.0f;
    updateDeviation(false);
    m_tracerCountdown = drawTracerCountdown();
}

// The helper's test also ensures that simpleObjectGame is not null, which the loop relies on.
FireArms::~FireArms() {
    // Only the reserved projectiles still in the game: one may have gone with a carrier or the world before.
    if (servesNetworkedProjectiles(m_projectileTemplate))
        for (IObject* projectile : m_reserve.held()) simpleObjectGame->destroyObject(projectile);
}

void FireArms::init() {
    AnimatedBundle::init();
    createVisibleParts();
    // A weapon that fires by itself runs its timers from the start: no input will bring it into the updates.
    if (m_fireArmsTemplate->m_autoFire) setFlags(hasUpdate, 0);
    // Only a hand weapon looks for a second weapon among its children, and the first one found is
    // taken. canFire and isFiring then ask that child as well.
    if (templateClassOf(this) != CID_HandFireArmsTemplate) return;
    for (IObject* child = getFirstChild(); child; child = child->m_nextSibling)
        if (templateClassOf(child) == CID_FireArmsTemplate) {
            m_childFireArms = dynamic_cast<FireArms*>(child);
            break;
        }
}

bool FireArms::createNetworkable() {
    if (!m_template || m_template->getNetworkableInfo().empty()) return false;
    if (attachNetworkable(this, CID_FireArmsNetworkable)) return true;
    VD_LOG_FATAL << "Failed to create FireArmsNetworkable";
    return false;
}

// The link is an item number in the container of the object that holds the control above the
// weapon. The search starts at the parent, so a weapon not yet attached to one finds nothing.
FireArms* FireArms::findLinkedWeapon(FireArms* from) {
    const int32_t link = from->m_fireArmsTemplate->m_weaponLink;
    IObject* holder = nullptr;
    if (!from->m_parent || !findControlObjectAbove(from->m_parent, &holder)) return nullptr;
    auto* items = queryAs<IItemContainerObject>(holder, IID_IItemContainerObject);
    IObject* item = items ? items->getItem(link) : nullptr;
    const uint32_t kind = templateClassOf(item);
    if (kind != CID_HandFireArmsTemplate && kind != CID_FireArmsTemplate) return nullptr;
    return dynamic_cast<FireArms*>(item);
}

// Walks from weapon to weapon until one has no link, and keeps each master found so that the
// lookup is done once. A failed lookup is not kept and is tried again on the next call. The answer
// is never null: a broken link or one to itself ends the walk at the last weapon reached.
FireArms* FireArms::followWeaponLink() {
    FireArms* at = this;
    for (int32_t step = 0; step < c_mostLinks && at->m_fireArmsTemplate->m_weaponLink != -1; ++step) {
        if (!at->m_master) at->m_master = findLinkedWeapon(at);
        if (!at->m_master || at->m_master == at) break;
        at = at->m_master;
    }
    return at;
}

std::vector<int32_t>& FireArms::getMagazines() { return magazineOwner()->m_magazines; }

int32_t& FireArms::getCurrentMagazine() {
    std::vector<int32_t>& magazines = getMagazines();
    if (!magazines.empty()) return magazines.front();
    // Callers get a reference they may write to. This spare value is set to 0 on each such call,
    // so nothing written to it lasts.
    m_noMagazine = 0;
    return m_noMagazine;
}

// Answers -1 for ammunition without end, otherwise the sum over the magazines: {12, 30, 30} gives
// 72, an empty list 0.
int32_t FireArms::getTotalAmmo() {
    FireArms* owner = magazineOwner();
    const std::vector<int32_t>& magazines = owner->m_magazines;
    if (owner->m_fireArmsTemplate->m_numOfMag == -1 || (!magazines.empty() && magazines.front() == -1)) return -1;
    return std::accumulate(magazines.begin(), magazines.end(), 0);
}


int32_t FireArms::getAmmoType() { return m_fireArmsTemplate->m_ammoType; }

bool FireArms::canOverheat() { return m_fireArmsTemplate->m_coolDownPerTick < m_fireArmsTemplate->m_heatAddWhenFire; }

bool FireArms::canFireIgnoringChild() {
    if (m_waitingForReady || m_fireLatch) return false;
    FireArms* owner = magazineOwner();
    if (owner->m_ejectTimer > 0.0f || owner->m_reloadTimer > 0.0f || owner->m_overheatTimer > 0.0f) return false;
    // The owner's timer is measured against this weapon's own round time. With 0.1 seconds a
    // round, 0.04 blocks the shot, while 0 and exactly 0.1 do not.
    if (owner->m_fireTimer > 0.0f && owner->m_fireTimer < m_roundTime) return false;
    if (m_delayedFirePending) return false;
    if (getMagazines().empty()) return true;
    const int32_t current = getCurrentMagazine();
    return current > 0 || current == -1;
}

bool FireArms::canFire() {
    if (m_childFireArms && !m_childFireArms->canFire()) return false;
    if (m_altFireLatch) return false;
    return canFireIgnoringChild();
}

// Asks neither the child weapon nor the alternate fire latch, unlike canFire. The fire timer
// counts only for a weapon that fires once, and there a timer exactly at the round time answers
// yes before the magazines are looked at.
bool FireArms::canFirePrimary() {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    if (t.m_inputFire != c_primaryFireInput) return false;
    if (m_waitingForReady || m_fireLatch) return false;
    FireArms* owner = magazineOwner();
    if (owner->m_ejectTimer > 0.0f || owner->m_reloadTimer > 0.0f || owner->m_overheatTimer > 0.0f) return false;
    if (t.m_fireOnce) {
        if (m_delayedFirePending && t.m_fireDelay > m_fireDelayTimer) return false;
        if (owner->m_fireTimer == m_roundTime) return true;
        if (owner->m_fireTimer > 0.0f && owner->m_fireTimer < m_roundTime) return false;
    }
    if (getMagazines().empty()) return true;
    const int32_t current = getCurrentMagazine();
    return current > 0 || current == -1;
}

bool FireArms::isFiring() {
    if (m_childFireArms) return m_childFireArms->isFiring();
    const float fireTimer = getFireTimer();
    return m_firingMark || m_delayedFirePending || (fireTimer > 0.0f && fireTimer <= m_roundTime);
}

bool FireArms::isAltFireReady() {
    if (m_altFireLatch || m_fireLatch || m_waitingForReady) return false;
    return getReloadTimer() <= 0.0f && getOverheatTimer() <= 0.0f;
}

// The exact comparison works because startReload copies this same setting into the timer; it stops
// holding once the timer changes.
bool FireArms::isReloadJustStarted() { return getReloadTimer() == m_fireArmsTemplate->m_reloadTime; }
bool FireArms::isEjectJustStarted() { return getEjectTimer() == m_fireArmsTemplate->m_ejectClipTime; }

// The result is a fire timer value: a round time of 1.0 with 0.3 not allowed gives 0.7, and
// allowsItemChange agrees at 0.7 or less. Without the setting the answer is -1, which
// allowsItemChange takes as 0, so the timer must have run out.
float FireArms::getChangeAllowedTime() {
    const float notAllowed = m_fireArmsTemplate->m_timeToNotAllowChange;
    if (notAllowed == -1.0f) return -1.0f;
    return m_roundTime - notAllowed;
}

bool FireArms::allowsItemChange() {
    const float allowedFrom = getChangeAllowedTime();
    return !(getFireTimer() > (allowedFrom == -1.0f ? 0.0f : allowedFrom));
}

bool FireArms::isIdle() {
    if (m_waitingForReady) return false;
    const float fireTimer = getFireTimer();
    if (fireTimer > 0.0f && fireTimer <= m_roundTime) return false;
    return getReloadTimer() <= 0.0f && getEjectTimer() <= 0.0f && getOverheatTimer() <= 0.0f;
}
float FireArms::getZoomFov() { return m_fireArmsTemplate->m_zoomFov; }
bool FireArms::hasRecoilForce() { return m_fireArmsTemplate->m_hasRecoilForce; }
bool FireArms::changesWeaponWhenNoAmmo() { return m_fireArmsTemplate->m_changeWeaponWhenNoAmmo; }
float FireArms::getReloadTimeSetting() { return m_fireArmsTemplate->m_reloadTime; }
int32_t FireArms::getMagSizeSetting() { return m_fireArmsTemplate->m_magSize; }
bool FireArms::isUnloaded() {
    std::vector<int32_t>& magazines = getMagazines();
    return magazines.empty() || magazines.front() <= 0;
}
int32_t FireArms::getProjectileTemplateId() {
    return m_projectileTemplate ? static_cast<int32_t>(m_projectileTemplate->getId()) : -1;
}
bool FireArms::goesBackOnRecoil() { return m_fireArmsTemplate->m_goBackOnRecoil; }
RandomDistribution FireArms::getRecoilForceUp() { return m_fireArmsTemplate->m_recoilForceUp; }
RandomDistribution FireArms::getRecoilForceLeftRight() { return m_fireArmsTemplate->m_recoilForceLeftRight; }
bool FireArms::usesScope() { return m_fireArmsTemplate->m_useScope; }

// Returns the rounds not taken, which a supply depot uses to charge its stock. A weapon without
// counted magazines hands everything back, and zero rounds only bring the player's notice up to
// date.
int32_t FireArms::addAmmo(int32_t rounds) {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    if (t.m_magSize == 0 || t.m_magSize == -1 || t.m_numOfMag == -1) return rounds;
    if (rounds == 0) {
        notifyAmmoChange();
        return 0;
    }
    std::vector<int32_t>& magazines = getMagazines();
    int32_t leftover = 0;
    if (t.m_numOfMag == 1) {
        if (magazines.empty()) magazines.push_back(0);
        int32_t& current = magazines.front();
        // A single magazine is topped up in place: 25 rounds plus 10 with a size of 30 gives 30
        // and returns 5.
        current += rounds;
        if (current > t.m_magSize) {
            leftover = current - t.m_magSize;
            current = t.m_magSize;
        }
    } else if (static_cast<int64_t>(magazines.size()) < t.m_numOfMag) {
        // Loose rounds are saved until they fill a magazine. With a size of 30, 20 saved and 25
        // added, one full magazine joins the list, 15 stay saved and nothing is returned. When the
        // last place is filled, the saved rest is returned, and it may include rounds from earlier
        // calls.
        m_ammunitionOverflow += rounds;
        while (static_cast<int64_t>(magazines.size()) < t.m_numOfMag && m_ammunitionOverflow >= t.m_magSize) {
            magazines.push_back(t.m_magSize);
            m_ammunitionOverflow -= t.m_magSize;
        }
        if (static_cast<int64_t>(magazines.size()) >= t.m_numOfMag) {
            leftover = m_ammunitionOverflow;
            m_ammunitionOverflow = 0;
        }
    } else {
        leftover = rounds;
    }
    if (!t.m_autoReload || getReloadTimer() > 0.0f) {
        notifyAmmoChange();
        return leftover;
    }
    // A weapon directly under a soldier sends the reload message to the soldier, so that he
    // handles it; otherwise the weapon gets it itself.
    if (getFireTimer() <= 0.0f && getCurrentMagazine() == 0 && m_magazines.size() >= 2) {
        IObject* target = templateClassOf(m_parent) == CID_VDSoldierTemplate ? m_parent : this;
        target->handleMessage(c_reloadMessage, 0);
    }
    notifyAmmoChange();
    return leftover;
}

// Compares with the highest total noted here, which this method raises but never lowers. It is
// raised even when no event goes out for want of a player or a networked game.
void FireArms::notifyAmmoChange() {
    const int32_t total = getTotalAmmo();
    if (total <= m_ammunitionCount) return;
    IPlayerControlObject* control = findControlObjectAbove(this);
    IPlayer* player = control ? control->getPlayer() : nullptr;
    if (player && simpleObjectGame && simpleObjectGame->isNetworked())
        simpleObjectGame->sendSpecialGameEvent(c_ammunitionRoseEvent, player);
    m_ammunitionCount = total;
}

// Magazine type 1 has no reload, as refillPool fills it instead.
bool FireArms::startReload() {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    if (t.m_magSize == 0 || t.m_magType == 1) return false;
    if (t.m_allowReloadOnEmptyClipOnly && getCurrentMagazine() >= 1) return false;
    getReloadTimer() = t.m_reloadTime;
    if (t.m_hideDuringFireTime > 0.0f)
        if (IObject* first = getFirstChild()) first->setFlags(0, disabled);
    if (m_zoomed) zoom(false);
    return true;
}

void FireArms::endReload() {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    if (!getRoundConsumed()) {
        roundFinished();
        return;
    }
    for (IObject* dummy : m_visibleDummies) dummy->setFlags(visible, t.m_disableWhenFired ? disabled : 0u);
    if (t.m_magType == 1) return;
    std::vector<int32_t>& magazines = getMagazines();
    // Endless magazines are refilled in place. Otherwise the front one is dropped with its
    // remaining rounds, so {12, 30, 30} becomes {30, 30}, but the last magazine is kept.
    if (t.m_numOfMag == -1)
        getCurrentMagazine() = t.m_magSize;
    else if (magazines.size() > 1)
        magazines.erase(magazines.begin());
    if (getCurrentMagazine() > 0) m_clipEjectable = true;
}

void FireArms::ejectClip() {
    getEjectTimer() = m_fireArmsTemplate->m_ejectClipTime;
    m_clipEjectable = false;
}

// For this magazine type the reload time is the number of rounds added per call, cut to a whole
// number: 2.5 adds 2, up to the magazine size.
void FireArms::refillPool() {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    if (t.m_magType != 1) return;
    int32_t& current = getCurrentMagazine();
    current = std::min(current + static_cast<int32_t>(t.m_reloadTime), t.m_magSize);
}

void FireArms::addShotHeat() { m_heat += m_fireArmsTemplate->m_heatAddWhenFire; }

void FireArms::coolDown() {
    if (getFireTimer() > 0.0f || getOverheatTimer() > 0.0f) return;
    m_heat = std::max(m_heat - m_fireArmsTemplate->m_coolDownPerTick, 0.0f);
}

// A heat of 1 or more stops the weapon. The wait is set only when none is running, so repeated
// calls do not lengthen it. coolDown does nothing during the wait, so the heat falls only
// afterwards.
bool FireArms::checkHeat() {
    if (m_heat < 1.0f) return true;
    float& wait = getOverheatTimer();
    if (wait <= 0.0f) wait = m_fireArmsTemplate->m_timeDelayOnOverHeat;
    return false;
}

// The miscellaneous part counts for one call and is then cleared. With a fire deviation of 0.5, a
// recovery of 0.2, a minimum of 0.1 and 0.3 miscellaneous, the result is 0.7.
void FireArms::updateDeviation(bool) {
    const FireArmsTemplate& t = *m_fireArmsTemplate;
    m_fireDeviation = std::max(m_fireDeviation - t.m_fireDevRecovery, 0.0f);
    m_deviation = m_fireDeviation + t.m_minDev + m_miscDeviation;
    m_miscDeviation = 0.0f;
}

// The second assignment is needed because the update clears the value; it keeps it for the next
// update too. The call also takes one recovery step.
void FireArms::setMiscDeviationAndUpdate(float deviation) {
    m_miscDeviation = deviation;
    updateDeviation(false);
    m_miscDeviation = deviation;
}

int32_t FireArms::getMagSize() const { return m_fireArmsTemplate->m_magSize; }
int32_t FireArms::getNumOfMag() const { return m_fireArmsTemplate->m_numOfMag; }

void FireArms::resizeMagazines(int32_t count, int32_t rounds) {
    m_magazines.resize(static_cast<size_t>(std::max(count, 0)), rounds);
}

// Explodes the reserved projectiles whether active or not, but only networked ones, and leaves a
// projectile template that is itself a control object alone.
void FireArms::endReservedProjectiles() {
    if (!m_projectileTemplate || m_projectileTemplate->getClassId() == CID_PlayerControlObjectTemplate) return;
    if (!servesNetworkedProjectiles(m_projectileTemplate)) return;
    for (IObject* reserved : m_reserve.held())
        if (auto* projectile = dynamic_cast<Projectile*>(reserved)) projectile->explode();
}

// Unlike endReservedProjectiles this touches only active projectiles and works without a networked
// game as well.
void FireArms::detonateProjectiles() {
    for (IObject* reserved : m_reserve.held())
        if (auto* projectile = dynamic_cast<Projectile*>(reserved); projectile && projectile->isActive())
            projectile->explode();
}

}  // namespace kesk::orn2::world
