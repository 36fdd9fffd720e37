// The reach of a strategic area through the neighbour links, per side and vehicle group: the cost of a leg by
// the status of the area it enters, the group an area forbids, the first of two routes of equal cost, the merge
// of the groups by cost and the rebuild only of dirty groups; and the release of a surplus assigned unit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AILandingZoneManager.h"
#include "AI/AIObject.h"
#include "AI/AISettings.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/SAI.h"
#include "AI/SAIUnit.h"
#include "AI/WaypointList.h"
#include "BotFixture.h"
#include "support/RestoreGlobal.h"

namespace aistrategicareareachtest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

class AIStrategicAreaReachTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings.createVehicleGroup("Land");
        m_settings.createVehicleGroup("Sea");
    }
    // An area of radius 5 around the position, with that status for side 1.
    AIStrategicArea* area(const std::string& name, Vec2 at, StatusMap::Status status = StatusMap::Owned) {
        EXPECT_TRUE(m_areas.createArea(name, Vec2(at.x - 3, at.y - 4), at, 1.0f, ""));
        AIStrategicArea* made = m_areas.findArea(name);
        made->setCurrentStatus(1, status);
        return made;
    }
    static std::vector<std::string> names(const std::vector<AIStrategicArea*>& chain) {
        std::vector<std::string> out;
        for (const AIStrategicArea* a : chain) out.push_back(a->getName());
        return out;
    }
    static std::vector<std::pair<std::string, float>> listed(const AIStrategicArea& from, int32_t group) {
        std::vector<std::pair<std::string, float>> out;
        for (const AIStrategicArea::Reach& r : from.getReachList(1, group)) out.emplace_back(r.area->getName(), r.cost);
        return out;
    }

    AISettings m_settings;
    vdtest::RestoreGlobal<AIStrategicObjectManager*> m_keepAreas{aiStrategicObjectManager};
    AIStrategicObjectManager m_areas;
};

using Listed = std::vector<std::pair<std::string, float>>;

TEST_F(AIStrategicAreaReachTest, ALegCostsItsLengthByTheStatusOfTheAreaItEnters) {
    AIStrategicArea* home = area("Home", Vec2(50, 50));
    home->addNeighbour(area("Hostile", Vec2(60, 50), StatusMap::Hostile));
    home->addNeighbour(area("Neutral", Vec2(50, 60), StatusMap::Neutral));
    home->addNeighbour(area("Owned", Vec2(40, 50)));
    home->updateReach(1);
    EXPECT_EQ(listed(*home, 0), (Listed{{"Home", 0.0f}, {"Owned", 10.0f}, {"Neutral", 11.0f}, {"Hostile", 50.0f}}));
    EXPECT_EQ(names(home->getReachPath(1, 0, m_areas.findArea("Hostile"))),
              (std::vector<std::string>{"Hostile", "Home"}));
    EXPECT_EQ(names(home->getReachPath(1, 0, home)), (std::vector<std::string>{"Home"}));
}

// A, then B, lead to C at the same cost: the route through A, found first, stays.
TEST_F(AIStrategicAreaReachTest, OfTwoRoutesOfEqualCostTheFirstFoundStays) {
    AIStrategicArea* home = area("Home", Vec2(50, 50));
    AIStrategicArea* a = area("A", Vec2(60, 50));
    AIStrategicArea* b = area("B", Vec2(50, 60));
    AIStrategicArea* c = area("C", Vec2(60, 60));
    AIStrategicArea* far = area("Far", Vec2(50, 80));
    AIStrategicArea* d = area("D", Vec2(50, 65));
    home->addNeighbour(a);
    home->addNeighbour(far);
    home->addNeighbour(b);
    b->addNeighbour(c);
    a->addNeighbour(c);
    // A cheaper way found later replaces a dearer one: D through Far (30 + 15) comes first, through B (10 + 5)
    // next.
    far->addNeighbour(d);
    b->addNeighbour(d);
    home->updateReach(1);
    EXPECT_EQ(names(home->getReachPath(1, 0, c)), (std::vector<std::string>{"C", "A", "Home"}));
    EXPECT_EQ(names(home->getReachPath(1, 0, d)), (std::vector<std::string>{"D", "B", "Home"}));
    EXPECT_EQ(listed(*home, 0),
              (Listed{{"Home", 0.0f}, {"A", 10.0f}, {"B", 10.0f}, {"D", 15.0f}, {"C", 20.0f}, {"Far", 30.0f}}));
}

