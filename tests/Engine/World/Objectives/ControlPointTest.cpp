/*
 * Drives control points through a capture game and checks their owner, state, spawn groups,
 * spawners, scores, script commands and replication. The fixture puts a fixed roster of players on
 * or just beyond the radius, runs quarter-second frames through the object manager, and the tests
 * read the results from the point, the spawn groups and the recorded game calls. With a time of 5
 * s, 20 frames run the timer out and the change of owner comes in the 21st. Points use group 3
 * unless a test names another, and a point left alive goes on acting on its group in later frames.
 */
#include "Engine/World/Objectives/ControlPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Engine/World/Objectives/ControlPointTemplate.h"
#include "../Networkable/ReplicationFakes.h"
#include "RoundGoalsFixture.h"
#include "support/RestoreGlobal.h"

namespace worldtest {
namespace controlpointtest {
namespace {

// A frame of a quarter second: 20 of them run a 5 s timer out exactly.
constexpr float c_frame = 0.25f;
const Vec3 c_pointAt(100.0f, 10.0f, 100.0f);
// On the default radius of 10, which counts as inside, and just beyond it.
const Vec3 c_inside(106.0f, 18.0f, 100.0f);
// Seen from the point, 6 across and 8 up is a distance of exactly 10, while 8.01 up gives a square
// of 100.16 against 100. Height counts, and the edge itself is inside.
const Vec3 c_outside(106.0f, 18.01f, 100.0f);

// A player who stands somewhere; which of them stand inside a phase names by letter.
class AnyTeamPlayer final : public TestGamePlayer {
public:
    using TestGamePlayer::TestGamePlayer;
    IObject* getVehicle() override { return vehicle; }
    // A null answer is what makes z no player of the game, though z is alive and has a vehicle.
    IPlayerGameState* getGameState() override { return gameState ? this : nullptr; }
    IObject* vehicle = nullptr;
    bool gameState = true;
};

class ControlPointTest : public RoundGoalsFixture {
protected:
    // groupTeam() uses what findGroup() answers without a check, so groups 3 and 4 have to be
    // there before a test runs.
    ControlPointTest() {
        for (uint32_t group : {3u, 4u}) spawns->setCurrentGroup(group);
    }
    // The players' owner is m_roster. Taking them out of the player list here, before the map is
    // destroyed with the other members, keeps the list from pointing at deleted players.
    ~ControlPointTest() override {
        for (const auto& [letter, player] : m_roster) players->removePlayer(player.get());
    }

    ControlPointTemplate* pointTemplate(const std::vector<std::string>& lines, const char* name = "cp") {
        // Given first, so that a caller's own spawnGroupId line comes later and wins.
        std::vector<std::string> all = {"ObjectTemplate.spawnGroupId 3"};
        all.insert(all.end(), lines.begin(), lines.end());
        return dynamic_cast<ControlPointTemplate*>(templateOf("ControlPoint", name, all));
    }
    // A point of a template of its own.
    ControlPoint* point(const std::vector<std::string>& lines) {
        // A new number for each call keeps the lines of one point from landing on the template of
        // another.
        const std::string name = "point" + std::to_string(++m_points);
        return makeObject<ControlPoint>(pointTemplate(lines, name.c_str()), c_pointAt);
    }

