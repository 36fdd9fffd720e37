// AI objects and their records: the plug-in numberings, how world objects get their AI objects, each side's
// information behind its handle through the objects' lives, the parts of vehicles and the side's key.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplate.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/SimpleObject.h"
#include "Game/GameServer/RoundRuleFakes.h"
#include "Game/Players/PlayerFakes.h"
#include "support/AIWorld.h"
#include "support/LogCapture.h"

namespace aiobjecttest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using kesk::orn2::world::IPhysicsNode;

// Each test builds its own small world in w: it registers templates with kind(), places objects of
// them, and reads what the AI made of them from the AI object itself, through w.info, or by
// resolving a handle in w.table. The global AI pointers that tests swap must be put back before
// the test ends.
class AIObjectTest : public ::testing::Test {
protected:
    // Returns the AI template by reference so that a test can still set its fields. The tests do
    // so before they place an object of it. The AI template is named after the object template
    // with "AI" added: kind("crate", ...) gives "crateAI".
    AITemplate& kind(const std::string& name, std::initializer_list<AIObjectPlugInType> plugIns,
                     const std::vector<std::string>& lines = {}, const std::string& type = "SimpleObject") {
        return w.kind(name, plugIns, lines, type);
    }
    // The result can be null when the placed object got no AI object, so callers assert on it
    // before use.
    AIObject* placeAI(const std::string& name, const Vec3& at = Vec3(), int32_t side = 0) {
        return AIWorld::ai(w.place(name, at, side));
    }
    using AIWorld = testsupport::AIWorld;

    testsupport::AIWorld w;
};

// ---- the numberings ----

TEST_F(AIObjectTest, EachPlugInHasItsPlaceInBothNumberings) {
    struct Case {
        AIObjectPlugInType kind;
        uint32_t objectSlot;
        uint32_t informationSlot;
    };
    // Written as plain numbers, so that reordering either enum fails here. Cover and Physical swap
    // places between the two numberings; the other three keep theirs. Cover thus has object flags
    // 1 << 0 = 1 but an information mask of 1 << 1 = 2.
    const Case cases[] = {{AIObjectPlugInType::Cover, 0, 1},
                          {AIObjectPlugInType::Physical, 1, 0},
                          {AIObjectPlugInType::Mobile, 2, 2},
                          {AIObjectPlugInType::Unit, 3, 3},
                          {AIObjectPlugInType::Armament, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectSlot);
        // The world lasts through the whole loop, so each turn needs a template name of its own.
        const std::string name = "kind" + std::to_string(c.objectSlot);
        kind(name, {c.kind});
        AIObject* object = placeAI(name);
        ASSERT_NE(object, nullptr);
        // Compared for equality, not tested for one bit, so a plug-in that the template did not
        // ask for would fail too.
        EXPECT_EQ(object->getTemplateFlags(), 1u << c.objectSlot);
        ASSERT_NE(object->getPlugIn(c.kind), nullptr);
        EXPECT_EQ(indexOf(object->getPlugIn(c.kind)->getType()), c.objectSlot);
        Information* known = w.info(object, 1);
        ASSERT_NE(known, nullptr);
        EXPECT_EQ(known->getPlugInMask(), 1u << c.informationSlot);
        // The slot is cast from the table's number instead of taken from
        // informationPlugInTypeOf(), which keeps this lookup independent of the mapping checked
        // below.
        InformationPlugIn* mirror = known->getPlugIn(static_cast<InformationPlugInType>(c.informationSlot));
        ASSERT_NE(mirror, nullptr);
        EXPECT_EQ(indexOf(mirror->getType()), c.informationSlot);
        EXPECT_EQ(informationPlugInTypeOf(c.kind), mirror->getType());
    }
    // The kinds that come with their own work already have their places.
    EXPECT_EQ(indexOf(AIObjectPlugInType::Cover), 0u);
    EXPECT_EQ(indexOf(informationPlugInTypeOf(AIObjectPlugInType::Cover)), 1u);
    EXPECT_EQ(indexOf(AIObjectPlugInType::ControlInfo), 5u);
    EXPECT_EQ(indexOf(informationPlugInTypeOf(AIObjectPlugInType::ControlInfo)), 5u);
}

