/*
 * Keeps the hit points of one owner object and turns their changes into damage states, messages,
 * an explosion and visible effects. The calls that set, lower or raise the hit points first pass
 * the new value to updateDamageState, which compares it with the old one, and only then store it.
 * Between updates, collision calls leave notes such as the last material and a pending water
 * contact. The per-tick update consumes them, applies timed damage through the server game, picks
 * the effects for the current level and lets the memory of attackers and recent colliders run out.
 */
#include "Engine/World/Armor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/PoolAllocation.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/ArmorKillCounter.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/Lod/LodSelectors.h"
#include "Engine/World/ObjectTreeSearch.h"
#include "Engine/World/Physics/CollisionContact.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Soldier/VDSoldier.h"

namespace kesk::orn2::world {

namespace {

constexpr float c_attackerMemorySeconds = 2.0f;
// Inclusive: material 15 still counts as ground.
constexpr int32_t c_groundMaterialLimit = 15;
constexpr uint32_t c_noStopClass = 0xFFFFFFFFu;

// Stands in for a missing table, so m_damageLevels can be used without a null check.
const ArmorDamageLevelTable c_noDamageLevels;

// Rounds up so that living armor keeps a key of at least 1: 0.4 gives 1 and 37.2 gives 38, while 0
// and below are left to the keys of destroyed armor. The limit test comes before the cast because
// a float too large for int32_t has no defined conversion.
int32_t roundedUpKey(float hitPoints) {
    const float up = std::ceil(hitPoints);
    if (up >= static_cast<float>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(up);
}

}  // namespace

Armor::Armor(const ArmorDamageLevelTable* damageLevels)
    : m_damageLevels(damageLevels ? damageLevels : &c_noDamageLevels) {}

Armor::Armor() : m_damageLevels(&c_noDamageLevels) { VD_LOG_FATAL << "QRN: Not in use any more!"; }

// Being noexcept, it may return null, and the new expression then skips the constructor and gives
// null, which create checks for.
void* Armor::operator new(size_t size) noexcept { return allocateFromPool(armorPool, sizeof(Armor), size); }

void Armor::operator delete(void* element) { freeToPool(armorPool, element); }

IBase* Armor::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    Armor* armor = new Armor();
    if (!armor) return nullptr;
    IBase* answer = armor->queryInterface(interfaceId);
    if (!answer) armor->release();
    return answer;
}

IBase* Armor::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IArmor) return interfaceOf<IArmor>(this);
    return nullptr;
}

void Armor::setMaxHitPoints(float value) { m_maxHitPoints = std::min(value, 128.0f); }

// Anything not above the destroyed threshold is stored as 0, a NaN included, because the
// comparison is false for it. A value over the maximum lifts the maximum: setting 120 on a maximum
// of 100 leaves both at 120.
void Armor::setHitPoints(float value) {
    if (m_destroyed && !m_canBeRepairedAndDestroyed) return;
    const float next = value > c_armorDestroyedHitPoints ? value : 0.0f;
    // Must run before m_hitPoints is overwritten, as it reads the old state from there.
    updateDamageState(next);
    m_hitPoints = next;
    noteReplicatedChange(m_owner);
    if (next > m_maxHitPoints) m_maxHitPoints = next;
}

void Armor::addDamage(float amount) {
    // A NaN would stay in the hit points for ever.
    if (m_destroyed || !serverGame() || !std::isfinite(amount)) return;
    const float left = m_hitPoints - amount;
    const float next = left > c_armorDestroyedHitPoints ? left : 0.0f;
    updateDamageState(next);
    m_hitPoints = next;
    noteReplicatedChange(m_owner);
}

// Destroyed armor comes back only when m_canBeRepairedAndDestroyed is set. The sum stops at the
// maximum: 90 plus 20 with a maximum of 100 gives 100.
void Armor::repair(float amount) {
    if ((m_destroyed && !m_canBeRepairedAndDestroyed) || !serverGame() || !std::isfinite(amount)) return;
    const float next = std::min(m_hitPoints + amount, m_maxHitPoints);
    updateDamageState(next);
    m_hitPoints = next;
    noteReplicatedChange(m_owner);
}

