/*
 * Plans the driving for a vehicle whose weapon sits on its first part. generatePlan follows the
 * chain from vehicle to part to weapon, works out a mode and a too-close flag, and keeps the
 * running plan if target, mode and flag all match. Otherwise it builds one of three bodies: an
 * approach, a drive to a back-off point, or a firing position that keeps checking the gun's aim.
 * The body builders rely on the mobile and control checks made at the start of generatePlan.
 */
#include "AI/BBPFire2dDriver.h"

#include <new>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPATurn.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIBotActionPlan/BAPWrapper.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFireInfantery.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/Weapon.h"
#include "AI/WeaponChoice.h"
#include "AI/WeaponTemplate.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace bbpfire2ddriver {
namespace {

// There is no give-up mode: generatePlan turns away a vehicle that cannot drive before it works
// out a mode.
constexpr int32_t c_approach = 0;
constexpr int32_t c_inSight = 1;
constexpr int32_t c_lineOfFire = 2;
constexpr float c_turnTolerance = 0.08726646f;

// Follows the plug-in untested; call it for a unit whose ControlInfo has been checked, as
// generatePlan does.
const AITemplateControlInfo& controlsOf(Information& own) {
    return static_cast<IPIControlInfo*>(own.getPlugIn(InformationPlugInType::ControlInfo))->getSource().getTemplate();
}
// Sign extension to 64 bits: a mask with bit 31 set, such as -2147483648, gives all ones, a mask
// of 5 gives 0.
uint32_t highHalf(int32_t mask) { return mask < 0 ? ~0u : 0u; }

}  // namespace
}  // namespace bbpfire2ddriver

BBPFire2dDriver::BBPFire2dDriver(int32_t behaviourId)
    : BBPFire(behaviourId, "BBPFire2dDriver"), m_ownFlags(makeRows<bool>()) {}

BBPFire2dDriver::~BBPFire2dDriver() = default;

void BBPFire2dDriver::setTarget(Bot* bot, uint32_t target, int32_t weaponIndex, bool firstFlag, bool secondFlag,
                                bool ownFlag) {
    store(bot, target, weaponIndex);
    const int32_t row = rowOf(bot);
    if (row >= 0) m_ownFlags[row] = ownFlag;
    storeFlags(firstFlag, secondFlag);
}

// With a minRange of 20 the search reaches out to 45, well past the 21 at which buildBackOff ends
// the drive. The + 5 keeps it past that limit for a minRange of 0 too, at 5 against 1.
int32_t BBPFire2dDriver::backOffPoint(const Vec3& botPosition, const Vec3& targetPosition, int32_t vehicleNumber,
                                      float minRange, Vec3& point) {
    return BBPFireInfantery::findFiringPosition(botPosition, targetPosition, vehicleNumber, point,
                                                2.0f * minRange + 5.0f);
}

