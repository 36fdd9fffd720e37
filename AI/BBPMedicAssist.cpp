/*
 * Builds the plan with which a bot heals a target or itself. setTarget stores the target and
 * preferred weapon in the bot's row and raises the request; the build then resolves both sides,
 * chooses a weapon and strings together readying it, the approach, a release of the controls and a
 * firing loop. Healing itself, the bot skips everything between readying and firing. The finished
 * serial sits under a fire wrapper carrying the target's handle, which keepsPlan compares on later
 * requests. The plan's conditions point at variables in the bot's own list, so plan and variables
 * have to be kept or dropped together.
 */
#include "AI/BBPMedicAssist.h"

#include <new>
#include <vector>

#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/Weapon.h"
#include "AI/WeaponChoice.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace bbpmedicassist {
namespace {

// A mask of player-input bits as the statements take it: the low word, and the high word its sign fills.
struct Mask {
    // Widens the signed 32-bit mask to 64 bits in two words: 0x20 gives low 0x20 and high 0, while
    // a mask with bit 31 set gives a high word of all ones.
    explicit Mask(int32_t bits) : low(uint32_t(bits)), high(bits < 0 ? ~0u : 0u) {}
    uint32_t low;
    uint32_t high;
};

// The drive and look masks of the bot's control information; none without it.
struct Controls {
    explicit Controls(const Information& own) {
        const AIObjectPlugIn* plugIn =
            own.getObject() ? own.getObject()->getPlugIn(AIObjectPlugInType::ControlInfo) : nullptr;
        // Both masks have already been initialised to 0 by their member initialisers, so returning
        // here leaves a bot without control information with empty masks.
        if (!plugIn) return;
        const AITemplateControlInfo& controls = static_cast<const AIObjectControlInfo*>(plugIn)->getTemplate();
        drive = Mask(controls.getDriveControls());
        look = Mask(controls.getLookControls());
    }
    Mask drive{0};
    Mask look{0};
};

}  // namespace
}  // namespace bbpmedicassist

using bbpmedicassist::Mask;

BBPMedicAssist::BBPMedicAssist(int32_t behaviourId)
    : BBPPattern(behaviourId, "BBPMedicAssist"),
      m_targets(new (std::nothrow) uint32_t[getCapacity()]),
      m_preferred(new (std::nothrow) int32_t[getCapacity()]) {
    if (!m_targets || !m_preferred) VD_LOG_FATAL << "AI::Allocation failed";
}

BBPMedicAssist::~BBPMedicAssist() = default;