void Armor::setCollisionMaterial(int32_t material) {
    // Destroyed armor keeps the material it had at that moment, since updateDamageLevelEffects
    // later picks the effects of the wreck by it.
    if (m_destroyed) return;
    m_lastCollisionMaterial = material;
    // Material 12 replaces both records; material 40 replaces only the first and leaves the last
    // ground in place.
    if (material <= c_groundMaterialLimit) m_lastGroundMaterial = material;
    if (material == c_waterMaterial && (!ownerIsSoldier() || ownerIsSwimming())) m_pendingWaterContact = true;
}

void Armor::setLastAttacker(int32_t playerId) {
    // -1 stands for nobody, so damage without a known player does not wipe out the attacker
    // remembered so far.
    if (playerId == -1 || m_destroyed) return;
    m_lastAttacker = playerId;
    m_attackerMemoryTimer = c_attackerMemorySeconds;
}

void Armor::setHpLostWhileCriticalDamage(float value) {
    if (!m_destroyed) m_hpLostWhileCriticalDamage = value;
}

// A positive answer is stored and stays until the next update sets the flag afresh; a negative one
// is worked out again on each call.
bool Armor::isInWater() {
    if (m_inWater) return true;
    if (!m_owner || !geom::terrain) return false;
    const Vec3& p = m_owner->getPosition();
    if (p.y < geom::terrain->getWaterHeight(p.x, p.z)) {
        m_inWater = true;
        return true;
    }
    return false;
}

bool Armor::ownerIsSoldier() const {
    return m_owner && m_owner->m_template && m_owner->m_template->getClassId() == CID_SoldierTemplate;
}

// A soldier wading is not in water: only one whose body plays a swimming state is.
bool Armor::ownerIsSwimming() const {
    // The cast gives null for a missing owner as well as for one of another class, so both answer
    // false.
    const auto* soldier = dynamic_cast<const VDSoldier*>(m_owner);
    return soldier && soldier->isInSwimState();
}

IPhysicsNode* Armor::physicsNode() const {
    return m_owner ? queryAs<IPhysicsNode>(m_owner->m_physicsNode, IID_IPhysicsNode) : nullptr;
}

// Goes through the server game instead of calling addDamage, and does nothing without a game or an
// owner.
void Armor::takeDamage(float amount) {
    if (serverGame() && m_owner)
        serverGame()->damageObject(m_owner, amount, -1, -1, -1, Vec3(), -1, false, true);
}

void Armor::setLodDestroyed(bool destroyed) {
    if (!m_owner) return;
    // The search begins at the first child, so the owner itself is not considered.
    IObject* lod = findDescendantByClassId(m_owner->getFirstChild(), CID_LodObjectTemplate, c_noStopClass);
    auto* lodObject = lod ? queryAs<ILodObject>(lod, IID_ILodObject) : nullptr;
    ILodSelector* selector = lodObject ? lodObject->getLodSelector() : nullptr;
    // The class id check is what makes the static cast valid; a selector of another kind is left
    // as it is.
    if (selector && selector->getClassId() == static_cast<int32_t>(CID_DistCompareLodSelector2))
        static_cast<DistCompareLodSelector2*>(selector)->setDestroyed(destroyed);
}