// ---- AI data from a template's name ----

TEST_F(AIObjectTest, ATemplatesAINameGivesObjectsTheirAIObjectOnAnAILevelOnly) {
    kind("crate", {AIObjectPlugInType::Physical});
    // Names an AI template that this test does not register, so the lookup by name finds nothing.
    w.objectTemplate("stranger", "Nobody");
    w.objectTemplate("plain", "");
    struct Case {
        const char* name;
        const char* objectTemplate;
        bool aiLevel;
        bool withMain;
        bool gets;
    };
    // The first row meets each condition; every later row breaks exactly one, so a failure points
    // to the condition that was not honoured.
    const Case cases[] = {{"KnownName", "crate", true, true, true},
                          {"NameNoTemplateHas", "stranger", true, true, false},
                          {"NoName", "plain", true, true, false},
                          {"NotAnAILevel", "crate", false, true, false},
                          {"NoAIMain", "crate", true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The level flag and the AI main are set before the object is placed, because placing it
        // is what gives it its AI object.
        w.game.aiLevel = c.aiLevel;
        vdtest::RestoreGlobal<kesk::orn2::world::IAIMain*> main(kesk::orn2::world::aiMain,
                                                               c.withMain ? &w.main : nullptr);
        // Has to be listening before the object is placed, or a message logged during placing
        // would be missed.
        vdtest::LogCapture log;
        IObject* object = w.place(c.objectTemplate, Vec3());
        // The world object must exist in all five cases; what may be absent is just its AI part.
        ASSERT_NE(object, nullptr);
        AIObject* made = AIWorld::ai(object);
        EXPECT_EQ(made != nullptr, c.gets);
        if (made) { EXPECT_EQ(made->getOwner(), object); }
        EXPECT_TRUE(log.empty()) << "a name the AI does not know is passed over silently";
    }
}

// A component the world holds as its AI part that is not the AI's own record (another module's, a test's).
class ForeignAIComponent final : public kesk::orn2::world::IAIObject {
public:
    // The counts are constants and nothing is ever deleted, since the test keeps this component as
    // a local variable.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    // Admits to being the world's AI interface and to nothing else, so asking it for the AI's own
    // record yields null.
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        return iid == kesk::orn2::world::IID_IAIObject ? this : nullptr;
    }
    void onOwnerInit() override {}
};

// The AI's record is told from any other AI component by asking it, never by its place in the object.
TEST_F(AIObjectTest, OnlyTheAIsOwnRecordIsAnAIObject) {
    kind("crate", {AIObjectPlugInType::Physical});
    IObject* object = w.place("crate", Vec3());
    ASSERT_NE(object, nullptr);
    AIObject* own = aiObjectOf(object);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getOwner(), object);
    ForeignAIComponent foreign;
    kesk::orn2::IBase* kept = object->m_aiObject;
    // The foreign component is a local, so the object's own record has to be back in place before
    // the test ends; otherwise the object would be left pointing at a dead variable.
    object->m_aiObject = &foreign;
    EXPECT_EQ(aiObjectOf(object), nullptr);
    object->m_aiObject = kept;
    EXPECT_EQ(aiObjectOf(object), own);
    // A null object is a valid question, and its answer is null.
    EXPECT_EQ(aiObjectOf(nullptr), nullptr);
}

