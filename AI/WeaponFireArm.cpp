/*
 * Answers the bots' questions about a weapon by reading the live fire arm behind it, and gathers
 * such models from an armed object. A model starts with only its owner; onOwnerInit connects the
 * fire arm and registers for its shots, and onOwnerGone cuts both pointers. Every read of the fire
 * arm therefore tests m_fireArms first and falls back to an empty weapon's answer. Values from the
 * weapon template need no such test.
 */
#include "AI/WeaponFireArm.h"

#include "AI/AIObject.h"
#include "AI/IAITimer.h"
#include "AI/WeaponTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IItemContainerObject.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"
#include "Engine/World/Weapons/ProjectileTemplate.h"

namespace kesk::vd::ai {

using orn2::world::FireArms;
using orn2::world::IObject;

namespace weaponfirearm {
namespace {

// The soldier's slots run from 1; no soldier template gives more than this.
constexpr int32_t c_slotLimit = 32;

// getMagazines returns a reference, so the empty answer needs a vector that outlives the call.
const std::vector<int32_t>& noMagazines() {
    static const std::vector<int32_t> none;
    return none;
}

// Walks the tree depth first, adding a part before its own children. The object passed in is not
// tested itself, only what hangs below it.
void collectParts(IObject* object, HeldWeapons& out) {
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling) {
        // Skipping before the recursive call leaves out the whole subtree, so weapons below a part
        // that is a primary AI object stay with that part.
        if (AIObject* own = aiObjectOf(child); own && own->isPrimary()) continue;
        if (WeaponFireArm* model = WeaponFireArm::of(child)) out.models.push_back(orn2::RefPtr<WeaponFireArm>::share(model));
        collectParts(child, out);
    }
}

}  // namespace
}  // namespace weaponfirearm

WeaponFireArm* WeaponFireArm::create(const WeaponTemplate& weaponTemplate, IObject* owner) {
    // Asked while the owner is still being built: its template tells its kind, its class cannot yet.
    const bool fireArm = owner && owner->m_template && owner->m_template->queryClass(orn2::world::CID_FireArmsTemplate);
    return fireArm ? new WeaponFireArm(weaponTemplate, *owner) : nullptr;
}

// The guard makes a second call harmless: the callback is added once, and each shot counts once.
// After onOwnerGone the owner is null, so a gone model never connects again.
void WeaponFireArm::onOwnerInit() {
    if (m_fireArms || !m_owner) return;
    m_fireArms = dynamic_cast<FireArms*>(m_owner);
    if (!m_fireArms) return;
    if (const orn2::world::FireArmsTemplate* t = m_fireArms->getFireArmsTemplate()) m_muzzleOffset = t->m_projectilePosition;
    m_fireArms->addFireCallback(this);
}

void WeaponFireArm::onOwnerGone() {
    m_owner = nullptr;
    m_fireArms = nullptr;
}

WeaponFireArm* WeaponFireArm::of(IObject* object) {
    orn2::world::IAIWeaponModel* model = orn2::world::aiWeaponModelOf(object);
    return dynamic_cast<WeaponFireArm*>(model);
}

WeaponFireArm::WeaponFireArm(const WeaponTemplate& weaponTemplate, IObject& owner)
    : m_template(weaponTemplate), m_owner(&owner) {}

// Both ids answer through the same IAIWeaponModel base, since the class has several bases and the
// caller needs the pointer to that one.
orn2::IBase* WeaponFireArm::queryInterface(uint32_t interfaceId) {
    if (interfaceId == orn2::IID_IBase || interfaceId == orn2::world::IID_IAIWeaponModel)
        return orn2::interfaceOf<orn2::world::IAIWeaponModel>(this);
    return nullptr;
}

void WeaponFireArm::onFire() {
    // Without a timer the time is 0, still later than the -1000 of a weapon never fired.
    m_lastFireTime = aiTimer ? aiTimer->getTime() : 0.0f;
    ++m_shotCounter;
}

float WeaponFireArm::getNoiseRadius() const { return m_template.m_soundSphereRadius; }

void WeaponFireArm::setAimDeviation(float skill, float targetTime, float) {
    m_skill = skill;
    m_targetTime = targetTime;
}

// The result is what was not taken, so without a fire arm all rounds come back: 30 in, 30 out.
int32_t WeaponFireArm::addAmmo(int32_t rounds) { return m_fireArms ? m_fireArms->addAmmo(rounds) : rounds; }