// An area that forbids a group reaches nothing for it, not even itself, and a forbidding neighbour is not
// passed; the merge keeps one entry per cost with the groups that reach it.
TEST_F(AIStrategicAreaReachTest, ForbiddenGroupsReachNothingAndTheGroupsMergeByCost) {
    AIStrategicArea* home = area("Home", Vec2(50, 50));
    AIStrategicArea* dock = area("Dock", Vec2(60, 50));
    AIStrategicArea* isle = area("Isle", Vec2(60, 70));
    home->addNeighbour(dock);
    dock->addNeighbour(isle);
    dock->addAllowedVehicleGroup("Sea");
    home->updateReach(1);
    EXPECT_EQ(listed(*home, 0), (Listed{{"Home", 0.0f}}));
    EXPECT_EQ(listed(*home, 1), (Listed{{"Home", 0.0f}, {"Dock", 10.0f}, {"Isle", 30.0f}}));
    struct Merged {
        uint32_t mask;
        std::string name;
        float cost;
        bool operator==(const Merged&) const = default;
    };
    std::vector<Merged> merged;
    for (const AIStrategicArea::MergedReach& m : home->getMergedReach(1))
        merged.push_back({m.groupMask, m.area->getName(), m.cost});
    EXPECT_EQ(merged, (std::vector<Merged>{{3u, "Home", 0.0f}, {2u, "Dock", 10.0f}, {2u, "Isle", 30.0f}}));

    AIStrategicArea* port = area("Port", Vec2(90, 90));
    port->addAllowedVehicleGroup("Land");
    port->addNeighbour(home);
    port->updateReach(1);
    EXPECT_EQ(listed(*port, 1), Listed{});
    EXPECT_EQ(listed(*port, 0).size(), 2u);
}

TEST_F(AIStrategicAreaReachTest, OnlyADirtyGroupIsSearchedAgain) {
    AIStrategicArea* home = area("Home", Vec2(50, 50));
    AIStrategicArea* front = area("Front", Vec2(60, 50), StatusMap::Hostile);
    home->addNeighbour(front);
    home->updateReach(1);
    front->setCurrentStatus(1, StatusMap::Owned);
    home->updateReach(1);
    EXPECT_EQ(listed(*home, 0).back().second, 50.0f) << "not marked: the old cost";
    home->markReachDirty(2);
    home->updateReach(1);
    EXPECT_EQ(listed(*home, 0).back().second, 50.0f) << "the other side's mark";
    home->markReachDirty(1);
    home->updateReach(1);
    EXPECT_EQ(listed(*home, 0).back().second, 10.0f);
    EXPECT_EQ(listed(*home, 1).back().second, 10.0f);
}