    // The roster: a and b of team 1, x and y of team 2; d of team 1 is dead, n of team 1 controls nothing and z of
    // team 1 is no player of the game.
    void makeRoster() {
        if (!m_body) m_body = create("SimpleObject", "rosterbody");
        const auto add = [&](char letter, int32_t team) {
            // The id is 100 plus the character code, so a is 197 and b 198, the numbers the score
            // calls carry.
            auto& player = m_roster[letter] =
                std::make_unique<AnyTeamPlayer>(100 + letter, std::string(1, letter), team);
            player->alive = letter != 'd';
            player->gameState = letter != 'z';
            if (letter != 'n') {
                player->vehicle = m_body->createObject();
                player->vehicle->init();
            }
            players->addPlayer(player.get());
        };
        for (char letter : std::string("abdnz")) add(letter, 1);
        for (char letter : std::string("xy")) add(letter, 2);
    }
    // Moves everybody who has a vehicle, either in or out, so a call replaces the former
    // arrangement, and one that names nobody empties the radius. The letter of a player without a
    // vehicle has no effect.
    void place(const std::string& inside) {
        for (const auto& [letter, player] : m_roster)
            if (player->vehicle)
                player->vehicle->setPosition(inside.find(letter) != std::string::npos ? c_inside : c_outside);
    }
    // This is the frame walk, not updateObjects(); the timelines advance through it alone.
    void frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) objects->frameUpdateObjects(c_frame);
    }
    // Counts the recorded calls that begin with the score prefix. The number grows until
    // game.calls is cleared, so a phase expects the total of its case so far.
    size_t captureEvents() const {
        return static_cast<size_t>(std::count_if(game.calls.begin(), game.calls.end(),
                                                 [](const std::string& c) { return c.rfind("score ", 0) == 0; }));
    }
    int32_t groupTeam(uint32_t number) { return spawns->findGroup(number)->team; }

    std::map<char, std::unique_ptr<AnyTeamPlayer>> m_roster;
    IObjectTemplate* m_body = nullptr;
    int32_t m_points = 0;
};

// One stretch of a timeline: inside and frames are the input, the rest is what must hold once
// those frames have run.
struct Phase {
    const char* inside;  // letters of the roster within the radius
    int32_t frames;
    int32_t team;
    ControlPointState state;
    bool spawns;
    // -1 while no point has handed the group over, 0 once its spawns were withdrawn.
    int32_t group;  // group 3's team
    size_t captures;
};

struct CaptureCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Phase> phases;
};