TEST_F(AIObjectTest, TheTemplatesFlagsChooseTheVariant) {
    struct Case {
        bool commonKnowledge;
        bool secondary;
        bool primary;
        bool shared;
    };
    // All four combinations of the two flags, showing that they act independently: an object is
    // primary exactly when m_secondary is unset, and shared exactly when m_commonKnowledge is set.
    const Case cases[] = {{false, false, true, false},
                          {true, false, true, true},
                          {false, true, false, false},
                          {true, true, false, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string name = "variant" + std::to_string(n++);
        AITemplate& t = kind(name, {AIObjectPlugInType::Physical});
        // Set through the reference before the object is placed, so that the object is made with
        // these flags.
        t.m_commonKnowledge = c.commonKnowledge;
        t.m_secondary = c.secondary;
        AIObject* object = placeAI(name);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->isPrimary(), c.primary);
        EXPECT_EQ(object->isShared(), c.shared);
        // A shared object has one record that every side holds; a real one a record per side.
        const uint32_t first = object->getInformationHandle(1);
        const uint32_t second = object->getInformationHandle(2);
        // Needed for the next check to mean anything: two missing handles would also be equal and
        // would pass for a shared record.
        EXPECT_NE(first, c_noHandle);
        EXPECT_EQ(first == second, c.shared);
    }
}

// ---- handles through an object's life ----

TEST_F(AIObjectTest, EachSidesInformationIsMadeOnDemandAndKeptBehindItsHandle) {
    AITemplate& t = kind("tank", {AIObjectPlugInType::Physical});
    // m_types holds one bit per type, while hasType() and hasInfoType() take the bit's number.
    t.m_types = (1 << ITUnit) | (1 << ITGround);
    t.m_basicTemp = 2.5f;
    // Placed on side 2 but asked about by side 1, so that the described side and the knowing side
    // cannot be confused in the checks below.
    AIObject* tank = placeAI("tank", Vec3(10, 20, 30), 2);
    ASSERT_NE(tank, nullptr);
    const uint32_t handle = tank->getInformationHandle(1);
    EXPECT_EQ(tank->getInformationHandle(1), handle) << "asked again, the same record";
    Information* known = w.table.resolve(handle);
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->getObject(), tank);
    EXPECT_EQ(known->getSide(), 2) << "the described object's side, whoever knows it";
    EXPECT_TRUE(known->hasType(ITUnit));
    EXPECT_FALSE(known->hasType(ITAir));
    EXPECT_TRUE(tank->hasInfoType(ITGround));
    EXPECT_FLOAT_EQ(known->getWeight(), 2.5f);
    EXPECT_EQ(known->getPosition(), Vec3(10, 20, 30));
    EXPECT_NE(tank->getInformationHandle(0), handle);
    // The two values just outside the valid sides, which run from 0 to c_sideCount - 1.
    for (int32_t side : {-1, AIObject::c_sideCount})
        EXPECT_EQ(tank->getInformationHandle(side), c_noHandle) << "side " << side;
    // Swapped by hand and restored below. The check in between is an EXPECT, which does not leave
    // the test on failure, so the restoring line is still reached.
    kesk::vd::ai::AIHandleTable* table = kesk::vd::ai::aiHandleTable;
    kesk::vd::ai::aiHandleTable = nullptr;
    EXPECT_EQ(tank->getInformationHandle(1), c_noHandle) << "no table, no handle";
    kesk::vd::ai::aiHandleTable = table;
}

TEST_F(AIObjectTest, ADestroyedObjectsHandlesStopResolving) {
    kind("crate", {AIObjectPlugInType::Physical}, {"hasArmor 1"});
    for (const bool byArmour : {false, true}) {
        SCOPED_TRACE(byArmour ? "the armour's destroyed message" : "the object destroyed");
        IObject* crate = w.place("crate", Vec3());
        AIObject* ai = AIWorld::ai(crate);
        ASSERT_NE(ai, nullptr);
        std::vector<uint32_t> handles;
        // Records are made on demand, so each side has to ask once before there is anything for
        // the destruction to give back.
        for (int32_t side : {0, 1, 2}) handles.push_back(ai->getInformationHandle(side));
        for (uint32_t h : handles) ASSERT_NE(w.table.resolve(h), nullptr);
        if (byArmour) {
            // The message takes away the AI object but leaves the world object standing, which is
            // why crate can still be read on the next line.
            crate->handleMessage(kesk::orn2::world::c_armorMessageDestroyed, 0);
            EXPECT_EQ(crate->m_aiObject, nullptr);
        } else {
            crate->destroy();
        }
        // The handles are plain numbers copied beforehand, so they can be tried after the AI
        // object is gone; neither ai nor crate is touched here.
        for (uint32_t h : handles) EXPECT_EQ(w.table.resolve(h), nullptr);
    }
}

