// One side's assessment of a strategic area with real AI objects in a playing round: the status by presence or
// by the control point's owner, which units count, the temperature and the strength the side needs, and the
// defence, attack and attack-cost values read from it.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AITemplate.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/SAI.h"
#include "AI/StrategicObjectTypes.h"
#include "AI/VDEnvironment.h"
#include "BotFixture.h"

namespace aistrategicareaassessmenttest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

// A vehicle a player sits in: the AI counts a unit only while its vehicle is taken.
class MannedSeat final : public playertest::LoggedObject, public kesk::orn2::world::IPlayerControlObject {
public:
    explicit MannedSeat(kesk::orn2::world::IObjectTemplate* objectTemplate)
        : LoggedObject(objectTemplate, "vehicle", nullptr) {
        m_cameras = {&m_camera};
    }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::world::IID_IPlayerControlObject)
            return static_cast<kesk::orn2::world::IPlayerControlObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    bool isOccupied() override { return occupant != nullptr; }
    const std::vector<kesk::orn2::world::ICameraObject*>& getCameras() override { return m_cameras; }
    kesk::orn2::world::IPlayer* getPlayer() override { return occupant; }

    kesk::orn2::world::IPlayer* occupant = nullptr;

private:
    playertest::FakeCamera m_camera;
    std::vector<kesk::orn2::world::ICameraObject*> m_cameras;
};

struct Unit {
    int32_t side;
    const char* kind;  // "foot" or "plane"
    Vec3 at;
};

class AIStrategicAreaAssessmentTest : public vdtest::BotFixture {
protected:
    void SetUp() override {
        BotFixture::SetUp();
        m_settings->setMaxNBots(8);
        // Ground units of combat strength 2 (light infantry) and strategic strength 3 / 2; aircraft of 5.
        unitKind("foot", 0, {2, 0, 0, 0, 0, 0}, {3, 2});
        unitKind("plane", 1u << ITAir, {0, 0, 0, 5, 0, 0}, {4, 4});
        ASSERT_TRUE(m_areas.createArea("West", Vec2(0, 0), Vec2(10, 10), 1.0f, ""));
        m_west = m_areas.findArea("West");
        ASSERT_NE(vdEnvironment, nullptr);
    }

    void unitKind(const std::string& name, uint32_t types, std::array<int32_t, 6> battle,
                  std::array<int32_t, 2> strategic) {
        m_templates.create(name);
        AITemplate& made = *m_templates.findTemplate(name);
        auto physical = std::make_shared<AITemplatePhysical>();
        physical->setStrType(CombatStrengthType(0));
        made.addPlugIn(physical);
        auto unit = std::make_shared<AITemplateUnit>();
        for (int32_t k = 0; k < 6; ++k) unit->setBattleStrength(k, battle[size_t(k)]);
        for (int32_t k = 0; k < 2; ++k) unit->setStrategicStrength(k, strategic[size_t(k)]);
        made.addPlugIn(unit);
        made.m_types = int32_t(types);
        made.m_basicTemp = 0.5f;
    }
    // A manned unit of the side at the position.
    void place(const Unit& unit) {
        m_seats.push_back(std::make_unique<MannedSeat>(&m_seatTemplate));
        MannedSeat& seat = *m_seats.back();
        seat.setPosition(unit.at);
        m_main->attachAIData(&seat, unit.kind);
        AIObject* object = aiObjectOf(&seat);
        ASSERT_NE(object, nullptr);
        object->setSide(unit.side);
        kesk::vd::VDPlayer* player = bot(unit.side);
        player->setVehicle(&seat, 0);
        player->setAlive(true);
        seat.occupant = player;
    }
    bool assess(int32_t side = 1) {
        bool changed = false;
        m_west->update(side, side == 1 ? m_side1 : m_side2, changed);
        return changed;
    }

    void TearDown() override {
        m_seats.clear();
        BotFixture::TearDown();
    }

