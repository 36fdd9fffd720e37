/*
 * Runs the statement inside an info wrapper and, when the wrapper marks fire, may settle the shot
 * by a random draw instead of a projectile. The target and its bot are looked up first, then the
 * wrapped statement runs, then the shot is considered. The current weapon is switched to simulated
 * or real on each such pass, and a simulated shot goes on only while the fire input is held and
 * the weapon is ready. Shots are tallied in the shooter's memory entry for the target, and a hit
 * also reaches the target's bot as damage and a fire event.
 */
#include "AI/AIPlanInterpreter/EntryInfoWrapper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIBotActionPlan/BAPRun.h"
#include "AI/AICollisionHandler.h"
#include "AI/AIFireEvent.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/IAISettings.h"
#include "AI/IAITimer.h"
#include "AI/IBotManager.h"
#include "AI/Information.h"
#include "AI/MemoryEntry.h"
#include "AI/VDEnvironment.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Io/Input/PlayerInput.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace entryinfowrapper {
namespace {

constexpr float c_luckyDraw = 0.9f;
// Stands in for a defence of 0 or one that cannot be looked up, which keeps the strength ratio
// from dividing by 0.
constexpr float c_noDefence = 0.5f;
constexpr float c_ratioScale = 0.1f;
constexpr float c_navalShare = 0.2f;
constexpr float c_missSpread = 4.0f;
constexpr float c_airMiss = 3.0f;
constexpr float c_pi = 3.1415927f;
constexpr float c_halfPi = 1.5707964f;
constexpr uint32_t c_noProjectile = 0;

// The fire input is held: its bit present and its value not 0.
bool triggerHeld(const Bot& bot, const WeaponTemplate& weapon) {
    const int32_t f = weapon.m_weaponFire.id;
    const PlayerInput* input = bot.getPlayerInput();
    // The fire id indexes the input values directly, so a weapon with an id outside 0 to 54 counts
    // as not held.
    if (!input || f < 0 || f > 54) return false;
    return input->isInputSet(uint32_t(f)) && input->m_values[f] != 0.0f;
}

// What the target's unit withstands of the shooter's strength type; a type outside the table or no unit
// withstands as little as a zero entry does.
float defenceOf(const Information& target, int32_t shooterType) {
    // The target must have an object; execute checks that before it gets here.
    const AIObjectUnit* unit = target.getObject()->getUnit();
    if (!unit || shooterType < 0 || uint32_t(shooterType) >= c_combatStrengthTypeCount) return c_noDefence;
    const float defence = float(unit->getTemplate().m_battleStrength[size_t(shooterType)]);
    return defence == 0.0f ? c_noDefence : defence;
}

Vec3 towards(const Vec3& from, const Vec3& to) {
    Vec3 u(to.x - from.x, to.y - from.y, to.z - from.z);
    u.normalize();
    return u;
}

// Books one simulated shot of the bot's current weapon at the target's bot.
void simulateShot(Bot& bot, Information& own, Information& target, uint32_t targetHandle, Bot* targetBot) {
    // Relies on the caller having checked that both records have an object.
    AIObject& shooter = *own.getObject();
    const AIObjectArmament* armament = shooter.getArmament();
    // No armament and no weapon chosen both come out as -1 and end without a shot.
    const int32_t index = armament ? armament->getCurrentWeaponIndex() : -1;
    Weapon* weapon = index < 0 ? nullptr : armament->getWeapon(index);
    if (!weapon) return;
    const WeaponTemplate& weaponTemplate = weapon->getTemplate();
    // Clearing the flag matters as much as setting it: a weapon simulated against one target must
    // fire for real again once any of these cases applies.
    if (!targetBot || own.hasType(ITAir) || targetBot->getLodLevel() == BLLFull || weaponTemplate.m_indirect) {
        weapon->setSimulated(false);
        return;
    }
    // Set before the trigger is tested, so the weapon is already in this mode when the fire input
    // is next pressed.
    weapon->setSimulated(true);
    if (!triggerHeld(bot, weaponTemplate) || !weapon->isReadyToFire()) return;

    AIObject& targetObject = *target.getObject();
    const AIObjectPhysical* shooterPhysical = shooter.getPhysical();
    AIObjectPhysical* targetPhysical = targetObject.getPhysical();
    const float defence = defenceOf(target, shooterPhysical ? shooterPhysical->getStrengthType() : -1);
    const float damage =
        targetPhysical ? float(weaponTemplate.getStrength(CombatStrengthType(targetPhysical->getStrengthType())))
                       : 0.0f;
    const float ratio = damage / defence * c_ratioScale;

    MemoryEntry* record = bot.getMemoryEntry(targetHandle);
    // The tallies have a fixed number of slots; a weapon index beyond them still shoots but is not
    // counted per weapon.
    const bool inSlots = size_t(index) < std::size(MemoryEntry{}.fired);
    float v = 0.0f;
    float r = 0.0f;
    // Without a memory entry v and r both stay 0, so the shot misses. That is why the hit branch
    // can use the record without testing it.
    if (record) {
        record->flag = true;
        ++record->engagement;
        if (inSlots) record->fired[index] += damage;
        r = orn2::globalRandom.uniform();
        const float skill = aiSettings ? aiSettings->getBotSkill() : 0.0f;
        // Skill scales the ratio between one half and the whole. With ratio 0.8 and a draw of 0.3,
        // skill 1 leaves 0.5 and skill 0 leaves 0.1; what is left over also sets the damage.
        v = (skill * 0.5f + 0.5f) * ratio - r;
    }
    // A weapon of no strength against the target misses whatever the draw.
    const bool hit = damage > 0.0f && (v > 0.0f || r > c_luckyDraw);

    const Vec3 t = target.getPosition();
    const Vec3 s = shooter.getPosition();
    const float now = aiTimer ? aiTimer->getTime() : 0.0f;
    Vec3 p = t;
    bool impact = true;
    if (hit) {
        const float maxHealth = targetPhysical ? targetPhysical->getMaxHealth() : 0.0f;
        // With a maximum health of 100 and v = 0.1 this is 20, while a naval target takes 2. A
        // lucky hit can have v below 0: its negative amount is not booked, except that the naval
        // floor raises it to 1.
        float amount = maxHealth * 2.0f * v;
        if (target.hasType(ITNaval)) amount = std::max(maxHealth * c_navalShare * v, 1.0f);
        if (amount > 0.0f && botManager) botManager->addDamage(amount, targetBot->getBotIndex(), bot.getBotIndex());
        ++record->hits;
        if (inSlots) record->hit[index] += damage;
        std::array<float, c_combatStrengthTypeCount> values{};
        const AIObjectUnit* unit = shooter.getUnit();
        if (unit)
            std::transform(unit->getTemplate().m_battleStrength.begin(), unit->getTemplate().m_battleStrength.end(),
                           values.begin(), [](int32_t x) { return float(x); });
        if (AIFireEvent* event =
                AIFireEvent::create(s, t, unit ? values.data() : nullptr, unit ? c_combatStrengthTypeCount : 0,
                                    true, now, 1.0f))
            targetBot->addFireEvent(event, bot.getAIHandle());
        // Places the impact on the side facing the shooter, one radius out from the target's
        // position.
        const Vec3 u = towards(t, s);
        const float radius = targetPhysical ? targetPhysical->getRadius() : 0.0f;
        p = Vec3(t.x + u.x * radius, t.y + u.y * radius, t.z + u.z * radius);
    } else {
        // Up to a quarter turn either way about the vertical, applied to the direction from target
        // to shooter, so a miss lands beside or in front of the target. An angle of 0 and a spread
        // of 2 put it 2 units towards the shooter.
        const float a = std::clamp(orn2::globalRandom.uniform() * c_pi - c_halfPi, -1000.0f, 1000.0f);
        const Vec3 u = towards(t, s);
        const float spread = orn2::globalRandom.uniform() * c_missSpread;
        const float c = std::cos(a), sn = std::sin(a);
        p = Vec3(t.x + (c * u.x - sn * u.z) * spread, t.y + u.y * spread, t.z + (sn * u.x + c * u.z) * spread);
        const float h = vdEnvironment ? vdEnvironment->getHeight(p.x, p.z) : 0.0f;
        // A miss more than 3 above the ground strikes nothing and reports no impact; a lower one
        // is put on the ground. At height 10, ground at 6 gives none and ground at 8 moves the
        // point down to 8.
        if (h + c_airMiss < p.y) impact = false;
        else p.y = h;
    }
    // Neither the weapon template nor the physical plug-in keep an effect or material of their own: the impact
    // goes out with the ground's material for a miss and none for a hit.
    if (impact && vdEnvironment)
        vdEnvironment->reportImpact(p, 0, hit ? 0 : vdEnvironment->getMaterial(p.x, p.z));

    // Reached by hits and misses alike, and both calls are given the target's position, not the
    // scattered impact point.
    if (!aiCollisionHandler) return;
    const AIPlayerRef* ref = bot.getPlayerRef();
    orn2::world::IPlayer* player = ref ? ref->getPlayer() : nullptr;
    aiCollisionHandler->onProjectileImpact(bot.getPlayerId(), c_noProjectile, t);
    aiCollisionHandler->warnBotsNearShot(player, &shooter, t, bot.getPlayerId());
}

}  // namespace
}  // namespace entryinfowrapper