// The capture rules frame by frame, each timeline checked after each of its phases.
TEST_F(ControlPointTest, CaptureTimelines) {
    // Time with both teams at a neutral point is not counted: 4 frames, a pause of 10, then 16
    // make the 20 of the timer. With minNrToTakeControl 2 a lone attacker puts the timer back, so
    // the 10 frames of a and b are lost and 20 new ones are needed, though the state still reads
    // CPSTaking. In the last case x needs 21 frames to make team 1 lose the point, one more that
    // leaves it idle, then 21 to take it.
    const std::vector<CaptureCase> cases = {
        {"a neutral point is taken after 5 s; each capturer scores once",
         {},
         {{"ab", 20, 0, CPSTaking, false, -1, 0},
          {"ab", 1, 1, CPSHeld, true, 1, 2},
          {"ab", 10, 1, CPSHeld, true, 1, 2}}},
        {"an owned point is lost, then taken by the team that made it be lost",
         {"ObjectTemplate.team 2"},
         {{"", 4, 2, CPSHeld, true, 2, 0},
          {"a", 20, 2, CPSLosing, true, 2, 0},
          {"a", 1, 0, CPSIdle, false, 0, 0},
          {"a", 20, 0, CPSTaking, false, 0, 0},
          {"a", 1, 1, CPSHeld, true, 1, 1}}},
        {"two teams at a neutral point neither run nor reset its timers",
         {},
         {{"a", 4, 0, CPSTaking, false, -1, 0},
          {"ax", 10, 0, CPSTaking, false, -1, 0},
          {"a", 16, 0, CPSTaking, false, -1, 0},
          {"a", 1, 1, CPSHeld, true, 1, 1}}},
        {"minNrToTakeControl 2: one attacker alone resets the timers",
         {"ObjectTemplate.minNrToTakeControl 2"},
         {{"a", 30, 0, CPSIdle, false, -1, 0},
          {"ab", 10, 0, CPSTaking, false, -1, 0},
          {"a", 1, 0, CPSTaking, false, -1, 0},
          {"ab", 20, 0, CPSTaking, false, -1, 0},
          {"ab", 1, 1, CPSHeld, true, 1, 2}}},
        {"onlyTakeableByTeam 1: team 2 changes nothing, team 1 takes it",
         {"ObjectTemplate.onlyTakeableByTeam 1"},
         {{"x", 30, 0, CPSIdle, false, -1, 0}, {"a", 20, 0, CPSTaking, false, -1, 0}, {"a", 1, 1, CPSHeld, true, 1, 1}}},
        {"unableToChangeTeam: the lost point keeps its owner and withdraws its spawns",
         {"ObjectTemplate.team 2", "ObjectTemplate.unableToChangeTeam 1"},
         {{"a", 20, 2, CPSLosing, true, 2, 0}, {"a", 1, 2, CPSIdle, false, 0, 0}, {"", 1, 2, CPSHeld, true, 2, 0}}},
        {"timeToLoseControl 0: never lost while an owner stays, at once to enemies alone",
         {"ObjectTemplate.team 2", "ObjectTemplate.timeToLoseControl 0"},
         {{"ax", 10, 2, CPSHeld, true, 2, 0}, {"a", 1, 0, CPSIdle, false, 0, 0}}},
        {"an owner and an enemy: the lose timer runs and the losing point is lost",
         {"ObjectTemplate.team 2"},
         {{"ax", 20, 2, CPSLosing, true, 2, 0}, {"ax", 1, 0, CPSIdle, false, 0, 0}, {"ax", 5, 0, CPSIdle, false, 0, 0}}},
        {"disableWhenLosingControl with loseControlWhenNotClose: an empty point is lost",
         {"ObjectTemplate.team 1", "ObjectTemplate.loseControlWhenNotClose 1",
          "ObjectTemplate.disableWhenLosingControl 1"},
         {{"", 20, 1, CPSLosing, false, 0, 0}, {"", 1, 0, CPSIdle, false, 0, 0}, {"", 5, 0, CPSIdle, false, 0, 0}}},
        {"loseControlWhenNotClose on a point only team 2 may take: an empty point is never lost",
         {"ObjectTemplate.team 1", "ObjectTemplate.loseControlWhenNotClose 1", "ObjectTemplate.onlyTakeableByTeam 2"},
         {{"", 40, 1, CPSHeld, true, 1, 0}}},
        {"the dead, those who control nothing and players not of the game never count",
         {},
         {{"dnz", 40, 0, CPSIdle, false, -1, 0}, {"adnz", 20, 0, CPSTaking, false, -1, 0},
          {"adnz", 1, 1, CPSHeld, true, 1, 1}}},
        {"taken by team 1, lost to team 2: team 2's get timer starts a frame late",
         {},
         {{"a", 21, 1, CPSHeld, true, 1, 1},
          {"x", 20, 1, CPSLosing, true, 1, 1},
          {"x", 1, 0, CPSIdle, false, 0, 1},
          {"x", 1, 0, CPSIdle, false, 0, 1},
          {"x", 20, 0, CPSTaking, false, 0, 1},
          {"x", 1, 2, CPSHeld, true, 2, 2}}},
    };
    makeRoster();
    int32_t made = 0;
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The group is shared by the cases and keeps what the former point gave it, so it goes
        // back to -1 before the new point is made.
        spawns->findGroup(3)->team = -1;
        game.calls.clear();
        place("");
        ControlPoint* p = makeObject<ControlPoint>(pointTemplate(c.lines, ("cp" + std::to_string(++made)).c_str()),
                                                   c_pointAt);
        ASSERT_NE(p, nullptr);
        int32_t frame = 0;
        for (const Phase& phase : c.phases) {
            place(phase.inside);
            frames(phase.frames);
            frame += phase.frames;
            SCOPED_TRACE("after frame " + std::to_string(frame));
            EXPECT_EQ(p->getTeam(), phase.team);
            EXPECT_EQ(p->getState(), phase.state);
            EXPECT_EQ(p->isHeld(), phase.spawns);
            EXPECT_EQ(groupTeam(3), phase.group);
            EXPECT_EQ(captureEvents(), phase.captures);
        }
        // A point left alive would stand in the same place and go on moving group 3 in the next
        // case.
        p->destroy();
    }
}

