// The part of a soldier's fire plan that shoots: reload or cool down, aim, pull the trigger under the precision
// condition and count each shot that left the magazine, until the limit is reached or the target is dead.
#include <new>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPASoldierPose.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPATurn.h"
#include "AI/AIBotActionPlan/BAPBookkeeping.h"
#include "AI/AIBotActionPlan/BAPCConPrecision.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPConOpLessThan.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIBotActionPlan/BAPWrapper.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFireInfantery.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

namespace bbpfireinfanteryblock {
namespace {

// Five degrees in radians: 5 * pi / 180 = 0.0872665.
constexpr float c_turnTolerance = 0.08726646f;
// Serves both as an input id and as a bit number: 1u << 24 lies in the low half of the resource
// mask, so the reload trigger passes 0 for the high half.
constexpr uint32_t c_reloadInput = 24;

// A fire input a trigger may press; "no input" and unknown names leave the block aiming only.
bool isPressable(PlayerInputBinding input) { return input.id >= 0 && input.id < PlayerInputBinding::c_none; }

// True only for a bot that has the Mobile plug-in, whose object is the primary one and whose
// template can turn. A missing object or plug-in gives false, and the firing block is then built
// without a turn statement.
bool isTurning(const Information& bot) {
    if (!(bot.getPlugInMask() & (1u << uint32_t(InformationPlugInType::Mobile)))) return false;
    const AIObject* object = bot.getObject();
    const IPIMobile* mobile = bot.getMobile();
    return object && object->isPrimary() && mobile && mobile->getSource().getTemplate().m_isTurnable;
}

}  // namespace
}  // namespace bbpfireinfanteryblock

using namespace bbpfireinfanteryblock;