TEST_F(AIObjectTest, ANewSideRemakesTheRecordsBehindTheirHandles) {
    kind("jeep", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile});
    AIObject* jeep = placeAI("jeep", Vec3(), 1);
    ASSERT_NE(jeep, nullptr);
    const uint32_t handle = jeep->getInformationHandle(2);
    Information* before = w.table.resolve(handle);
    // Leaves two marks on the old record to show what a remake keeps: the seen time of 12.5
    // carries over, while the weight reads 1.0 afterwards whatever was added here.
    before->addBotWeight();
    before->markSeen(12.5f);
    // Replaces the record, so before must not be used past this line. The handle stays the same
    // and has to be resolved again.
    jeep->setSide(2);
    EXPECT_EQ(jeep->getInformationHandle(2), handle);
    Information* after = w.table.resolve(handle);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getSide(), 2);
    EXPECT_FLOAT_EQ(after->getWeight(), 1.0f);
    EXPECT_FLOAT_EQ(after->getLastSeenTime(), 12.5f);
    EXPECT_NE(after->getMobile(), nullptr);
    // Refreshed plug-ins give fresh records too, behind the same handle.
    jeep->refreshPlugIns();
    EXPECT_EQ(jeep->getInformationHandle(2), handle);
    EXPECT_EQ(w.table.resolve(handle)->getSide(), 2);
}

// The AI's kill and reset end the table and the templates while the level's objects live on.
TEST_F(AIObjectTest, ObjectsOutliveTheTableAndTemplatesTheyWereMadeWith) {
    kind("crate", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile});
    IObject* crate = w.place("crate", Vec3(), 1);
    AIObject* ai = AIWorld::ai(crate);
    ASSERT_NE(ai, nullptr);
    const uint32_t old = ai->getInformationHandle(1);
    // The object must still reach its own template once the registry has dropped it; the next two
    // checks read the name and a plug-in to prove it.
    w.templates.clear();
    EXPECT_EQ(ai->getTemplate().getName(), "crateAI");
    EXPECT_NE(ai->getMobile(), nullptr);
    // Declared outside the inner block so that it outlives the time the global pointer refers to
    // it.
    kesk::vd::ai::AIHandleTable fresh;
    {
        vdtest::RestoreGlobal<kesk::vd::ai::AIHandleTable*> table(kesk::vd::ai::aiHandleTable, &fresh);
        // The new table first gives the crate's old handle to another object's record ...
        kind("other", {AIObjectPlugInType::Physical});
        AIObject* other = placeAI("other");
        const uint32_t otherHandle = other->getInformationHandle(1);
        // Both tables hand out their first handle for side 1 here, so the numbers collide. Without
        // this collision the test would not show that a stored handle is checked for whose record
        // it names.
        EXPECT_EQ(otherHandle, old);
        // ... so the crate's stored handle names nothing of its own there: its record is made afresh,
        // and destroying the crate gives back only that one.
        const uint32_t handle = ai->getInformationHandle(1);
        EXPECT_NE(handle, old);
        ASSERT_NE(fresh.resolve(handle), nullptr);
        EXPECT_EQ(fresh.resolve(handle)->getObject(), ai);
        crate->destroy();
        EXPECT_EQ(fresh.resolve(handle), nullptr);
        // Shows that destroying the crate did not release its stale handle, which in this table
        // belongs to the other object.
        EXPECT_EQ(fresh.resolve(otherHandle)->getObject(), other);
    }
}

// ---- parts of a vehicle ----

