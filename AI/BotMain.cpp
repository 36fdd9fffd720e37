/*
 * Builds and tears down a bot and keeps the state its behaviours work from: weights, orders, team,
 * addressed vehicle and shot feedback. Moral, orders and the base and basic weights meet in
 * recomputeWeights, whose products are the weights that decisions read. Shot feedback runs as a
 * cycle: setFireTarget resets it, reportShot decides whether a projectile is followed, and
 * reportContact or onCollision closes the shot and makes the bot ready again. On a miss the
 * collision handler's record for this bot is copied into the feedback and then cleared, so the two
 * must stay keyed by the same bot index.
 */
#include "AI/BotMain.h"

#include <algorithm>
#include <new>

#include "AI/AICollisionHandler.h"
#include "AI/AIFireEvent.h"
#include "AI/AIObject.h"
#include "AI/AIPlanInterpreter/BAPDebugger.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPlayerRef.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotBehaviour.h"
#include "AI/BotMainPath.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PersonalityTableSet.h"
#include "AI/VDEnvironment.h"
#include "AI/WaypointList.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Rend/Frustum.h"
#include "Engine/World/IPlayer.h"

namespace kesk::vd::ai {

uint8_t BotMain::s_behaviourCount = 0;
const float* BotMain::s_basicWeights = nullptr;

namespace botmain {
namespace {

float aiTime() { return aiTimer ? aiTimer->getTime() : 0.0f; }

// Objects that cannot move: what a bot may stand on.
class WithoutMobile final : public InformationFilter {
public:
    bool accept(Information& information) override { return information.getMobile() == nullptr; }
};

// Allocates without throwing so that a failure reaches the log; the result is null if execution
// continues after that. The parentheses in T() zero plain types such as the path watch counters.
template <typename T>
std::unique_ptr<T> make() {
    std::unique_ptr<T> made(new (std::nothrow) T());
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

// A count of 0 still allocates one element, so the pointer is valid even before any behaviour
// count is set. The elements start at zero or null.
template <typename T>
std::unique_ptr<T[]> makeArray(size_t count) {
    std::unique_ptr<T[]> made(new (std::nothrow) T[count > 0 ? count : 1]());
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

}  // namespace
}  // namespace botmain

using namespace botmain;

// The record is owned from the initialiser list on, the player reference only once m_playerRef
// takes it near the end of the body.
BotMain::BotMain(AIPlayerRef* player, uint32_t botIndex, const float* baseWeights, float moralRate,
                 int32_t combatParameter, float moral, const BotOrder* order, PersonalityTableSet* moralTable,
                 BehaviourRecord* record, PlanInterpreter* interpreter, uint32_t side, UrgencyMerger* merger,
                 UrgencyGenerator** mergerChildren)
    : m_botIndex(botIndex),
      m_baseWeights(baseWeights),
      m_moralRate(moralRate),
      m_combatParameter(combatParameter),
      m_side(side),
      m_moral(moral),
      m_behaviourRecord(record),
      m_moralTable(moralTable),
      m_interpreter(interpreter),
      m_urgencyMerger(merger),
      m_urgencyChildren(mergerChildren) {
    m_shotFeedback = make<ShotFeedback>();
    // Every slot needs a record, since getPath masks its index to 0 to 3 and dereferences the slot
    // without a test.
    for (auto& path : m_paths) path = make<Path>();
    m_currentPath = m_paths[0].get();
    m_pathWatch = make<std::array<uint32_t, 2>>();
    m_belowObjectsTime = aiTime();

    // The arrays are sized once, from the class-wide count at this moment. The loops over
    // behaviours use the current count, so it must be set before the first bot is built and not
    // raised while bots exist.
    const size_t count = s_behaviourCount;
    m_unitWeights = makeArray<float>(count);
    std::fill_n(m_unitWeights.get(), count, 1.0f);
    m_orderWeights = m_unitWeights.get();
    // Without a moral table every moral weight is 1.0 and orders count.
    m_moralWeights = m_unitWeights.get();
    // This has to exist before the moral table is applied or the weights are recomputed below, as
    // recomputeWeights writes into it without a null test.
    m_behaviourWeights = makeArray<float>(count);
    m_behaviours = makeArray<BotBehaviour*>(count);

    if (m_behaviourRecord) {
        // No behaviour has the id -1, so the bot starts without a current one.
        m_behaviourRecord->m_behaviourId = -1;
        m_behaviourRecord->m_time = 0.0;
    }
    if (m_moralTable) m_moralTable->apply(this);
    else recomputeWeights();
    // Inside a constructor this virtual call runs BotMain's own setOrder. If orders are disabled
    // by then it changes nothing and the unit weights stay.
    if (order) setOrder(*order);
    if (m_moralTable && order) recomputeWeights();

    m_input = make<PlayerInput>();
    if (m_input) m_input->m_presentMask = c_inputMask;
    m_playerRef.reset(player);
    m_viewFrustum = make<orn2::Frustum>();
    m_shellFrustum = make<orn2::Frustum>();
    m_sensingCandidates.reserve(40);
    m_handleBuffer.reserve(256);
    m_evaluated.reserve(count);
}

// The player leaves the game while m_playerRef is still alive; the members themselves are
// destroyed only after this body.
BotMain::~BotMain() {
    clearMemory();
    deletePlan();
    // A resource lent to a search that will not go on would stay lent.
    releaseSearchTask();
    if (m_playerRef) m_playerRef->removeFromGame();
}

// Weights and orders

void BotMain::recomputeWeights() {
    // A missing table counts as 1.0, so it leaves the product alone. With order 3.0, base 2.0,
    // moral 0.5 and basic 1.0 the weight is 3.0; a 0 in one table silences the behaviour whatever
    // the others say.
    for (uint32_t i = 0; i < s_behaviourCount; ++i) {
        const float base = m_baseWeights ? m_baseWeights[i] : 1.0f;
        const float basic = s_basicWeights ? s_basicWeights[i] : 1.0f;
        const float moral = m_moralWeights ? m_moralWeights[i] : 1.0f;
        // Disabled orders keep their stored weights but count as 1.0. setOrdersEnabled only
        // changes the flag, so the change shows after the next recompute.
        const float order = m_ordersEnabled && m_orderWeights ? m_orderWeights[i] : 1.0f;
        m_behaviourWeights[i] = order * base * moral * basic;
    }
}

void BotMain::addMoral(float delta) {
    // The rate scales the change: with a rate of 0.5 a delta of 10 adds 5. Without a moral table
    // the number changes but the weights do not.
    m_moral += m_moralRate * delta;
    if (m_moralTable) m_moralTable->apply(this);
}

bool BotMain::setOrder(const BotOrder& order) {
    if (!m_ordersEnabled) return false;
    // Only the pointer is kept, so the order's weights must outlive their use by this bot.
    m_orderWeights = order.m_weights;
    m_orderBehaviour = order.m_behaviourId;
    // An order without targets also drops those of the order before it, which would otherwise be
    // taken as targets of the new behaviour.
    m_orderTargets.clear();
    recomputeWeights();
    return true;
}

bool BotMain::setOrderWithTargets(const BotOrder& order, const std::vector<uint32_t>& targets) {
    if (!m_ordersEnabled) return false;
    m_orderWeights = order.m_weights;
    m_orderBehaviour = order.m_behaviourId;
    // The handles are copied, so the caller's list may go away afterwards, unlike the weights.
    m_orderTargets.assign(targets.begin(), targets.end());
    recomputeWeights();
    return true;
}

// The reference points into the bot, and its content changes with the next order; copy the list to
// keep it.
const std::vector<uint32_t>& BotMain::getOrderTargets(uint8_t behaviourId) const {
    return behaviourId == m_orderBehaviour ? m_orderTargets : m_noTargets;
}

bool BotMain::isOrderTarget(uint32_t handle, const BotBehaviour* behaviour) const {
    if (!m_ordersEnabled || m_orderTargets.empty() || !behaviour || behaviour->getId() != m_orderBehaviour)
        return false;
    return std::find(m_orderTargets.begin(), m_orderTargets.end(), handle) != m_orderTargets.end();
}

// Takes ownership and deletes the list held before, so pointers from getWaypointList end here.
void BotMain::setWaypointList(WaypointList* list) { m_waypoints.reset(list); }

float BotMain::senseTime() { return aiTimer ? aiTimer->getTime() : 0.0f; }
double BotMain::senseWallClock() { return aiTimer ? aiTimer->getWallClock() : 0.0; }

// The player and the controlled object

Information* BotMain::resolveOwn() const { return aiHandleTable ? aiHandleTable->resolve(m_aiHandle) : nullptr; }

int32_t BotMain::getPlayerId() const { return m_playerRef ? m_playerRef->getPlayerId() : -1; }
int32_t BotMain::getVehicleInputId() const { return m_playerRef ? m_playerRef->getVehicleInputId() : -1; }
std::string BotMain::getName() const { return m_playerRef ? m_playerRef->getName() : std::string(); }

void BotMain::setName(const std::string& name) {
    if (m_playerRef) m_playerRef->setName(name);
}

// A bot without a player reference counts as dead.
bool BotMain::isDead() const { return m_deactivated || !m_playerRef || !m_playerRef->isAlive(); }

// The side is held in three places, the AI object, the bot and the player's team, and they have to
// agree: onAddressed, for one, compares a player's team with m_side. A bot that controls no object
// yet still gets the other two.
bool BotMain::setSide(uint32_t side) {
    if (Information* own = resolveOwn())
        if (AIObject* object = own->getObject()) object->setSide(static_cast<int32_t>(side));
    m_side = side;
    if (m_playerRef) m_playerRef->setTeam(side);
    return true;
}

int32_t BotMain::getSpawnGroup() const { return m_playerRef ? m_playerRef->getSpawnGroup() : 0; }
int32_t BotMain::getKit() const { return m_playerRef ? m_playerRef->getKit() : -1; }

// Either pointer may be null when the caller wants just one value.
void BotMain::getSpawnGroupAndKit(int32_t* group, int32_t* kit) const {
    if (group) *group = getSpawnGroup();
    if (kit) *kit = getKit();
}

void BotMain::setSpawnGroupAndKit(int32_t group, int32_t kit) {
    if (!m_playerRef) return;
    m_playerRef->setSpawnGroup(group);
    m_playerRef->setKit(kit);
}

// Turning it on twice keeps the existing debugger; turning it off deletes it, and
// getScriptDebugger then gives null.
void BotMain::enableScriptDebugger(bool on) {
    if (!on) m_scriptDebugger.reset();
    else if (!m_scriptDebugger) m_scriptDebugger = make<BAPDebugger>();
}

void BotMain::clearAddressed() {
    m_addressedHandle = -1;
    m_addressedTime = -1000.0f;
}

void BotMain::onAddressed(orn2::world::IPlayer* player, IBotManager*) {
    // Only a player of the bot's own team can address it.
    if (!player || orn2::world::teamOf(player) != static_cast<int32_t>(m_side) || !m_playerRef) return;
    AIObject* object = m_playerRef->getVehicleAIObject();
    // A bot on foot has no place to give.
    if (!object || object->hasInfoType(ITSoldier)) return;
    // The handle is the one under which the bot's own side knows the vehicle, not one shared by
    // all sides.
    m_addressedHandle = static_cast<int32_t>(object->getInformationHandle(static_cast<int32_t>(m_side)));
    m_addressedTime = aiTime();
}

void BotMain::updateBelowObjects() {
    Information* own = resolveOwn();
    IPIPhysical* physical = own ? own->getPhysical() : nullptr;
    // Leaving here keeps the previous list and its time, because the list is cleared only once a
    // new gathering is certain.
    if (!physical || !vdEnvironment) return;
    const orn2::Vec3 position = own->getPosition();
    const float radius = physical->getRadius();
    WithoutMobile filter;
    m_belowObjects.clear();
    // Four queries add to one list: the bot's side and side 0, each with the units flag on and
    // off.
    for (const int32_t side : {static_cast<int32_t>(m_side), 0})
        for (const bool units : {true, false})
            vdEnvironment->getObjectsBelow(m_belowObjects, position, radius, side, units, &filter);
    m_belowObjectsTime = aiTime();
}

// Each step keeps four fifths of the old average and adds a fifth of what was summed since the
// last step. From an average of 0 and a sum of 1 it gives 0.2, then 0.16 if nothing is added. The
// sums restart at 0, so the pace of the calls sets how fast old urgency fades.
void BotMain::smoothUrgencies() {
    m_moveUrgencyAverage = 0.8f * m_moveUrgencyAverage + 0.2f * m_moveUrgencySum;
    m_moveUrgencySum = 0.0f;
    m_fireUrgencyAverage = 0.8f * m_fireUrgencyAverage + 0.2f * m_fireUrgencySum;
    m_fireUrgencySum = 0.0f;
}

bool BotMain::getPathWatch(uint32_t* out) const {
    const uint32_t counter = m_pathWatch ? (*m_pathWatch)[1] : 0;
    if (out) *out = counter;
    // The limit itself does not count: 3000 gives false, 3001 true. The counter is written out in
    // both cases.
    return counter > 3000;
}

const orn2::Vec3& BotMain::originPointA() {
    static const orn2::Vec3 origin;
    return origin;
}

const orn2::Vec3& BotMain::originPointB() {
    static const orn2::Vec3 origin;
    return origin;
}

// Shot feedback

void BotMain::takeHandlerRecord() {
    ShotFeedback& shot = *m_shotFeedback;
    if (const AICollisionHandler* handler = aiCollisionHandler) {
        shot.lastTrackedPoint = *handler->getBotRecordVec1(m_botIndex);
        shot.passPoint = *handler->getBotRecordVec2(m_botIndex);
        shot.trackedPoint = *handler->getBotRecordVec3(m_botIndex);
        shot.peakHeight = handler->getBotRecordValue(m_botIndex);
    }
    // The pending mark keeps reportShot from following another projectile over this result. It is
    // set even without a handler, when the points of the earlier record stay in place. Clearing
    // comes last, since the copies are read from the record.
    shot.resultPending = true;
    clearHandlerRecord();
}

void BotMain::clearHandlerRecord() {
    if (aiCollisionHandler) aiCollisionHandler->clearBotRecord(m_botIndex);
}

const orn2::Vec3* BotMain::reportShot(bool* follow, uint32_t projectileId, const orn2::Vec3& launchPoint) {
    ShotFeedback& shot = *m_shotFeedback;
    m_lastShotTime = aiTime();
    // One projectile is followed at a time: the earlier shot must have ended and its result must
    // no longer be pending. Any other shot is still timed but leaves the stored projectile id and
    // launch point alone.
    const bool followed = shot.readyForShot && !shot.resultPending;
    if (follow) *follow = followed;
    if (followed) {
        shot.readyForShot = false;
        shot.projectileId = projectileId;
        shot.following = true;
        shot.impactTime = -1.0f;
        shot.launchPoint = launchPoint;
    } else {
        shot.following = false;
    }
    // The address lies inside the bot's feedback record, so it is valid only as long as the bot,
    // and it is returned for shots that are not followed too.
    return &shot.trackingPoint;
}

void BotMain::reportContact(uint32_t projectileId, const orn2::world::IObject* object, const orn2::Vec3& point) {
    ShotFeedback& shot = *m_shotFeedback;
    // The null test matters because targetObject is null when there is no target, and a contact
    // without an object would then pass as a hit. Touching the target counts whatever the
    // projectile id; all other contacts are handled as collisions.
    if (object && object == shot.targetObject) {
        shot.targetHit = true;
        shot.readyForShot = true;
        shot.resultPending = false;
        return;
    }
    onCollision(projectileId, point);
}

void BotMain::onCollision(uint32_t projectileId, const orn2::Vec3& point) {
    ShotFeedback& shot = *m_shotFeedback;
    // Projectiles other than the last followed one are ignored, so a stray shot cannot overwrite
    // the impact being measured.
    if (projectileId != shot.projectileId) return;
    shot.impactPoint = point;
    shot.impactTime = aiTime();
    shot.targetHit = false;
    shot.readyForShot = true;
    // The flag must be read before takeHandlerRecord, which clears the record it comes from.
    shot.passedTracking = aiCollisionHandler && aiCollisionHandler->getBotRecordFlag(m_botIndex);
    takeHandlerRecord();
}

void BotMain::acknowledgeCollision(uint32_t projectileId) {
    if (projectileId == m_shotFeedback->projectileId) clearHandlerRecord();
}

void BotMain::setFireTarget(int32_t handle) {
    // Setting the same target again keeps the feedback and aim correction gathered so far, and the
    // time the target was chosen.
    if (handle == m_fireTarget) return;
    m_fireTarget = handle;
    m_fireTargetTime = aiTime();
    ShotFeedback& shot = *m_shotFeedback;
    // A new target starts as if the last shot had hit: ready, with no aim correction and no impact
    // time. Corrections learned on the old target would not fit this one.
    shot.targetHit = true;
    shot.readyForShot = true;
    shot.following = true;
    shot.impactTime = -1.0f;
    shot.aimCorrection = orn2::Vec3();
    Information* target = aiHandleTable ? aiHandleTable->resolve(static_cast<uint32_t>(handle)) : nullptr;
    AIObject* object = target ? target->getObject() : nullptr;
    // When the handle resolves to nothing this becomes null, and reportContact then counts no
    // contact as a hit.
    shot.targetObject = object ? object->getOwner() : nullptr;
    shot.resultPending = false;
    // Drops what the handler recorded for the old target, so that a later collision does not copy
    // it into the new feedback.
    clearHandlerRecord();
}

}  // namespace kesk::vd::ai
