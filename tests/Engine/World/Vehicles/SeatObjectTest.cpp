#include "Engine/World/Vehicles/SeatObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Animation/BoneNameTable.h"
#include "Engine/World/Soldier/SoldierFixture.h"
#include "Engine/World/Weapons/WeaponTemplateFixture.h"

namespace worldtest {
namespace seatobjecttest {
namespace {

// A player driving the object the test names.
class DrivingPlayer : public TestGamePlayer {
public:
    using TestGamePlayer::TestGamePlayer;
    IObject* getVehicle() override { return driving; }
    IObject* driving = nullptr;
};

class SeatObjectTest : public SoldierFixture {
protected:
    SeatObjectTest() {
        states.add({"Lb_Stand", "Ub_Armed"});
        states.addSoldierStates();
    }
    SeatObjectTemplate* seatTemplate(const std::string& name, const std::vector<std::string>& lines = {}) {
        return dynamic_cast<SeatObjectTemplate*>(plain("SeatObject", name, lines));
    }
    SeatObject* seat(SeatObjectTemplate* t) { return dynamic_cast<SeatObject*>(adopt(t->createObject())); }
    static int32_t index(const char* name) { return vdtest::FakeStateMachine::index(name); }
    static int16_t pelvis() { return animationTools::BoneNameTable::getInstance()->findBone("Bip01 Pelvis"); }
};

// The seat takes the soldier as its child at its own transform and seats him in its animations: its flags go to
// the soldier only with a bit that shows him (so c_SeatIsOutside alone seats him plainly), and its names replace
// the seated states.
TEST_F(SeatObjectTest, EnteringSeatsTheSoldierInTheSeatsAnimations) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* lower;
        const char* upper;
        bool split;
    };
    const Case cases[] = {
        {"no flags", {}, "Lb_SitInVehicle", "Ub_SitInVehicle", false},
        {"outside alone", {"ObjectTemplate.seatFlags c_SeatIsOutside"}, "Lb_SitInVehicle", "Ub_SitInVehicle", false},
        {"standing", {"ObjectTemplate.seatFlags c_SeatShowStandingSoldier"}, "Lb_StandInVehicle", "Ub_SitInVehicle",
         false},
        {"half body outside",
         {"ObjectTemplate.seatFlags c_SeatShowHalfBodySoldier", "ObjectTemplate.seatFlags c_SeatIsOutside"},
         "Lb_SitInVehicle", "Ub_SitInVehicle", true},
        {"named animations",
         {"ObjectTemplate.seatAnimationLowerBody Lb_Stand", "ObjectTemplate.seatAnimationUpperBody Ub_Armed"},
         "Lb_Stand", "Ub_Armed", false},
    };
    VDSoldierTemplate* soldiers = soldierTemplate("S");
    int32_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeatObject* s = seat(seatTemplate("seat" + std::to_string(++made), c.lines));
        ASSERT_NE(s, nullptr);
        Mat4 placed = Mat4::identity();
        placed.setRow(3, Vec3(4.0f, 5.0f, 6.0f));
        s->setTransform(placed);
        VDSoldier* soldier = this->soldier(soldiers);
        soldier->setPosition(Vec3(100.0f, 0.0f, 0.0f));
        DrivingPlayer player(1, "driver");
        player.driving = soldier;

        s->enterSeat(&player);
        EXPECT_EQ(soldier->m_parent, s);
        EXPECT_EQ(s->getOccupant(), soldier);
        EXPECT_EQ(soldier->getPosition().x, 4.0f) << "at the seat's own transform";
        EXPECT_EQ(soldier->getPosition().z, 6.0f);
        EXPECT_EQ(soldier->getAnimationState(SCLowerBody), index(c.lower));
        EXPECT_EQ(soldier->getAnimationState(SCUpperBody), index(c.upper));
        // The split is kept as the skeleton's own index of the bone, which the name table's id matches only while
        // no other skeleton has added names.
        const int32_t pelvisIndex = soldier->getSkeleton()->findBoneIndex(pelvis());
        ASSERT_GE(pelvisIndex, 0);
        EXPECT_EQ(soldier->getSkeleton()->getSplitBone(), c.split ? pelvisIndex : -1);
        s->exitSeat();
    }
}