// The release of one surplus unit with real bots: required 4 and one unit of strength 1 assigned.
class AIStrategicAreaReleaseTest : public vdtest::BotFixture {
protected:
    void SetUp() override {
        BotFixture::SetUp();
        m_settings->setMaxNBots(8);
        m_settings->setNSides(2);
        m_templates.create("light");
        AITemplate& made = *m_templates.findTemplate("light");
        made.addPlugIn(std::make_shared<AITemplatePhysical>());
        auto unit = std::make_shared<AITemplateUnit>();
        unit->setStrategicStrength(0, 1);
        unit->setStrategicStrength(1, 1);
        made.addPlugIn(unit);
        ASSERT_TRUE(m_areas.createArea("West", Vec2(0, 0), Vec2(10, 10), 1.0f, ""));
        ASSERT_TRUE(m_areas.createArea("East", Vec2(20, 0), Vec2(30, 10), 1.0f, ""));
        m_west = m_areas.findArea("West");
        m_east = m_areas.findArea("East");
    }
    // A bot standing in West, ordered to East as an attacker.
    uint32_t orderedToEast() {
        BotMain& bot = managedBot(seatedBot("light", Vec3(5, 0, 5)));
        m_main->createSAI();
        SAI* sai = m_main->getSAI(1);
        EXPECT_NE(sai, nullptr);
        sai->addBot(&bot);
        sai->update(100.0f);
        const uint32_t b = bot.getBotIndex();
        // The cycle also distributed it: taken back, it stands in West again without a role.
        sai->requeueUnit(int32_t(b));
        sai->placeUnit(int32_t(b));
        auto waiting = sai->unitsToDistribute().find(b);
        EXPECT_NE(waiting, sai->unitsToDistribute().end());
        sai->getUnit(int32_t(b))->giveRole(waiting, true, *sai);
        auto attacker = m_west->getAvailableAttackers(1).find(b);
        sai->assignUnit(attacker, m_east->getId(), int32_t(b), true);
        EXPECT_TRUE(m_east->getAssignedUnits(1).count(b));
        return b;
    }

    vdtest::RestoreGlobal<AIStrategicObjectManager*> m_keepAreas{aiStrategicObjectManager};
    AIStrategicObjectManager m_areas;
    AIStrategicArea* m_west = nullptr;
    AIStrategicArea* m_east = nullptr;
};

TEST_F(AIStrategicAreaReleaseTest, AUnitGoesOnlyWhileTheRestHoldMoreThanTheRequiredShare) {
    const uint32_t b = orderedToEast();
    m_east->addAssignedUnit(6, 1);  // no bot: dropped on the way
    m_east->setRequiredStrength(1, 4);
    m_east->setAssignedStrength(1, 3);
    EXPECT_FALSE(m_east->releaseSurplusUnit(1)) << "below the requirement";
    EXPECT_TRUE(m_east->getAssignedUnits(1).count(6)) << "nothing walked";

    // (8 - 1) / 4 is 1, below 1.1: kept.
    m_east->setAssignedStrength(1, 8);
    EXPECT_TRUE(m_east->releaseSurplusUnit(1));
    EXPECT_TRUE(m_east->getAssignedUnits(1).count(b));
    EXPECT_FALSE(m_east->getAssignedUnits(1).count(6));
    EXPECT_EQ(m_east->getAssignedStrength(1), 8);

    // (9 - 1) / 4 is 2: released, through the side's strategic AI.
    m_east->setAssignedStrength(1, 9);
    EXPECT_TRUE(m_east->releaseSurplusUnit(1));
    EXPECT_FALSE(m_east->getAssignedUnits(1).count(b));
    EXPECT_EQ(m_east->getAssignedStrength(1), 8);
    EXPECT_EQ(m_main->getSAI(1)->getUnitTarget(int32_t(b)), -1);
}

// The orders an area gives: a ground unit one point of the area (or of each area on its way), an aircraft the
// areas' centres 75 above the ground, and recruiting along the reach through the side's strategic AI.
class AIStrategicAreaOrdersTest : public AIStrategicAreaReleaseTest {
protected:
    void SetUp() override {
        AIStrategicAreaReleaseTest::SetUp();
        for (const char* name : {"walker", "flyer"}) {
            m_templates.create(name);
            AITemplate& made = *m_templates.findTemplate(name);
            made.addPlugIn(std::make_shared<AITemplatePhysical>());
            made.addPlugIn(std::make_shared<AITemplateMobile>());
            auto unit = std::make_shared<AITemplateUnit>();
            unit->setStrategicStrength(0, 2);
            made.addPlugIn(unit);
            if (std::string(name) == "flyer") made.m_types = int32_t(1u << ITAir);
        }
        // Big: 40 × 30 around its centre, radius 50.
        ASSERT_TRUE(m_areas.createArea("Big", Vec2(0, 40), Vec2(40, 70), 1.0f, ""));
        m_big = m_areas.findArea("Big");
    }
    AIStrategicArea* m_big = nullptr;
};