TEST_F(AIObjectTest, APrimaryObjectWalksItsPartsButNotThoseOfAPrimaryBelowIt) {
    AITemplate& gun = kind("gun", {AIObjectPlugInType::Armament});
    // Marks the gun as a part of whatever primary object stands above it. The rider and the tank
    // leave the flag unset and so are primary themselves.
    gun.m_secondary = true;
    AITemplate& turret = kind("turret", {AIObjectPlugInType::Unit}, {"addTemplate gun"}, "Bundle");
    turret.m_secondary = true;
    AITemplate& radio = kind("radio", {AIObjectPlugInType::Unit});
    radio.m_secondary = true;
    kind("rider", {AIObjectPlugInType::Unit}, {"addTemplate radio"}, "Bundle");
    // The tree is tank > (turret > gun, rider > radio). The tank's walk should give turret and
    // gun; the rider is primary, so the walk passes over both it and the radio beneath it.
    kind("tank", {AIObjectPlugInType::Unit}, {"addTemplate turret", "addTemplate rider"}, "Bundle");

    IObject* tankObject = w.place("tank", Vec3(), 1);
    AIObject* tank = AIWorld::ai(tankObject);
    ASSERT_NE(tank, nullptr);
    std::vector<std::string> parts;
    // The walk's position is held by the caller: getFirstPart() starts it, getNextPart() moves it
    // on, and it reads -1 once no part is left.
    int32_t walk = 0;
    for (AIObject* part = tank->getFirstPart(walk); part; part = tank->getNextPart(walk)) {
        parts.push_back(part->getTemplate().getName());
        EXPECT_EQ(part->getPrimary(), tank);
        EXPECT_EQ(part->getId(), 1) << "placed on side 1, the parts with it";
    }
    // The order counts as well: a part comes before the parts below it.
    EXPECT_EQ(parts, (std::vector<std::string>{"turretAI", "gunAI"}));
    EXPECT_EQ(walk, -1);

    AIObject* rider = nullptr;
    // The rider is missing from the part walk, so it is looked for among the world object's own
    // children. The turret is a child too, but it is not primary.
    for (IObject* child = tankObject->getFirstChild(); child; child = child->m_nextSibling)
        if (AIObject* found = AIWorld::ai(child); found && found->isPrimary()) rider = found;
    ASSERT_NE(rider, nullptr);
    EXPECT_EQ(rider->getPrimary(), rider);
    EXPECT_EQ(rider->getId(), 0) << "a primary object below keeps its own side";
    AIObject* riderPart = rider->getFirstPart(walk);
    ASSERT_NE(riderPart, nullptr);
    EXPECT_EQ(riderPart->getTemplate().getName(), "radioAI");
    EXPECT_EQ(riderPart->getPrimary(), rider);
    EXPECT_EQ(riderPart->getFirstPart(walk), nullptr) << "a part has no parts";
    EXPECT_EQ(walk, -1);
}

// ---- the side's key ----

TEST_F(AIObjectTest, OnlyTheSidesKeyMovesTheObjectOrItsPhysics) {
    kind("jeep", {AIObjectPlugInType::Physical}, {"hasMobilePhysics 1"});
    kind("rock", {AIObjectPlugInType::Physical});
    AIObject* jeep = placeAI("jeep", Vec3(), 1);
    AIObject* rock = placeAI("rock", Vec3(), 1);
    ASSERT_NE(jeep, nullptr);
    ASSERT_NE(rock, nullptr);
    auto* node = kesk::orn2::queryAs<IPhysicsNode>(jeep->getOwner()->m_physicsNode, kesk::orn2::world::IID_IPhysicsNode);
    ASSERT_NE(node, nullptr);
    AIObjectPhysical& physical = *jeep->getPhysical();
    // Starts from a known waking state, so that the refused call below can be seen to change
    // nothing.
    node->wakeUp();
    EXPECT_TRUE(physical.isPhysicsEnabled());

    // The key is the object's side, here 1. With another number the call returns false and leaves
    // the state alone; this is tried with 2 for resting and 0 for waking.
    EXPECT_FALSE(physical.disablePhysics(2));
    EXPECT_TRUE(physical.isPhysicsEnabled()) << "another side's key rests nothing";
    EXPECT_TRUE(physical.disablePhysics(1));
    EXPECT_FALSE(physical.isPhysicsEnabled());
    EXPECT_TRUE(node->isSleeping());
    EXPECT_FALSE(physical.enablePhysics(0));
    EXPECT_TRUE(node->isSleeping()) << "another side's key wakes nothing";
    EXPECT_TRUE(physical.enablePhysics(1));
    EXPECT_FALSE(node->isSleeping());

    Mat4 moved = Mat4::identity();
    // Row 3 of the matrix holds the translation, so the rock should end up at (5, 6, 7).
    moved.setRow(3, Vec3(5, 6, 7));
    EXPECT_FALSE(rock->setTransform(moved, 2));
    EXPECT_EQ(rock->getPosition(), Vec3());
    EXPECT_TRUE(rock->setTransform(moved, 1));
    EXPECT_EQ(rock->getPosition(), Vec3(5, 6, 7));
}