bool EntryInfoWrapper::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    auto* wrapper = dynamic_cast<BAPInfoWrapper*>(statement);
    if (!wrapper) {
        *ok = false;
        *finished = true;
        return true;
    }
    // Any other kind of wrapper is transparent: ok, finished and the result are those of the
    // wrapped statement.
    if (wrapper->getInfoKind() != BAPInfoWrapper::c_fire)
        return runStatement(wrapper->getWrapped(), bot, ok, finished);
    // The unchecked cast rests on the kind just tested, which marks the wrapper as a BAPIWFire.
    const auto* fire = static_cast<const BAPIWFire*>(wrapper);
    Information* target = bapmove::resolve(fire->getTarget());
    if (!target || !target->getObject()) {
        *ok = false;
        *finished = true;
        return true;
    }
    // Without a bot manager this is null, and simulateShot then leaves the weapon firing for real.
    Bot* targetBot = botManager ? botManager->getBotByAIObject(target->getObject()) : nullptr;
    // Runs before the simulation, which reads the fire input as the wrapped statement leaves it.
    const bool result = runStatement(wrapper->getWrapped(), bot, ok, finished);
    Information* own = bot ? bapmove::resolve(bot->getAIHandle()) : nullptr;
    // The simulation does not touch ok or finished, so the step ends just as the wrapped statement
    // decided.
    if (own && own->getObject()) entryinfowrapper::simulateShot(*bot, *own, *target, fire->getTarget(), targetBot);
    return result;
}

}  // namespace kesk::vd::ai
