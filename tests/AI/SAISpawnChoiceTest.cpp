// The spawn choice of a side over a fake environment's spawn groups and real areas and kit templates, on the seeded
// global generator: the kit's weight and draw, the group kept, drawn near the last target or drawn by the areas'
// temperatures, the pending spawns each choice counts, the two sides' choices alike from mirrored inputs; and the
// real environment's answers over the game's spawn groups.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <memory>
#include <vector>

#include "AI/AISettings.h"
#include "AI/AIStrategicArea.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/IAIEnvironment.h"
#include "AI/KitTemplate.h"
#include "AI/KitTemplateManager.h"
#include "AI/SAI.h"
#include "Engine/Core/RandomGenerator.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"
#include "support/NullAIEnvironment.h"

namespace saispawnchoicetest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using kesk::orn2::RandomGenerator;
using namespace kesk::vd::ai;
using namespace kesk::vd;

// Spawn groups as the test lays them out; everything else answers nothing.
class GroupsEnvironment final : public testsupport::NullAIEnvironment {
public:
    struct Group {
        int32_t side;
        Vec3 at;
        bool usable;
    };

    void getSpawnGroupsOfSide(int32_t side, std::vector<int32_t>& out) override {
        out.clear();
        for (const auto& [number, group] : groups)
            if (group.side == side) out.push_back(number);
    }
    bool canSideSpawnAt(int32_t side, int32_t number) override {
        const auto found = groups.find(number);
        return found != groups.end() && found->second.side == side && found->second.usable;
    }
    Vec3 getSpawnGroupPosition(int32_t number) override {
        const auto found = groups.find(number);
        return found == groups.end() ? Vec3() : found->second.at;
    }

    std::map<int32_t, Group> groups;
};

// The steps the test drives: the strategic step clears the pending spawns.
class SpawningSAI final : public SAI {
public:
    explicit SpawningSAI(int32_t side = 1) : SAI(side, 32, 32, 0, 0, 4096, 4096) {}
    void strategicStep() { updateUnitStates(); }
};

class SAISpawnChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        kesk::orn2::globalRandom.setSeed(RandomGenerator::c_defaultSeed);
        // West 0..20 and East 100..120 along x, both 0..20 along z.
        ASSERT_TRUE(m_areas.createArea("West", Vec2(0, 0), Vec2(10, 10), 1.0f, ""));
        ASSERT_TRUE(m_areas.createArea("East", Vec2(100, 0), Vec2(110, 10), 1.0f, ""));
        m_west = m_areas.findArea("West");
        m_east = m_areas.findArea("East");
        m_sai = std::make_unique<SpawningSAI>();
    }
    void kit(const char* name, KitType type, bool axis = true) {
        ASSERT_EQ(m_kits.findTemplate(name), nullptr);
        m_kits.create(name, type);
        m_kits.findTemplate(name)->m_allowedAxis = axis;
    }
    // A seed from which the generator's first draw lies above 0.5 (or not), the n-th such seed.
    static uint32_t seedWithFirstDraw(bool above, int n) {
        for (uint32_t seed = 1;; ++seed) {
            RandomGenerator probe(seed);
            if ((probe.uniform() > 0.5f) == above && n-- == 0) return seed;
        }
    }

    vdtest::RestoreGlobal<RandomGenerator> m_keepRandom{kesk::orn2::globalRandom};
    vdtest::RestoreGlobal<IAIEnvironment*> m_keepEnvironment{aiEnvironment, &m_environment};
    vdtest::RestoreGlobal<AIStrategicObjectManager*> m_keepAreas{aiStrategicObjectManager};
    vdtest::RestoreGlobal<KitTemplateManager*> m_keepKits{kitTemplateManager};
    vdtest::RestoreGlobal<IAISettings*> m_keepSettings{aiSettings};
    AISettings m_settings;
    GroupsEnvironment m_environment;
    AIStrategicObjectManager m_areas;
    KitTemplateManager m_kits;
    std::unique_ptr<SpawningSAI> m_sai;
    AIStrategicArea* m_west = nullptr;
    AIStrategicArea* m_east = nullptr;
    testsupport::FakeAIClock m_clock;
    float m_noEnemies[6] = {};
};

