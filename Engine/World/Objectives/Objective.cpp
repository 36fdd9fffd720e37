/*
 * Runs objectives through a round. On the server, update() asks evaluate() once a tick until it
 * succeeds, calls onAccomplished(), lets the template's delay run, then marks the objective
 * accomplished and calls grantAward(). On a client the progress received from the server takes the
 * place of evaluation. Composites and destroy objectives reach other objects through spawner
 * names, which ObjectiveManager::resolve() turns into cached ids. Awards act only where the game
 * has its server part.
 */
#include "Engine/World/Objectives/Objective.h"

#include <algorithm>

#include "Engine/Core/LogMessage.h"
#include "Engine/World/IArmor.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectSpawner.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/IScoreManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/Objectives/IStrategicObjectives.h"
#include "Engine/World/Objectives/ObjectiveManager.h"
#include "Engine/World/Objectives/ObjectiveTemplate.h"
#include "Engine/World/Objectives/RoundGoalsGame.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Engine/Object/SimpleObjectGame.h"

namespace kesk::orn2::world {

namespace objective {
namespace {

constexpr uint8_t c_objectiveVictory = 3;

// The strategic planner hears of objectives only on AI levels.
IStrategicObjectives* strategicPlanner() {
    // Null also on an AI level while no planner is set, so callers must test the result.
    return simpleObjectGame && simpleObjectGame->isAiLevel() ? strategicObjectives : nullptr;
}

}  // namespace
}  // namespace objective

using namespace objective;

// The count is ignored: composites pass 0 and still win the round through ids[0], so a caller must
// supply at least one id.
void TeamWinsAward::grant(const int32_t* ids, int32_t, Objective&) {
    if (!gameHasServerPart() || !ids) return;
    if (scoreManager) {
        scoreManager->setWinner(static_cast<uint8_t>(ids[0]));
        scoreManager->setVictoryType(c_objectiveVictory);
    }
    if (simpleObjectGame) simpleObjectGame->setGameStatus(c_roundOver);
}

void PlayerAward::grant(const int32_t* ids, int32_t count, Objective&) { report(ids, count, SEObjective); }

void PlayerAward::penalize(const int32_t* ids, int32_t count, Objective&) { report(ids, count, SEObjectiveTK); }

// An id that no longer belongs to a player is skipped and the rest of the list still scores.
void PlayerAward::report(const int32_t* ids, int32_t count, ScoreEventType type) {
    if (!gameHasServerPart() || !ids || !playerManager || !scoreManager) return;
    for (int32_t i = 0; i < count; ++i)
        if (IPlayer* player = playerManager->getPlayer(ids[i])) scoreManager->addScoreEvent(player, type);
}

Objective::Objective(ObjectiveTemplate* objectTemplate) : SimpleObject(objectTemplate) {
    if (objectTemplate) {
        m_objectiveDelay = objectTemplate->m_objectiveDelay;
        m_team = objectTemplate->m_team;
    }
    // Collision before the grid, so that the objective enters the colliding grid where its spawner's lookup finds
    // it.
    setFlags(hasCollision, 0);
    setFlags(root | inGrid | ownPhysicsNode, 0);
    // Only a client lists the objective with the manager; the server tells the AI planner instead.
    if (!gameHasServerPart()) {
        if (objectiveManager) objectiveManager->addObjective(this);
    } else if (IStrategicObjectives* planner = strategicPlanner()) {
        if (m_template) planner->addObjective(m_template->getName());
    }
}

Objective::~Objective() {
    // Called on the server too, where the constructor listed nothing; the manager ignores an
    // objective it does not hold.
    if (objectiveManager) objectiveManager->removeObjective(this);
    // An accomplished objective already left the planner in update(), so only an open one is taken
    // out here.
    if (gameHasServerPart() && !m_accomplished)
        if (IStrategicObjectives* planner = strategicPlanner())
            if (m_template) planner->removeObjective(m_template->getName());
}

// A template without networkable info is an ordinary case and fails silently; only a failed
// attachment is logged.
bool Objective::createNetworkable() {
    if (!m_template || m_template->getNetworkableInfo().empty()) return false;
    if (attachNetworkable(this, ObjectiveNetworkableTraits::c_classId)) return true;
    VD_LOG(c_DTWarning) << "Failed to create ObjectiveNetworkable";
    return false;
}

void Objective::reset() {
    m_accomplished = 0;
    m_delayTimer = 0.0f;
}

// The team is copied to a local because awards take a list of ids; the pointer holds only during
// the call.
void Objective::awardTeam(void (Award::*step)(const int32_t*, int32_t, Objective&), int32_t count) {
    if (!m_award) return;
    const int32_t team = m_team;
    ((*m_award).*step)(&team, count, *this);
}

void Objective::update(float dt, uint32_t updateFlags) {
    SimpleObject::update(dt, updateFlags);
    // Neither the delay nor a timer objective's elapsed time advances in physics-only updates or
    // outside a playing round.
    if ((updateFlags & c_physicsOnlyUpdate) || !isRoundPlaying()) return;
    if (!gameHasServerPart()) {
        // The progress was stored by setProgress(). The flag makes this happen once, however often
        // a progress of 1 arrives afterwards.
        if (m_progress >= 1.0f && !m_accomplished) {
            m_accomplished = 1;
            onAccomplished();
            grantAward();
        }
        return;
    }
    if (!isAccomplished()) {
        // After the award the timer is back at 0, so with a delay of 0 or more an accomplished
        // objective ends here each tick until reset() clears the flag.
        if (m_accomplished) return;
        if (m_delayTimer <= 0.0f) {
            if (evaluate(dt)) {
                onAccomplished();
                // Starts at dt because 0 means "not started". With a delay of 0.5 and ticks of
                // 0.25, the timer holds 0.25 after the first tick, then 0.5, then 0.75 since 0.5
                // is not above 0.5, and the fourth tick grants the award.
                m_delayTimer = dt;
            }
        } else {
            // evaluate() is not asked again while the delay runs, so a condition that stops
            // holding does not cancel the success.
            m_delayTimer += dt;
        }
        return;
    }
    m_accomplished = 1;
    m_delayTimer = 0.0f;
    if (IStrategicObjectives* planner = strategicPlanner())
        if (m_template) planner->removeObjective(m_template->getName());
    grantAward();
}

// Ids are cached by position in the name list: resize() keeps those already found and marks new
// places unresolved, and resolve() writes each id back through its reference. A spawner without an
// objective is still visited, as null, so each visitor must handle null.
template <class Visit>
void CompositeObjective::forEachChild(Visit&& visit) {
    auto* composite = dynamic_cast<CompositeObjectiveTemplate*>(m_template);
    if (!composite) return;
    const std::vector<std::string>& names = composite->getSpawnerNames();
    m_childSpawnerIds.resize(names.size(), ObjectiveManager::c_unresolved);
    for (size_t i = 0; i < names.size(); ++i)
        visit(ObjectiveManager::getSpawnedObjective(ObjectiveManager::resolve(names[i], m_childSpawnerIds[i])));
}

// A child that is itself a composite passes the reset on to its own children.
void CompositeObjective::reset() {
    Objective::reset();
    forEachChild([](Objective* child) {
        if (child) child->reset();
    });
}

// Missing children are left out of the mean: children at 1.0 and 0.5 beside a spawner with no
// objective give 1.5 / 2 = 0.75.
float CompositeObjective::getProgress() {
    m_progress = 0.0f;
    int32_t counted = 0;
    forEachChild([&](Objective* child) {
        if (!child) return;
        m_progress += child->getProgress();
        ++counted;
    });
    return counted ? m_progress / static_cast<float>(counted) : 0.0f;
}

ANDCompositeObjective::ANDCompositeObjective(ANDCompositeObjectiveTemplate* objectTemplate)
    : CompositeObjective(objectTemplate) {
    m_award = std::make_unique<TeamWinsAward>();
}

// A missing child counts as not accomplished, unlike in getProgress(). The "any" flag keeps an
// empty list from succeeding, since "all" starts out true.
bool ANDCompositeObjective::evaluate(float) {
    bool any = false;
    bool all = true;
    forEachChild([&](Objective* child) {
        any = true;
        all = all && child && child->hasBeenAccomplished();
    });
    return any && all;
}

DestroyTargetObjective::DestroyTargetObjective(DestroyTargetObjectiveTemplate* objectTemplate)
    : Objective(objectTemplate), m_targetSpawnerId(ObjectiveManager::c_unresolved) {
    if (objectTemplate) m_targetName = objectTemplate->m_targetName;
    m_award = std::make_unique<PlayerAward>();
}

void DestroyTargetObjective::reset() {
    Objective::reset();
    m_destroyerId = -1;
}

// The spawner is asked for its object's id on each call, so a respawned target is followed. A
// negative id means none, and an object outside the colliding objects is not found either.
IObject* DestroyTargetObjective::findTarget() {
    if (!objectManager) return nullptr;
    IObjectSpawner* spawner = ObjectiveManager::resolve(m_targetName, m_targetSpawnerId);
    const int32_t id = spawner ? spawner->getSpawnedObjectId() : -1;
    return id < 0 ? nullptr : objectManager->getCollidingObjectById(static_cast<ObjectId>(id));
}

bool DestroyTargetObjective::evaluate(float) {
    IArmor* armour = nearestArmor(findTarget());
    if (!armour || !armour->isDestroyed()) return false;
    // Kept for onAccomplished(), which update() calls directly after this succeeds.
    m_destroyerId = armour->getLastAttacker();
    return true;
}

// Scores in the tick of the destruction, before the delay runs, which is why grantAward() is
// empty. An id without a player takes the penalize branch, where PlayerAward finds nobody to
// score.
void DestroyTargetObjective::onAccomplished() {
    if (!gameHasServerPart() || m_destroyerId == -1 || !m_award) return;
    const int32_t destroyer = m_destroyerId;
    IPlayer* player = playerManager ? playerManager->getPlayer(destroyer) : nullptr;
    if (player && teamOf(player) == m_team)
        m_award->grant(&destroyer, 1, *this);
    else
        m_award->penalize(&destroyer, 1, *this);
    m_award->notify(&destroyer, 1, *this);
    m_destroyerId = -1;
}

float DestroyTargetObjective::getProgress() {
    if (!gameHasServerPart()) return m_progress;
    // Once accomplished, the target is no longer looked up, so a fresh one from the same spawner
    // does not lower the progress. Before that, 25 of 100 hit points left gives 1 - 0.25 = 0.75.
    IArmor* armour = m_accomplished ? nullptr : nearestArmor(findTarget());
    const float most = armour ? armour->getMaxHitPoints() : 0.0f;
    // An armour without hit points to lose has lost them all.
    m_progress = armour && most > 0.0f ? 1.0f - armour->getHitPoints() / most : 1.0f;
    return m_progress;
}

// The flag ends circular chains: if A targets B and B targets A, A asks B, B asks A again, and A,
// already reading, answers with its own position. The reference returned may belong to the target,
// so it should not be kept beyond the target's life.
const Vec3& DestroyTargetObjective::getPosition() {
    if (m_readingTarget) return Objective::getPosition();
    m_readingTarget = true;
    IObject* target = findTarget();
    const Vec3& at = target && target != this ? target->getPosition() : Objective::getPosition();
    m_readingTarget = false;
    return at;
}

const Mat4& DestroyTargetObjective::getTransform() {
    // A client places it by the target's position alone.
    if (m_readingTarget || !gameHasServerPart()) return Objective::getTransform();
    // Shares its flag with getPosition(), so a chain that mixes both calls ends as well.
    m_readingTarget = true;
    IObject* target = findTarget();
    const Mat4& at = target && target != this ? target->getTransform() : Objective::getTransform();
    m_readingTarget = false;
    return at;
}

TimerObjective::TimerObjective(TimerObjectiveTemplate* objectTemplate)
    : Objective(objectTemplate), m_timerTemplate(objectTemplate) {
    m_award = std::make_unique<TeamWinsAward>();
}

// Worked out on each call, so a changed factor applies at once. A time limit of 600 with a factor
// of 0.5 gives 300; without a game the factor is 1.
float TimerObjective::getLimit() const {
    const float share = simpleObjectGame ? simpleObjectGame->getObjectiveTicketFactor() : 1.0f;
    return share * (m_timerTemplate ? m_timerTemplate->m_timeLimit : 0.0f);
}

// Time is added only here, so it stands still once update() stops evaluating. The limit must be
// exceeded: at exactly 300 of 300 the progress is already 1, but success waits for the next tick.
bool TimerObjective::evaluate(float dt) {
    m_elapsed += dt;
    return m_elapsed > getLimit();
}

float TimerObjective::getProgress() {
    const float limit = getLimit();
    m_progress = limit > 0.0f ? std::min(m_elapsed / limit, 1.0f) : 1.0f;
    return m_progress;
}

}  // namespace kesk::orn2::world