// Leaving takes the soldier off the seat and enables him; the seat remembers him and still answers its flags.
// A seat left before anyone sat in it, and a player who controls nothing, change nothing.
TEST_F(SeatObjectTest, LeavingTakesTheSoldierOffAndEnablesHim) {
    SeatObject* s = seat(seatTemplate("seat", {"ObjectTemplate.seatFlags 9"}));
    ASSERT_NE(s, nullptr);
    s->exitSeat();
    EXPECT_EQ(s->getFirstChild(), nullptr);

    DrivingPlayer nobody(2, "walker");
    s->enterSeat(&nobody);
    s->enterSeat(nullptr);
    EXPECT_EQ(s->getOccupant(), nullptr);
    EXPECT_EQ(s->getFirstChild(), nullptr);

    VDSoldier* soldier = this->soldier(soldierTemplate("S"));
    DrivingPlayer player(1, "driver");
    player.driving = soldier;
    s->enterSeat(&player);
    soldier->setFlags(disabled, 0);
    s->exitSeat();
    EXPECT_EQ(soldier->m_parent, nullptr);
    EXPECT_EQ(s->getFirstChild(), nullptr);
    EXPECT_EQ(soldier->m_flags & disabled, 0u);
    EXPECT_EQ(s->getOccupant(), soldier);
    EXPECT_EQ(s->getSeatFlags(), 9);
    s->exitSeat();
    EXPECT_EQ(soldier->m_parent, nullptr) << "a second leave finds him no child of the seat";

    // Another kind of object is seated without animations.
    IObject* crate = adopt(plain("SimpleObject", "crate")->createObject());
    player.driving = crate;
    s->enterSeat(&player);
    EXPECT_EQ(crate->m_parent, s);
    s->exitSeat();
}

// The properties: flags only gain bits, the multipliers are plain values the seated soldier reads as his look
// limits, and every property answers the class's own interfaces.
TEST_F(SeatObjectTest, TheTemplatesPropertiesAndInterfaces) {
    SeatObjectTemplate* t = seatTemplate("seat");
    ASSERT_NE(t, nullptr);
    const struct {
        const char* command;
        const char* answer;
    } fresh[] = {{"seatFlags", "0"},           {"seatAnimationUpperBody", ""},   {"seatAnimationLowerBody", ""},
                 {"leftAngleMultiplier", "0.6"}, {"rightAngleMultiplier", "0.6"}, {"headMaxAngleMultiplier", "0.6"},
                 {"upAngleMultiplier", "0.4"},  {"downAngleMultiplier", "0.4"}};
    for (const auto& r : fresh) EXPECT_EQ(run(std::string("ObjectTemplate.") + r.command), r.answer) << r.command;

    for (const char* line : {"ObjectTemplate.seatFlags 1", "ObjectTemplate.seatFlags 8", "ObjectTemplate.seatFlags 0",
                             "ObjectTemplate.upAngleMultiplier 0.25", "ObjectTemplate.setDownAngleMultiplier 2",
                             "ObjectTemplate.leftAngleMultiplier 1.5"})
        EXPECT_EQ(run(line), "") << line;
    EXPECT_EQ(run("ObjectTemplate.seatFlags"), "9");
    EXPECT_EQ(run("ObjectTemplate.getDownAngleMultiplier"), "2");

    auto* limits = dynamic_cast<ISeatLookLimits*>(static_cast<IObjectTemplate*>(t));
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->getUpAngleMultiplier(), 0.25f);
    EXPECT_EQ(limits->getLeftAngleMultiplier(), 1.5f);
    auto* seats = static_cast<ISeatObjectTemplate*>(t->queryInterface(IID_ISeatObjectTemplate));
    ASSERT_EQ(seats, static_cast<ISeatObjectTemplate*>(t));
    EXPECT_EQ(seats->addSeatFlags(16), 25);
    for (uint32_t classId : {50374u, 38001u, 38014u, 37999u})
        EXPECT_EQ(t->queryClass(classId), static_cast<IObjectTemplate*>(t)) << classId;
    EXPECT_EQ(t->queryClass(50370u), nullptr);

    SeatObject* s = seat(t);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(static_cast<ISeatObject*>(s->queryInterface(IID_ISeatObject)), static_cast<ISeatObject*>(s));
    EXPECT_EQ(s->queryInterface(IID_IObject), static_cast<IBase*>(static_cast<IObject*>(s)));
}

