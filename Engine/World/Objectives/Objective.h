#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/World/IObjectiveReplication.h"
#include "Engine/Object/ScoreManagerTypes.h"
#include "Engine/World/SimpleObject.h"

namespace kesk::orn2::world {

class ANDCompositeObjectiveTemplate;
class DestroyTargetObjectiveTemplate;
class IArmor;
class Objective;
class ObjectiveTemplate;
class TimerObjectiveTemplate;

// The objects' own class ids.
constexpr uint32_t CID_ObjectiveObject = 38068;
constexpr uint32_t CID_DestroyTargetObjectiveObject = 38071;
constexpr uint32_t CID_ANDCompositeObjectiveObject = 38073;

// What an accomplished objective gives: each call takes a list of ids (teams or players), its count and the
// objective.
class Award {
public:
    virtual ~Award() = default;
    virtual void notify(const int32_t*, int32_t, Objective&) {}
    virtual void grant(const int32_t* ids, int32_t count, Objective& objective) = 0;
    virtual void penalize(const int32_t*, int32_t, Objective&) {}
};

// The first id's team wins the round: the winner and the victory type are set before the round is over, so the
// event log's round statistics carry them. Nothing on a game without the server part.
class TeamWinsAward final : public Award {
public:
    void grant(const int32_t* ids, int32_t count, Objective& objective) override;
};

// Each listed player gets the score manager's "Objective" event (grant) or "ObjectiveTK" event (penalize),
// straight, without the game's log entry or score message. Nothing on a game without the server part.
class PlayerAward final : public Award {
public:
    void grant(const int32_t* ids, int32_t count, Objective& objective) override;
    void penalize(const int32_t* ids, int32_t count, Objective& objective) override;

private:
    static void report(const int32_t* ids, int32_t count, ScoreEventType type);
};

// A goal of the objective mode: spawned by an object spawner, it watches the world each tick while a round is
// played and, once its evaluation succeeds and its delay has passed, grants its award. On a client the progress
// the server sends decides instead.
class Objective : public SimpleObject, public IObjectiveReplication {
public:
    explicit Objective(ObjectiveTemplate* objectTemplate);

    uint32_t getClassId() override { return CID_ObjectiveObject; }
    void update(float dt, uint32_t updateFlags) override;
    // A networkable that cannot be made is warned of: a template's networkable info may come from the console.
    bool createNetworkable() override;

    virtual void reset();
    virtual bool evaluate(float dt) = 0;
    virtual void onAccomplished() = 0;
    virtual void grantAward() = 0;
    virtual bool hasTargetObject() { return false; }
    float getProgress() override = 0;
    // Once the delay counted from the accomplishing tick is strictly above the template's delay.
    virtual bool isAccomplished() { return m_delayTimer > m_objectiveDelay; }

    bool hasBeenAccomplished() const { return m_accomplished != 0; }
    int32_t getTeam() const { return m_team; }
    float getDelayTimer() const { return m_delayTimer; }
    // A client's networkable stores the progress received.
    void setProgress(float progress) override { m_progress = progress; }

protected:
    ~Objective() override;

    // The ids the award is given with: the pursuing team.
    void awardTeam(void (Award::*step)(const int32_t*, int32_t, Objective&), int32_t count);

    float m_progress = 0.0f;
    float m_objectiveDelay = 0.0f;
    float m_delayTimer = 0.0f;
    int32_t m_team = 0;
    uint8_t m_accomplished = 0;
    std::unique_ptr<Award> m_award;
};

// An objective whose children are the objectives the template's object spawners spawned.
class CompositeObjective : public Objective {
public:
    using Objective::Objective;

    void reset() override;
    void onAccomplished() override { awardTeam(&Award::notify, 0); }
    void grantAward() override { awardTeam(&Award::grant, 0); }
    // The mean of the children's progress; 0 without children.
    float getProgress() override;

protected:
    ~CompositeObjective() override = default;

    // The objective each listed spawner spawned, null where none, in the template's order.
    template <class Visit>
    void forEachChild(Visit&& visit);

private:
    // The listed spawners' object ids, so the frame's evaluation and progress need no search by name.
    std::vector<ObjectId> m_childSpawnerIds;
};

// Accomplished once every listed child is (a child still within its own delay is not).
class ANDCompositeObjective final : public CompositeObjective {
public:
    explicit ANDCompositeObjective(ANDCompositeObjectiveTemplate* objectTemplate);

    uint32_t getClassId() override { return CID_ANDCompositeObjectiveObject; }
    bool evaluate(float dt) override;

private:
    ~ANDCompositeObjective() override = default;
};

// Accomplished once the object its named object spawner spawned last is destroyed. Its destroyer scores, or loses
// score when not of the pursuing team. It stands where its target stands.
class DestroyTargetObjective final : public Objective {
public:
    explicit DestroyTargetObjective(DestroyTargetObjectiveTemplate* objectTemplate);

    uint32_t getClassId() override { return CID_DestroyTargetObjectiveObject; }
    void reset() override;
    bool evaluate(float dt) override;
    void onAccomplished() override;
    void grantAward() override {}
    bool hasTargetObject() override { return true; }
    // The share of the target's armour lost; 1 once accomplished, or without target or armour.
    float getProgress() override;
    const Vec3& getPosition() override;
    const Mat4& getTransform() override;

    // Null while its spawner has spawned nothing (or there is no such spawner).
    IObject* findTarget();
    int32_t getDestroyerId() const { return m_destroyerId; }

private:
    ~DestroyTargetObjective() override = default;

    int32_t m_destroyerId = -1;
    std::string m_targetName;
    ObjectId m_targetSpawnerId;
    // Set while the target's place is read: targets that lead back here stand at their own place.
    bool m_readingTarget = false;
};

// Accomplished once the elapsed play passes the template's share of "game.objectiveAttackerTicketsMod" seconds.
class TimerObjective final : public Objective {
public:
    explicit TimerObjective(TimerObjectiveTemplate* objectTemplate);

    bool evaluate(float dt) override;
    void onAccomplished() override { awardTeam(&Award::notify, 1); }
    void grantAward() override { awardTeam(&Award::grant, 1); }
    // Capped at 1; a limit of 0 or less is 1 at once, never a division by it.
    float getProgress() override;
    float getLimit() const;
    float getElapsed() const { return m_elapsed; }

private:
    ~TimerObjective() override = default;

    TimerObjectiveTemplate* m_timerTemplate;
    float m_elapsed = 0.0f;
};

}  // namespace kesk::orn2::world