    vdtest::DamageableTemplate m_seatTemplate{"mannedSeat", 37999};
    std::vector<std::unique_ptr<MannedSeat>> m_seats;
    vdtest::RestoreGlobal<AIStrategicObjectManager*> m_keepAreas{aiStrategicObjectManager};
    AIStrategicObjectManager m_areas;
    AIStrategicArea* m_west = nullptr;
    SAI m_side1{1, 32, 32, 0, 0, 4096, 4096};
    SAI m_side2{2, 32, 32, 0, 0, 4096, 4096};
};

const Vec3 c_inside(5, 0, 5);
const Vec3 c_outside(25, 0, 5);

TEST_F(AIStrategicAreaAssessmentTest, PresenceDecidesTheStatusWhereTheSideMayTakeIt) {
    struct Case {
        const char* name;
        StatusMap::Status before;
        bool takeable1, takeable2;
        std::vector<Unit> units;
        StatusMap::Status after;
        bool changed;
    };
    const Case cases[] = {
        {"nothing inside keeps it", StatusMap::Hostile, true, true, {{1, "foot", c_outside}}, StatusMap::Hostile,
         false},
        {"own units only take it", StatusMap::Neutral, true, true, {{1, "foot", c_inside}}, StatusMap::Owned, true},
        {"own units only, not takeable", StatusMap::Neutral, false, true, {{1, "foot", c_inside}},
         StatusMap::Neutral, false},
        {"hostile units only", StatusMap::Owned, true, true, {{2, "foot", c_inside}}, StatusMap::Hostile, true},
        {"hostile units where the other side may not take it", StatusMap::Owned, true, false,
         {{2, "foot", c_inside}}, StatusMap::Owned, false},
        {"both sides hold", StatusMap::Neutral, true, true, {{1, "foot", c_inside}, {2, "foot", c_inside}},
         StatusMap::Neutral, false},
        {"aircraft never take it", StatusMap::Neutral, true, true, {{1, "plane", c_inside}}, StatusMap::Neutral,
         false},
        {"aircraft do not hold it against ground units", StatusMap::Owned, true, true,
         {{1, "plane", c_inside}, {2, "foot", c_inside}}, StatusMap::Hostile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_areas.reset();
        ASSERT_TRUE(m_areas.createArea("West", Vec2(0, 0), Vec2(10, 10), 1.0f, ""));
        m_west = m_areas.findArea("West");
        m_west->setCurrentStatus(1, c.before);
        m_west->setTakeable(1, c.takeable1);
        m_west->setTakeable(2, c.takeable2);
        for (const Unit& unit : c.units) place(unit);
        EXPECT_EQ(assess(), c.changed);
        EXPECT_EQ(m_west->getStatus(1), c.after);
        // The seats go, so the next case starts with an empty rectangle.
        m_seats.clear();
    }
}

// A control point in the rectangle decides alone: its owner's side owns the area, nobody's leaves a neutral area
// neutral and turns an owned one hostile, any other owner makes it hostile; units inside do not count.
TEST_F(AIStrategicAreaAssessmentTest, AControlPointsOwnerDecidesTheStatus) {
    struct Case {
        int32_t team;
        StatusMap::Status before, after;
    };
    const Case cases[] = {
        {1, StatusMap::Hostile, StatusMap::Owned},   {0, StatusMap::Neutral, StatusMap::Neutral},
        {0, StatusMap::Owned, StatusMap::Hostile},   {2, StatusMap::Owned, StatusMap::Hostile},
        {7, StatusMap::Neutral, StatusMap::Hostile},
    };
    place({1, "foot", c_inside});
    auto& point = addControlPoint(0, false, 0, 0);
    point.setPosition(Vec3(12, 0, 8));
    m_west->addObjectTypeFlag(SOTControlPoint);
    ASSERT_EQ(m_west->getControlPoint(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.team) + " " + statusName(c.before));
        point.team = c.team;
        m_west->setCurrentStatus(1, c.before);
        assess();
        EXPECT_EQ(m_west->getStatus(1), c.after);
    }
}

