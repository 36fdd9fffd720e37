#include "Engine/World/Objectives/Objective.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/World/IArmor.h"
#include "Engine/World/IObjectiveReplication.h"
#include "Engine/World/Objectives/IStrategicObjectives.h"
#include "Engine/World/Objectives/ObjectiveManager.h"
#include "Engine/World/Objectives/ObjectiveTemplate.h"
#include "RoundGoalsFixture.h"
#include "support/RestoreGlobal.h"

namespace worldtest {
namespace objectivetest {
namespace {

// Hears what an AI level's objectives tell the strategic planner.
class RecordingPlanner final : public IStrategicObjectives {
public:
    void addObjective(const std::string& name) override { calls.push_back("add " + name); }
    void removeObjective(const std::string& name) override { calls.push_back("remove " + name); }
    std::vector<std::string> calls;
};

class ObjectiveTest : public RoundGoalsFixture {
protected:
    ObjectiveTest() { ObjectiveManager::startNew(); }
    ~ObjectiveTest() override { ObjectiveManager::releaseCurrent(); }

    // An objective of a template of its own, spawned (as far as the world can tell) by a spawner of the name.
    template <typename O = Objective>
    O* spawned(const char* type, const std::string& spawner, const std::vector<std::string>& lines = {}) {
        const std::string name = "objective" + std::to_string(++m_made);
        auto* objective = makeObject<O>(templateOf(type, name.c_str(), lines));
        if (objective && !spawner.empty()) addSpawner(spawner).spawnedId = static_cast<int32_t>(objective->m_id);
        return objective;
    }
    Objective* timer(const std::string& spawner, float limit, float delay = 0.0f, int32_t team = 1) {
        return spawned("TimerObjective", spawner,
                       {"ObjectTemplate.timeLimit " + std::to_string(limit),
                        "ObjectTemplate.objectiveDelay " + std::to_string(delay),
                        "ObjectTemplate.team " + std::to_string(team)});
    }
    // A crate with an armour of 10 hit points in the colliding grid, spawned by the spawner of the name.
    SimpleObject* crate(const std::string& spawner, const Vec3& at = Vec3()) {
        if (!m_crateTemplate) m_crateTemplate = templateOf("SimpleObject", "crate", {"ObjectTemplate.hasArmor 1"});
        IObject* made = m_crateTemplate->createObject();
        made->setFlags(hasCollision, 0);
        made->setPosition(at);
        made->init();
        if (!spawner.empty()) addSpawner(spawner).spawnedId = static_cast<int32_t>(made->m_id);
        return dynamic_cast<SimpleObject*>(made);
    }
    static IArmor* armourOf(IObject* object) {
        return static_cast<IArmor*>(object->getComponent(IID_IArmor, IID_IArmor));
    }
    size_t statusCalls() const {
        return static_cast<size_t>(std::count(game.calls.begin(), game.calls.end(), "status 2"));
    }