// The capture's score events name the capturers alone, as attacks, and each capturer once.
TEST_F(ControlPointTest, TheCaptureScoresTheAttackersInsideAsAttacks) {
    makeRoster();
    ControlPoint* p = point({});
    place("ab");
    frames(21);
    // The whole list is compared, so another recorded call or a second score for the same player
    // fails the test.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"score " + std::to_string(100 + 'a') + " 1",
                                                    "score " + std::to_string(100 + 'b') + " 1"}));
    EXPECT_EQ(p->getAttackingTeam(), 1) << "the taking team stays named";
}

// Outside play a point changes nothing, and a game without the server part never runs the rules.
TEST_F(ControlPointTest, OnlyAServerInPlayRunsTheRules) {
    makeRoster();
    ControlPoint* p = point({});
    place("a");
    // 30 frames would be enough for a capture, which takes 21, so staying idle shows that the
    // status holds the rules back.
    for (int32_t status : {2, 3, 4, 5}) {
        g_roundStatus = status;
        frames(30);
        EXPECT_EQ(p->getState(), CPSIdle) << status;
    }
    g_roundStatus = 1;
    {
        vdtest::RestoreGlobal<bool> client(game.serverPart, false);
        // Called directly and with 100 s, far past the 5 s timer, so the refusal has to come from
        // updateCapture() itself.
        p->updateCapture(100.0f);
        EXPECT_EQ(p->getState(), CPSIdle);
    }
    frames(21);
    EXPECT_EQ(p->getTeam(), 1);
}

// A server's point is updated each tick and each frame and draws nothing; it joins the object manager's points at
// init, and leaves them when it is destroyed during the level. A client's starts without owner until the
// networkable tells it, unless its owner never changes.
TEST_F(ControlPointTest, ConstructionAndTheObjectManagersList) {
    ControlPoint* first = point({"ObjectTemplate.team 1"});
    ControlPoint* second = point({});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_flags & (hasUpdate | hasSecondUpdate), hasUpdate | hasSecondUpdate);
    // Indexes count from 0 in the order the points were made, the same order as in the manager's
    // list.
    EXPECT_EQ(first->getIndex(), 0);
    EXPECT_EQ(second->getIndex(), 1);
    EXPECT_EQ(objects->getControlPoints(), (ObjectVector{first, second}));
    EXPECT_EQ(first->getState(), CPSHeld) << "an owned point holds its spawns from init";
    EXPECT_TRUE(first->isHeld());
    EXPECT_EQ(groupTeam(3), 1);
    EXPECT_EQ(second->getState(), CPSIdle);
    EXPECT_FALSE(second->isHeld());
    EXPECT_EQ(first->queryInterface(IID_IControlPoint), static_cast<IBase*>(static_cast<IControlPoint*>(first)));
    first->destroy();
    EXPECT_EQ(objects->getControlPoints(), (ObjectVector{second}));

    // From here to the end of the test the game has no server part; the two points above were
    // built as a server's.
    vdtest::RestoreGlobal<bool> client(game.serverPart, false);
    ControlPoint* onClient = point({"ObjectTemplate.team 2"});
    ControlPoint* fixed = point({"ObjectTemplate.team 2", "ObjectTemplate.unableToChangeTeam 1"});
    // -1 is neither the template's 2 nor the 0 that a neutral point has on a server.
    EXPECT_EQ(onClient->getTeam(), -1);
    EXPECT_EQ(onClient->m_flags & (hasUpdate | hasSecondUpdate), 0u);
    EXPECT_FALSE(onClient->isHeld()) << "a client hands over nothing";
    EXPECT_EQ(fixed->getTeam(), 2);
}

// A new point is not drawn; init then makes it visible or not as its template's create flags say.
TEST_F(ControlPointTest, VisibleAsTheCreateFlagsSayOnceInitialised) {
    for (const bool invisible : {false, true}) {
        SCOPED_TRACE(invisible);
        // Two names, because the flag is set on the template and would otherwise carry over to the
        // other round.
        IObjectTemplate* made = pointTemplate({}, invisible ? "hidden" : "shown");
        ASSERT_NE(made, nullptr);
        if (invisible) made->setFlags(createInvisible, 0);
        IObject* p = made->createObject();
        ASSERT_NE(p, nullptr);
        // Checked between createObject() and init(), while both kinds still look the same.
        EXPECT_EQ(p->m_flags & visible, 0u);
        p->init();
        EXPECT_EQ((p->m_flags & visible) != 0, !invisible);
    }
}