// Ground and air units add to the friendly and hostile values; only hostile ones make the required strength and
// the force estimates; the temperature is the base plus the weights of what stands inside.
TEST_F(AIStrategicAreaAssessmentTest, WhatIsSeenMakesTheTemperatureTheRatioAndTheRequiredStrength) {
    place({2, "foot", c_inside});
    place({2, "foot", Vec3(20, 0, 20)});  // the far corner is inside
    place({2, "foot", c_outside});
    place({1, "foot", c_outside});
    EXPECT_FALSE(assess()) << "from neutral to hostile: no ownership changed";
    EXPECT_EQ(m_west->getStatus(1), StatusMap::Hostile);
    EXPECT_FLOAT_EQ(m_west->getTemperature(1), 1.0f + 2 * 0.5f);
    EXPECT_FLOAT_EQ(m_west->getHostileStrength(1), 4.0f);
    EXPECT_FLOAT_EQ(m_west->getFriendlyRatio(1), 0.0f);
    // Not owned: the attack strengths 3 + 3, by 2 - sigmoid(0) and 1.25.
    EXPECT_EQ(m_west->getRequiredStrength(1), 15);
    EXPECT_FLOAT_EQ(m_west->getCombatStrength(1)->getStrength(0), 4.0f);
    EXPECT_FLOAT_EQ(m_west->getStrategicStrength(1)->getStrength(1), 4.0f);
    EXPECT_FLOAT_EQ(m_west->getAttackCost(1), 1.5f * 4.0f);
    EXPECT_FLOAT_EQ(m_west->getDefenceValue(1), 0.0f) << "not owned";
    EXPECT_FLOAT_EQ(m_west->getAttackValue(1), -6.0f) << "no owned neighbour";
    ASSERT_TRUE(m_areas.createArea("East", Vec2(20, 0), Vec2(30, 10), 1.0f, ""));
    AIStrategicArea* east = m_areas.findArea("East");
    m_west->addNeighbour(east);
    east->setCurrentStatus(1, StatusMap::Owned);
    EXPECT_FLOAT_EQ(m_west->getAttackValue(1), 2.0f * 1.25f - 6.0f);
    // Side 2 sees its own units: owned, nothing hostile, so it needs trunc(2 - sigmoid(0)) of a raised 1.
    EXPECT_TRUE(assess(2));
    EXPECT_EQ(m_west->getStatus(2), StatusMap::Owned);
    EXPECT_EQ(m_west->getRequiredStrength(2), 2);
    EXPECT_FLOAT_EQ(m_west->getAttackValue(2), -m_west->getAttackCost(2)) << "owned";
    east->setCurrentStatus(2, StatusMap::Hostile);
    EXPECT_FLOAT_EQ(m_west->getDefenceValue(2), 2.0f * (0.0f + 2.0f) * 1.5f);

    // An aircraft of side 1 adds its 5 to the friendly value without a count: the ratio 5 / 9, still hostile.
    place({1, "plane", c_inside});
    EXPECT_FALSE(assess());
    EXPECT_FLOAT_EQ(m_west->getFriendlyRatio(1), 5.0f / 9.0f);
    EXPECT_EQ(m_west->getStatus(1), StatusMap::Hostile);
}

// Assigned units add their strategic strength, attack or defence by the area's mode; units without a bot count
// nothing.
TEST_F(AIStrategicAreaAssessmentTest, AssignedUnitsAddTheirStrengthByTheMode) {
    BotMain& assigned = managedBot(seatedBot("foot", c_outside));
    ASSERT_NE(assigned.getBotIndex(), 7u);
    m_west->addAssignedUnit(assigned.getBotIndex(), 1);
    m_west->addAssignedUnit(7, 1);
    m_west->setAssignedStrength(1, 40);
    assess();
    EXPECT_EQ(m_west->getAssignedStrength(1), 3) << "attack strength; the sum starts anew";
    m_west->setAttackMode(false, 1);
    assess();
    EXPECT_EQ(m_west->getAssignedStrength(1), 2);
}

}  // namespace
}  // namespace aistrategicareaassessmenttest