TEST_F(AIObjectTest, OnlyKnownPosesHaveAPoint) {
    kind("crate", {AIObjectPlugInType::Physical});
    AIObject* crate = placeAI("crate");
    EXPECT_EQ(crate->getPose(), 0) << "not a soldier";
    // Poses 1 and 3 are the ends of the known range, 0 and 4 the first values outside it. The 0
    // that getPose() gives for a non-soldier is therefore not a pose to pass on without a log
    // message.
    for (int32_t pose : {0, 1, 3, 4}) {
        SCOPED_TRACE(pose);
        // A new capture each turn, so a message from one pose cannot count for the next.
        vdtest::LogCapture log;
        EXPECT_EQ(crate->getPoseOffset(pose), Vec3());
        EXPECT_EQ(log.contains("Unknown pose used"), pose < 1 || pose > 3);
    }
}

// A soldier to the AI, with an eye of its own in each stance (0 standing, 1 crouching, 2 lying), as the sample
// soldier's template places them.
class EyedSoldier final : public playertest::LoggedObject, public kesk::orn2::world::IGameSoldier {
public:
    explicit EyedSoldier(kesk::orn2::world::IObjectTemplate* objectTemplate)
        : LoggedObject(objectTemplate, "soldier", nullptr) {}
    // A stance outside 0 to 2 answers (9, 9, 9), which matches none of the expected eyes, so a
    // wrongly converted pose shows up at once.
    Vec3 getPoseCameraPos(int32_t stance) const override {
        static const Vec3 eyes[] = {Vec3(0, 0.75f, 0.1f), Vec3(0, 0.2f, 0.1f), Vec3(0, -0.5f, 0.3f)};
        return stance >= 0 && stance < 3 ? eyes[stance] : Vec3(9, 9, 9);
    }
};

// The lines that choose a pose to fire from start at a soldier's pose point: his eye in that stance.
TEST_F(AIObjectTest, ASoldiersPosePointIsHisEyeInThatStance) {
    w.aiTemplate("riflemanAI", {AIObjectPlugInType::Physical});
    // Declared before the body, which is built with a pointer to it, and so destroyed after it.
    vdtest::DamageableTemplate soldierClass{"soldier", kesk::orn2::world::CID_VDSoldierTemplate};
    EyedSoldier body(&soldierClass);
    // The body is built directly instead of being placed through the world, so its AI data has to
    // be attached by hand, under the template name registered above.
    w.main.attachAIData(&body, "riflemanAI");
    AIObject* soldier = AIWorld::ai(&body);
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->getPose(), 1) << "a soldier stands";
    // Poses count from 1 and stances from 0: pose 2 asks for stance 1 and gives (0, 0.2, 0.1).
    // Pose 4 has no stance and falls back to that of pose 1.
    const std::pair<int32_t, Vec3> cases[] = {
        {1, Vec3(0, 0.75f, 0.1f)}, {2, Vec3(0, 0.2f, 0.1f)}, {3, Vec3(0, -0.5f, 0.3f)}, {4, Vec3(0, 0.75f, 0.1f)}};
    for (const auto& [pose, eye] : cases) {
        SCOPED_TRACE(pose);
        vdtest::LogCapture log;
        EXPECT_EQ(soldier->getPoseOffset(pose), eye);
        EXPECT_EQ(log.contains("Unknown pose used"), pose == 4) << "an unknown pose answers the standing eye";
    }
}

}  // namespace
}  // namespace aiobjecttest