// The area values count only while the owner has the point's spawns.
TEST_F(ControlPointTest, AreaValuesCountWhileTheSpawnsAreHeld) {
    makeRoster();
    // loseControlWhenEnemyClose 0 keeps the lose timer from running with an enemy near, while
    // disableIfEnemyInsideRadius 1 withdraws the spawns for as long as the enemy stays.
    ControlPoint* p = point({"ObjectTemplate.team 1", "ObjectTemplate.loseControlWhenEnemyClose 0",
                             "ObjectTemplate.disableIfEnemyInsideRadius 1", "ObjectTemplate.areaValueTeam1 200",
                             "ObjectTemplate.areaValueTeam2 30"});
    EXPECT_EQ(p->getAreaValueTeam1(), 200u);
    EXPECT_EQ(p->getAreaValueTeam2(), 30u);
    place("ax");
    // 30 frames exceed the 21 of a loss, yet the owner and CPSHeld stay. getState() and isHeld()
    // answer separate questions: here the state is held and the spawns are not.
    frames(30);
    EXPECT_EQ(p->getTeam(), 1);
    EXPECT_EQ(p->getState(), CPSHeld);
    EXPECT_FALSE(p->isHeld());
    EXPECT_EQ(p->getAreaValueTeam1(), 0u);
    EXPECT_EQ(groupTeam(3), 0);
    place("a");
    // One frame without the enemy is enough; no timer has to run before the spawns come back.
    frames(1);
    EXPECT_EQ(p->getAreaValueTeam1(), 200u);
    EXPECT_EQ(groupTeam(3), 1);
}

// The owner takes the group for its team (the second one for team 2), the spawners of the OS id are switched to it
// and on; a loss gives both groups to nobody and switches the spawners off. A group whose owner may not change
// keeps it.
TEST_F(ControlPointTest, HandsItsGroupsAndSpawnersToItsOwner) {
    // The fixture prepares only groups 3 and 4, so group 5 is set up here before findGroup() is
    // used on it.
    spawns->setCurrentGroup(5);
    spawns->findGroup(5)->team = 2;
    spawns->findGroup(5)->enableToChangeTeam = false;
    ObjectSpawnerStandIn& jeep = addSpawner("jeep_spawner", 7);
    ObjectSpawnerStandIn& tank = addSpawner("tank_spawner", 7);
    ObjectSpawnerStandIn& other = addSpawner("boat_spawner", 8);
    makeRoster();
    ControlPoint* p = point({"ObjectTemplate.secondSpawnGroupId 4", "ObjectTemplate.objectSpawnerId 7"});
    // Its own line replaces group 3 with 5. Being owned, it hands over at init, and the locked
    // group stays with team 2. It stands in the same place as p and runs in the same frames, but
    // names neither p's groups nor the spawners' id.
    ControlPoint* fixedGroup = point({"ObjectTemplate.spawnGroupId 5", "ObjectTemplate.team 1"});
    ASSERT_NE(fixedGroup, nullptr);
    EXPECT_EQ(groupTeam(5), 2);

    place("x");
    frames(21);
    ASSERT_EQ(p->getTeam(), 2);
    // Team 2 has a second group of its own, so the first one stays untouched when x takes the
    // point.
    EXPECT_EQ(groupTeam(3), -1);
    EXPECT_EQ(groupTeam(4), 2);
    for (ObjectSpawnerStandIn* s : {&jeep, &tank}) {
        EXPECT_EQ(s->team, 2);
        EXPECT_TRUE(s->active);
    }
    EXPECT_EQ(other.team, -1);

    place("a");
    // 20 frames of losing and one for the loss, which gives up both groups, even group 3, which
    // team 2 did not get from this point.
    frames(21);
    ASSERT_EQ(p->getTeam(), 0);
    EXPECT_EQ(groupTeam(3), 0);
    EXPECT_EQ(groupTeam(4), 0);
    for (ObjectSpawnerStandIn* s : {&jeep, &tank}) {
        EXPECT_EQ(s->team, 0);
        EXPECT_FALSE(s->active);
    }
    // The point still names team 2 as the last attacker: team 1's first frame only resets the timers.
    EXPECT_EQ(p->getAttackingTeam(), 2);
    // One frame resets the timers and 20 run them out, so the point is still being taken here; the
    // 22nd frame hands it over.
    frames(21);
    EXPECT_EQ(p->getTeam(), 0);
    EXPECT_EQ(p->getState(), CPSTaking);
    frames(1);
    ASSERT_EQ(p->getTeam(), 1);
    EXPECT_EQ(groupTeam(3), 1);
    // Team 1 gets the first group only, so the second stays with nobody.
    EXPECT_EQ(groupTeam(4), 0);
    EXPECT_EQ(jeep.team, 1);
}