// Expects m_hitPoints to hold the old value still. With a critical limit of 20, going from 50 to
// 15 sends the critical message, 15 to 10 sends nothing, and 10 to 30 sends the sound message.
void Armor::updateDamageState(float newHitPoints) {
    m_reportingDamageState = true;
    if (newHitPoints <= c_armorDestroyedHitPoints) {
        // Set before the message and the explosion, so an addDamage that comes back here during
        // either returns at once.
        m_destroyed = true;
        m_criticallyDamaged = true;
        // Counts only when an attacker is still remembered, and leaves soldiers out.
        if (armorKillCounter && m_lastAttacker != -1 && m_owner && m_owner->m_template && !ownerIsSoldier())
            armorKillCounter->countDestroyedTemplate(m_lastAttacker, m_owner->m_template->getId());
        setLodDestroyed(true);
        if (m_owner) m_owner->handleMessage(c_armorMessageDestroyed, 0);
        if (m_explosionDamage > c_armorDestroyedHitPoints && serverGame() && m_owner)
            serverGame()->handleExplosion(m_owner->getPosition(), m_explosionRadius, m_explosionMaterial,
                                             m_explosionDamage, m_lastAttacker, 0, -1, -1, m_explosionForce,
                                             m_owner, 1.0f, m_countTeamKill, 0);
    } else {
        // The old state is derived from the old hit points, not from the flags; exactly one of the
        // three cases below holds.
        const float old = m_hitPoints;
        const bool wasDestroyed = old <= c_armorDestroyedHitPoints;
        const bool wasCritical = !wasDestroyed && old <= m_criticalDamage;
        const bool wasSound = !wasDestroyed && !wasCritical;
        const bool critical = newHitPoints <= m_criticalDamage;
        if (wasDestroyed) setLodDestroyed(false);
        if ((wasSound || wasDestroyed) && critical) {
            if (m_owner) m_owner->handleMessage(c_armorMessageCritical, 0);
            m_destroyed = false;
            m_criticallyDamaged = true;
            // Lets updateDamageLevelEffects choose again after a wreck had fixed its effects.
            m_effectsFrozen = false;
        } else if ((wasCritical || wasDestroyed) && !critical) {
            if (m_owner) m_owner->handleMessage(c_armorMessageSound, 0);
            m_destroyed = false;
            m_criticallyDamaged = false;
            m_effectsFrozen = false;
        }
    }
    m_reportingDamageState = false;
}