// Builds the tree from the inside out: a waiting branch and a firing branch, chosen by `mustWait`,
// with turning beside them where needed, all under the `goOn` test. The statements communicate
// through plan variables, so one variable must be handed to both its writer and its reader. The
// plug-ins are cast without a check: `controlPlugIn` must be the bot's control info and
// `targetPhysical` the target's physical plug-in, neither of them null.
BAPStatement* BBPFireInfantery::buildFiringBlock(Bot* bot, InfanteryFireChoice& record,
                                                 BAPVariable<Weapon*>* weaponVariable,
                                                 BAPVariable<uint32_t>* targetVariable, Weapon* weapon,
                                                 Information* botInformation, InformationPlugIn* controlPlugIn,
                                                 Information* targetInformation, InformationPlugIn* targetPhysical) {
    const int32_t id = getBehaviourId();
    BotScriptVariableList& variables = bot->getVariables();
    const WeaponTemplate& weaponTemplate = weapon->getTemplate();
    const PlayerInputBinding fireInput = weaponTemplate.m_weaponFire;
    const bool burst = weaponTemplate.m_burst;
    // An auto-reloading weapon, or one whose magazine count is 1, gets no reload statements.
    // `empty` then stays null, so each later use of the reload input or of `empty` has to stay
    // behind this flag.
    const bool reloadNeeded = !weapon->isAutoReload() && weapon->getMagazineCount() != 1;
    const AITemplateControlInfo& control = static_cast<IPIControlInfo*>(controlPlugIn)->getSource().getTemplate();
    // The masks stay signed because `highHalf` reads the sign: a mask with bit 31 set gets a high
    // half of all ones, any other gets 0.
    const int32_t aimMask = control.getAimControls();
    const int32_t lookMask = control.getLookControls();
    const uint32_t target = record.target;
    const float radius = precisionRadius(static_cast<IPIPhysical*>(targetPhysical)->getBoundingBox(),
                                         targetInformation->hasType(ITAir));

    auto* top = make<BAPCombinerParallel>(id, false);
    if (record.changePose) top->addStatement(make<BAPASoldierPose>(record.pose, make<BAPConTrue>(), make<BAPConFalse>(), id));

    // Counts up from 0 against `limit`. With a fireCount of 3 the test passes at 0, 1 and 2 and
    // fails at 3; with 0 it fails at once and nothing is fired.
    BAPIntVariable* shots = createPlanVariable<int32_t>(variables, 0);
    BAPIntVariable* limit = createPlanVariable<int32_t>(variables, record.fireCount);
    auto* goOn = make<BAPConAnd>();
    goOn->addCondition(createPlanLessThan<int32_t>(nullptr, shots, nullptr, limit));
    goOn->addCondition(make<BAPConNot>(make<BAPConObjectHealth>(target, 0.0f)));

    // A weapon that needs no reload and cannot overheat leaves this Or without conditions, so the
    // firing branch is reached only because an empty Or does not hold.
    auto* mustWait = make<BAPConOr>();
    BAPConSharedCondition* empty = nullptr;
    if (reloadNeeded) {
        BAPIntVariable* zero = createPlanVariable<int32_t>(variables, 0);
        // Wrapped as a shared condition because the same test is needed twice: here to enter the
        // waiting branch and again inside it around the reload key.
        empty = make<BAPConSharedCondition>(make<BAPConWeaponMagAmmo>(weaponVariable, zero, false));
        mustWait->addCondition(empty);
    }
    if (weapon->canOverheat()) mustWait->addCondition(make<BAPConNot>(make<BAPConWeaponHeat>(weaponVariable, 0.8f, 0.5f)));

    auto* reload = make<BAPCombinerParallel>(id);
    if (reloadNeeded) {
        // The waiting branch is also entered by a hot weapon that still has rounds. This second
        // test keeps the reload key from being pressed in that case.
        BAPConSharedCondition* stillEmpty = empty->share();
        if (!stillEmpty) VD_LOG_FATAL << "AI::Allocation failed";
        auto* press = make<BAPATrigger>(c_reloadInput, make<BAPConTrue>(), make<BAPConFalse>(), 1u << c_reloadInput,
                                        0u, id);
        reload->addStatement(make<BAPFlowCIf>(stillEmpty, press, nullptr, id, true));
    }
    // Lets go of the fire input while waiting, so that a trigger held by the firing branch does
    // not stay down through the reload or the cooling.
    reload->addStatement(make<BAPAResetControls>(uint32_t(fireInput.id), id));
    // While waiting the bot only keeps looking at the target, with the look controls; the aim
    // controls are used in the firing branch.
    reload->addStatement(make<BAPALookAtObject>(bot, target, 0.0f, make<BAPConFalse>(), uint32_t(lookMask),
                                                highHalf(lookMask), id));

    // The order matters: the magazine is read into `rounds`, then the shot is fired, then it is
    // counted. Read any later, the snapshot could already include the shot, and the trigger would
    // not notice the change.
    auto* firing = make<BAPCombinerSerial>(id);
    BAPIntVariable* rounds = createPlanVariable<int32_t>(variables, 0);
    firing->addStatement(make<BAPWrapperWeapon>(BAPWrapperWeapon::c_magazineRounds, rounds, weaponVariable, false));
    auto* fire = make<BAPCombinerParallel>(id, false);
    // Releases the reload key that the waiting branch may have left pressed.
    if (reloadNeeded) fire->addStatement(make<BAPWrapperFinished>(make<BAPAResetControls>(c_reloadInput, id), false));
    BAPAAimAt* aim = nullptr;
    if (record.aimAtPoint) {
        BAPVec3Variable* point = createPlanVariable<orn2::Vec3>(variables, record.aimPoint);
        aim = make<BAPAAimAtPoint>(bot, point, orn2::Vec3(0.0f, 0.0f, 0.0f), make<BAPConFalse>(), uint32_t(aimMask),
                                   highHalf(aimMask), id, nullptr, nullptr);
    } else {
        aim = make<BAPAAimAtObject>(bot, target, orn2::Vec3(0.0f, 0.0f, 0.0f), make<BAPConFalse>(), uint32_t(aimMask),
                                    highHalf(aimMask), id, false, nullptr, nullptr);
    }
    // `precise` below is given this same aim statement, so the trigger is judged by the aim that
    // runs beside it; the two must stay in one tree.
    fire->addStatement(aim);
    BAPIntVariable* triggerZero = createPlanVariable<int32_t>(variables, 0);
    if (isPressable(fireInput)) {
        auto* precise = make<BAPCConPrecision>(target, aim, radius, !burst);
        const int32_t fireMask = fireInput.bit();
        const uint32_t input = uint32_t(fireInput.id);
        // Done once the magazine changed since the snapshot, or as soon as it is empty.
        auto* stop = make<BAPConOr>();
        // With 30 rounds in the snapshot, the first shot leaves 29 and ends the trigger. A
        // magazine already at 0 can't change by firing, which is why the second condition is
        // needed.
        stop->addCondition(make<BAPConWeaponMagAmmo>(weaponVariable, rounds, true));
        stop->addCondition(make<BAPConWeaponMagAmmo>(weaponVariable, triggerZero, false));
        if (burst)
            fire->addStatement(make<BAPATriggerContinously>(input, precise, nullptr, stop, uint32_t(fireMask),
                                                            highHalf(fireMask), id));
        else
            fire->addStatement(make<BAPATrigger>(input, precise, stop, uint32_t(fireMask), highHalf(fireMask), id));
    }
    firing->addStatement(fire);

    auto* after = make<BAPCombinerParallel>(id, false);
    BAPIntVariable* afterZero = createPlanVariable<int32_t>(variables, 0);
    BAPIntVariable* amount = createPlanVariable<int32_t>(variables, 1);
    auto* count = make<BAPCombinerParallel>(id);
    count->addStatement(make<BAPANotifyBot>(0u, amount, targetVariable));
    BAPIntVariable* one = createPlanVariable<int32_t>(variables, 1);
    // Writes the sum back into `shots`, the variable `goOn` compares with the limit; a separate
    // variable here would let the bot fire without end.
    count->addStatement(make<BAPAEvaluate>(createPlanAddition(shots, shots, one)));
    after->addStatement(
        make<BAPFlowCIf>(make<BAPConNot>(make<BAPConWeaponMagAmmo>(weaponVariable, afterZero, false)), count, nullptr,
                         id, true));
    after->addStatement(make<BAPAResetControls>(false, true, true, id));
    firing->addStatement(after);

    BAPStatement* body = make<BAPFlowCIf>(mustWait, reload, firing, id, true);
    // Turning runs beside the whole body, so a turnable bot keeps facing its target while it
    // reloads or cools down as well as while it fires.
    if (isTurning(*botInformation)) {
        auto* turning = make<BAPCombinerParallel>(id);
        const int32_t turnMask = control.m_driveTurnControl.bit();
        turning->addStatement(make<BAPATurnTowardsObject>(bot, target, c_turnTolerance, make<BAPConFalse>(),
                                                          uint32_t(turnMask), highHalf(turnMask), id));
        turning->addStatement(body);
        body = turning;
    }
    // The test encloses waiting and firing alike, so a bot whose limit is reached or whose target
    // is dead ends the plan without reloading first.
    top->addStatement(make<BAPFlowCIf>(goOn, body, make<BAPFlowCEnd>(id, 0, nullptr), id, true));
    return top;
}

}  // namespace kesk::vd::ai