// A map restart puts every point back to its template's owner, timers and spawns, and always hands over or
// withdraws them again.
TEST_F(ControlPointTest, ResetReturnsThePointToItsTemplate) {
    ObjectSpawnerStandIn& jeep = addSpawner("jeep_spawner", 7);
    makeRoster();
    ControlPoint* neutral = point({"ObjectTemplate.objectSpawnerId 7"});
    place("x");
    frames(25);
    ASSERT_EQ(neutral->getTeam(), 2);
    ASSERT_TRUE(jeep.active);
    // Team 2 holds the point here, so reset() has to put the owner back to 0 and withdraw group 3
    // and the spawner.
    neutral->reset();
    EXPECT_EQ(neutral->getTeam(), 0);
    EXPECT_EQ(neutral->getState(), CPSIdle);
    EXPECT_FALSE(neutral->isHeld());
    EXPECT_EQ(neutral->getAttackingTeam(), 0);
    EXPECT_EQ(neutral->getGetControlTimer(), 5.0f);
    EXPECT_EQ(groupTeam(3), 0);
    EXPECT_FALSE(jeep.active);
    neutral->destroy();

    ControlPoint* owned = point({"ObjectTemplate.team 1", "ObjectTemplate.timeToLoseControl 2"});
    // x still stands inside, an enemy of team 1, so 4 frames use up 1 s of the 2 s and the point
    // is losing.
    frames(4);
    ASSERT_EQ(owned->getState(), CPSLosing);
    groupTeam(3);
    // Changed behind the point's back while it still counts its spawns as held. A reset that
    // skipped the handover for held spawns would leave the 2.
    spawns->findGroup(3)->team = 2;
    owned->reset();
    EXPECT_EQ(owned->getTeam(), 1);
    EXPECT_EQ(owned->getState(), CPSHeld);
    EXPECT_TRUE(owned->isHeld());
    EXPECT_EQ(owned->getLoseControlTimer(), 2.0f);
    EXPECT_EQ(groupTeam(3), 1) << "the handover runs again though the spawns were held";
}

