/*
 * Holds what the fire plan builders share: the per-bot target and weapon cells, the test for a
 * reusable plan, the clean-up before a build, the line-of-fire check and the approach drive. store
 * writes a bot's cells and raises its request; the getters and approachMove read them back. The
 * static build picks the concrete builder for a pattern key.
 */
#include "AI/BBPFire.h"

#include <new>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/BAPDebugger.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFire2d.h"
#include "AI/BBPFire2dDriver.h"
#include "AI/BBPFire3d.h"
#include "AI/BBPFireGuided.h"
#include "AI/BBPFireInfantery.h"
#include "AI/Bot.h"
#include "AI/IAIEnvironment.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

// The cells are left unset here, so a bot's values mean nothing until store has run for it.
BBPFire::BBPFire(int32_t behaviourId, const char* builder)
    : BBPPattern(behaviourId, builder),
      m_targets(new (std::nothrow) uint32_t[getCapacity()]),
      m_weaponIndexes(new (std::nothrow) int32_t[getCapacity()]) {
    if (!m_targets || !m_weaponIndexes) VD_LOG_FATAL << "AI::Allocation failed";
}

BBPFire::~BBPFire() = default;

uint32_t BBPFire::getTarget(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? c_noHandle : m_targets[row];
}

int32_t BBPFire::getWeaponIndex(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? -1 : m_weaponIndexes[row];
}

void BBPFire::store(Bot* bot, uint32_t target, int32_t weaponIndex) {
    // A bot without a row is dropped before the request, so no request is raised without values
    // behind it.
    const int32_t row = rowOf(bot);
    if (row < 0) return;
    m_targets[row] = target;
    m_weaponIndexes[row] = weaponIndex;
    requestPlan(bot);
}

// The checks run from general to specific, and the order matters: the info kind may be read only
// once the type says the plan is an info wrapper, and the cast to a fire plan needs the kind. A
// plan for another target or mode counts as none.
BAPIWFire* BBPFire::runningFirePlan(Bot* bot, uint32_t target, int32_t mode) {
    BAPStatement* current = bot->getCurrentPlan();
    if (!bot->hasPlan() || !current || current->getBehaviourId() != getBehaviourId() ||
        current->getType() != BAPSTInfoWrapper ||
        static_cast<BAPInfoWrapper*>(current)->getInfoKind() != BAPInfoWrapper::c_fire)
        return nullptr;
    auto* fire = static_cast<BAPIWFire*>(current);
    return fire->getTarget() == target && fire->m_fireMode == mode ? fire : nullptr;
}

void BBPFire::releaseForBuild(Bot* bot) {
    // The debugger is reset while the old plan still exists. The plan pointer is cleared right
    // after the delete, so the bot never keeps a dangling one.
    if (BAPDebugger* debugger = bot->getScriptDebugger()) debugger->reset();
    delete bot->getCurrentPlan();
    bot->setCurrentPlan(nullptr);
    clearBotScriptVariables(bot->getVariables());
}

bool BBPFire::hasOpenLine(Information& own, Information& target, const MemoryEntry* record, Weapon& weapon) {
    // The remembered point is in the target's own space, so putting it through the current
    // transform makes it move and turn with the target.
    const orn2::Vec3 aimPoint =
        record ? orn2::transformPoint(record->localPoint, target.getTransform()) : target.getPosition();
    const std::vector<AIObject*> ignore{own.getObject(), target.getObject()};
    // Without an environment to ask, the line counts as closed.
    return aiEnvironment && aiEnvironment->hasLineOfFire(&weapon, weapon.getPosition(), aimPoint, ignore);
}

// The caller must make sure that own has both the Mobile and the ControlInfo plug-in, since they
// are used here without a check.
BAPStatement* BBPFire::approachMove(Bot* bot, Information& own, Information& target, const WeaponTemplate& ranges,
                                    float dist) {
    using orn2::Vec2;
    using orn2::Vec3;
    const int32_t id = getBehaviourId();
    const uint32_t targetHandle = getTarget(bot);
    const AITemplateMobile& motion = own.getMobile()->getSource().getTemplate();
    const int32_t driveMask =
        static_cast<IPIControlInfo*>(own.getPlugIn(InformationPlugInType::ControlInfo))->getSource().getTemplate()
            .getDriveControls();
    const uint32_t driveHigh = driveMask < 0 ? ~0u : 0u;
    const Vec3 targetPosition = target.getPosition();
    const Vec2 targetGround(targetPosition.x, targetPosition.z);
    const int32_t vehicle = motion.m_vehicleNumber;
    // A missing path finder counts as passable ground, which also means the code after this branch
    // can rely on having one.
    if (!aiPathfinding || aiPathfinding->isPositionValid(vehicle, targetGround)) {
        const float reach = 0.95f * ranges.m_maxRange;
        // With a maximum range of 100, a target 200 away gives 150 against 95, so the bot drives
        // to 95; one 80 away gives 60, so it still closes in although already in range.
        const float closer = 0.75f * dist;
        return make<BAPAMoveToObjectFinding>(bot, targetHandle, closer < reach ? closer : reach, motion.m_maxSpeed,
                                             motion.m_maxSpeed, make<BAPConFalse>(), uint32_t(driveMask), driveHigh,
                                             id, false, make<BAPConObjectMoved>(targetHandle, 10.0f), 0.0f);
    }
    const Vec3 botPosition = own.getPosition();
    // No free cell on the line: the bot stays where it is rather than head for the map's corner.
    Vec2 free(botPosition.x, botPosition.z);
    aiPathfinding->findValidOnLine(vehicle, targetGround, Vec2(botPosition.x, botPosition.z), free);
    // The last argument is the arrival distance: a range band of 10 to 110 gives 10 + 0.1 x 100 =
    // 20. The constantly false condition means nothing but arrival is set to end the drive.
    return make<BAPAMoveToFinding>(bot, Vec3(free.x, 0.0f, free.y), motion.m_maxSpeed, motion.m_maxSpeed,
                                   make<BAPConFalse>(), uint32_t(driveMask), driveHigh, id, false,
                                   ranges.m_minRange + 0.1f * (ranges.m_maxRange - ranges.m_minRange));
}

// Keys are compared exactly, case included. The result is null for an unknown key and also after a
// failed allocation, so callers have to check it.
PlanGenerator* BBPFire::build(const std::string& generatorClass, uint8_t behaviourId) {
    BBPFire* made = nullptr;
    if (generatorClass == "BBPFireInfantery")
        made = new (std::nothrow) BBPFireInfantery(behaviourId);
    else if (generatorClass == "BBPFire2d")
        made = new (std::nothrow) BBPFire2d(behaviourId);
    else if (generatorClass == "BBPFire2dDriver")
        made = new (std::nothrow) BBPFire2dDriver(behaviourId);
    else if (generatorClass == "BBPFire3d")
        made = new (std::nothrow) BBPFire3d(behaviourId);
    else if (generatorClass == "BBPFireGuided")
        made = new (std::nothrow) BBPFireGuided(behaviourId);
    else {
        VD_LOG(orn2::c_DTWarning) << "Plan generator '" << generatorClass << "' cannot be built yet";
        return nullptr;
    }
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

}  // namespace kesk::vd::ai