bool Armor::update(float dt) {
    IPhysicsNode* node = physicsNode();
    const bool sleeping = node && node->isSleeping();
    const bool soldier = ownerIsSoldier();

    // A contact noted since the last update counts for this one. A sleeping body keeps the note,
    // so it stays in water without a fresh contact.
    m_inWater = m_pendingWaterContact;
    if (!sleeping) m_pendingWaterContact = false;

    if (m_owner && geom::terrain) {
        const Vec3& p = m_owner->getPosition();
        // With the owner at y 10 and m_deepWaterLevel 2, a water height above 8 counts as deep,
        // and deep water sets the plain water flag too.
        if (geom::terrain->getWaterHeight(p.x, p.z) > p.y - m_deepWaterLevel) {
            m_inWater = true;
            m_inDeepWater = true;
        } else {
            m_inDeepWater = false;
        }
    }

    // Destroyed armor takes no timed damage, and its timers stand still.
    if (!m_destroyed && serverGame()) {
        m_oneSecondAccumulator += dt;
        // Damage is scaled by the time gathered, so resetting to 0 loses nothing: ticks of 0.3
        // reach 1.2 on the fourth, and a rate of 5 then costs 6 points.
        if (m_oneSecondAccumulator >= 1.0f) {
            if (!soldier) {
                if (m_hitPoints <= m_criticalDamage && m_hpLostWhileCriticalDamage != 0.0f)
                    takeDamage(m_oneSecondAccumulator * m_hpLostWhileCriticalDamage);
                if (m_hpLostWhileUpSideDown > 0.01f) {
                    if (!node) {
                        VD_LOG_FATAL << "No physicsNodeComp!";
                    } else if ((m_collidedThisTick || sleeping) && m_owner && geom::terrain) {
                        const Mat4& t = m_owner->getTransform();
                        const Vec3 at = t.row(3);
                        const Vec3 up = t.row(1);
                        Vec3 normal;
                        const float ground = geom::terrain->getHeightAndNormal(at.x, at.z, normal);
                        // The ground must be less than two radii below the origin: at y 12 with
                        // radius 3, higher than 6.
                        if (ground > at.y - 2.0f * m_owner->getRadius()) {
                            // If the recorded highest point lies less than 0.1 above the ground,
                            // the tilt is measured against the slope, otherwise against the
                            // vertical. A limit of 0.3 means leaning by more than about 72.5
                            // degrees.
                            const bool upsideDown = ground + 0.1f > m_highestPointSinceContact
                                                        ? dot(up, normal) < 0.3f
                                                        : up.y < 0.3f;
                            if (upsideDown) takeDamage(m_oneSecondAccumulator * m_hpLostWhileUpSideDown);
                        }
                    }
                }
            }
            m_oneSecondAccumulator = 0.0f;
        }

        // The delay applies to each new stay, since leaving the water restores it. With a delay of
        // 1 and ticks of 0.5 the timer goes 0.5, 0, -0.5, so the first damage falls on the third
        // tick; after that the timer restarts from 1 second.
        if (m_inWater && m_damageFromWater) {
            m_waterDamageTimer -= dt;
            if (m_waterDamageTimer < 0.0f) {
                takeDamage(m_hpLostWhileDamageFromWater);
                m_waterDamageTimer = 1.0f;
            }
        } else {
            m_waterDamageTimer = m_waterDamageDelay;
        }
        // Runs on its own timer beside the one above, so deep water can cost both kinds of damage.
        if (m_inDeepWater && m_damageFromDeepWater) {
            m_deepWaterDamageTimer -= dt;
            if (m_deepWaterDamageTimer < 0.0f) {
                takeDamage(m_hpLostWhileDamageFromDeepWater);
                m_deepWaterDamageTimer = 1.0f;
            }
        } else {
            m_deepWaterDamageTimer = m_deepWaterDamageDelay;
        }
    }

    if (!m_effectsFrozen) updateDamageLevelEffects();

    // Each slot holds the time left after the slot before it ends, so only the head is counted
    // down. With 0.2 and 0.3 queued, a tick of 0.35 drops the head and takes the remaining 0.15
    // from the next, leaving 0.15.
    if (m_recentHead != m_recentTail) {
        m_recentColliderTimes[m_recentHead] -= dt;
        while (m_recentHead != m_recentTail && m_recentColliderTimes[m_recentHead] < 0.0f) {
            const float over = -m_recentColliderTimes[m_recentHead];
            m_recentHead = (m_recentHead + 1) % c_armorRecentColliderSlots;
            if (m_recentHead != m_recentTail) m_recentColliderTimes[m_recentHead] -= over;
        }
    }

    if (!m_collidedThisTick && m_owner)
        m_highestPointSinceContact = std::max(m_highestPointSinceContact, m_owner->getPosition().y);

    // A soldier thrown into the air keeps its attacker until it touches something again.
    if (!soldier || m_collidedThisTick) m_attackerMemoryTimer -= dt;
    if (m_attackerMemoryTimer < 0.0f) {
        m_attackerMemoryTimer = 0.0f;
        // Forgetting the attacker also returns the team-kill setting to its default for the next
        // one.
        m_lastAttacker = -1;
        m_countTeamKill = true;
    }

    // Cleared last, because the upside-down, highest-point and attacker steps above all read it.
    m_collidedThisTick = false;
    return true;
}

