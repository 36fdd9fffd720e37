// The strategic AI's force estimates from its side's unit grid (certainty-weighted, manned units only, halved each
// cycle), the statistics it adds to its map's tables (tickets, control points, time, the areas by status, front and
// kind), and how sure a side is of what it remembers.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AISettings.h"
#include "AI/AIStrategicArea.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/SAI.h"
#include "AI/SAIMap.h"
#include "AI/Strategy.h"
#include "AI/StrategyCondition.h"
#include "AI/VDEnvironment.h"
#include "support/AIWorld.h"
#include "support/StrategicWorld.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"

namespace saiestimatestest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;
using SC = StrategyCondition;

// A strategic AI whose unit refresh the test calls.
class EstimatingSAI final : public SAI {
public:
    explicit EstimatingSAI(int32_t side) : SAI(side, 1, 1, 0, 0, 1024, 1024) {}
    using SAI::updateUnits;
};

class UnitWorld : public testsupport::StrategicWorld {
public:
    UnitWorld() {
        w.aiTemplate("tankAI", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
        AITemplate& tank = *w.templates.findTemplate("tankAI");
        static_cast<AITemplatePhysical&>(*tank.getPlugIn(AIObjectPlugInType::Physical)).m_strType = CSTHeavyArmour;
        static_cast<AITemplateUnit&>(*tank.getPlugIn(AIObjectPlugInType::Unit)).m_battleStrength = {2, 0, 0, 0, 0, 0};
    }
};

std::array<float, 6> values(const float* six) { return {six[0], six[1], six[2], six[3], six[4], six[5]}; }

TEST(SAIEstimatesTest, TheUnitRefreshAddsWhatTheSideIsSureOfAndHalves) {
    struct Case {
        const char* name;
        // 0: nothing known; else the side of a manned tank, or minus it for an empty one.
        int32_t tank;
        float certaintyAt;  // AI time of the look, remembered for 10 s from 0; negative: live
        std::array<float, 6> enemyStrength, enemyClasses, ownStrength, ownClasses;
    };
    const Case cases[] = {
        {"nothing known halves", 0, -1, {2, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {}, {}},
        {"a hostile tank half forgotten adds 1.0 before the halving", 2, 5.0f, {2.5f, 0, 0, 0, 0, 0},
         {0, 0, 1.25f, 0, 0, 0}, {}, {}},
        {"an empty hostile tank adds nothing", -2, -1, {2, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {}, {}},
        {"an own tank goes to the own estimates", 1, -1, {2, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0},
         {1, 0, 0, 0, 0, 0}, {0, 0, 0.5f, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitWorld u;
        EstimatingSAI sai(1);
        // What the last cycles left: hostile strength 4 of infantry and two heavy armour units.
        sai.getEnemyStrength()[0] = 4.0f;
        sai.getEnemyClassCount()[CSTHeavyArmour] = 2.0f;
        if (c.tank != 0) {
            Information& tank = u.vehicle("tankAI", Vec3(500, 12, 500), c.tank > 0 ? c.tank : -c.tank, c.tank > 0);
            if (c.certaintyAt >= 0.0f) {
                u.clock.time = c.certaintyAt;
                tank.remember(0.0f, 10.0f);
            }
        }
        sai.updateUnits();
        EXPECT_EQ(values(sai.getEnemyStrength()), c.enemyStrength);
        EXPECT_EQ(values(sai.getEnemyClassCount()), c.enemyClasses);
        EXPECT_EQ(values(sai.getOwnStrength()), c.ownStrength);
        EXPECT_EQ(values(sai.getOwnClassCount()), c.ownClasses);
    }
}

// Areas of the registry with a status for side 1, their kinds and links.
class SAIStatisticsTest : public ::testing::Test {
public:
    AIStrategicArea* area(const std::string& name, StatusMap::Status status, std::vector<StrategicObjectType> types) {
        const float x = float(10 * m_areas.getObjects().size());
        EXPECT_TRUE(m_areas.createArea(name, Vec2(x, 0), Vec2(x + 5, 5), 1.0f, ""));
        AIStrategicArea* made = m_areas.findArea(name);
        made->setCurrentStatus(1, status);
        for (StrategicObjectType type : types) made->addObjectTypeFlag(type);
        return made;
    }
    // Both tables after one hand-over, as the map's reset leaves them.
    void complete(SAI& sai) {
        SAIMap::resetStatistics(f, h);
        sai.completeStatistics(f, h);
    }
    using Entries = std::map<int32_t, float>;
    // Entries 17 to 46 as expected: the listed ones, every other 0; Time is the clock's 0.
    void expectAreas(const Entries& friendly, const Entries& hostile) {
        for (int32_t i = SC::CTTicket; i < SC::CTUnitConstant; ++i) {
            const auto fi = friendly.find(i), hi = hostile.find(i);
            EXPECT_EQ(f[i], fi == friendly.end() ? 0.0f : fi->second) << "friendly " << i;
            EXPECT_EQ(h[i], hi == hostile.end() ? 0.0f : hi->second) << "hostile " << i;
        }
        EXPECT_EQ(f[SC::CTSecurity], 1.0f) << "the map's entries are left alone";
    }

    testsupport::FakeAIClock m_clock;
    vdtest::RestoreGlobal<IAITimer*> m_keepTimer{aiTimer, &m_clock};
    vdtest::RestoreGlobal<IAIEnvironment*> m_keepEnvironment{aiEnvironment, nullptr};
    AISettings m_settings;
    vdtest::RestoreGlobal<AIStrategicObjectManager*> m_keepAreas{aiStrategicObjectManager};
    AIStrategicObjectManager m_areas;
    float f[c_statisticsEntries];
    float h[c_statisticsEntries];
};

TEST_F(SAIStatisticsTest, AnOwnedBaseAtTheFrontCountsForBothTables) {
    m_clock.time = 0.0f;
    AIStrategicArea* base = area("Base", StatusMap::Owned, {SOTBase});
    AIStrategicArea* enemy = area("Enemy", StatusMap::Hostile, {});
    base->addNeighbour(enemy);
    SAI sai(1, 1, 1, 0, 0, 1024, 1024);
    complete(sai);
    expectAreas({{SC::CTNumberOfFriendlyAreas, 1}, {SC::CTFront, 1}, {SC::CTBase, 1}, {SC::CTFrontBase, 1},
                 {SC::CTNumberOfHostileAreas, 1}, {SC::CTUnReachable, 1}},
                {{SC::CTNumberOfHostileAreas, 1}, {SC::CTEnemyObject, 1}, {SC::CTNumberOfFriendlyAreas, 1},
                 {SC::CTSafe, 1}});
}

TEST_F(SAIStatisticsTest, KindsFrontsAndNeutralAreas) {
    struct Case {
        const char* name;
        std::function<void(SAIStatisticsTest&)> build;
        Entries friendly, hostile;
    };
    const Case cases[] = {
        {"a safe own route and bridge count twice",
         [](SAIStatisticsTest& t) { t.area("Road", StatusMap::Owned, {SOTRoute, SOTBridge, SOTNorth}); },
         {{SC::CTNumberOfFriendlyAreas, 1}, {SC::CTSafe, 1}, {SC::CTRoute, 2}, {SC::CTBridge, 2}, {SC::CTNorth, 1}},
         {{SC::CTNumberOfHostileAreas, 1}, {SC::CTUnReachable, 1}}},
        {"a hostile flank at the front counts its kinds for the enemy",
         [](SAIStatisticsTest& t) {
             AIStrategicArea* flank = t.area("Flank", StatusMap::Hostile, {SOTFlank, SOTEast});
             flank->addNeighbour(t.area("Mine", StatusMap::Owned, {}));
         },
         {{SC::CTNumberOfHostileAreas, 1}, {SC::CTEnemyObject, 1}, {SC::CTNumberOfFriendlyAreas, 1},
          {SC::CTSafe, 1}},
         {{SC::CTNumberOfFriendlyAreas, 1}, {SC::CTFront, 1}, {SC::CTFlank, 1}, {SC::CTFrontFlank, 1},
          {SC::CTEast, 1}, {SC::CTNumberOfHostileAreas, 1}, {SC::CTUnReachable, 1}}},
        {"a neutral area reached from both sides, with no kind counted",
         [](SAIStatisticsTest& t) {
             AIStrategicArea* middle = t.area("Middle", StatusMap::Neutral, {SOTCentre});
             middle->addNeighbourOf(t.area("Mine", StatusMap::Owned, {}));
             middle->addNeighbourOf(t.area("Theirs", StatusMap::Hostile, {}));
         },
         {{SC::CTNumberOfNeutralAreas, 1}, {SC::CTFrontNeutral, 1}, {SC::CTNumberOfFriendlyAreas, 1},
          {SC::CTSafe, 1}, {SC::CTNumberOfHostileAreas, 1}, {SC::CTUnReachable, 1}},
         {{SC::CTNumberOfNeutralAreas, 1}, {SC::CTFrontNeutral, 1}, {SC::CTNumberOfHostileAreas, 1},
          {SC::CTUnReachable, 1}, {SC::CTNumberOfFriendlyAreas, 1}, {SC::CTSafe, 1}}},
        {"an area of unknown status counts nothing",
         [](SAIStatisticsTest& t) { t.area("Fog", StatusMap::Unknown, {SOTBase}); }, {}, {}},
        {"the side's objects with units assigned, by mode, in the hostile table",
         [](SAIStatisticsTest& t) {
             t.area("Held", StatusMap::Unknown, {})->addAssignedUnit(3, 1);
             AIStrategicArea* defended = t.area("Defended", StatusMap::Unknown, {});
             defended->addAssignedUnit(4, 1);
             defended->setAttackMode(false, 1);
             t.area("Theirs", StatusMap::Unknown, {})->addAssignedUnit(5, 2);
         },
         {}, {{SC::CTAttacks, 1}, {SC::CTDefences, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_areas.reset();
        c.build(*this);
        SAI sai(1, 1, 1, 0, 0, 1024, 1024);
        complete(sai);
        expectAreas(c.friendly, c.hostile);
    }
}

// Tickets and control points from the world (none while it has no score or object manager), the time, and the
// time since the strategy in force was chosen (0 while none is).
TEST_F(SAIStatisticsTest, TicketsControlPointsAndTime) {
    VDEnvironment world;
    m_clock.time = 42.0f;
    SAI sai(2, 1, 1, 0, 0, 1024, 1024);
    complete(sai);
    expectAreas({{SC::CTTime, 42}}, {{SC::CTTime, 42}});
    Strategy defend("Defend");
    sai.addStrategy(&defend);
    complete(sai);
    expectAreas({{SC::CTTime, 42}, {SC::CTStartTime, 42}}, {{SC::CTTime, 42}});
}

// Live knowledge is certain; remembered knowledge fades along the S curve from its reference time to nothing
// once its duration has passed.
TEST(InformationCertaintyTest, RememberedKnowledgeFadesOverItsDuration) {
    UnitWorld u;
    Information& tank = u.vehicle("tankAI", Vec3(100, 12, 100), 2);
    u.clock.time = 30.0f;
    EXPECT_EQ(tank.getCertainty(), 1.0f);
    EXPECT_EQ(tank.getTemperature(), tank.getBasicTemperature()) << "until a map has seen it";
    struct Case {
        float now, certainty;
    };
    for (const Case& c : {Case{20.0f, 1.0f}, Case{25.0f, 0.5f}, Case{30.0f, 0.0f}, Case{99.0f, 0.0f},
                          Case{10.0f, 1.0f}}) {
        u.clock.time = c.now;
        tank.remember(20.0f, 10.0f);
        EXPECT_FLOAT_EQ(tank.getCertainty(), c.certainty) << "at " << c.now;
    }
    u.clock.time = 28.0f;
    const float late = tank.getCertainty();
    EXPECT_GT(late, 0.0f);
    EXPECT_LT(late, 0.1f) << "the S curve falls steeply past its middle";
}

}  // namespace
}  // namespace saiestimatestest
