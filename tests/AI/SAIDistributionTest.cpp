// The defence and attack passes of a side's distribution over real areas whose values the test sets through their
// temperatures: the cut of the ranked candidates, the orders released to the areas that dropped out (a stray
// order of a bot the side has no record of is all an area holds here, and a release drops it), the areas set to
// defend, and the values at the candidate edge.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AISettings.h"
#include "AI/AIStrategicArea.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/IAITimer.h"
#include "AI/SAI.h"
#include "AI/Strategy.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"

namespace saidistributiontest {
namespace {

using kesk::orn2::Vec2;
using namespace kesk::vd::ai;

class DistributingSAI final : public SAI {
public:
    DistributingSAI() : SAI(1, 32, 32, 0, 0, 4096, 4096) {}
    void defend() { distributeDefence(); }
    void attack() { distributeAttack(); }
};

// A bot index no unit record has: an order of it is released without a count.
constexpr uint32_t c_stray = 40;

class SAIDistributionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_plan.setNumberOfDefences(2);
        m_plan.setNumberOfAttacks(2);
        m_sai.addStrategy(&m_plan);
    }
    // An area of its own square along x, of the side's status, whose temperature gives the value sought.
    AIStrategicArea& area(const std::string& name, StatusMap::Status status, float temperature, bool attackMode) {
        const float x = float(m_next++) * 100.0f;
        EXPECT_TRUE(m_areas.createArea(name, Vec2(x, 0), Vec2(x + 10, 10), 1.0f, ""));
        AIStrategicArea& made = *m_areas.findArea(name);
        made.setStatus(1, status);
        made.setTemperature(1, temperature);
        made.setAttackMode(attackMode, 1);
        made.addAssignedUnit(c_stray, 1);
        return made;
    }
    static bool ordered(const AIStrategicArea& a) { return a.getAssignedUnits(1).count(c_stray) != 0; }

    testsupport::FakeAIClock m_clock;
    vdtest::RestoreGlobal<IAITimer*> m_keepTimer{aiTimer, &m_clock};
    vdtest::RestoreGlobal<AIStrategicObjectManager*> m_keepAreas{aiStrategicObjectManager};
    AISettings m_settings;
    AIStrategicObjectManager m_areas;
    Strategy m_plan{"Plan"};
    DistributingSAI m_sai;
    int m_next = 0;
};

TEST_F(SAIDistributionTest, TheDefenceKeepsTwiceItsNumberAndWhatStaysWithinATenthAndDefendsTheBestN) {
    // An owned area with no neighbour and no pressure is worth twice its temperature.
    struct Case {
        const char* name;
        float value;
        bool attackMode;
        bool orderedAfter;
        bool attackModeAfter;
    };
    const Case cases[] = {
        {"10", 10.0f, true, true, false},   {"9", 9.0f, true, true, false},   {"8", 8.0f, true, true, true},
        {"7", 7.0f, false, true, false},    {"6.5", 6.5f, false, true, false}, {"6", 6.0f, false, false, false},
        {"5", 5.0f, false, false, false},   {"5 attacked", 5.0f, true, true, true},
        {"exactly 0.1", 0.1f, false, true, false}, {"worth nothing", 0.0f, false, false, false},
        {"worth nothing, attacked", 0.0f, true, true, true},
    };
    std::vector<AIStrategicArea*> made;
    for (const Case& c : cases) made.push_back(&area(c.name, StatusMap::Owned, c.value / 2.0f, c.attackMode));
    m_sai.defend();
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(ordered(*made[i]), cases[i].orderedAfter);
        EXPECT_EQ(made[i]->getAttackMode(1), cases[i].attackModeAfter);
    }
}

TEST_F(SAIDistributionTest, TheAttackTakesItsNumberAndWhatStaysWithinAFifthOfTheLastUpToTwiceIt) {
    // A neutral area beside an owned one and no hostile one is worth 1.25 times its temperature.
    area("Home", StatusMap::Owned, 0.0f, false);
    struct Case {
        const char* name;
        float value;
        bool attackMode;
        bool orderedAfter;
    };
    const Case cases[] = {
        {"10", 10.0f, true, true},         {"9", 9.0f, true, true},  {"8", 8.0f, false, true},
        {"6", 6.0f, true, false},          {"5", 5.0f, true, false}, {"5 defended", 5.0f, false, true},
        {"exactly 0.1", 0.1f, true, true},
    };
    std::vector<AIStrategicArea*> made;
    for (const Case& c : cases) {
        made.push_back(&area(c.name, StatusMap::Neutral, c.value / 1.25f, c.attackMode));
        ASSERT_TRUE(m_areas.setActiveArea(c.name));
        ASSERT_TRUE(m_areas.addNeighbour("Home"));
    }
    for (size_t i = 0; i < made.size(); ++i)
        ASSERT_FLOAT_EQ(made[i]->getAttackValue(1), cases[i].value) << cases[i].name;
    m_sai.attack();
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(ordered(*made[i]), cases[i].orderedAfter);
    }
    // The targets are set to attack.
    for (size_t i : {0u, 1u, 2u}) EXPECT_TRUE(made[i]->getAttackMode(1)) << cases[i].name;
}

TEST_F(SAIDistributionTest, NoDefencesOrNoAttacksSkipTheirPassWithItsReleases) {
    m_plan.setNumberOfDefences(0);
    m_plan.setNumberOfAttacks(0);
    AIStrategicArea& worthless = area("worthless", StatusMap::Owned, 0.0f, false);
    AIStrategicArea& home = area("Home", StatusMap::Owned, 0.0f, false);
    AIStrategicArea& low = area("low", StatusMap::Neutral, 1.0f, true);
    for (int i = 0; i < 3; ++i) area("best" + std::to_string(i), StatusMap::Neutral, 8.0f, true);
    for (const char* name : {"low", "best0", "best1", "best2"}) {
        ASSERT_TRUE(m_areas.setActiveArea(name));
        ASSERT_TRUE(m_areas.addNeighbour("Home"));
    }
    m_sai.defend();
    m_sai.attack();
    EXPECT_TRUE(ordered(worthless));
    EXPECT_TRUE(ordered(home));
    EXPECT_TRUE(ordered(low));
    EXPECT_FALSE(worthless.getAttackMode(1));
}

}  // namespace
}  // namespace saidistributiontest
