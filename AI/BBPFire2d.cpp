/*
 * Turns the fire request stored by setTarget into a plan. generatePlan resolves the bot's unit and
 * the target, has chooseWeapon settle the weapon and works out the engagement mode. It then hands
 * back the plan already running for that target and mode, or builds a new one through
 * buildApproach or buildFireTree. Both builders take the armament, control and physical parts for
 * granted, so the checks at the top of generatePlan must come before them.
 */
#include "AI/BBPFire2d.h"

#include <new>

#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/Weapon.h"
#include "AI/WeaponChoice.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace bbpfire2d {
namespace {

constexpr int32_t c_approach = 0;
constexpr int32_t c_inSight = 1;
constexpr int32_t c_lineOfFire = 2;
constexpr int32_t c_giveUp = 3;
constexpr float c_lookTolerance = 0.03490658f;


}  // namespace
}  // namespace bbpfire2d

BBPFire2d::BBPFire2d(int32_t behaviourId) : BBPFire2d(behaviourId, "BBPFire2d", Pointing::Aim) {}

// One fallback byte for each of the getCapacity() rows; the trailing () sets them to false, so a
// row reads false until setTarget writes it. The nothrow form gives null in place of an exception,
// which is what the test below looks at.
BBPFire2d::BBPFire2d(int32_t behaviourId, const char* builder, Pointing pointing)
    : BBPFire(behaviourId, builder), m_pointing(pointing), m_aimFallback(new (std::nothrow) bool[getCapacity()]()) {
    if (!m_aimFallback) VD_LOG_FATAL << "AI::Allocation failed";
}

BBPFire2d::~BBPFire2d() = default;

void BBPFire2d::setTarget(Bot* bot, uint32_t target, int32_t weaponIndex, bool firstFlag, bool secondFlag,
                          bool aimFallback) {
    store(bot, target, weaponIndex);
    const int32_t row = rowOf(bot);
    if (row >= 0) m_aimFallback[row] = aimFallback;
    storeFlags(firstFlag, secondFlag);
}

bool BBPFire2d::getAimFallback(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row >= 0 && m_aimFallback[row];
}

BAPStatement* BBPFire2d::generatePlan(Bot* bot) {
    using namespace bbpfire2d;
    if (!bot) return nullptr;
    // Without a request the shared frame releases the plan and keeps the variables.
    if (!isPlanRequested(bot)) return BBPPattern::generatePlan(bot);
    bot->resetInputs(true, false, true);

    Information* own = resolveInformation(bot->getAIHandle());
    const uint32_t targetHandle = getTarget(bot);
    Information* target = resolveInformation(targetHandle);
    IPIArmament* armament = own ? own->getArmament() : nullptr;
    IPIPhysical* targetPhysical = target ? target->getPhysical() : nullptr;
    // Both builders follow the control plug-in without a test, and the fire tree reads the
    // target's physical part, so this exit has to stay ahead of them.
    if (!armament || !own->getPlugIn(InformationPlugInType::ControlInfo) || !targetPhysical) return nullptr;

    const float dist0 = orn2::distance(own->getPosition(), target->getPosition());
    const int32_t index = chooseWeapon(&armament->getWeapons(), getWeaponIndex(bot), dist0,
                                       targetPhysical->getStrengthType(), false, false);
    Weapon* weapon = armament->getWeapon(index);
    if (!weapon) {
        if (AIObject* object = own->getObject()) object->refreshPlugIns();
        return nullptr;
    }
    // Comes before the reuse test, so a call that keeps the running plan still makes the chosen
    // weapon active for the bot's side.
    armament->getSource().setActiveWeapon(index, int32_t(bot->getSide()));

    const bool mobile = own->getMobile() != nullptr;
    const float dist = orn2::distance(own->getPosition(), target->getPosition());
    // Not a number counts as in range.
    const bool inRange = !(double(dist) > 0.95 * double(weapon->getTemplate().m_maxRange));
    MemoryEntry* record = bot->getMemoryEntry(targetHandle);
    // This start value holds unless the target is in range. With a maxRange of 200 the limit is
    // 190: a target seen at 195 leaves a mobile unit at 0 and a fixed gun at 3. The line of fire
    // is tried last, for a target with no memory entry or a lost one.
    int32_t mode = mobile ? c_approach : c_giveUp;
    if (inRange && m_pointing == Pointing::Look) {
        mode = c_inSight;
    } else if (inRange && record && !record->lost) {
        mode = c_inSight;
    } else if (inRange && hasOpenLine(*own, *target, record, *weapon)) {
        mode = c_lineOfFire;
    }

    // A plan to be kept must be returned ahead of releaseForBuild, which clears the way for a new
    // one.
    if (BAPIWFire* running = runningFirePlan(bot, targetHandle, mode)) return running;
    releaseForBuild(bot);
    BotScriptVariableList& variables = bot->getVariables();

    BAPWeaponVariable* weaponVariable = createPlanVariable<Weapon*>(variables, weapon);
    BAPUnsignedVariable* targetVariable = createPlanVariable<uint32_t>(variables, targetHandle);
    BAPStatement* body = nullptr;
    // No plan is built here, so mode 3 never reaches the wrapper below. A target without a memory
    // entry is first reported at a zero position to get one to mark; the lookup after it can still
    // come back empty, hence the second test.
    if (mode == c_giveUp) {
        if (!record) {
            bot->reportSighting(targetHandle, Vec3(), -1, target);
            record = bot->getMemoryEntry(targetHandle);
        }
        if (record) {
            record->engagement = -100;
            record->flag = true;
        }
        return nullptr;
    }
    body = mode == c_approach ? buildApproach(bot, *own, *target, *weapon, dist)
                              : buildFireTree(bot, *own, *target, *weapon, index, weaponVariable, targetVariable);
    auto* root = make<BAPIWFire>(targetHandle, getFirstFlag(), false, uint32_t(index), ~0u, body, getBehaviourId());
    // The next call's reuse test goes by this mode, so it has to be written before the plan is
    // handed out.
    root->m_fireMode = mode;
    root->setOwner(this);
    return root;
}

// Drives and looks side by side. The look's end condition is never true, so reaching the tolerance
// does not finish it.
BAPStatement* BBPFire2d::buildApproach(Bot* bot, Information& own, Information& target, const Weapon& weapon,
                                       float dist) {
    using namespace bbpfire2d;
    const int32_t id = getBehaviourId();
    const int32_t lookMask =
        static_cast<IPIControlInfo*>(own.getPlugIn(InformationPlugInType::ControlInfo))->getSource().getTemplate()
            .getLookControls();
    auto* approach = make<BAPCombinerParallel>(id);
    approach->addStatement(approachMove(bot, own, target, weapon.getTemplate(), dist));
    approach->addStatement(make<BAPALookAtObject>(bot, getTarget(bot), c_lookTolerance, make<BAPConFalse>(),
                                                  uint32_t(lookMask), highHalf(lookMask), id));
    return approach;
}

}  // namespace kesk::vd::ai