    int32_t m_made = 0;
    IObjectTemplate* m_crateTemplate = nullptr;
};

struct TimerCase {
    const char* name;
    float timeLimit;
    float delay;
    float factor;  // the objective ticket share
    int32_t ticks;
    std::vector<int32_t> awardTicks;
};

// Ticks of one second. The award comes in the first tick after the accomplishing one that finds the time counted
// since it (that tick's included) above the delay.
TEST_F(ObjectiveTest, TimerLimitsAndDelays) {
    const std::vector<TimerCase> cases = {
        {"passed in tick 3, paid in tick 4", 2.5f, 0.0f, 1.0f, 6, {4}},
        {"a limit reached exactly is not passed", 3.0f, 0.0f, 1.0f, 6, {5}},
        {"a delay of 3 s counts from the accomplishing tick", 2.5f, 3.0f, 1.0f, 9, {7}},
        {"the share scales the limit", 5.0f, 0.0f, 0.5f, 6, {4}},
        {"a limit of 0 passes in the first tick", 0.0f, 0.0f, 1.0f, 4, {2}},
        {"a share of 0 passes in the first tick", 10.0f, 0.0f, 0.0f, 4, {2}},
        {"a negative delay pays in every tick", 2.5f, -1.0f, 1.0f, 4, {1, 2, 3, 4}},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        game.calls.clear();
        game.objectiveTicketFactor = c.factor;
        Objective* objective = timer("", c.timeLimit, c.delay);
        ASSERT_NE(objective, nullptr);
        std::vector<int32_t> paid;
        for (int32_t tick = 1; tick <= c.ticks; ++tick) {
            const size_t before = statusCalls();
            objective->update(1.0f, 0);
            if (statusCalls() > before) paid.push_back(tick);
        }
        EXPECT_EQ(paid, c.awardTicks);
        EXPECT_TRUE(objective->hasBeenAccomplished());
        objective->destroy();
    }
}

// The share of the limit elapsed, capped at 1; a limit of 0 is 1 before any tick.
TEST_F(ObjectiveTest, TimerProgressIsTheShareOfTheLimit) {
    struct Case {
        float limit;
        float factor;
        int32_t ticks;
        float progress;
    };
    for (const Case& c : {Case{4.0f, 1.0f, 1, 0.25f}, Case{4.0f, 0.5f, 1, 0.5f}, Case{4.0f, 1.0f, 6, 1.0f},
                          Case{0.0f, 1.0f, 0, 1.0f}, Case{8.0f, 0.0f, 0, 1.0f}, Case{8.0f, 1.0f, 0, 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.limit) + " " + std::to_string(c.factor) + " " + std::to_string(c.ticks));
        game.objectiveTicketFactor = c.factor;
        auto* objective = dynamic_cast<TimerObjective*>(timer("", c.limit));
        ASSERT_NE(objective, nullptr);
        EXPECT_FLOAT_EQ(objective->getLimit(), c.limit * c.factor);
        for (int32_t i = 0; i < c.ticks; ++i) objective->update(1.0f, 0);
        EXPECT_FLOAT_EQ(objective->getProgress(), c.progress);
        objective->destroy();
    }
}

// Outside play, and in a physics-only update, an objective neither counts nor pays.
TEST_F(ObjectiveTest, NothingHappensOutsidePlay) {
    for (const int32_t status : {0, 2, 3}) {
        SCOPED_TRACE(status);
        g_roundStatus = status;
        auto* objective = dynamic_cast<TimerObjective*>(timer("", 0.0f));
        ASSERT_NE(objective, nullptr);
        for (int32_t i = 0; i < 5; ++i) objective->update(1.0f, 0);
        EXPECT_EQ(objective->getElapsed(), 0.0f);
        EXPECT_FALSE(objective->hasBeenAccomplished());
        objective->destroy();
    }
    g_roundStatus = 1;
    auto* objective = dynamic_cast<TimerObjective*>(timer("", 0.0f));
    for (int32_t i = 0; i < 5; ++i) objective->update(1.0f, c_physicsOnlyUpdate);
    EXPECT_EQ(objective->getElapsed(), 0.0f);
    EXPECT_TRUE(game.calls.empty());
}

// The winner and the victory type are set before the round is over, so the round's statistics carry them; the
// closed round then takes no second winner.
TEST_F(ObjectiveTest, TheTeamAwardNamesTheWinnerBeforeTheRoundEnds) {
    std::vector<std::string> seen;
    game.onGameStatus = [&](int32_t status) {
        seen.push_back(std::to_string(status) + " winner " + std::to_string(scores->getWinner()) + " type " +
                       std::to_string(scores->getVictoryType()));
        g_roundStatus = status;
    };
    Objective* second = timer("", 0.0f, 0.0f, 2);
    Objective* first = timer("", 0.0f, 0.0f, 1);
    for (int32_t i = 0; i < 3; ++i) {
        second->update(1.0f, 0);
        first->update(1.0f, 0);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"2 winner 2 type 3"}));
    EXPECT_EQ(scores->getTeamScore(2).roundsWon, 1);
    EXPECT_EQ(scores->getTeamScore(1).roundsWon, 0);
    EXPECT_FALSE(first->hasBeenAccomplished()) << "the round was over before it was paid";
}

// On a client the progress the server sends decides; its awards give nothing there.
TEST_F(ObjectiveTest, AClientFollowsTheProgressReceived) {
    vdtest::RestoreGlobal<bool> client(game.serverPart, false);
    Objective* objective = timer("", 0.0f);
    ASSERT_NE(objective, nullptr);
    EXPECT_EQ(objectiveManager->getObjectives(), (std::vector<Objective*>{objective}));
    objective->update(1.0f, 0);
    EXPECT_FALSE(objective->hasBeenAccomplished());
    // The progress arrives through the view the objective's networkable has of it.
    IObjectiveReplication* received = objectiveReplicationOf(objective);
    ASSERT_NE(received, nullptr);
    received->setProgress(0.99f);
    objective->update(1.0f, 0);
    EXPECT_FALSE(objective->hasBeenAccomplished());
    received->setProgress(1.0f);
    objective->update(1.0f, 0);
    EXPECT_TRUE(objective->hasBeenAccomplished());
    EXPECT_TRUE(game.calls.empty());
    EXPECT_EQ(scores->getWinner(), 0);
    objective->destroy();
    EXPECT_TRUE(objectiveManager->getObjectives().empty());
}

// The kinds' flags and class ids; the objectives stand in the colliding grid where their spawners' lookups find
// them.
TEST_F(ObjectiveTest, ConstructionFlagsAndClasses) {
    struct Case {
        const char* type;
        uint32_t classId;
        uint32_t extraFlags;
    };
    for (const Case& c : {Case{"TimerObjective", 38068, 0}, Case{"ANDCompositeObjective", 38073, 0},
                          Case{"DestroyTargetObjective", 38071, absoluteTransformMaster}}) {
        SCOPED_TRACE(c.type);
        Objective* objective = spawned(c.type, "");
        ASSERT_NE(objective, nullptr);
        EXPECT_EQ(objective->getClassId(), c.classId);
        const uint32_t want = root | inGrid | hasCollision | ownPhysicsNode | hasUpdate | deleteWhenKilled | c.extraFlags;
        EXPECT_EQ(objective->m_flags & want, want);
        EXPECT_EQ(objects->getCollidingObjectById(objective->m_id), objective);
        EXPECT_TRUE(objectiveManager->getObjectives().empty()) << "only a client's objectives list themselves";
    }
}

// On an AI level the planner hears of each objective, and of its end once accomplished or gone unaccomplished.
TEST_F(ObjectiveTest, AnAiLevelsPlannerHearsOfOpenObjectives) {
    RecordingPlanner planner;
    vdtest::RestoreGlobal<IStrategicObjectives*> heard(strategicObjectives, &planner);
    Objective* open = timer("", 100.0f);
    EXPECT_TRUE(planner.calls.empty()) << "not an AI level";
    open->destroy();
    game.aiLevel = true;
    open = timer("", 100.0f);
    Objective* done = timer("", 0.0f);
    for (int32_t i = 0; i < 2; ++i) done->update(1.0f, 0);
    open->destroy();
    done->destroy();
    EXPECT_EQ(planner.calls, (std::vector<std::string>{"add objective2", "add objective3", "remove objective3",
                                                        "remove objective2"}));
}

// The AND composite: never with no names; only once every listed child is accomplished, a child in its delay not
// counting; its progress the mean of the children found.
TEST_F(ObjectiveTest, TheAndCompositeWaitsForEveryChild) {
    Objective* none = spawned("ANDCompositeObjective", "");
    for (int32_t i = 0; i < 3; ++i) none->update(1.0f, 0);
    EXPECT_FALSE(none->hasBeenAccomplished());
    EXPECT_EQ(none->getProgress(), 0.0f);

    Objective* quick = timer("quick_spawner", 2.0f);
    Objective* slow = timer("slow_spawner", 4.0f, 2.0f);
    Objective* all = spawned("ANDCompositeObjective", "",
                             {"ObjectTemplate.addObjectiveSpawnerToComposite quick_spawner",
                              "ObjectTemplate.addObjectiveSpawnerToComposite slow_spawner"});
    ASSERT_NE(all, nullptr);
    std::vector<int32_t> evaluated;
    for (int32_t tick = 1; tick <= 9; ++tick) {
        quick->update(1.0f, 0);
        slow->update(1.0f, 0);
        const bool wasRunning = all->getDelayTimer() > 0.0f;
        all->update(1.0f, 0);
        if (!wasRunning && all->getDelayTimer() > 0.0f) evaluated.push_back(tick);
        if (tick == 1) { EXPECT_FLOAT_EQ(all->getProgress(), (0.5f + 0.25f) / 2.0f); }
        if (tick == 6) { EXPECT_FALSE(all->hasBeenAccomplished()) << "slow passed in tick 5 but is in its delay"; }
    }
    // slow is passed in tick 5 and paid in tick 8 (delay 2); the composite then passes in tick 8, pays in tick 9.
    EXPECT_EQ(evaluated, (std::vector<int32_t>{8}));
    EXPECT_TRUE(all->hasBeenAccomplished());
    EXPECT_FLOAT_EQ(all->getProgress(), 1.0f);

    all->reset();
    EXPECT_FALSE(all->hasBeenAccomplished());
    EXPECT_FALSE(quick->hasBeenAccomplished()) << "a composite's reset resets its children";
    EXPECT_FALSE(slow->hasBeenAccomplished());
}

// A listed spawner that has spawned nothing, or is no spawner, counts in neither the mean nor the accomplishment;
// a name listed twice is walked twice.
TEST_F(ObjectiveTest, TheAndCompositeCountsOnlyTheChildrenFound) {
    Objective* half = timer("half_spawner", 2.0f);
    addSpawner("idle_spawner");
    Objective* twice = spawned("ANDCompositeObjective", "",
                               {"ObjectTemplate.addObjectiveSpawnerToComposite half_spawner",
                                "ObjectTemplate.addObjectiveSpawnerToComposite half_spawner"});
    Objective* missing = spawned("ANDCompositeObjective", "",
                                 {"ObjectTemplate.addObjectiveSpawnerToComposite half_spawner",
                                  "ObjectTemplate.addObjectiveSpawnerToComposite idle_spawner",
                                  "ObjectTemplate.addObjectiveSpawnerToComposite nobody"});
    half->update(1.0f, 0);
    EXPECT_FLOAT_EQ(twice->getProgress(), 0.5f);
    EXPECT_FLOAT_EQ(missing->getProgress(), 0.5f);
    for (int32_t i = 0; i < 4; ++i) {
        half->update(1.0f, 0);
        twice->update(1.0f, 0);
        missing->update(1.0f, 0);
    }
    EXPECT_TRUE(half->hasBeenAccomplished());
    EXPECT_TRUE(twice->hasBeenAccomplished());
    EXPECT_FALSE(missing->hasBeenAccomplished());
}

// The spawners an objective follows are kept by id between frames; one destroyed and made again under its name is
// followed anew, and none is followed meanwhile.
TEST_F(ObjectiveTest, AReplacedSpawnerIsFollowedAgain) {
    Objective* child = timer("child_spawner", 2.0f);
    SimpleObject* target = crate("target_spawner");
    Objective* all = spawned("ANDCompositeObjective", "", {"ObjectTemplate.addObjectiveSpawnerToComposite child_spawner"});
    auto* destroy = spawned<DestroyTargetObjective>("DestroyTargetObjective", "",
                                                    {"ObjectTemplate.targetName target_spawner"});
    child->update(1.0f, 0);
    EXPECT_FLOAT_EQ(all->getProgress(), 0.5f);
    EXPECT_EQ(destroy->findTarget(), target);

    for (const char* name : {"child_spawner", "target_spawner"}) {
        auto* spawner = dynamic_cast<ObjectSpawnerStandIn*>(ObjectiveManager::findObjectSpawner(name));
        ASSERT_NE(spawner, nullptr) << name;
        spawner->destroy();
    }
    EXPECT_EQ(all->getProgress(), 0.0f);
    EXPECT_EQ(destroy->findTarget(), nullptr);

    Objective* again = timer("child_spawner", 4.0f);
    SimpleObject* newTarget = crate("target_spawner");
    again->update(1.0f, 0);
    EXPECT_FLOAT_EQ(all->getProgress(), 0.25f);
    EXPECT_EQ(destroy->findTarget(), newTarget);
}

struct DestroyCase {
    const char* name;
    int32_t destroyerTeam;  // 0: no last attacker; -1: an id no player has
    int32_t objectives;
    int32_t objectiveTKs;
};

// The pursuing team (1) scores for the destroyed target; anyone else loses score; without a last attacker the
// objective is accomplished with no award. Nothing of it ends the round.
TEST_F(ObjectiveTest, DestroyingTheTargetScoresItsDestroyer) {
    const std::vector<DestroyCase> cases = {
        {"destroyed by the pursuing team", 1, 1, 0},
        {"destroyed by the other team", 2, 0, 1},
        {"destroyed with no last attacker", 0, 0, 0},
        {"destroyed by an id no player has", -1, 0, 0},
    };
    int32_t round = 0;
    for (const DestroyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string spawner = "crate_spawner" + std::to_string(++round);
        SimpleObject* target = crate(spawner);
        auto* objective = spawned<DestroyTargetObjective>("DestroyTargetObjective", "",
                                                          {"ObjectTemplate.targetName " + spawner});
        ASSERT_NE(objective, nullptr);
        RoundGoalsPlayer* destroyer = c.destroyerTeam > 0 ? &addPlayer(c.destroyerTeam, Vec3()) : nullptr;
        IArmor* armour = armourOf(target);
        ASSERT_NE(armour, nullptr);
        EXPECT_FLOAT_EQ(objective->getProgress(), 0.0f);
        armour->addDamage(4.0f);
        EXPECT_FLOAT_EQ(objective->getProgress(), 0.4f);
        objective->update(1.0f, 0);
        EXPECT_EQ(objective->getDelayTimer(), 0.0f) << "not destroyed yet";
        armour->setLastAttacker(destroyer ? destroyer->id : c.destroyerTeam == 0 ? -1 : 999);
        armour->addDamage(10.0f);
        ASSERT_TRUE(armour->isDestroyed());
        objective->update(1.0f, 0);
        EXPECT_GT(objective->getDelayTimer(), 0.0f);
        objective->update(1.0f, 0);
        EXPECT_TRUE(objective->hasBeenAccomplished());
        EXPECT_FLOAT_EQ(objective->getProgress(), 1.0f);
        EXPECT_EQ(objective->getDestroyerId(), -1);
        if (destroyer) {
            EXPECT_EQ(destroyer->roundStats[SCObjectives], c.objectives);
            EXPECT_EQ(destroyer->roundStats[SCObjectiveTKs], c.objectiveTKs);
            EXPECT_EQ(destroyer->roundStats[SCScore], c.objectives * scores->getObjectivePoints() +
                                                          c.objectiveTKs * scores->getObjectiveTKPoints());
        }
        EXPECT_EQ(statusCalls(), 0u);
    }
}

// Without a spawned target, or with a target without armour, the progress is 1 but the objective stays open.
TEST_F(ObjectiveTest, AMissingTargetOrArmourNeverAccomplishes) {
    addSpawner("waiting_spawner");
    IObjectTemplate* bare = templateOf("SimpleObject", "bare");
    IObject* unarmoured = bare->createObject();
    unarmoured->setFlags(hasCollision, 0);
    unarmoured->init();
    addSpawner("bare_spawner").spawnedId = static_cast<int32_t>(unarmoured->m_id);
    for (const char* name : {"waiting_spawner", "bare_spawner", "no_such_spawner"}) {
        SCOPED_TRACE(name);
        auto* objective = spawned<DestroyTargetObjective>("DestroyTargetObjective", "",
                                                          {std::string("ObjectTemplate.targetName ") + name});
        EXPECT_FLOAT_EQ(objective->getProgress(), 1.0f);
        for (int32_t i = 0; i < 3; ++i) objective->update(1.0f, 0);
        EXPECT_FALSE(objective->hasBeenAccomplished());
    }
}

// The target's armour, or failing that the nearest parent's, judges.
TEST_F(ObjectiveTest, ATargetIsJudgedByItsOwnOrItsParentsArmour) {
    SimpleObject* hull = crate("");
    IObject* turret = templateOf("SimpleObject", "turret")->createObject();
    turret->init();
    hull->addChild(turret);
    EXPECT_EQ(nearestArmor(turret), armourOf(hull));
    EXPECT_EQ(nearestArmor(hull), armourOf(hull));
    EXPECT_EQ(nearestArmor(nullptr), nullptr);
    IObject* loose = templateOf("SimpleObject", "loose")->createObject();
    loose->init();
    EXPECT_EQ(nearestArmor(loose), nullptr);
}

// The objective stands where its target stands while there is one; a target that is the objective itself does
// not lead it round in circles.
TEST_F(ObjectiveTest, ADestroyTargetObjectiveStandsAtItsTarget) {
    SimpleObject* target = crate("moving_spawner", Vec3(5.0f, 6.0f, 7.0f));
    auto* objective = spawned<DestroyTargetObjective>("DestroyTargetObjective", "",
                                                      {"ObjectTemplate.targetName moving_spawner"});
    objective->setPosition(Vec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(objective->getPosition(), Vec3(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(objective->getTransform().row(3), Vec3(5.0f, 6.0f, 7.0f));
    target->destroy();
    EXPECT_EQ(objective->getPosition(), Vec3(1.0f, 1.0f, 1.0f));

    auto* self = spawned<DestroyTargetObjective>("DestroyTargetObjective", "",
                                                 {"ObjectTemplate.targetName self_spawner"});
    addSpawner("self_spawner").spawnedId = static_cast<int32_t>(self->m_id);
    self->setPosition(Vec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(self->getPosition(), Vec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(self->getTransform().row(3), Vec3(2.0f, 3.0f, 4.0f));
}

// The completion texts of one kind: the defaults once, a set text kept, teams other than 1 and 2 ignored.
TEST(CompletionTextsTest, DefaultsOnceAndOnlyTeamsOneAndTwo) {
    CompletionTexts texts("AXIS_DONE", "ALLIES_DONE");
    EXPECT_EQ(texts.get(1), "");
    texts.fillOnce();
    EXPECT_EQ(texts.get(1), "AXIS_DONE");
    EXPECT_EQ(texts.get(2), "ALLIES_DONE");
    texts.set(2, "OTHER");
    texts.set(3, "IGNORED");
    texts.set(0, "IGNORED");
    texts.fillOnce();
    EXPECT_EQ(texts.get(2), "OTHER");
    for (const int32_t team : {-1, 0, 3}) EXPECT_EQ(texts.get(team), "") << team;
}

// The timer kind's text is set whatever template is active, or none.
TEST_F(ObjectiveTest, TheTimersCompletionTextNeedsNoActiveTemplate) {
    auto* timerTemplate = dynamic_cast<ObjectiveTemplate*>(templateOf("TimerObjective", "clock"));
    ASSERT_NE(timerTemplate, nullptr);
    EXPECT_EQ(timerTemplate->getCompletionString(2), "ALLIES_OBJECTIVE_TIMER_TIMED_OUT1");
    manager->setActiveTemplate(nullptr);
    EXPECT_EQ(run("ObjectTemplate.setObjectiveCompletetionString1 CLOCK_STOPPED 2"), "");
    EXPECT_EQ(timerTemplate->getCompletionString(2), "CLOCK_STOPPED");
    EXPECT_EQ(timerTemplate->getCompletionString(1), "AXIS_OBJECTIVE_TIMER_TIMED_OUT1");
    TimerObjectiveTemplate::setCompletionString("ALLIES_OBJECTIVE_TIMER_TIMED_OUT1", 2);
    auto* andTemplate = dynamic_cast<ObjectiveTemplate*>(templateOf("ANDCompositeObjective", "all"));
    auto* destroyTemplate = dynamic_cast<ObjectiveTemplate*>(templateOf("DestroyTargetObjective", "target"));
    EXPECT_EQ(andTemplate->getCompletionString(1), "AXIS_OBJECTIVE_ACCOMPLISHED1");
    EXPECT_EQ(destroyTemplate->getCompletionString(2), "ALLIES_DESTROYED_OBJECTIVE1");
    EXPECT_EQ(destroyTemplate->getCompletionString(3), "");
}

// Each kind takes the objective commands; each kind's own command only its kind. The classes each answers.
TEST_F(ObjectiveTest, TemplateCommandsAndClasses) {
    struct Case {
        const char* type;
        std::vector<uint32_t> answers;
        std::vector<uint32_t> refuses;
        const char* ownLine;
    };
    const std::vector<Case> cases = {
        {"TimerObjective", {38075, 38069}, {38077, 38072, 38070}, "ObjectTemplate.timeLimit 30"},
        {"DestroyTargetObjective", {38070, 38069}, {38077, 38072, 38075}, "ObjectTemplate.targetName tank"},
        {"ANDCompositeObjective", {38072, 38069}, {38077, 38070, 38075},
         "ObjectTemplate.addObjectiveSpawnerToComposite tank"},
    };
    const std::vector<std::string> ownLines = {"ObjectTemplate.timeLimit 30", "ObjectTemplate.targetName tank",
                                               "ObjectTemplate.addObjectiveSpawnerToComposite tank"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto* made = dynamic_cast<ObjectiveTemplate*>(templateOf(c.type, (std::string("k_") + c.type).c_str()));
        ASSERT_NE(made, nullptr);
        for (uint32_t id : c.answers) EXPECT_EQ(made->queryClass(id), made) << id;
        for (uint32_t id : c.refuses) EXPECT_EQ(made->queryClass(id), nullptr) << id;
        EXPECT_EQ(run("ObjectTemplate.objectiveDelay"), "0");
        EXPECT_EQ(run("ObjectTemplate.team"), "1");
        EXPECT_EQ(run("ObjectTemplate.objectiveDelay 2.5"), "");
        EXPECT_EQ(run("ObjectTemplate.team 2"), "");
        EXPECT_EQ(run("ObjectTemplate.objectiveName Bridge"), "");
        EXPECT_EQ(made->m_objectiveDelay, 2.5f);
        EXPECT_EQ(made->m_team, 2);
        EXPECT_EQ(made->m_objectiveName, "Bridge");
        for (const std::string& line : ownLines)
            EXPECT_EQ(run(line).empty(), line == c.ownLine) << line;
    }
    auto* timerTemplate = dynamic_cast<TimerObjectiveTemplate*>(manager->getTemplate("k_TimerObjective"));
    EXPECT_EQ(timerTemplate->m_timeLimit, 30.0f);
    auto* destroyTemplate =
        dynamic_cast<DestroyTargetObjectiveTemplate*>(manager->getTemplate("k_DestroyTargetObjective"));
    EXPECT_EQ(destroyTemplate->m_targetName, "tank");
    auto* andTemplate = dynamic_cast<CompositeObjectiveTemplate*>(manager->getTemplate("k_ANDCompositeObjective"));
    EXPECT_EQ(andTemplate->getSpawnerNames(), (std::vector<std::string>{"tank"}));
}

// The objective settings are not written back: a saved objective template is a simple object template.
TEST_F(ObjectiveTest, ASavedObjectiveTemplateKeepsOnlyItsSimpleObjectLines) {
    templateOf("DestroyTargetObjective", "bridge_target",
               {"ObjectTemplate.targetName bridge", "ObjectTemplate.team 2", "ObjectTemplate.objectiveDelay 4"});
    RecordingStream out;
    ASSERT_TRUE(manager->getTemplate("bridge_target")->saveAsScript(&out));
    std::string all;
    for (const std::string& write : out.writes) all += write;
    EXPECT_EQ(all.find("ObjectTemplate.create DestroyTargetObjectiveTemplate bridge_target\n"), 0u);
    for (const char* word : {"targetName", "team", "objectiveDelay"})
        EXPECT_EQ(all.find(word), std::string::npos) << word;
}

class ObjectiveManagerTest : public ObjectiveTest {};

// The defaults, as the commands read and set them; the commands reach nothing while no manager exists.
TEST_F(ObjectiveManagerTest, DefaultsAndCommands) {
    ObjectiveManager* held = objectiveManager;
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(rootObjectives, held);
    EXPECT_EQ(held->getDefenderTeam(), 0);
    EXPECT_EQ(run("objectiveManager.attackerLoseTicketsOnDeath"), "1");
    EXPECT_EQ(run("objectiveManager.defenderLoseTicketsOnDeath"), "0");
    EXPECT_EQ(run("objectiveManager.setDefender 2"), "");
    EXPECT_EQ(run("objectiveManager.attackerLoseTicketsOnDeath 0"), "");
    EXPECT_EQ(run("objectiveManager.defenderLoseTicketsOnDeath 1"), "");
    EXPECT_EQ(held->getDefenderTeam(), 2);
    EXPECT_FALSE(held->getAttackerLoseTicketsOnDeath());
    EXPECT_TRUE(held->getDefenderLoseTicketsOnDeath());

    ObjectiveManager& fresh = ObjectiveManager::startNew();
    EXPECT_EQ(objectiveManager, &fresh);
    EXPECT_EQ(rootObjectives, &fresh);
    EXPECT_EQ(fresh.getDefenderTeam(), 0) << "a new level's manager starts afresh";

    ObjectiveManager::releaseCurrent();
    EXPECT_EQ(objectiveManager, nullptr);
    EXPECT_EQ(rootObjectives, nullptr);
    for (const char* line : {"objectiveManager.setDefender 1", "objectiveManager.registerObjectSpawner a"})
        EXPECT_NE(run(line), "") << line;
}

// A team's root objective: the objective its root spawner, registered, spawned last.
TEST_F(ObjectiveManagerTest, RootObjectivesByRegisteredSpawnerNames) {
    ObjectiveManager& objectives = *objectiveManager;
    Objective* axis = timer("axis_root", 4.0f);
    Objective* other = timer("other_root", 4.0f);
    Objective* cased = timer("Cased_Root", 4.0f);
    float progress = -1.0f;
    EXPECT_FALSE(objectives.getRootObjectiveProgress(1, progress));
    EXPECT_EQ(run("objectiveManager.setRootObjectSpawner 1 axis_root"), "");
    EXPECT_EQ(objectives.getRootObjective(1), nullptr) << "named but not registered";
    EXPECT_EQ(run("objectiveManager.registerObjectSpawner axis_root"), "");
    EXPECT_EQ(objectives.getRootObjective(1), axis);
    objectives.setRootObjectSpawner(1, "other_root");
    objectives.registerObjectSpawner("other_root");
    EXPECT_EQ(objectives.getRootObjective(1), axis) << "a team keeps its first root";
    axis->update(1.0f, 0);
    EXPECT_TRUE(objectives.getRootObjectiveProgress(1, progress));
    EXPECT_FLOAT_EQ(progress, 0.25f);
    EXPECT_EQ(progress, axis->getProgress());
    (void)other;

    // The registered names are compared byte by byte; the spawner's own lookup ignores case.
    objectives.setRootObjectSpawner(2, "cased_root");
    objectives.registerObjectSpawner("Cased_Root");
    EXPECT_EQ(objectives.getRootObjective(2), nullptr);
    objectives.registerObjectSpawner("cased_root");
    EXPECT_EQ(objectives.getRootObjective(2), cased);
    EXPECT_FALSE(objectives.getRootObjectiveProgress(3, progress));
}

// A spawner destroyed after it was found is not reached through what was kept of it; another of its name is.
// What a spawner spawned counts only as an objective.
TEST_F(ObjectiveManagerTest, SpawnersAreFoundAgainByName) {
    ObjectiveManager& objectives = *objectiveManager;
    objectives.registerObjectSpawner("root");
    objectives.setRootObjectSpawner(1, "root");
    Objective* first = timer("", 4.0f);
    ObjectSpawnerStandIn& spawner = addSpawner("root");
    spawner.spawnedId = static_cast<int32_t>(first->m_id);
    EXPECT_EQ(objectives.getRootObjective(1), first);
    spawner.destroy();
    EXPECT_EQ(objectives.getRootObjective(1), nullptr);
    Objective* second = timer("root", 4.0f);
    EXPECT_EQ(objectives.getRootObjective(1), second);

    IObject* plain = templateOf("SimpleObject", "plain")->createObject();
    plain->setFlags(hasCollision, 0);
    plain->init();
    objectives.registerObjectSpawner("plain_root");
    objectives.setRootObjectSpawner(2, "plain_root");
    addSpawner("plain_root").spawnedId = static_cast<int32_t>(plain->m_id);
    EXPECT_EQ(objectives.getRootObjective(2), nullptr) << "a spawned object that is no objective";
    plain->setName("named_plain");
    EXPECT_EQ(ObjectiveManager::findObjectSpawner("named_plain"), nullptr) << "an object that is no spawner";
    EXPECT_EQ(ObjectiveManager::findObjectSpawner("ROOT"), ObjectiveManager::findObjectSpawner("root"));
    EXPECT_EQ(ObjectiveManager::getSpawnedObjective(nullptr), nullptr);
}

}  // namespace
}  // namespace objectivetest
}  // namespace worldtest