// An empty list gives -1, not 0: it stands for a weapon that counts no magazines, as does a
// missing fire arm.
int32_t WeaponFireArm::getMagazineCount() const {
    const std::vector<int32_t>& magazines = getMagazines();
    return m_fireArms && !magazines.empty() ? static_cast<int32_t>(magazines.size()) : -1;
}

const std::vector<int32_t>& WeaponFireArm::getMagazines() const {
    return m_fireArms ? m_fireArms->getMagazines() : weaponfirearm::noMagazines();
}

// Returns the address of the member, which the next call overwrites. A caller that compares two
// moments must copy the matrix first.
const orn2::Mat4* WeaponFireArm::getMuzzleTransform() {
    // A gone weapon keeps the last place it fired from.
    if (m_fireArms) m_muzzle = m_fireArms->getFireTransform();
    return &m_muzzle;
}

float WeaponFireArm::getProjectileSpeed() const { return m_template.m_exitVelocity; }

float WeaponFireArm::getGravityModifier() const {
    const auto* projectile =
        m_fireArms ? dynamic_cast<const orn2::world::ProjectileTemplate*>(m_fireArms->getProjectileTemplate()) : nullptr;
    // A factor of 1 leaves gravity unchanged when the fire arm is gone or its projectile template
    // is of another class.
    return projectile ? projectile->m_gravityModifier : 1.0f;
}

bool WeaponFireArm::isReadyToFire() const { return m_fireArms && m_fireArms->isReadyToFire(); }

float WeaponFireArm::getHeat() const { return m_fireArms ? m_fireArms->getHeat() : 0.0f; }

bool WeaponFireArm::isAutoReload() const {
    const orn2::world::FireArmsTemplate* t = m_fireArms ? m_fireArms->getFireArmsTemplate() : nullptr;
    return t && t->m_autoReload;
}

bool WeaponFireArm::canOverheat() const {
    const orn2::world::FireArmsTemplate* t = m_fireArms ? m_fireArms->getFireArmsTemplate() : nullptr;
    // Heat builds up only if a shot adds more than one tick takes away: 0.2 against 0.05 can
    // overheat, 0.05 against 0.05 cannot.
    return t && !m_template.isThrown() && t->m_heatAddWhenFire > t->m_coolDownPerTick;
}

// The flag is passed on and not remembered, so a call before onOwnerInit has no effect.
void WeaponFireArm::setSimulated(bool simulated) {
    if (m_fireArms) m_fireArms->setNoProjectiles(simulated);
}

HeldWeapons collectWeapons(IObject* owner) {
    HeldWeapons held;
    if (!owner) return held;
    auto* container = orn2::queryAs<orn2::world::IItemContainerObject>(owner, orn2::world::IID_IItemContainerObject);
    if (!container) {
        weaponfirearm::collectParts(owner, held);
        return held;
    }
    orn2::world::IGameSoldier* soldier = orn2::world::gameSoldierOf(owner);
    // Slots are counted from 1, so -1 matches none of them and active stays -1.
    const int32_t activeSlot = soldier ? soldier->getActiveItemSlot() : -1;
    for (int32_t slot = 1; slot < weaponfirearm::c_slotLimit; ++slot) {
        WeaponFireArm* model = WeaponFireArm::of(container->getItem(slot));
        if (!model) continue;
        // The index must be read before the push, while the size is still the position this model
        // will get. With models in slots 2 and 5 and slot 5 in hand, active becomes 1.
        if (slot == activeSlot) held.active = static_cast<int32_t>(held.models.size());
        held.models.push_back(orn2::RefPtr<WeaponFireArm>::share(model));
    }
    return held;
}

// On false the index is left as the caller had it. On true it is always written, and -1 means that
// nothing in the list is in hand.
bool soldierWeaponInHands(IObject* owner, const std::vector<Weapon*>& weapons, int32_t& index) {
    orn2::world::IGameSoldier* soldier = orn2::world::gameSoldierOf(owner);
    auto* container = orn2::queryAs<orn2::world::IItemContainerObject>(owner, orn2::world::IID_IItemContainerObject);
    if (!soldier || !container) return false;
    index = -1;
    const WeaponFireArm* inHands = WeaponFireArm::of(container->getItem(soldier->getActiveItemSlot()));
    for (size_t i = 0; inHands && i < weapons.size(); ++i)
        if (weapons[i] == inHands) index = static_cast<int32_t>(i);
    return true;
}

}  // namespace kesk::vd::ai
