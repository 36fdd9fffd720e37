// The soldier's fire plan around the firing block: the reset, weapon change and reload every plan starts with,
// then one of four ways to move (fire in place, walk to a position, close in, close in and take a firing
// position), all under the fire wrapper that names the target and weapon kind.
#include <cmath>

#include "AI/AIBotActionPlan/BAPAChangeWeapon.h"
#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPATurn.h"
#include "AI/AIBotActionPlan/BAPCConPrecision.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIBotActionPlan/BAPWrapper.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/BAPDebugger.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFireInfantery.h"
#include "AI/Bot.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"

namespace kesk::vd::ai {

namespace bbpfireinfanteryplan {
namespace {

// Serves both as the trigger's input number and as a bit position: 1u << 24 gives the mask
// 0x01000000. The number must stay below 32, since the trigger's second mask word is passed as 0.
constexpr uint32_t c_reloadKey = 24;
// Two neighbouring floats near five degrees: the look and the turn have always used one each.
constexpr float c_lookToleranceNear5 = 0.08726647f;
constexpr float c_turnToleranceNear5 = 0.08726646f;
// About 30 degrees in radians, the threshold given to the look deviation test that follows a
// finished approach.
constexpr float c_lookDeviation = 0.5235988f;
// Compared with a squared distance, so it stands for 5 units: a bot exactly 5 away from its
// position no longer gets a fresh one.
constexpr float c_closeRefreshSquared = 25.0f;

}  // namespace
}  // namespace bbpfireinfanteryplan

using namespace bbpfireinfanteryplan;

// Minimum range plus half the span, with that half capped at 50. Ranges 10 to 60 give 10 + 25 =
// 35, while 0 to 200 give 50 instead of 100. Two zero ranges, as for a plan without a weapon, give
// 0.
float BBPFireInfantery::preferredDistance(float minRange, float maxRange) {
    const float halfSpan = (maxRange - minRange) * 0.5f;
    // A half span of exactly 50 or one that is not a number is taken as it is.
    return minRange + (halfSpan > 50.0f ? 50.0f : halfSpan);
}

// Builds the plan as one tree and hands it to the caller without installing it on the bot. Null
// means no plan. Once a choice has been found, the bot's old plan and variables are gone even when
// null is returned, so a caller can't fall back on them.
BAPStatement* BBPFireInfantery::buildPlan(Bot* bot, bool lineOfFireFlag) {
    // The choice is used by reference from here on, so the firing position refreshed further down
    // is written back into the stored choice and not into a copy.
    InfanteryFireChoice* found = getChoice(bot);
    if (!found) return nullptr;
    InfanteryFireChoice& record = *found;
    const int32_t id = getBehaviourId();

    if (BAPDebugger* debugger = bot->getScriptDebugger()) debugger->reset();
    BotScriptVariableList& variables = bot->getVariables();
    clearBotScriptVariables(variables);
    bot->setPrecisionTime(aiTimer ? aiTimer->getTime() : 0.0f);
    // The pointer is nulled straight after the delete because several returns below leave without
    // a new plan, and the bot would otherwise keep a freed one.
    delete bot->getCurrentPlan();
    bot->setCurrentPlan(nullptr);

    Information* own = aiHandleTable ? aiHandleTable->resolve(bot->getAIHandle()) : nullptr;
    IPIArmament* armament = own ? own->getArmament() : nullptr;
    InformationPlugIn* control = own ? own->getPlugIn(InformationPlugInType::ControlInfo) : nullptr;
    // A null handle table also ends here, since it leaves own null. That is why the target can be
    // resolved below without testing the table again.
    if (!own || !armament || !own->getPhysical() || !control) return nullptr;
    const IPIMobile* mobile = own->getMobile();
    // Non-null exactly when mobile is, so later code tests mobile alone before it reads the
    // vehicle number.
    const AITemplateMobile* motion = mobile ? &mobile->getSource().getTemplate() : nullptr;
    const bool turnable = motion && motion->m_isTurnable;
    const orn2::Vec3 botPosition = own->getPosition();

    const uint32_t target = record.target;
    Information* targetInformation = aiHandleTable->resolve(target);
    InformationPlugIn* targetPhysical = targetInformation ? targetInformation->getPhysical() : nullptr;
    if (!targetPhysical) return nullptr;

    Weapon* weapon = nullptr;
    // An index of -1 names no weapon. The weapon then stays null, both ranges become 0 and the two
    // closing-in branches are skipped.
    if (record.weaponIndex != -1) {
        weapon = armament->getWeapon(record.weaponIndex);
        armament->getSource().setActiveWeapon(record.weaponIndex, int32_t(bot->getSide()));
    }
    const WeaponTemplate* ranges = weapon ? &weapon->getTemplate() : nullptr;
    const float minRange = ranges ? ranges->m_minRange : 0.0f;
    const float maxRange = ranges ? ranges->m_maxRange : 0.0f;
    // Used twice: as the reach for a refreshed firing position, and as the target distance at
    // which the approach gives way to the walk to that position.
    const float preferred = preferredDistance(minRange, maxRange);
    // Without a weapon there are no ranges to close in by, so such a plan only walks or fires in place.
    if (mobile && weapon && orn2::distanceSquared(botPosition, record.position) < c_closeRefreshSquared)
        findFiringPosition(botPosition, targetInformation->getPosition(), motion->m_vehicleNumber, record.position,
                           preferred);

    // The plan variables live in the bot's list, so they have to be created after that list was
    // cleared above.
    BAPWeaponVariable* weaponVariable = createPlanVariable<Weapon*>(variables, weapon);
    BAPUnsignedVariable* targetVariable = createPlanVariable<uint32_t>(variables, target);
    // This flag and the aim vector are shared: the aiming wrapper and the aiming conditions of the
    // firing position branch get the same two variables. Separate ones would cut the conditions
    // off from the wrapper.
    BAPBoolVariable* aimOk = createPlanVariable<bool>(variables, false);
    BAPVec3Variable* aimVector = createPlanVariable<orn2::Vec3>(variables, orn2::Vec3(0.0f, 1.0f, 0.0f));

    // No reload step is planned for a weapon that reloads itself or whose magazine count is
    // exactly 1.
    const bool reloads = weapon && !weapon->isAutoReload() && weapon->getMagazineCount() != 1;
    // This and the next lambda build new nodes on each call, so the reload at the start and the
    // one made while closing in have no node in common.
    auto emptyMagazine = [&] {
        return make<BAPConWeaponMagAmmo>(weaponVariable, createPlanVariable<int32_t>(variables, 0), false);
    };
    auto pressReload = [&] {
        return make<BAPATrigger>(c_reloadKey, make<BAPConTrue>(), make<BAPConFalse>(), 1u << c_reloadKey, 0u,
                                 id);
    };

    // A serial block, so the order of adding is the order of running: controls reset, weapon
    // change, reload, then the one movement or firing branch chosen below.
    auto* root = make<BAPCombinerSerial>(id);
    root->addStatement(make<BAPAResetControls>(true, false, true, id));
    // A weapon without an activation input gets no change step, as there would be nothing to press
    // for it.
    if (weapon && ranges->m_weaponActivate.id != PlayerInputBinding::c_none)
        root->addStatement(make<BAPAChangeWeapon>(bot, record.weaponIndex, id));
    // There is no else statement, so a magazine that still holds rounds goes straight on to the
    // next step.
    if (reloads) root->addStatement(make<BAPFlowCIf>(emptyMagazine(), pressReload(), nullptr, id, false));

    const AITemplateControlInfo& controls = static_cast<IPIControlInfo*>(control)->getSource().getTemplate();
    const int32_t driveMask = controls.getDriveControls();
    const int32_t aimMask = controls.getAimControls();
    // A choice with a fire count of 0, as the stage set-ups write for pure moves, still uses its
    // weapon for ranges and reloading but gets no firing block.
    const bool fires = weapon && record.fireCount != 0;
    // The block is built on demand, and the branch taken asks for it at most once, so none is made
    // and then dropped. It yields null when the plan doesn't fire.
    auto firingBlock = [&]() -> BAPStatement* {
        return fires ? buildFiringBlock(bot, record, weaponVariable, targetVariable, weapon, own, control,
                                        targetInformation, targetPhysical)
                     : nullptr;
    };
    const float maxSpeed = motion ? motion->m_maxSpeed : 0.0f;
    const uint32_t self = bot->getAIHandle();

    // Closing in with a firing position: moving and aiming run side by side. While the engage
    // condition holds the bot stands and shoots, otherwise it moves and looks at the target.
    if (mobile && weapon && record.moveTowardsTarget && record.useFiringPosition) {
        auto* engage = make<BAPConAnd>();
        // The band runs from the minimum range to nine tenths of the maximum: 10 and 100 give 10
        // to 90. The approach below is given the same upper limit, so both must change together.
        engage->addCondition(make<BAPConObjectDistance>(target, minRange, 0.9f * maxRange, true, false));
        if (fires) {
            // For a turnable bot only the pitch is tested here. Its yaw is tested in front of the
            // firing block, where a turn towards the target can correct it.
            if (turnable)
                engage->addCondition(make<BAPConSharedCondition>(
                    make<BAPConObjectValidPitchAiming>(target, self, aimOk, aimVector)));
            else
                engage->addCondition(make<BAPConObjectValidAiming>(target, self, aimOk, aimVector));
        }
        engage->addCondition(make<BAPConObjectLineOfFire>(target, lineOfFireFlag));
        // One engage condition serves three places: the original decides on stopping, and two
        // shares, negated, go to the approach and to the choice between looking and shooting.
        // Building it separately for each could let the bot stop and still not shoot.
        auto* engaged = make<BAPConSharedCondition>(engage);
        auto share = [&] {
            BAPConSharedCondition* copy = engaged->share();
            if (!copy) VD_LOG_FATAL << "AI::Allocation failed";
            return copy;
        };
        auto* approach = make<BAPAMoveToObjectFinding>(bot, target, 0.9f * maxRange, maxSpeed, 0.5f * maxSpeed,
                                                       make<BAPConFalse>(), uint32_t(driveMask), highHalf(driveMask),
                                                       id, false, make<BAPConNot>(share()), 1.1f * minRange);
        auto* toPosition = make<BAPAMoveToFinding>(bot, record.position, maxSpeed, maxSpeed, make<BAPConFalse>(),
                                                   uint32_t(driveMask), highHalf(driveMask), id, false, 0.0f);
        // A target that has come too close to the firing position leads to the end statement
        // instead of the walk. With a minimum range of 10 the limit is 1.5 * 10 + 1 = 16.
        auto* atPosition = make<BAPFlowCIf>(
            make<BAPConObjectDistanceToPoint>(record.position, target, 1.5f * minRange + 1.0f, true, false),
            make<BAPFlowCEnd>(id, 0, nullptr), toPosition, id, true);
        auto* nearEnough =
            make<BAPFlowCIf>(make<BAPConObjectDistance>(target, preferred, true, false), atPosition, approach, id, true);
        // The tests nest in this order: engaged resets the controls so that the bot stops, a
        // target within the preferred distance sends it to its firing position, and a farther one
        // starts the approach.
        auto* stopWhileEngaged =
            make<BAPFlowCIf>(engaged, make<BAPAResetControls>(true, false, false, id), nearEnough, id, true);
        BAPStatement* block = firingBlock();
        auto* look = make<BAPALookAtObject>(bot, target, c_lookToleranceNear5, make<BAPConFalse>(), uint32_t(aimMask),
                                            highHalf(aimMask), id);
        // Null for a plan that doesn't fire. The flow statements below then get a null branch, as
        // the reload step above has a null else.
        BAPStatement* shoot = block;
        if (turnable) {
            const int32_t turnMask = controls.m_driveTurnControl.bit();
            auto* turn = make<BAPATurnTowardsObject>(bot, target, c_turnToleranceNear5, make<BAPConFalse>(),
                                                     uint32_t(turnMask), highHalf(turnMask), id);
            // With the yaw right the block runs, otherwise the body turns. The turn uses the
            // drive's turn control, which the reset in the engaged state no longer steers.
            shoot = make<BAPFlowCIf>(make<BAPConObjectValidYawAiming>(target, self, aimOk, aimVector), block, turn,
                                     id, true);
        }
        auto* lookOrShoot = make<BAPFlowCIf>(make<BAPConNot>(share()), look, shoot, id, true);
        auto* moving = make<BAPCombinerParallel>(id, false);
        moving->addStatement(stopWhileEngaged);
        moving->addStatement(lookOrShoot);
        auto* aiming = make<BAPCombinerParallel>(id);
        // Runs beside the moving block instead of before it, so that the aim can follow the target
        // while the bot moves.
        aiming->addStatement(make<BAPWrapperAiming>(aimVector, aimOk, self, target, true));
        aiming->addStatement(moving);
        root->addStatement(aiming);
    } else if (mobile && weapon && record.moveTowardsTarget) {
        // Closing in without a firing position. There is no lower range limit here, the aiming
        // test uses no shared variables, and the line of fire counts only if the choice asks for
        // it.
        auto* engage = make<BAPConAnd>();
        engage->addCondition(make<BAPConObjectDistance>(target, 0.9f * maxRange, true, false));
        if (fires) engage->addCondition(make<BAPConObjectValidAiming>(target, nullptr, nullptr));
        if (record.checkLineOfFire) engage->addCondition(make<BAPConObjectLineOfFire>(target, lineOfFireFlag));
        auto* engaged = make<BAPConSharedCondition>(engage);
        BAPConSharedCondition* engagedToo = engaged->share();
        if (!engagedToo) VD_LOG_FATAL << "AI::Allocation failed";
        auto* closing = make<BAPCombinerParallel>(id);
        // Reloading goes on beside the walk. The else branch resets the reload key, so it doesn't
        // stay pressed once the magazine has rounds again.
        if (reloads)
            closing->addStatement(make<BAPFlowCIf>(emptyMagazine(), pressReload(),
                                                   make<BAPAResetControls>(c_reloadKey, id), id, true));
        // Both parts must hold: the time condition of 3 seconds and a target outside the view
        // frustum. A bot that still has the target in view therefore keeps approaching after that
        // time.
        auto* giveUp = make<BAPConAnd>();
        giveUp->addCondition(make<BAPConTime>(3.0f, true, true));
        giveUp->addCondition(make<BAPConNot>(make<BAPConObjectInsideFrustum>(target, 0)));
        auto* approach = make<BAPAMoveToObjectFinding>(bot, target, 0.9f * maxRange, maxSpeed, 0.5f * maxSpeed,
                                                       giveUp, uint32_t(driveMask), highHalf(driveMask), id, false,
                                                       make<BAPConNot>(engagedToo), 1.1f * minRange);
        auto* look = make<BAPALookAtObject>(bot, target, 0.0f, make<BAPConFalse>(), uint32_t(aimMask),
                                            highHalf(aimMask), id);
        // The condition measures the deviation of the very look statement it guards, so whoever
        // replaces one must replace both.
        auto* lookWhenOff =
            make<BAPFlowCIf>(make<BAPConNot>(make<BAPCConLookDeviation>(look, c_lookDeviation, false)), look,
                             nullptr, id, true);
        // Serial, so the look comes into play after the approach has ended.
        auto* walk = make<BAPCombinerSerial>(id);
        walk->addStatement(approach);
        walk->addStatement(lookWhenOff);
        closing->addStatement(walk);
        auto* stopped = make<BAPCombinerParallel>(id);
        stopped->addStatement(make<BAPAResetControls>(true, false, false, id));
        // Without a firing block the stopped branch holds the reset alone, and the bot simply
        // stands.
        if (BAPStatement* block = firingBlock()) stopped->addStatement(block);
        root->addStatement(make<BAPFlowCIf>(make<BAPConNot>(engaged), closing, stopped, id, true));
    } else if (mobile && !record.moveTowardsTarget && record.moveToPosition) {
        // Arrival is judged on the ground plane by x and z, within half the position radius: a
        // radius of 4 means 2 units.
        auto* arrived = make<BAPConPosition>(orn2::Vec2(record.position.x, record.position.z),
                                             0.5f * record.positionRadius);
        root->addStatement(make<BAPAMoveToFinding>(bot, record.position, maxSpeed, 0.5f * maxSpeed, arrived,
                                                   uint32_t(driveMask), highHalf(driveMask), id, false, 0.0f));
        // Added to the serial root after the walk, so firing starts once the bot has arrived.
        if (BAPStatement* block = firingBlock()) root->addStatement(block);
    } else if (BAPStatement* block = firingBlock()) {
        root->addStatement(block);
    } else {
        // Nothing to move to and nothing to fire. The root already holds the reset and perhaps
        // more, so the tree gets its owner, as a returned plan does, and is deleted here.
        root->setOwner(this);
        delete root;
        return nullptr;
    }

    // The wrapper becomes the top of the tree. Without a weapon the kind is given as all bits set,
    // so a kind of 0 isn't mistaken for none.
    auto* wrapper = make<BAPIWFire>(target, getFirstFlag(), record.fireWrapperFlag,
                                    weapon ? uint32_t(weapon->getKind()) : ~0u, ~0u, root, id);
    wrapper->setOwner(this);
    return wrapper;
}

}  // namespace kesk::vd::ai