PlanGenerator* BBPMedicAssist::build(const std::string& generatorClass, uint8_t behaviourId) {
    if (generatorClass != "BBPMedicAssist") return nullptr;
    auto* made = new (std::nothrow) BBPMedicAssist(behaviourId);
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

void BBPMedicAssist::setTarget(uint32_t target, int32_t preferredWeapon, Bot* bot) {
    const int32_t row = rowOf(bot);
    if (row < 0) return;
    // Both cells are written before the request goes up, since the build and keepsPlan read them
    // from this row. A bot without a row gets neither the values nor the request.
    m_targets[row] = target;
    m_preferred[row] = preferredWeapon;
    requestPlan(bot);
}

uint32_t BBPMedicAssist::getTarget(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? c_noHandle : m_targets[row];
}

int32_t BBPMedicAssist::getPreferredWeapon(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? -1 : m_preferred[row];
}

// A root of another type casts to null and is replaced. The preferred weapon is not compared, so
// changing it alone leaves the running plan, and the weapon it was built with, in place.
bool BBPMedicAssist::keepsPlan(Bot* bot, BAPStatement* plan) {
    auto* wrapper = dynamic_cast<BAPIWFire*>(plan);
    return wrapper && wrapper->getTarget() == getTarget(bot);
}

// Releases steering and buttons but leaves the look alone, and beside that triggers the weapon's
// activation input. A weapon with no such input needs only the release; the test comes before the
// mask is formed, so no bit is taken from an empty binding.
BAPStatement* BBPMedicAssist::activation(const Weapon& weapon) const {
    const int32_t id = getBehaviourId();
    auto* release = make<BAPAResetControls>(true, false, true, id);
    const PlayerInputBinding activate = weapon.getTemplate().m_weaponActivate;
    if (activate.id == PlayerInputBinding::c_none) return release;
    auto* both = make<BAPCombinerParallel>(id);
    both->addStatement(release);
    const Mask mask(activate.bit());
    both->addStatement(make<BAPATrigger>(uint32_t(activate.id), make<BAPConTrue>(), make<BAPConFalse>(), mask.low,
                                         mask.high, id));
    return both;
}

// Gives the move that brings the bot within reach: path-finding to the object itself, or, for a
// unit whose template asks for no path-finding to it, a move to a fixed point behind it. Both end
// on the same condition, the target gone or within reach, so a target that disappears does not
// leave the bot walking.
BAPStatement* BBPMedicAssist::approach(Bot* bot, uint32_t t, Information& own, Information& target, float reach,
                                       float maxRange) const {
    const int32_t id = getBehaviourId();
    const bbpmedicassist::Controls controls(own);
    const AITemplateMobile& mobile = own.getMobile()->getSource().getTemplate();
    const float speed = mobile.m_maxSpeed;
    auto* stop = make<BAPConOr>();
    stop->addCondition(make<BAPConNot>(make<BAPConObjectExists>(t)));
    stop->addCondition(make<BAPConObjectDistance>(t, reach, false, false));
    // A target without unit knowledge cannot say it is reached without path-finding: it is walked to.
    const IPIUnit* unit = target.getUnit();
    if (!unit || !unit->getSource().getTemplate().m_useNoPathfindingToGetToObject)
        return make<BAPAMoveToObjectFinding>(bot, t, reach, speed, speed, stop, controls.drive.low,
                                             controls.drive.high, id, true, make<BAPConObjectMoved>(t, 0.5f * reach),
                                             0.0f);
    // The third row of the transform serves as the target's forward axis; only its x and z are
    // used, so a tilted target gives a shorter offset on the ground.
    const Vec3 at = target.getPosition();
    const Vec3 forward = target.getTransform().row(2);
    const IPIPhysical* physical = target.getPhysical();
    // With a maximum range of 5 and a radius of 1 the point lies 5 behind the target, inside the
    // reach of 0.9 * 5 + 1 = 5.5. A target at x 10, z 20 facing along +z then gives q = (10, 15).
    const float behind = maxRange + (physical ? physical->getRadius() : 0.0f) - 1.0f;
    const Vec2 p(at.x, at.z);
    const Vec2 q(p.x - forward.x * behind, p.y - forward.z * behind);
    // No reachable point on the way: the bot heads for the target itself.
    Vec2 r = p;
    Vec2 found;
    if (aiPathfinding && aiPathfinding->findValidOnLine(mobile.m_vehicleNumber, p, q, found)) r = found;
    // The points hold x and z only, so the height is passed as 0.
    return make<BAPAMoveToFinding>(bot, Vec3(r.x, 0.0f, r.y), speed, speed, stop, controls.drive.low,
                                   controls.drive.high, id, true, 0.0f);
}

BAPStatement* BBPMedicAssist::build(Bot* bot) {
    const int32_t id = getBehaviourId();
    const uint32_t t = getTarget(bot);
    Information* own = planworld::resolve(bot->getAIHandle());
    // Unit and mobile knowledge are required up front because approach reads the mobile template
    // without testing for it.
    if (!own || !own->getUnit() || !own->getMobile()) return nullptr;
    Information* target = planworld::resolve(t);
    if (!target) return nullptr;
    const float d = orn2::distance(target->getPosition(), own->getPosition());
    const IPIArmament* armament = own->getArmament();
    const IPIPhysical* targetPhysical = target->getPhysical();
    // Missing knowledge is passed on as null for the weapon list and -1 for the strength type. The
    // armament is used untested after the check below, which relies on a negative index whenever
    // no list was given.
    const int32_t w = chooseWeapon(armament ? &armament->getWeapons() : nullptr, getPreferredWeapon(bot), d,
                                   targetPhysical ? targetPhysical->getStrengthType() : -1, false, true);
    if (w < 0) {
        // The armament may list weapons the bot no longer carries.
        if (AIObject* object = own->getObject()) object->refreshPlugIns();
        return nullptr;
    }
    Weapon& weapon = *armament->getWeapon(w);
    const WeaponTemplate& weaponTemplate = weapon.getTemplate();
    const PlayerInputBinding fire = weaponTemplate.m_weaponFire;
    const Mask fireMask(fire.bit());
    BotScriptVariableList& variables = bot->getVariables();
    // Makes a new trigger at each call, so each place in a tree has a statement of its own.
    auto pull = [&] {
        return make<BAPATrigger>(uint32_t(fire.id), make<BAPConTrue>(), make<BAPConFalse>(), fireMask.low,
                                 fireMask.high, id);
    };
    auto* serial = make<BAPCombinerSerial>(id);
    serial->addStatement(activation(weapon));

    // The bot is its own target when both handles resolve to the same information. No approach,
    // look or distance test is needed; the loop runs on the health condition alone, and where the
    // magazine test forbids a shot the missing else branch does nothing.
    if (target == own) {
        BAPWeaponVariable* weaponVariable = createPlanVariable<Weapon*>(variables, &weapon);
        BAPIntVariable* count = createPlanVariable<int32_t>(variables, c_magazineCount);
        auto* shot = make<BAPFlowCIf>(make<BAPConNot>(make<BAPConWeaponMagAmmo>(weaponVariable, count, false)),
                                      pull(), nullptr, id, true);
        serial->addStatement(make<BAPFlowCWhile>(make<BAPConObjectHealth>(t, c_healthBelow), shot, id));
        return make<BAPIWFire>(t, false, false, uint32_t(w), uint32_t(-1), serial, id);
    }

    // Used both to end the approach and to keep the firing loop going, so the distance that stops
    // the move also satisfies the loop. The two have to stay the same value.
    const float reach =
        c_reachShare * weaponTemplate.m_maxRange + (targetPhysical ? targetPhysical->getRadius() : 0.0f);
    const IPIUnit* targetUnit = target->getUnit();
    // Stays false for a target without unit knowledge, not only for a vehicle that is taken.
    const bool notTaken = targetUnit && !targetUnit->getSource().isVehicleTaken();
    serial->addStatement(approach(bot, t, *own, *target, reach, weaponTemplate.m_maxRange));
    // Releases steering, look and buttons once the move has ended, before aiming starts.
    serial->addStatement(make<BAPAResetControls>(true, true, true, id));
    BAPWeaponVariable* weaponVariable = createPlanVariable<Weapon*>(variables, &weapon);
    BAPIntVariable* count = createPlanVariable<int32_t>(variables, c_magazineCount);
    const bbpmedicassist::Controls controls(*own);
    // Called twice below, once beside the trigger and once alone, so the two branches do not share
    // one statement. Its end condition is constantly false; the loop around it decides when
    // looking stops.
    auto look = [&] {
        return make<BAPALookAtObject>(bot, t, c_lookTolerance, make<BAPConFalse>(), controls.look.low,
                                      controls.look.high, id);
    };
    auto* aimAndFire = make<BAPCombinerParallel>(id);
    aimAndFire->addStatement(look());
    aimAndFire->addStatement(pull());
    auto* shot = make<BAPFlowCIf>(make<BAPConNot>(make<BAPConWeaponMagAmmo>(weaponVariable, count, false)),
                                  aimAndFire, look(), id, true);
    // All three must hold, so the loop ends when the target is gone, healed above 0.95 or out of
    // reach. The serial has no step after it: following a target that walked away takes a new
    // plan.
    auto* healing = make<BAPConAnd>();
    healing->addCondition(make<BAPConObjectExists>(t));
    healing->addCondition(make<BAPConObjectHealth>(t, c_healthBelow));
    healing->addCondition(make<BAPConObjectDistance>(t, reach, false, false));
    serial->addStatement(make<BAPFlowCWhile>(healing, shot, id));
    return make<BAPIWFire>(t, notTaken, false, uint32_t(w), uint32_t(-1), serial, id);
}

}  // namespace kesk::vd::ai