BAPStatement* BBPFire2dDriver::generatePlan(Bot* bot) {
    using namespace bbpfire2ddriver;
    if (!bot) return nullptr;
    // Without a request the shared frame releases the plan and keeps the variables.
    if (!isPlanRequested(bot)) return BBPPattern::generatePlan(bot);
    bot->resetInputs(true, false, true);

    Information* own = resolveInformation(bot->getAIHandle());
    const uint32_t targetHandle = getTarget(bot);
    Information* target = resolveInformation(targetHandle);
    // A vehicle that cannot drive has no plan here; neither has a target of no strength type.
    if (!own || !target || !own->getMobile() || !own->getPlugIn(InformationPlugInType::ControlInfo) ||
        !target->getPhysical())
        return nullptr;

    // The weapon is reached from the vehicle through its first part and that part's handle for the
    // bot's side. A missing link has no exit of its own: it runs down to a null weapon, where the
    // vehicle's plug-ins are refreshed.
    AIObject* vehicle = own->getObject();
    int32_t walk = -1;
    AIObject* gunObject = vehicle ? vehicle->getFirstPart(walk) : nullptr;
    const uint32_t gun = gunObject ? gunObject->getInformationHandle(int32_t(bot->getSide())) : c_noHandle;
    Information* gunInformation = resolveInformation(gun);
    IPIArmament* armament = gunInformation ? gunInformation->getArmament() : nullptr;
    const float dist0 = orn2::distance(own->getPosition(), target->getPosition());
    const int32_t index = armament ? chooseWeapon(&armament->getWeapons(), getWeaponIndex(bot), dist0,
                                                  target->getPhysical()->getStrengthType(), false, false)
                                   : -1;
    Weapon* weapon = armament ? armament->getWeapon(index) : nullptr;
    if (!weapon) {
        if (vehicle) vehicle->refreshPlugIns();
        return nullptr;
    }

    // The weapon is used here for its ranges and its line of fire; unlike the gunner's builder,
    // this one does not make it active.
    const WeaponTemplate& ranges = weapon->getTemplate();
    const float dist = orn2::distance(own->getPosition(), target->getPosition());
    const bool tooClose = dist < ranges.m_minRange + 0.5f;
    MemoryEntry* record = bot->getMemoryEntry(targetHandle);
    // Range plays no part in the mode: a target in sight beyond the gun's reach is still 1, and
    // the move test in buildFirePosition brings the vehicle closer.
    int32_t mode = c_approach;
    if (record && !record->lost)
        mode = c_inSight;
    else if (hasOpenLine(*own, *target, record, *weapon))
        mode = c_lineOfFire;

    // The second flag of the wrapper is the too-close flag.
    BAPIWFire* running = runningFirePlan(bot, targetHandle, mode);
    // The flag belongs in this test because it picks the body. With a minRange of 20, a back-off
    // begun at 20.4 stops matching once the target is at 20.5, and the next requested call builds
    // a firing position instead.
    if (running && running->getFlagB() == tooClose) return running;
    releaseForBuild(bot);

    BAPStatement* body = nullptr;
    // Mode 0 goes first: without sight or line the vehicle gets the approach move even when the
    // target is too close.
    if (mode == c_approach)
        body = approachMove(bot, *own, *target, ranges, dist);
    else if (tooClose)
        body = buildBackOff(bot, *own, *target, ranges);
    else
        body = buildFirePosition(bot, *own, *target, gun, *weapon, dist);
    auto* root =
        make<BAPIWFire>(targetHandle, getFirstFlag(), tooClose, uint32_t(index), ~0u, body, getBehaviourId());
    root->m_fireMode = mode;
    root->setOwner(this);
    return root;
}

BAPStatement* BBPFire2dDriver::buildBackOff(Bot* bot, Information& own, Information& target,
                                            const WeaponTemplate& ranges) {
    using namespace bbpfire2ddriver;
    const int32_t id = getBehaviourId();
    const uint32_t targetHandle = getTarget(bot);
    const AITemplateMobile& motion = own.getMobile()->getSource().getTemplate();
    const int32_t driveMask = controlsOf(own).getDriveControls();
    Vec3 point;
    // The answered count can be dropped, since the point is filled in either way.
    backOffPoint(own.getPosition(), target.getPosition(), motion.m_vehicleNumber, ranges.m_minRange, point);
    // Done once the target is outside minRange + 1 again, short of the point if need be.
    return make<BAPAMoveToFinding>(
        bot, point, motion.m_maxSpeed, motion.m_maxSpeed,
        make<BAPConNot>(make<BAPConObjectDistance>(targetHandle, ranges.m_minRange + 1.0f, true, false)),
        uint32_t(driveMask), highHalf(driveMask), id, false, 0.0f);
}