class SeatTemplateScriptTest : public WeaponTemplateTest {
protected:
    SeatObjectTemplate* make(const std::string& name) {
        return WeaponTemplateTest::make<SeatObjectTemplate>("SeatObject", name);
    }
};

// One flag line per set bit up to 32, low bits first, then the animation names; the multipliers are never written.
TEST_F(SeatTemplateScriptTest, WritesAFlagLinePerBitAndTheAnimations) {
    struct Case {
        const char* what;
        std::vector<const char*> commands;
        const char* lines;
    };
    const Case cases[] = {
        {"a new seat", {}, ""},
        {"multipliers changed",
         {"leftAngleMultiplier 1", "rightAngleMultiplier 1", "headMaxAngleMultiplier 1", "upAngleMultiplier 1",
          "downAngleMultiplier 1"},
         ""},
        {"flags 1 and then 8", {"seatFlags 1", "seatFlags 8"},
         "ObjectTemplate.seatFlags c_SeatShowHalfBodySoldier\nObjectTemplate.seatFlags c_SeatIsOutside\n"},
        {"every bit to 32 and one above, with both animations",
         {"seatFlags 127", "seatAnimationUpperBody Ub_Drive", "seatAnimationLowerBody Lb_Drive"},
         "ObjectTemplate.seatFlags c_SeatShowHalfBodySoldier\nObjectTemplate.seatFlags c_SeatShowFullBodySoldier\n"
         "ObjectTemplate.seatFlags c_SeatShowHeadOfSoldier\nObjectTemplate.seatFlags c_SeatIsOutside\n"
         "ObjectTemplate.seatFlags c_SeatShowStandingSoldier\nObjectTemplate.seatFlags \n"
         "ObjectTemplate.seatAnimationUpperBody Ub_Drive\nObjectTemplate.seatAnimationLowerBody Lb_Drive\n"},
    };
    int32_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeatObjectTemplate* t = make("seat" + std::to_string(++made));
        for (const char* command : c.commands) EXPECT_EQ(run(std::string("ObjectTemplate.") + command), "") << command;
        EXPECT_EQ(linesAfter<BundleTemplate>(t), c.lines);
    }
    SeatObjectTemplate* shortWrite = make("short");
    run("ObjectTemplate.seatFlags 1");
    RefusingStream refusing("ObjectTemplate.seatFlags");
    EXPECT_FALSE(shortWrite->saveAsScript(&refusing));
}

// A seat's written script, run again, makes a seat of the same flags and animations.
TEST_F(SeatTemplateScriptTest, ASavedSeatRunsBackIntoAnEqualOne) {
    SeatObjectTemplate* original = make("original");
    for (const char* s : {"seatFlags 26", "seatAnimationUpperBody Ub_Drive", "seatAnimationLowerBody Lb_Drive"})
        EXPECT_EQ(run(std::string("ObjectTemplate.") + s), "") << s;
    SeatObjectTemplate* copy = make("copy");
    runBack(saved(original), "ObjectTemplate.create SeatObject original");
    expectSameReadings(original, copy,
                       {{"seatFlags", ""}, {"seatAnimationUpperBody", ""}, {"seatAnimationLowerBody", ""}});
    EXPECT_EQ(copy->getSeatFlags(), 26);
}

}  // namespace
}  // namespace seatobjecttest
}  // namespace worldtest
