// One decision of a soldier's fire plan: resolve the bot and its target, choose the weapons, run the fire-mode
// machine one step, and keep the running plan or build a new one from the choice the stage set up.
#include <cmath>
#include <vector>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFireInfantery.h"
#include "AI/Bot.h"
#include "AI/IAIEnvironment.h"
#include "AI/IAITimer.h"
#include "AI/IBotManager.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/Weapon.h"
#include "AI/WeaponChoice.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace bbpfireinfanterydecision {
namespace {


// Accepts null, and answers null for information without an object, so callers can pass on an
// unresolved shelter unchecked.
const AIObjectCover* coverOf(const Information* information) {
    const AIObject* object = information ? information->getObject() : nullptr;
    return object ? static_cast<const AIObjectCover*>(object->getPlugIn(AIObjectPlugInType::Cover)) : nullptr;
}

// Ignores height: from (0, 0, 0) to (3, 50, 4) it gives 5.
float groundDistance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace
}  // namespace bbpfireinfanterydecision

// Has three results. Returning `current` keeps the running plan, null means no plan serves the
// stage, and otherwise a new plan replaces the old. The machine's steps depend on their order:
// `resetForDecision` drops stale state, `runStage` judges the running plan by the stored choice,
// `chooseMode` may start another mode, and `setUpStage` fills a working copy. The stored choice
// changes only when a new plan is built, so that it keeps describing the plan that runs.
BAPStatement* BBPFireInfantery::build(Bot* bot) {
    using namespace bbpfireinfanterydecision;
    InfanteryFireChoice* stored = getChoice(bot);
    FireModeState* machine = getModeState(bot);
    if (!stored || !machine) return nullptr;
    FireModeState& state = *machine;
    BAPStatement* current = bot->getCurrentPlan();

    Information* own = resolveInformation(bot->getAIHandle());
    IPIArmament* armament = own ? own->getArmament() : nullptr;
    IPIPhysical* physical = own ? own->getPhysical() : nullptr;
    InformationPlugIn* control = own ? own->getPlugIn(InformationPlugInType::ControlInfo) : nullptr;
    AIPlayerRef* player = bot->getPlayerRef();
    // Without arms, a body, controls or a player the bot can't fight: the request is dropped, but
    // a plan already running is left alone.
    if (!armament || !physical || !control || !player) {
        clearPlanRequest(bot);
        return current;
    }
    const Vec3 eye = player->getViewMatrix().row(3);
    const Vec3 botPosition = own->getPosition();
    const int32_t side = int32_t(bot->getSide());

    const IPIMobile* mobile = own->getMobile();
    bool useFiringPosition = false;
    Information* ownShelter = nullptr;
    if (mobile) {
        const AITemplateControlInfo& controls = static_cast<IPIControlInfo*>(control)->getSource().getTemplate();
        // True when driving and aiming share no control bit, so that one does not disturb the
        // other. Drive 0011 and aim 1100 give 0 and true; drive 0011 and aim 0110 overlap in 0010
        // and give false. A bot that is not mobile keeps false.
        useFiringPosition = (controls.getDriveControls() & controls.getAimControls()) == 0;
        ownShelter = resolveInformation(mobile->getShelterHandle(side));
    }
    const AIObjectCover* ownCover = coverOf(ownShelter);

    // A soldier of a unit that is always engaged through its vehicle is fired at as the vehicle he sits in.
    uint32_t targetHandle = getTarget(bot);
    Information* target = resolveInformation(targetHandle);
    Information* crew = nullptr;
    if (const IPIUnit* unit = target ? target->getUnit() : nullptr;
        unit && unit->getSource().getTemplate().m_alwaysTargetSoldier) {
        const uint32_t vehicleHandle = unit->getVehicleHandle(side);
        Information* vehicle = resolveInformation(vehicleHandle);
        // The vehicle takes over only if the bot remembers it. Otherwise the memory look-up below
        // would find nothing and the request would be cleared, although the soldier himself may be
        // known.
        if (vehicle && bot->getMemoryEntry(vehicleHandle)) {
            crew = target;
            target = vehicle;
            // Handle and information must change together: the handle selects the memory entry,
            // decides whether the machine is reset and ends up in the choice.
            targetHandle = vehicleHandle;
        }
    }
    IPIPhysical* targetPhysical = target ? target->getPhysical() : nullptr;
    MemoryEntry* record = target ? bot->getMemoryEntry(targetHandle) : nullptr;
    if (!targetPhysical || !record) {
        clearPlanRequest(bot);
        return current;
    }

    // A target a bot drives at reduced detail has no geometry worth testing: every line to it counts as clear.
    const Bot* targetBot = botManager ? botManager->getBotByAIObject(target->getObject()) : nullptr;
    const bool lineOfFireFlag = targetBot && targetBot->getLodLevel() > BLLFull;

    const Vec3 targetPosition = target->getPosition();
    uint32_t targetShelterHandle = c_noHandle;
    if (const IPIMobile* targetMobile = target->getMobile()) targetShelterHandle = targetMobile->getShelterHandle(side);
    Information* targetShelter = resolveInformation(targetShelterHandle);
    const AIObjectCover* targetCover = coverOf(targetShelter);
    // Runs once per memory entry: the counters are cleared at the first decision against it, and
    // the flag preserves them afterwards.
    if (!record->flag) {
        record->notifications = 0;
        record->engagement = 0;
        record->flag = true;
    }
    std::vector<AIObject*>& ignore = m_ignore;
    // The shooter and the target would otherwise block the very lines being tested. A crew member
    // is added too, since he sits inside the vehicle now being targeted.
    ignore.assign({own->getObject(), target->getObject()});
    if (crew) ignore.push_back(crew->getObject());

    const float targetDistance = orn2::distance(targetPosition, botPosition);
    const Vec3 toSeen = orn2::sub(record->worldPoint, botPosition);
    const float seenDistance = orn2::length(toSeen);
    // Guards the division when the bot stands exactly on the remembered point; the direction is
    // then zero and the short throw point falls on that point itself.
    const Vec3 seenDirection = seenDistance > 0.0f ? orn2::scale(toSeen, 1.0f / seenDistance) : Vec3();

    const std::vector<Weapon*>& weapons = armament->getWeapons();
    const int32_t strengthType = targetPhysical->getStrengthType();
    const int32_t primaryIndex =
        chooseWeapon(&weapons, getWeaponIndex(bot), targetDistance, strengthType, true, false);
    const int32_t thrownIndex = chooseThrownWeapon(&weapons, -1, targetDistance, strengthType);
    Weapon* primary = armament->getWeapon(primaryIndex);
    Weapon* thrown = armament->getWeapon(thrownIndex);
    // The weapon of the running plan, which may differ from both weapons just chosen. `runStage`
    // has to judge the plan by the weapon it was built for.
    Weapon* currentWeapon = armament->getWeapon(stored->weaponIndex);
    // Unlike the exits above, this one leaves the request standing, so only the entry's engagement
    // value records that no weapon suits the target.
    if (primaryIndex == -1 && thrownIndex == -1) {
        record->engagement = -100;
        return current;
    }

    // The remembered point is kept in the target's own space, so the aim point follows the target
    // as it moves and turns.
    const Vec3 aimPoint = orn2::transformPoint(record->localPoint, target->getTransform());
    // The cheap tests come first, so the line is traced only for a target that is not lost and not
    // at reduced detail. Without an environment the line counts as clear.
    const bool visible =
        !record->lost &&
        (lineOfFireFlag || !aiEnvironment || !aiEnvironment->isLineBlocked(eye, aimPoint, ignore, false, 0.75f, 1));

    const float time = aiTimer ? aiTimer->getTime() : 0.0f;
    // Must come before anything reads the machine, and before `lastTime` is overwritten below:
    // with a last decision at 10 s, one at 15.5 s starts afresh.
    resetForDecision(state, *stored, targetHandle, time);

    FireStageView view;
    view.mobile = mobile != nullptr;
    view.visible = visible;
    view.primary = primary != nullptr;
    view.thrown = thrown != nullptr;
    view.current = currentWeapon != nullptr;
    if (currentWeapon) {
        view.currentMinRange = currentWeapon->getTemplate().m_minRange;
        view.currentMaxRange = currentWeapon->getTemplate().m_maxRange;
        view.currentAmmo = currentWeapon->getAmmo();
        view.fireCounter = player->getFireCounter(currentWeapon);
    }
    view.targetDistance = targetDistance;
    view.moveDistance = stored->moveToPosition ? groundDistance(botPosition, stored->position) : 0.0f;
    view.botPosition = botPosition;
    Vec3 coverPoint;
    Information* chosenShelter = resolveInformation(state.shelterHandle);
    const AIObjectCover* chosenCover = coverOf(chosenShelter);
    // The index is -1 until a point is chosen, and the shelter may have changed since, so both
    // bounds are checked. The view points at a local, which is valid only within this call.
    if (chosenCover && state.coverPointIndex >= 0 && uint32_t(state.coverPointIndex) < chosenCover->getPortalCount()) {
        coverPoint = orn2::transformPoint(chosenCover->getCoverPoint(uint32_t(state.coverPointIndex)),
                                          chosenShelter->getTransform());
        view.coverPoint = &coverPoint;
    }
    view.time = time;
    view.lostTime = record->lostTime;
    view.targetHealth = targetPhysical->getHealth();
    bool finished = runStage(state, *stored, view);

    FireModeDraw draw;
    draw.primary = primary != nullptr;
    draw.thrown = thrown != nullptr;
    draw.mobile = mobile != nullptr;
    draw.visible = visible;
    draw.lineOfFireFlag = lineOfFireFlag;
    draw.seenDistance = seenDistance;
    if (thrown && aiEnvironment) {
        const Vec3 from = thrown->getPosition();
        draw.throwPathClear = aiEnvironment->hasLineOfFire(thrown, from, aimPoint, ignore);
        // With the target seen 20 m away, the tested point lies 15 m from the bot on the same
        // line.
        const Vec3 shortPoint = orn2::sub(record->worldPoint, orn2::scale(seenDirection, 5.0f));
        draw.shortThrowPathClear = aiEnvironment->hasLineOfFire(thrown, from, shortPoint, ignore);
    }
    // Keeps a shelter without cover (-1) apart from a cover with no portals (0).
    draw.targetShelterPortals = targetCover ? int32_t(targetCover->getPortalCount()) : -1;
    draw.ownShelterCover = mobile && ownCover;
    draw.ownCoverValue = ownCover ? ownCover->getTemplate().m_coverValue : 0.0f;
    // A mode that has just started has no plan yet, so its first stage must be set up as if the
    // previous one had finished.
    if (chooseMode(state, draw, time)) finished = true;

    state.lastTime = time;
    // The stage works on a copy because `needsRebuild` still has to compare it with the stored
    // choice.
    InfanteryFireChoice choice = *stored;
    choice.target = targetHandle;
    choice.position = botPosition;

    FireStageContext context;
    context.bot = own;
    context.mobile = mobile;
    context.target = target;
    context.botPosition = botPosition;
    context.targetPosition = targetPosition;
    context.aimPoint = aimPoint;
    context.seenPosition = record->worldPoint;
    context.targetDistance = targetDistance;
    context.time = time;
    context.lineOfFireFlag = lineOfFireFlag;
    context.useFiringPosition = useFiringPosition;
    context.primaryIndex = primaryIndex;
    context.thrownIndex = thrownIndex;
    context.primary = primary;
    context.thrown = thrown;
    context.primaryFireCounter = player->getFireCounter(primary);
    context.thrownFireCounter = player->getFireCounter(thrown);
    context.targetShelterHandle = targetShelterHandle;
    context.targetShelter = targetShelter;
    context.targetShelterCover = targetCover;
    context.ownShelter = ownShelter;
    context.ownShelterCover = ownCover;
    context.chosenShelter = chosenShelter;
    context.chosenShelterCover = chosenCover;
    // Still finished after the set-up means that nothing can be planned. The bot's pointer is
    // cleared along with the deletion, or it would refer to a deleted plan.
    if (setUpStage(state, *stored, choice, context, finished)) {
        delete current;
        bot->setCurrentPlan(nullptr);
        return nullptr;
    }

    // A plan of another behaviour does not count as this builder's, even if the stored choice
    // happens to match.
    const bool ownPlan = current && current->getBehaviourId() == getBehaviourId();
    if (!needsRebuild(*stored, choice, ownPlan, primary != nullptr,
                      primary ? primary->getTemplate().m_minRange : 0.0f))
        return current;
    // Moves a blocked destination to a valid cell on the line back to the bot. Vec2's y carries
    // the world z here, and the height stays as the stage set it.
    if (choice.moveToPosition && aiPathfinding) {
        const int32_t vehicle = mobile ? mobile->getSource().getTemplate().m_vehicleNumber : -1;
        const Vec2 wanted(choice.position.x, choice.position.z);
        Vec2 found;
        // No free cell toward the bot: it keeps the position it was given.
        if (!aiPathfinding->isPositionValid(vehicle, wanted) &&
            aiPathfinding->findValidOnLine(vehicle, wanted, Vec2(botPosition.x, botPosition.z), found)) {
            choice.position.x = found.x;
            choice.position.z = found.y;
        }
    }
    choice.positionRadius = physical->getRadius() + bot->getBodyRadius();
    *stored = choice;
    // The choice has to be stored first, because `buildPlan` reads it from there. That call also
    // releases the old plan, so `current` must not be used after it.
    return buildPlan(bot, lineOfFireFlag);
}

}  // namespace kesk::vd::ai