// Runs the aim solver beside a chain of choices, put together from the inside out: too close, do
// nothing; too far or no valid aim, approach; yaw off on a turnable vehicle, turn; otherwise stand
// still.
BAPStatement* BBPFire2dDriver::buildFirePosition(Bot* bot, Information& own, Information& target, uint32_t gun,
                                                 Weapon& weapon, float dist) {
    using namespace bbpfire2ddriver;
    const int32_t id = getBehaviourId();
    const uint32_t targetHandle = getTarget(bot);
    const WeaponTemplate& ranges = weapon.getTemplate();
    const bool turnable = own.getMobile()->getSource().getTemplate().m_isTurnable;

    BotScriptVariableList& variables = bot->getVariables();
    createPlanVariable<Weapon*>(variables, &weapon);
    createPlanVariable<uint32_t>(variables, targetHandle);
    // The aiming wrapper writes these two and the aim tests below read them, so all of them must
    // be given the same pair.
    BAPVariable<bool>* aimOk = createPlanVariable<bool>(variables, false);
    BAPVariable<Vec3>* aimVector = createPlanVariable<Vec3>(variables, Vec3(0.0f, 1.0f, 0.0f));

    // The aiming wrapper finishes every step but runs every step all the same, so the aim tests read a fresh solve.
    auto* block = make<BAPCombinerParallel>(id);
    block->addStatement(make<BAPWrapperAiming>(aimVector, aimOk, gun, targetHandle, false));

    // A vehicle that turns about itself leaves the gun's yaw to the turn: only the pitch decides a move.
    BAPCondition* aims = turnable ? static_cast<BAPCondition*>(
                                        make<BAPConObjectValidPitchAiming>(targetHandle, gun, aimOk, aimVector))
                                  : make<BAPConObjectValidAiming>(targetHandle, gun, aimOk, aimVector);
    // With a maxRange of 100 the vehicle moves up on a target beyond 90, and on a nearer one when
    // the aim test fails.
    auto* moveNeeded = make<BAPConOr>();
    moveNeeded->addCondition(
        make<BAPConNot>(make<BAPConObjectDistance>(targetHandle, 0.9f * ranges.m_maxRange, true, false)));
    moveNeeded->addCondition(make<BAPConNot>(aims));

    auto* gone = make<BAPConOr>();
    gone->addCondition(make<BAPConObjectHealth>(targetHandle, 0.0f));
    gone->addCondition(make<BAPConNot>(make<BAPConObjectOccupied>(gun)));
    // Standing still lasts until the target dies, the gun loses its gunner or the target comes
    // inside minRange + 0.5.
    auto* holds = make<BAPConAnd>();
    holds->addCondition(
        make<BAPConNot>(make<BAPConObjectDistance>(targetHandle, ranges.m_minRange + 0.5f, true, false)));
    holds->addCondition(make<BAPConNot>(gone));
    BAPStatement* keep = make<BAPFlowCWhile>(holds, make<BAPAResetControls>(true, true, true, id), id);
    if (turnable) {
        // The turn's resource mask is the turn input's number itself, not its bit: it never runs beside another
        // statement that drives, so the mask claims nothing another would need.
        const uint32_t turnInput = uint32_t(controlsOf(own).m_driveTurnControl.id);
        // The hold becomes the branch for a valid yaw. With the yaw off the vehicle turns onto the
        // target, and the pitch-only test above keeps that case from counting as a need to
        // approach.
        keep = make<BAPFlowCIf>(make<BAPConObjectValidYawAiming>(targetHandle, gun, aimOk, aimVector), keep,
                                make<BAPATurnTowardsObject>(bot, targetHandle, c_turnTolerance, make<BAPConFalse>(),
                                                            turnInput, 0u, id),
                                id, true);
    }
    BAPStatement* inRange = make<BAPFlowCIf>(moveNeeded, approachMove(bot, own, target, ranges, dist), keep, id, true);
    // The too-close branch has no statement: the next requested generatePlan measures against the
    // same minRange + 0.5, finds its flag changed and builds the back-off.
    block->addStatement(make<BAPFlowCIf>(
        make<BAPConObjectDistance>(targetHandle, ranges.m_minRange + 0.5f, true, false), nullptr, inRange, id, true));
    return block;
}

}  // namespace kesk::vd::ai