// Picks one record by key. With keys 20 and 50, hit points of 37.2 give key 38 and the record at
// 50, 20 gives the one at 20, and 60 finds none, so no effects run.
void Armor::updateDamageLevelEffects() {
    if (m_damageLevels->empty()) return;
    int32_t key;
    if (m_hitPoints > c_armorDestroyedHitPoints) {
        key = roundedUpKey(m_hitPoints);
    } else {
        // The choice for a wreck is made once, so its effects do not change if it later slides
        // into water.
        m_effectsFrozen = true;
        if (m_lastCollisionMaterial == -1) key = 0;
        else if (m_inWater) key = -1;
        else key = m_lastCollisionMaterial == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max()
                                                                                   : -m_lastCollisionMaterial;
    }

    const ArmorDamageLevel* record = nullptr;
    if (key >= 1) {
        const auto at = m_damageLevels->lower_bound(key);
        if (at != m_damageLevels->end()) record = at->second.get();
    } else {
        auto at = m_damageLevels->find(key);
        // A material without a record of its own falls back on key 0: material 7 looks for -7,
        // then 0.
        if (at == m_damageLevels->end()) at = m_damageLevels->find(0);
        if (at != m_damageLevels->end()) record = at->second.get();
    }
    // Compares records, not hit points, so running effects are restarted only when the level
    // changes. The pointer leads into the table, which therefore has to outlive its use here.
    if (record == m_currentDamageLevel) return;

    stopRunningEffects();
    if (record) startEffects(*record);
    m_currentDamageLevel = record;
}

// Effects are remembered by id and looked up among the owner's children, so one that has already
// gone is simply not found.
void Armor::stopRunningEffects() {
    if (m_owner) {
        for (int32_t i = 0; i < m_runningEffectCount; ++i)
            for (IObject* child = m_owner->getFirstChild(); child; child = child->m_nextSibling)
                if (child->m_id == m_runningEffects[i]) {
                    child->kill();
                    // Leaves the walk at once, so the sibling link of a killed child is not read.
                    break;
                }
    }
    m_runningEffectCount = 0;
}

void Armor::startEffects(const ArmorDamageLevel& level) {
    int32_t started = 0;
    // Templates and positions are paired by index; surplus entries in the longer list are ignored.
    const size_t count = std::min(level.templates.size(), level.positions.size());
    for (size_t i = 0; i < count && m_owner; ++i) {
        // Guards the fixed array of ids. Only effects really made take a slot, as a failed one is
        // skipped before the count goes up.
        if (started == c_armorMaxEffectsPerLevel) {
            VD_LOG_FATAL << "QRN: can't have more then 32 damage Effects on the same damage level";
            break;
        }
        IObjectTemplate* effectTemplate = level.templates[i];
        IObject* effect = effectTemplate ? effectTemplate->createObject() : nullptr;
        if (!effect) continue;
        m_runningEffects[started++] = effect->m_id;
        // Attached before its transform is set, since that is relative to the owner, and placed
        // before init runs.
        m_owner->addChild(effect);
        Mat4 relative = Mat4::identity();
        relative.m[3][0] = level.positions[i].x;
        relative.m[3][1] = level.positions[i].y;
        relative.m[3][2] = level.positions[i].z;
        effect->setRelativeTransform(relative);
        effect->init();
        effect->handleMessage(0, 0);
    }
    m_runningEffectCount = started;
}

void Armor::addRecentCollider(IObject* object) {
    if (!object) return;
    float queued = 0.0f;
    for (int32_t i = m_recentHead; i != m_recentTail; i = (i + 1) % c_armorRecentColliderSlots)
        queued += m_recentColliderTimes[i];
    m_recentColliders[m_recentTail] = object->m_id;
    // Stores only what is missing to one second after the entries ahead: with 0.2 and 0.3 queued
    // the new one gets 0.5 and so ends in 1 second. The max keeps rounding from making it
    // negative.
    m_recentColliderTimes[m_recentTail] = std::max(0.0f, 1.0f - queued);
    m_recentTail = (m_recentTail + 1) % c_armorRecentColliderSlots;
    // Equal head and tail mean an empty ring, so when the tail catches up the oldest entry is
    // dropped and one slot stays unused.
    if (m_recentTail == m_recentHead) m_recentHead = (m_recentHead + 1) % c_armorRecentColliderSlots;
}

// Compares stored ids, so a collider that has since been destroyed is not touched.
bool Armor::isRecentCollider(IObject* object) {
    if (!object) return false;
    for (int32_t i = m_recentHead; i != m_recentTail; i = (i + 1) % c_armorRecentColliderSlots)
        if (m_recentColliders[i] == object->m_id) return true;
    return false;
}

}  // namespace kesk::orn2::world