TEST_F(AIStrategicAreaOrdersTest, AGroundUnitIsSentToAPointOfTheAreaOrOfEachAreaOnItsWay) {
    BotMain& bot = managedBot(seatedBot("walker", Vec3(5, 0, 5)));
    for (int i = 0; i < 5; ++i) {
        m_big->orderUnit(1, {}, bot);
        auto* list = dynamic_cast<WPMoveTo*>(bot.getWaypointList());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->getPoints().size(), 1u);
        const AreaPoint& point = list->getPoints().front();
        EXPECT_EQ(point.area, m_big->getId());
        // The part of the rectangle from its corner that covers 80 % of each side, 25 above the ground.
        EXPECT_GE(point.position.x, 0.0f);
        EXPECT_LE(point.position.x, 64.0f);
        EXPECT_GE(point.position.z, 40.0f);
        EXPECT_LE(point.position.z, 88.0f);
        EXPECT_FLOAT_EQ(point.position.y, 25.0f);
        EXPECT_FLOAT_EQ(list->getMinDist(), 0.25f * 50.0f);
    }
    // Along West, East, Big: the first area, where the unit stands, is passed over.
    m_big->orderUnit(1, {m_west, m_east, m_big}, bot);
    auto* list = dynamic_cast<WPMoveTo*>(bot.getWaypointList());
    ASSERT_NE(list, nullptr);
    std::vector<int32_t> areas;
    for (const AreaPoint& p : list->getPoints()) areas.push_back(p.area);
    EXPECT_EQ(areas, (std::vector<int32_t>{m_east->getId(), m_big->getId()}));
    EXPECT_TRUE(m_big->orderPresentUnit(1, bot.getBotIndex()));
    EXPECT_FALSE(m_big->orderPresentUnit(1, 7)) << "no bot";
}

TEST_F(AIStrategicAreaOrdersTest, AnAircraftFliesOverTheCentresOfItsWay) {
    BotMain& bot = managedBot(seatedBot("flyer", Vec3(5, 0, 5)));
    m_big->orderUnit(1, {m_west, m_east, m_big}, bot);
    auto* list = dynamic_cast<WPAltitudeMoveTo*>(bot.getWaypointList());
    ASSERT_NE(list, nullptr);
    const std::vector<Vec3> flight(list->getPoints().begin(), list->getPoints().end());
    ASSERT_EQ(flight.size(), 3u);
    EXPECT_FLOAT_EQ(flight[0].x, 10.0f);
    EXPECT_FLOAT_EQ(flight[1].x, 30.0f);
    EXPECT_FLOAT_EQ(flight[2].z, 70.0f);
    for (const Vec3& p : flight) EXPECT_FLOAT_EQ(p.y, 75.0f);
    EXPECT_FLOAT_EQ(list->getMinDist(), 40.0f) << "the radius, at most 40";
}

// A boat whose way passes an area that lands boats moves to it and lands on that area's zone nearest to it; a
// boat ordered within such an area lands at once.
TEST_F(AIStrategicAreaOrdersTest, ABoatLandsOnTheFirstAreaOfItsWayThatLandsBoats) {
    static_cast<AITemplateUnit*>(m_templates.findTemplate("walker")->getPlugIn(AIObjectPlugInType::Unit))
        ->m_equipmentType = 1;
    AILandingZoneManager zones;
    zones.createLandingZone("Far", Vec2(200, 200), Vec2(210, 210), LZXMin);
    zones.createLandingZone("Near", Vec2(20, 0), Vec2(30, 10), LZXMin);
    m_east->attachLandingZone("Far");
    m_east->attachLandingZone("Near");
    m_east->addLandingZoneUnit(1);
    BotMain& bot = managedBot(seatedBot("walker", Vec3(5, 0, 5)));
    m_big->orderUnit(1, {m_west, m_east, m_big}, bot);
    auto* landing = dynamic_cast<WPMoveToBeachLanding*>(bot.getWaypointList());
    ASSERT_NE(landing, nullptr);
    EXPECT_TRUE(landing->getPoints().empty()) << "the first area after the start lands it";
    EXPECT_EQ(bot.getLandingZone(), zones.findZone("Near"));
    bot.setLandingZone(nullptr);
    m_big->orderUnit(1, {m_east}, bot);
    EXPECT_NE(dynamic_cast<WPBeachLanding*>(bot.getWaypointList()), nullptr);
    EXPECT_EQ(bot.getLandingZone(), zones.findZone("Near"));
}