TEST_F(SAISpawnChoiceTest, AKitWeighsOnePlusTheSquaresOfStrengthTimesEnemiesTimesTheClassWeight) {
    // The settings' class weights are 1, 3, 8, 15, 1 and 6.
    struct Case {
        const char* name;
        int32_t strengths[6];
        float enemies[6];
        float weight;
    };
    const Case cases[] = {
        {"no enemies", {4, 4, 4, 4, 4, 4}, {0, 0, 0, 0, 0, 0}, 1.0f},
        {"no strength", {0, 0, 0, 0, 0, 0}, {3, 3, 3, 3, 3, 3}, 1.0f},
        {"first and fourth", {2, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 0, 0}, 1.0f + 4.0f + 900.0f},
        {"each class its weight", {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, 1.0f + 1 + 9 + 64 + 225 + 1 + 36},
        {"a negative strength squares away", {0, -2, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, 37.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(SAI::computeKitWeight(c.enemies, c.strengths), c.weight);
    }
}

TEST_F(SAISpawnChoiceTest, TheKitDrawPassesOverKitsTheSideMayNotTakeAndIsUniformWithoutEnemies) {
    m_environment.groups[1] = {1, Vec3(10, 0, 10), true};
    // The first kit is the other side's only: the second is always taken.
    kit("axisless", KTScout, false);
    kit("assault", KTAssault);
    for (int i = 0; i < 50; ++i) {
        testsupport::FakeBot bot(m_clock, 0);
        ASSERT_TRUE(m_sai->chooseKitAndSpawnGroup(m_noEnemies, -1, bot));
        ASSERT_EQ(bot.kit, KTAssault);
    }
    // Three kits the side may take, each weighing 1 without enemies.
    kit("medic", KTMedic);
    kit("engineer", KTEngineer);
    std::map<int32_t, int> taken;
    constexpr int c_draws = 3000;
    for (int i = 0; i < c_draws; ++i) {
        testsupport::FakeBot bot(m_clock, 0);
        m_sai->chooseKitAndSpawnGroup(m_noEnemies, -1, bot);
        ++taken[bot.kit];
    }
    EXPECT_EQ(taken.count(KTScout), 0u);
    for (int32_t type : {KTAssault, KTMedic, KTEngineer}) {
        SCOPED_TRACE(type);
        EXPECT_GT(taken[type], 900);
        EXPECT_LT(taken[type], 1100);
    }
    // Enemies the medic's strength answers make it the usual choice.
    m_kits.findTemplate("medic")->setBattleStrength(CombatStrengthType(3), 1);
    float tanks[6] = {0, 0, 0, 1, 0, 0};
    taken.clear();
    for (int i = 0; i < 300; ++i) {
        testsupport::FakeBot bot(m_clock, 0);
        m_sai->chooseKitAndSpawnGroup(tanks, -1, bot);
        ++taken[bot.kit];
    }
    EXPECT_GT(taken[KTMedic], 270) << "226 of 228 weight";
}

TEST_F(SAISpawnChoiceTest, ABotWithAGroupOrASideWithoutGroupsOrKitsIsAnsweredAsSuch) {
    kit("assault", KTAssault);
    // A bot whose player already has group 3 keeps it and its kit; nothing is counted.
    m_environment.groups[3] = {1, Vec3(10, 0, 10), true};
    testsupport::FakeBot kept(m_clock, 0);
    kept.spawnGroup = 3;
    kept.kit = KTMedic;
    EXPECT_TRUE(m_sai->chooseKitAndSpawnGroup(m_noEnemies, -1, kept));
    EXPECT_EQ(kept.spawnGroup, 3);
    EXPECT_EQ(kept.kit, KTMedic);
    EXPECT_EQ(kept.spawnChoices, 0);
    EXPECT_EQ(m_sai->getPendingSpawns(3), 0);

    // Only the other side owns a group: group -1 with the kit drawn, and false.
    m_environment.groups = {{2, {2, Vec3(10, 0, 10), true}}};
    testsupport::FakeBot homeless(m_clock, 0);
    EXPECT_FALSE(m_sai->chooseKitAndSpawnGroup(m_noEnemies, -1, homeless));
    EXPECT_EQ(homeless.spawnGroup, -1);
    EXPECT_EQ(homeless.kit, KTAssault);
    EXPECT_EQ(m_sai->chooseSpawnGroup(), 0);

    // Groups the side owns but cannot use now: no candidate, group 0.
    m_environment.groups = {{1, {1, Vec3(10, 0, 10), false}}};
    testsupport::FakeBot blocked(m_clock, 0);
    EXPECT_TRUE(m_sai->chooseKitAndSpawnGroup(m_noEnemies, -1, blocked));
    EXPECT_EQ(blocked.spawnGroup, 0);
    EXPECT_EQ(m_sai->getPendingSpawns(1), 0);

    // No kit the side may take: the bot keeps its own.
    m_environment.groups = {{1, {1, Vec3(10, 0, 10), true}}};
    m_kits.findTemplate("assault")->m_allowedAxis = false;
    testsupport::FakeBot unarmed(m_clock, 0);
    unarmed.kit = KTEngineer;
    EXPECT_TRUE(m_sai->chooseKitAndSpawnGroup(m_noEnemies, -1, unarmed));
    EXPECT_EQ(unarmed.spawnGroup, 1);
    EXPECT_EQ(unarmed.kit, KTEngineer);
}

TEST_F(SAISpawnChoiceTest, OneUsableGroupIsChosenWhateverTheDrawAndCountsAPendingSpawn) {
    m_environment.groups[1] = {1, Vec3(10, 0, 10), true};
    m_environment.groups[2] = {1, Vec3(110, 0, 10), false};
    m_environment.groups[5] = {2, Vec3(110, 0, 10), true};
    m_west->setTemperature(1, 4.0f);
    for (uint32_t seed : {1u, 77u, 4242u, 99999u}) {
        SCOPED_TRACE(seed);
        kesk::orn2::globalRandom.setSeed(seed);
        const int32_t before = m_sai->getPendingSpawns(1);
        EXPECT_EQ(m_sai->chooseSpawnGroup(), 1);
        EXPECT_EQ(m_sai->getPendingSpawns(1), before + 1);
    }
    EXPECT_EQ(m_sai->getPendingSpawns(2), 0);
    EXPECT_EQ(m_sai->getPendingSpawns(5), 0);
}

TEST_F(SAISpawnChoiceTest, GroupsAreDrawnByTheirAreasTemperatureWithATenthOfTheHighestForEach) {
    m_environment.groups[1] = {1, Vec3(10, 0, 10), true};
    m_environment.groups[2] = {1, Vec3(110, 0, 10), true};
    struct Case {
        const char* name;
        float west;
        float east;
        int expectedWest;  // of 1200
    };
    const Case cases[] = {
        // Base 1: weights 11 and 1.
        {"10 and 0", 10.0f, 0.0f, 1100},
        {"0 and 10", 0.0f, 10.0f, 100},
        {"equal", 5.0f, 5.0f, 600},
        // Base 0: every weight 0, the first is chosen.
        {"all cold", 0.0f, 0.0f, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_west->setTemperature(1, c.west);
        m_east->setTemperature(1, c.east);
        int west = 0;
        for (int i = 0; i < 1200; ++i) {
            // Each draw on its own: the strategic step forgets the pending spawns.
            m_sai->strategicStep();
            west += m_sai->chooseSpawnGroup() == 1 ? 1 : 0;
        }
        EXPECT_NEAR(west, c.expectedWest, 40);
    }
}

TEST_F(SAISpawnChoiceTest, EachPendingSpawnTakesFiveBasesFromItsGroupsWeight) {
    m_environment.groups[1] = {1, Vec3(10, 0, 10), true};
    m_environment.groups[2] = {1, Vec3(110, 0, 10), true};
    m_west->setTemperature(1, 10.0f);
    m_east->setTemperature(1, 0.0f);
    // Base 1: West weighs 10 - 5 per pending spawn (never below 0), East 0, each a base more.
    struct Case {
        int32_t pending;
        int expectedWest;  // of 1400
    };
    const Case cases[] = {{0, 1283}, {1, 1200}, {2, 700}, {3, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        int west = 0;
        for (int i = 0; i < 1400; ++i) {
            m_sai->strategicStep();
            for (int32_t p = 0; p < c.pending; ++p) m_sai->addPendingSpawn(1);
            west += m_sai->chooseSpawnGroup() == 1 ? 1 : 0;
        }
        EXPECT_NEAR(west, c.expectedWest, 45);
    }
}

TEST_F(SAISpawnChoiceTest, AboveHalfTheDrawTakesTheUsableGroupNearestTheLastTarget) {
    // The far group's area is hot: left to the temperature draw the bot would nearly always go there.
    m_environment.groups[1] = {1, Vec3(10, 0, 10), true};
    m_environment.groups[2] = {1, Vec3(110, 0, 10), true};
    m_environment.groups[3] = {1, Vec3(12, 0, 10), false};
    m_west->setTemperature(1, 0.0f);
    m_east->setTemperature(1, 100.0f);
    kit("assault", KTAssault);
    const int32_t west = m_west->getId();
    for (int n = 0; n < 20; ++n) {
        kesk::orn2::globalRandom.setSeed(seedWithFirstDraw(true, n));
        testsupport::FakeBot bot(m_clock, 0);
        ASSERT_TRUE(m_sai->chooseKitAndSpawnGroup(m_noEnemies, west, bot));
        ASSERT_EQ(bot.spawnGroup, 1) << "the nearest usable group, past the closer one that is not";
        ASSERT_EQ(bot.kit, KTAssault);
    }
    EXPECT_EQ(m_sai->getPendingSpawns(1), 20);
    // At or below half, or with no object of that id, the temperatures decide.
    struct Case {
        const char* name;
        bool above;
        int32_t object;
    };
    const Case cases[] = {{"below half", false, west}, {"no object", true, -1}, {"unknown id", true, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int far = 0;
        for (int n = 0; n < 20; ++n) {
            m_sai->strategicStep();
            kesk::orn2::globalRandom.setSeed(seedWithFirstDraw(c.above, n));
            testsupport::FakeBot bot(m_clock, 0);
            m_sai->chooseKitAndSpawnGroup(m_noEnemies, c.object, bot);
            far += bot.spawnGroup == 2 ? 1 : 0;
        }
        EXPECT_GT(far, 14);
    }
}

TEST_F(SAISpawnChoiceTest, ATargetBeyondTheBoundLeavesTheChoiceToTheTemperatures) {
    // Both groups lie more than sqrt(1e9), about 31623, from the far area.
    ASSERT_TRUE(m_areas.createArea("Far", Vec2(40000, 0), Vec2(40010, 10), 1.0f, ""));
    m_environment.groups[1] = {1, Vec3(10, 0, 10), true};
    m_environment.groups[2] = {1, Vec3(110, 0, 10), true};
    m_west->setTemperature(1, 100.0f);
    m_east->setTemperature(1, 0.0f);
    const int32_t far = m_areas.findArea("Far")->getId();
    int west = 0;
    for (int n = 0; n < 20; ++n) {
        m_sai->strategicStep();
        kesk::orn2::globalRandom.setSeed(seedWithFirstDraw(true, n));
        testsupport::FakeBot bot(m_clock, 0);
        ASSERT_TRUE(m_sai->chooseKitAndSpawnGroup(m_noEnemies, far, bot));
        ASSERT_NE(bot.spawnGroup, 0);
        west += bot.spawnGroup == 1 ? 1 : 0;
    }
    EXPECT_GT(west, 14);
}

// The AI level's start, mirrored about x = 60: each side's base group in its own area (West for side 1, East for
// side 2) and a forward group 15 from a middle area that is hotter than either base (20 and 10, as the level has
// them), each base area hot (40) for the enemy side, which a side must not read; a kit each side may take, one only
// side 1 may and one only side 2 may. From the same generator state each side's first step gives its four bots the
// same choices, bot by bot: group for group and kit for kit, so neither side is favoured by its number. Over many
// first steps both send 2.45 of 4 forward on average, as the weights give (forward 22 against the base's 12 for the
// first bot, each pending spawn taking 10 from its group).
TEST_F(SAISpawnChoiceTest, MirroredSidesGiveTheirFirstBotsTheSameGroupsAndKitsFromTheSameDraws) {
    ASSERT_TRUE(m_areas.createArea("Middle", Vec2(50, 0), Vec2(60, 10), 1.0f, ""));
    AIStrategicArea* middle = m_areas.findArea("Middle");
    struct Side {
        int32_t side;
        int32_t base;
        int32_t forward;
    };
    const Side sides[] = {{1, 1, 4}, {2, 2, 5}};
    m_environment.groups[1] = {1, Vec3(10, 0, 10), true};
    m_environment.groups[4] = {1, Vec3(45, 0, 10), true};
    m_environment.groups[2] = {2, Vec3(110, 0, 10), true};
    m_environment.groups[5] = {2, Vec3(75, 0, 10), true};
    m_west->setTemperature(1, 10.0f);
    m_west->setTemperature(2, 40.0f);
    m_east->setTemperature(2, 10.0f);
    m_east->setTemperature(1, 40.0f);
    middle->setTemperature(1, 20.0f);
    middle->setTemperature(2, 20.0f);
    kit("assault", KTAssault);
    kit("axis_scout", KTScout);
    m_kits.findTemplate("axis_scout")->m_allowedAllied = false;
    kit("allied_medic", KTMedic, false);
    SpawningSAI ais[2] = {SpawningSAI(1), SpawningSAI(2)};
    constexpr int c_steps = 400;
    int forward[2] = {};
    for (int step = 0; step < c_steps; ++step) {
        const uint32_t state = kesk::orn2::globalRandom.state();
        std::string choices[2];
        for (const Side& side : sides) {
            kesk::orn2::globalRandom.setSeed(state);
            SpawningSAI& sai = ais[side.side - 1];
            sai.strategicStep();
            for (uint32_t index = 0; index < 4; ++index) {
                testsupport::FakeBot bot(m_clock, index);
                ASSERT_TRUE(sai.chooseKitAndSpawnGroup(m_noEnemies, -1, bot));
                ASSERT_TRUE(bot.spawnGroup == side.base || bot.spawnGroup == side.forward) << bot.spawnGroup;
                ASSERT_TRUE(bot.kit == KTAssault || bot.kit == (side.side == 1 ? KTScout : KTMedic)) << bot.kit;
                const bool ahead = bot.spawnGroup == side.forward;
                forward[side.side - 1] += ahead ? 1 : 0;
                choices[side.side - 1] += std::string(ahead ? "forward " : "base ") +
                                          (bot.kit == KTAssault ? "assault, " : "own kit, ");
            }
        }
        ASSERT_EQ(choices[0], choices[1]) << "step " << step;
    }
    for (const Side& side : sides) {
        SCOPED_TRACE(side.side);
        EXPECT_NEAR(double(forward[side.side - 1]) / c_steps, 2.45, 0.1);
    }
}

}  // namespace
}  // namespace saispawnchoicetest