// The first part shows the owner's geometry, and none for an owner without one; a second name for a team is not
// taken.
TEST_F(ControlPointTest, TheFirstPartShowsTheOwnersGeometry) {
    // flag has to exist by the time addTemplate names it.
    templateOf("AnimatedBundle", "flag");
    pointTemplate({"ObjectTemplate.addTemplate flag", "ObjectTemplate.setTeamGeometry 1 flag_axis",
                   "ObjectTemplate.setTeamGeometry 1 flag_other"},
                  "flagpoint");
    auto* t = dynamic_cast<ControlPointTemplate*>(manager->getTemplate("flagpoint"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(*t->getTeamGeometry(1), "flag_axis");
    EXPECT_EQ(t->getTeamGeometry(2), nullptr);
    makeRoster();
    ControlPoint* p = makeObject<ControlPoint>(t, c_pointAt);
    ASSERT_NE(p, nullptr);
    IObject* flag = p->getFirstChild();
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->m_flags & disabled) << "neutral has no geometry";
    place("a");
    frames(21);
    EXPECT_FALSE(flag->m_flags & disabled);
    // Changes the owner without timers or players. Team 2 has no geometry, so the flag is disabled
    // again.
    p->changeTeam(2);
    EXPECT_TRUE(flag->m_flags & disabled);
}

// A template's defaults as the commands read them, the commands' effects, and the writer's lines after the
// bundle's, with the template made active again.
TEST_F(ControlPointTest, TemplateCommandsAndWriter) {
    // create answers the name and makes the new template the active one, which the commands after
    // it address.
    ASSERT_EQ(run("ObjectTemplate.create ControlPoint base_cp"), "base_cp");
    const std::vector<std::pair<const char*, const char*>> defaults = {
        {"radius", "10"},         {"team", "0"},          {"timeToGetControl", "5"},   {"timeToLoseControl", "5"},
        {"disableIfEnemyInsideRadius", "0"},               {"disableWhenLosingControl", "0"},
        {"loseControlWhenEnemyClose", "1"},                {"loseControlWhenNotClose", "0"},
        {"spawnGroupId", "-1"},   {"secondSpawnGroupId", "-1"}, {"objectSpawnerId", "-1"},
        {"areaValueTeam1", "0"},  {"areaValueTeam2", "0"}, {"unableToChangeTeam", "0"}, {"onlyTakeableByTeam", "0"},
        {"minNrToTakeControl", "1"}, {"controlPointName", ""},
    };
    for (const auto& [name, value] : defaults) EXPECT_EQ(run(std::string("ObjectTemplate.") + name), value) << name;

    run("ObjectTemplate.areaValue 3");
    EXPECT_EQ(run("ObjectTemplate.areaValueTeam1"), "3");
    EXPECT_EQ(run("ObjectTemplate.areaValueTeam2"), "3");
    // Sets both teams, as areaValue does; the 7 left here turns up in the saved lines below.
    run("ObjectTemplate.setAreaValue 7");
    EXPECT_EQ(run("ObjectTemplate.areaValueTeam2"), "7");
    run("ObjectTemplate.controlPointName Bridge");
    EXPECT_EQ(run("ObjectTemplate.controlPointName"), "Bridge");

    // Creating cp_part makes it the active template, and a SimpleObject does not know the point's
    // commands. base_cp has to be made active again before it answers them.
    ASSERT_EQ(run("ObjectTemplate.create SimpleObject cp_part"), "cp_part");
    EXPECT_EQ(run("ObjectTemplate.minNrToTakeControl 2"), "Unknown object or method!");
    run("ObjectTemplate.active base_cp");
    EXPECT_EQ(run("ObjectTemplate.minNrToTakeControl"), "1") << "refused commands change nothing";

    // The order differs from the writer's: team 2's geometry comes before team 1's here and after
    // it in the saved text. 12.5 and 0.25 are exact as floats, so they are written and compared
    // without rounding.
    const std::vector<std::string> lines = {
        "ObjectTemplate.addTemplate cp_part",
        "ObjectTemplate.radius 12.5",
        "ObjectTemplate.team 2",
        "ObjectTemplate.spawnGroupId 3",
        "ObjectTemplate.secondSpawnGroupId 4",
        "ObjectTemplate.objectSpawnerId 9",
        "ObjectTemplate.timeToGetControl 4",
        "ObjectTemplate.timeToLoseControl 0.25",
        "ObjectTemplate.disableIfEnemyInsideRadius 1",
        "ObjectTemplate.loseControlWhenEnemyClose 0",
        "ObjectTemplate.unableToChangeTeam 1",
        "ObjectTemplate.onlyTakeableByTeam 2",
        "ObjectTemplate.minNrToTakeControl 3",
        "ObjectTemplate.setTeamGeometry 2 flag_allies",
        "ObjectTemplate.setTeamGeometry 1 flag_axis",
    };
    for (const std::string& line : lines) EXPECT_EQ(run(line), "") << line;
    RecordingStream out;
    ASSERT_TRUE(manager->getTemplate("base_cp")->saveAsScript(&out));
    const std::string own =
        "ObjectTemplate.active base_cp\n"
        "ObjectTemplate.radius 12.5\n"
        "ObjectTemplate.team 2\n"
        "ObjectTemplate.spawnGroupId 3\n"
        "ObjectTemplate.secondSpawnGroupId 4\n"
        "ObjectTemplate.objectSpawnerId 9\n"
        "ObjectTemplate.areaValueTeam1 7\n"
        "ObjectTemplate.areaValueTeam2 7\n"
        "ObjectTemplate.timeToGetControl 4\n"
        "ObjectTemplate.timeToLoseControl 0.25\n"
        "ObjectTemplate.disableIfEnemyInsideRadius 1\n"
        "ObjectTemplate.disableWhenLosingControl 0\n"
        "ObjectTemplate.loseControlWhenEnemyClose 0\n"
        "ObjectTemplate.loseControlWhenNotClose 0\n"
        "ObjectTemplate.minNrToTakeControl 3\n"
        "ObjectTemplate.setTeamGeometry 1 flag_axis\n"
        "ObjectTemplate.setTeamGeometry 2 flag_allies\n";
    ASSERT_FALSE(out.writes.empty());
    EXPECT_EQ(out.writes.back(), own) << "one write of the point's own lines, last";
    std::string all;
    for (const std::string& write : out.writes) all += write;
    EXPECT_EQ(all.find("ObjectTemplate.create ControlPoint base_cp\n"), 0u);
    EXPECT_NE(all.find("ObjectTemplate.addTemplate cp_part\n"), std::string::npos);
    EXPECT_LT(all.find("ObjectTemplate.addTemplate cp_part\n"), all.find(own));

    // The saved lines build the same template again.
    manager->removeAllTemplates();
    // The saved lines name cp_part in addTemplate, so it is made before they run.
    run("ObjectTemplate.create SimpleObject cp_part");
    for (const std::string& write : out.writes) {
        size_t start = 0;
        // Each write is cut at its newlines by itself. Text after the last newline would not be
        // run, so a write has to end with one.
        for (size_t end = write.find('\n'); end != std::string::npos; start = end + 1, end = write.find('\n', start)) {
            const std::string line = write.substr(start, end - start);
            // A create answers the new template's name; every other line answers nothing.
            const bool create = line.rfind("ObjectTemplate.create ", 0) == 0;
            EXPECT_EQ(run(line), create ? line.substr(line.rfind(' ') + 1) : "") << line;
        }
    }
    // Looked up anew, because the earlier template went with removeAllTemplates().
    auto* again = dynamic_cast<ControlPointTemplate*>(manager->getTemplate("base_cp"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_radius, 12.5f);
    EXPECT_EQ(again->m_secondSpawnGroupId, 4);
    EXPECT_EQ(again->m_minNrToTakeControl, 3u);
    EXPECT_EQ(*again->getTeamGeometry(2), "flag_allies");
    EXPECT_EQ(again->getNumberOfChilds(), 1);
}

// Its networkable hands a client's point the owner, which a point whose template keeps its owner ignores, and
// the held flag.
TEST_F(ControlPointTest, ItsNetworkableHandsTheOwnerAndTheHeldFlagToAClientsPoint) {
    ControlPoint* sent = point({});
    ControlPoint* shown = point({});
    ControlPoint* kept = point({"ObjectTemplate.team 1", "ObjectTemplate.unableToChangeTeam 1"});
    // No frames run in this test. The owner and the flag are set by direct calls, and shown,
    // neutral until then, can only have them from the networkable.
    sent->changeTeam(2);
    sent->setSpawnsActive(true);
    EXPECT_EQ(nettest::replicateOnce<ControlPointNetworkable>(sent, shown, 3), 2u + 4 + 1);
    EXPECT_EQ(shown->getTeam(), 2);
    EXPECT_TRUE(shown->isHeld());
    nettest::replicateOnce<ControlPointNetworkable>(sent, kept, 3);
    EXPECT_EQ(kept->getTeam(), 1);
    EXPECT_TRUE(kept->isHeld());
}

}  // namespace
}  // namespace controlpointtest
}  // namespace worldtest