// Free vehicles within the search radius: mobile units nobody sits in, neither boats nor soldiers.
TEST_F(AIStrategicAreaOrdersTest, TheFreeVehiclesNearAnAreaAreMobileUnitsNobodySitsIn) {
    m_templates.create("boat");
    AITemplate& boat = *m_templates.findTemplate("boat");
    boat.addPlugIn(std::make_shared<AITemplatePhysical>());
    boat.addPlugIn(std::make_shared<AITemplateMobile>());
    boat.addPlugIn(std::make_shared<AITemplateUnit>());
    boat.m_types = int32_t(1u << ITNaval);
    auto standing = [this](const char* kind, const Vec3& at) {
        auto& seat = addSeat("vehicle");
        seat.setPosition(at);
        m_main->attachAIData(&seat, kind);
        return aiObjectOf(&seat);
    };
    AIObject* jeep = standing("walker", Vec3(45, 0, 75));
    standing("walker", Vec3(140, 0, 70));  // beyond the radius of 50
    standing("light", Vec3(40, 0, 70));    // not mobile
    standing("boat", Vec3(41, 0, 70));
    ASSERT_NE(jeep, nullptr);
    std::vector<uint32_t> found;
    m_big->findFreeVehicles(found, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front(), jeep->getInformationHandle(1));
    m_big->setVehicleSearchRadius(200.0f);
    found.clear();
    m_big->findFreeVehicles(found, 1);
    EXPECT_EQ(found.size(), 2u);
}

TEST_F(AIStrategicAreaOrdersTest, AnAreaRecruitsAlongItsReachUntilItHasWhatItNeeds) {
    const uint32_t b = orderedToEast();
    // Back to an attacker in West, which East reaches.
    m_main->getSAI(1)->releaseAssignedUnits(m_east->getId());
    SAI& sai = *m_main->getSAI(1);
    auto waiting = sai.unitsToDistribute().find(b);
    ASSERT_NE(waiting, sai.unitsToDistribute().end());
    sai.getUnit(int32_t(b))->giveRole(waiting, true, sai);
    m_east->addNeighbour(m_west);
    int32_t recruited = -1;
    m_east->setRequiredStrength(1, 0);
    EXPECT_TRUE(m_east->gatherUnits(1, recruited)) << "nothing required";
    EXPECT_EQ(recruited, 0);
    m_east->setRequiredStrength(1, 1);
    EXPECT_TRUE(m_east->gatherUnits(1, recruited));
    EXPECT_EQ(recruited, 1);
    EXPECT_EQ(m_east->getAssignedStrength(1), 1);
    EXPECT_EQ(sai.getUnitTarget(int32_t(b)), m_east->getId());
    EXPECT_TRUE(m_east->getAssignedUnits(1).count(b));
    EXPECT_TRUE(m_west->getAvailableAttackers(1).empty());
    // Nobody is left to recruit.
    m_east->setRequiredStrength(1, 5);
    EXPECT_FALSE(m_east->gatherUnits(1, recruited));
    EXPECT_EQ(recruited, 0);
    EXPECT_EQ(m_east->gatherUnitCount(3, 1), 0);
}

}  // namespace
}  // namespace aistrategicareareachtest
