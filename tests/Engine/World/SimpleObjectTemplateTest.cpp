/*
 * Configures simple object templates through script lines and checks what follows: the script they
 * save, the values they print back, and the objects and physics components made from them. A
 * command names no template; it acts on the manager's active one, and making a template with the
 * fixture's helper sets that, so the order of creation decides where a line lands. Tests that need
 * physics or armour declare scoped fakes before making objects, then use the recorded calls and
 * live counts to see that the parts were given back.
 */
#include "Engine/World/SimpleObjectTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/StandInTemplate.h"

#include "ArmorFakes.h"
#include "SimpleObjectFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace simpleobjecttemplatetest {
namespace {

// The reply expected when a command finds no simple object template to act on, whether nothing is
// active or the active template is of another type.
constexpr const char* c_notActive = "Unknown object or method!";

using SimpleObjectTemplateTest = SimpleObjectFixture;

// What the template adds after its base line, for the lines that configured it.
TEST_F(SimpleObjectTemplateTest, TheWriterAddsOnlyTheLinesOfChangedSettingsInItsOrder) {
    // One template configuration: the script lines that set it up and the exact text it must add
    // to the save.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* written;  // the template's own write; empty for none
    };
    // Armour alone already brings a second line, hpLostWhileCriticalDamage 1, although that
    // setting was not touched. The last case gives its lines in the reverse of the written order,
    // so the order of the output cannot come from the input. Its final three inputs, from
    // hasPointPhysics on, leave no line in the save.
    const Case cases[] = {
        {"defaults, the bundling bit included", {}, ""},
        {"armoured defaults",
         {"ObjectTemplate.hasArmor 1"},
         "ObjectTemplate.hasArmor 1\nObjectTemplate.hpLostWhileCriticalDamage 1\n"},
        {"grip 3 has no name of its own", {"ObjectTemplate.grip 3"}, "ObjectTemplate.grip c_PGFContactGrip\n"},
        {"grip 36 by its name", {"ObjectTemplate.grip 36"}, "ObjectTemplate.grip c_PGFEngineDummyGrip\n"},
        {"inertia 2/1/1", {"ObjectTemplate.inertiaModifier 2/1/1"}, "ObjectTemplate.inertiaModifier 2/1/1\n"},
        {"drag 0 hides its offset", {"ObjectTemplate.dragOffset 0/0/1"}, ""},
        {"drag with its offset",
         {"ObjectTemplate.dragOffset 0/0/1", "ObjectTemplate.drag 0.5"},
         "ObjectTemplate.drag 0.5\nObjectTemplate.dragOffset 0/0/1\n"},
        {"a none effect is written back",
         {"ObjectTemplate.hasArmor 1", "ObjectTemplate.addArmorEffect 3 none 0/0/0"},
         "ObjectTemplate.hasArmor 1\nObjectTemplate.hpLostWhileCriticalDamage 1\n"
         "ObjectTemplate.addArmorEffect 3 none 0/0/0\n"},
        {"hit points 7.2 are 8, spelled hitpoints",
         {"ObjectTemplate.hasArmor 1", "ObjectTemplate.hitPoints 7.2"},
         "ObjectTemplate.hasArmor 1\nObjectTemplate.hitpoints 8\nObjectTemplate.hpLostWhileCriticalDamage 1\n"},
        {"armour settings without armour are not written",
         {"ObjectTemplate.hitPoints 3", "ObjectTemplate.material 4", "ObjectTemplate.damageFromWater 1"},
         ""},
        {"every line in its place",
         {"ObjectTemplate.explosionForceMax 1", "ObjectTemplate.explosionForceMod 2", "ObjectTemplate.explosionForce 3",
          "ObjectTemplate.explosionMaterial 4", "ObjectTemplate.explosionDamage 5", "ObjectTemplate.explosionRadius 6",
          "ObjectTemplate.hasDynamicShadow 1", "ObjectTemplate.aiTemplate Pilot", "ObjectTemplate.grip 2",
          "ObjectTemplate.damageFromWater 1", "ObjectTemplate.addArmorEffect -2 Smoke 1/2/3",
          "ObjectTemplate.hpLostWhileCriticalDamage 0.25", "ObjectTemplate.criticalDamage 2.5",
          "ObjectTemplate.material 7", "ObjectTemplate.maxHitPoints 40", "ObjectTemplate.hitPoints 30",
          "ObjectTemplate.hasArmor 1", "ObjectTemplate.hasDecalEmitter 1", "ObjectTemplate.hasResponsePhysics 1",
          "ObjectTemplate.hasCollisionPhysics 1", "ObjectTemplate.mass 1000", "ObjectTemplate.drag 2",
          "ObjectTemplate.hasMobilePhysics 1", "ObjectTemplate.geometry Hull", "ObjectTemplate.hasPointPhysics 1",
          "ObjectTemplate.centerOfMassOffset 0/1/0", "ObjectTemplate.timeToLiveAfterDeath 3"},
         "ObjectTemplate.geometry Hull\nObjectTemplate.hasMobilePhysics 1\nObjectTemplate.drag 2\n"
         "ObjectTemplate.mass 1000\nObjectTemplate.hasCollisionPhysics 1\nObjectTemplate.hasResponsePhysics 1\n"
         "ObjectTemplate.hasDecalEmitter 1\nObjectTemplate.hasArmor 1\nObjectTemplate.hitpoints 30\n"
         "ObjectTemplate.maxHitPoints 40\nObjectTemplate.material 7\nObjectTemplate.criticalDamage 2.5\n"
         "ObjectTemplate.hpLostWhileCriticalDamage 0.25\nObjectTemplate.addArmorEffect -2 Smoke 1/2/3\n"
         "ObjectTemplate.damageFromWater 1\nObjectTemplate.grip c_PGFRollGrip\nObjectTemplate.aiTemplate Pilot\n"
         "ObjectTemplate.hasDynamicShadow 1\nObjectTemplate.explosionRadius 6\nObjectTemplate.explosionDamage 5\n"
         "ObjectTemplate.explosionMaterial 4\nObjectTemplate.explosionForce 3\nObjectTemplate.explosionForceMod 2\n"
         "ObjectTemplate.explosionForceMax 1\n"},
    };
    // Numbers the templates T0, T1 and so on, so that the cases do not share a name and the
    // expected create line can be built from it.
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "T" + std::to_string(index++);
        SimpleObjectTemplate* t = simple(name.c_str(), c.lines);
        ASSERT_NE(t, nullptr) << c.name;
        RecordingStream out;
        EXPECT_TRUE(t->saveAsScript(&out)) << c.name;
        // Must stop the test here, because the code below reads the first write and starts a range
        // one past it.
        ASSERT_FALSE(out.writes.empty()) << c.name;
        // The base's create line is a write of its own, separate from what the template adds.
        EXPECT_EQ(out.writes[0], "ObjectTemplate.create SimpleObject " + name + "\n") << c.name;
        std::vector<std::string> expected;
        // An empty text means no second write at all; a write of zero length would still add an
        // entry and fail the comparison.
        if (*c.written) expected.push_back(c.written);
        // Comparing the list of writes, not the joined text, also proves that the template sends
        // its lines in a single write.
        EXPECT_EQ(std::vector<std::string>(out.writes.begin() + 1, out.writes.end()), expected) << c.name;
    }
}

// A stream that takes the base's line and then falls short.
class FirstWriteOnly : public RecordingStream {
public:
    // The bytes are recorded before the count is looked at, so the size is already 1 during the
    // first call and that call reports full success. Later calls report one byte less than they
    // were given, although the whole text is recorded.
    uint32_t write(const void* buffer, uint32_t length) override {
        RecordingStream::write(buffer, length);
        return writes.size() == 1 ? length : length - 1;
    }
};

// The base's write succeeds here, so the failure can only come from the template checking the
// result of its own write.
TEST_F(SimpleObjectTemplateTest, AShortWriteOfItsOwnLinesFailsTheSave) {
    // Mass has to differ from its default of 1; with defaults alone there would be no second write
    // to fall short.
    SimpleObjectTemplate* t = simple("Tank", {"ObjectTemplate.mass 3"});
    FirstWriteOnly out;
    EXPECT_FALSE(t->saveAsScript(&out));
    // One write for the base and one for the template: the short one is not tried again.
    EXPECT_EQ(out.writes.size(), 2u);
}

// Pins the defaults as the script commands print them. Other tests lean on these numbers, such as
// 10 hit points, or 10 seconds to live with the fade starting after 8.
TEST_F(SimpleObjectTemplateTest, ANewTemplateReadsItsDefaults) {
    // The returned pointer is not needed, since the reads below go to the active template and that
    // is now this one.
    simple("Fresh");
    const std::pair<const char*, const char*> reads[] = {
        {"mass", "1"}, {"speedMod", "0.05"}, {"inertiaModifier", "1/1/1"}, {"isBundable", "1"},
        {"hasMobilePhysics", "0"}, {"grip", "1"}, {"material", "-1"}, {"explosionMaterial", "204"},
        {"explosionForceMax", "300"}, {"timeToLiveAfterDeath", "10"}, {"fadeAtTimeToLiveAfterDeath", "1"},
        {"timeToStartFadeAfterDeath", "8"}, {"hitPoints", "10"}, {"maxHitPoints", "10"},
        {"deepWaterDamageDelay", "1"}, {"sinkInToLandAfterDeathSpeed", "0"}, {"geometry", ""}, {"mesh", ""},
        {"aiTemplate", ""}, {"networkableInfo", ""}, {"attachToListener", "0"}, {"portalPassingPosition", "0/0/0"},
    };
    // A property named without an argument is a read, and the command's reply is the value as
    // text.
    for (const auto& [property, printed] : reads)
        EXPECT_EQ(run(std::string("ObjectTemplate.") + property), printed) << property;
}

// Covers setters that round, clamp, truncate or change a second setting, by writing some lines and
// reading back one property that shows the effect.
TEST_F(SimpleObjectTemplateTest, TheSettersWithRulesOfTheirOwn) {
    SimpleObjectTemplate* t = simple("Rules");
    struct Case {
        std::vector<std::string> lines;
        const char* read;
        const char* printed;
    };
    // The cases run in turn on one template, so settings carry over. Hit points round up, 12.2 to
    // 13, and may exceed the maximum, which stays at 10. Grip keeps its low eight bits: 260 - 256
    // = 4. A fade start time switches the fade back on, a sink speed puts the time to live back to
    // 10, and clearing resetWhenRemoved leaves canBeRepairedAndDestroyed set.
    const Case cases[] = {
        {{"ObjectTemplate.hitPoints 12.2"}, "hitPoints", "13"},
        {{"ObjectTemplate.hitPoints 40"}, "hitPoints", "40"},
        {{"ObjectTemplate.hitPoints 40"}, "maxHitPoints", "10"},
        // A negative count would wrap to about four billion and never die.
        {{"ObjectTemplate.hitPoints -5"}, "hitPoints", "0"},
        {{"ObjectTemplate.maxHitPoints -0.5"}, "maxHitPoints", "0"},
        {{"ObjectTemplate.grip 260"}, "grip", "4"},
        {{"ObjectTemplate.mesh tank"}, "geometry", "MRMMesh:tank"},
        {{"ObjectTemplate.fadeAtTimeToLiveAfterDeath 0", "ObjectTemplate.timeToStartFadeAfterDeath 3"},
         "fadeAtTimeToLiveAfterDeath", "1"},
        {{"ObjectTemplate.resetWhenRemoved 1", "ObjectTemplate.resetWhenRemoved 0"}, "canBeRepairedAndDestroyed", "1"},
        {{"ObjectTemplate.timeToLiveAfterDeath 3", "ObjectTemplate.sinkInToLandAfterDeathSpeed 5"},
         "timeToLiveAfterDeath", "10"},
        {{"ObjectTemplate.isBundable 0", "ObjectTemplate.hasMobilePhysics 1", "ObjectTemplate.hasMobilePhysics 0"},
         "isBundable", "0"},
    };
    // The order of the table matters: the flag check after the loop relies on the last case having
    // run last.
    for (const Case& c : cases) {
        runAll(c.lines);
        EXPECT_EQ(run(std::string("ObjectTemplate.") + c.read), c.printed) << c.lines.front();
    }
    // The last case cleared the bundling bit, then set and cleared the mobile bit. A setter that
    // overwrote the whole word would have disturbed the other bit.
    EXPECT_EQ(t->m_physicsFlags, 0u) << "each bit set back alone";

    // Groups are combined as bits: 1 | 4 = 5, and naming 4 again changes nothing, where adding
    // would give 9.
    runAll({"ObjectTemplate.addToCollisionGroup 1", "ObjectTemplate.addToCollisionGroup 4",
            "ObjectTemplate.addToCollisionGroup 4"});
    EXPECT_EQ(t->m_collisionGroups, 5u);
    // Armour effects are a plain list, unlike the groups: an identical entry is kept twice. Names
    // and levels sit in parallel lists, so both must grow together.
    runAll({"ObjectTemplate.addArmorEffect 2 Fire 1/2/3", "ObjectTemplate.addArmorEffect 2 Fire 1/2/3"});
    EXPECT_EQ(t->m_armorEffectNames, (std::vector<std::string>{"Fire", "Fire"}));
    EXPECT_EQ(t->m_armorEffectLevels, (std::vector<int32_t>{2, 2}));
}

// A command must check the real type of the active template as well as the class id it reports,
// because it goes on to write into the object's members.
TEST_F(SimpleObjectTemplateTest, TheCommandsActOnlyOnSimpleObjectTemplates) {
    EXPECT_EQ(run("ObjectTemplate.mass 5"), c_notActive) << "no template active";
    // Answers the class id without being one.
    IBase* standIn = StandInTemplate<CID_FlagBaseTemplate, CID_SimpleObjectTemplate>::create(IID_IObjectTemplate, 0);
    ASSERT_NE(standIn, nullptr);
    manager->setActiveTemplate(static_cast<IObjectTemplate*>(standIn));
    EXPECT_EQ(run("ObjectTemplate.mass 5"), c_notActive);
    manager->setActiveTemplate(nullptr);
    standIn->release();
    // Making a template activates it, which is why the next command succeeds without a call to
    // setActiveTemplate.
    SimpleObjectTemplate* t = simple("Real");
    EXPECT_EQ(run("ObjectTemplate.mass 5"), "");
    EXPECT_EQ(t->m_mass, 5.0f);
}

// Each physics kind gets its node and response, told in order, and gives them back when it goes.
TEST_F(SimpleObjectTemplateTest, NodesAndResponsesFollowTheMobileAndPointBits) {
    ScopedPhysicsFakes physics;
    // The calls expected while an object is made and while it is destroyed, in order, and whether
    // the object must carry the ownPhysicsNode flag.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> made;
        std::vector<std::string> removed;
        bool ownNode;
    };
    // Each value differs from its default, and the same set goes to the three kinds, so a
    // difference between their logs comes from the kind of physics and not from the settings.
    const std::vector<std::string> tuning = {"ObjectTemplate.drag 0.5", "ObjectTemplate.dragOffset 1/0/0",
                                             "ObjectTemplate.mass 2", "ObjectTemplate.centerOfMassOffset 0/1/0",
                                             "ObjectTemplate.inertiaModifier 1/2/1", "ObjectTemplate.grip 8",
                                             "ObjectTemplate.addToCollisionGroup 6"};
    // Takes the lines by value, so the tuning is appended to a copy, after the lines that choose
    // the kind.
    auto with = [&](std::vector<std::string> lines) {
        lines.insert(lines.end(), tuning.begin(), tuning.end());
        return lines;
    };
    // The static kind is told only its owner, grip and groups; drag, mass and inertia do not reach
    // it. It gets no addNode, yet removeNode is still called for it. The point kind is given no
    // centre of mass offset. For the moving kinds, the node is tuned before addNode, and the
    // response is set up after that.
    const Case cases[] = {
        {"static", with({}),
         {"static setOwner", "static setOwner", "static setGrip 8", "static addCollisionGroups 6", "addObject"},
         {"removeObject", "removeNode static"},
         false},
        {"rigid", with({"ObjectTemplate.hasMobilePhysics 1"}),
         {"rigid setOwner", "rigid setDrag 0.500000", "rigid setDragOffset 1/0/0", "rigid setMass 2.000000",
          "rigid setCenterOfMassOffset 0/1/0", "rigid setInertiaModifier 1/2/1", "addNode rigid", "full setOwner",
          "full setGrip 8", "full addCollisionGroups 6", "addObject"},
         {"removeObject", "removeNode rigid"},
         true},
        {"point", with({"ObjectTemplate.hasMobilePhysics 1", "ObjectTemplate.hasPointPhysics 1"}),
         {"point setOwner", "point setDrag 0.500000", "point setDragOffset 1/0/0", "point setMass 2.000000",
          "point setInertiaModifier 1/2/1", "addNode point", "point setOwner", "point setGrip 8",
          "point addCollisionGroups 6", "addObject"},
         {"removeObject", "removeNode point"},
         true},
    };
    for (const Case& c : cases) {
        SimpleObjectTemplate* t = simple(c.name, c.lines);
        // Drops whatever was logged while the template was configured, so the list holds only the
        // calls of making the object.
        physicsCalls.clear();
        SimpleObject* object = make(t);
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(physicsCalls, c.made) << c.name;
        EXPECT_NE(object->m_physicsNode, nullptr) << c.name;
        EXPECT_NE(object->m_responsePhysics, nullptr) << c.name;
        EXPECT_EQ((object->m_flags & ownPhysicsNode) != 0, c.ownNode) << c.name;
        // Starts a fresh list so that the teardown is compared by itself.
        physicsCalls.clear();
        destroy(object);
        EXPECT_EQ(physicsCalls, c.removed) << c.name;
        // Checked after each case, so a leaked component is blamed on the kind that leaked it.
        EXPECT_EQ(livePhysicsFakes, 0) << c.name << ": a component outlived its object";
    }
}

// No physics fakes are declared here, so the component classes cannot be created. The object must
// still be made, without a node or response, and no error may be logged.
TEST_F(SimpleObjectTemplateTest, WithoutThePhysicsClassesObjectsGoWithoutComponentsAndWithoutReports) {
    // The capture has to exist before the object is made, because any report would come during
    // creation.
    vdtest::LogCapture errors{c_DTError};
    SimpleObject* object = make(simple("Bare", {"ObjectTemplate.hasMobilePhysics 1"}));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_physicsNode, nullptr);
    EXPECT_EQ(object->m_responsePhysics, nullptr);
    destroy(object);
    EXPECT_TRUE(errors.texts().empty());
}

// Here the component classes exist but the managers do not, which is an error worth a report,
// unlike missing classes.
TEST_F(SimpleObjectTemplateTest, MissingManagersAreReported) {
    ScopedPhysicsFakes physics;
    // Cleared after the fakes are set up, so that only the managers are missing.
    physicsNodeManager = nullptr;
    responsePhysicsManager = nullptr;
    vdtest::LogCapture errors{c_DTError};
    SimpleObject* object = make(simple("Lonely", {"ObjectTemplate.hasMobilePhysics 1"}));
    // The node's manager is reported before the response's, once each for the one object made.
    EXPECT_EQ(errors.texts(),
              (std::vector<std::string>{"No physicsNodeManager allocated.", "No responsePhysicsManager allocated."}));
    EXPECT_NE(object->m_physicsNode, nullptr) << "the node stays attached";
    // Destruction has to cope with the missing managers too and still release both components.
    destroy(object);
    EXPECT_EQ(livePhysicsFakes, 0);
}

// Script data that asks for the old physics component is refused as before: the node never comes.
TEST_F(SimpleObjectTemplateTest, AnUnbundledTemplateIsReportedAtEveryObject) {
    ScopedPhysicsFakes physics;
    vdtest::LogCapture errors{c_DTError};
    SimpleObjectTemplate* t = simple("Old", {"ObjectTemplate.isBundable 0"});
    SimpleObject* first = make(t);
    SimpleObject* second = make(t);
    // Two objects give two reports: the message is repeated for each object and not held back
    // after the first.
    EXPECT_EQ(errors.texts(), std::vector<std::string>(2, "Should not set PhysicsComponent but PhysicsNodeComponent!"));
    EXPECT_EQ(first->m_physicsNode, nullptr);
    EXPECT_NE(first->m_responsePhysics, nullptr) << "the response comes all the same";
    destroy(first);
    destroy(second);
}

// The effect table is built once, at the first armour, and every armour of the template shares it.
TEST_F(SimpleObjectTemplateTest, TheFirstArmourResolvesTheEffectTable) {
    ScopedArmorPool armors;
    // An effect is an ordinary object template found by name, so it has to exist before the first
    // armour is made.
    IObjectTemplate* smoke = create("SimpleObject", "Smoke");
    // Of the five effect entries, level 5 keeps the two smoke ones and drops the unknown Nothing.
    // Level 0 is opened by NONE, which adds no effect, and then receives Smoke. The entries smoke
    // and NONE also show that neither the template name nor the none keyword depends on case.
    SimpleObjectTemplate* t =
        simple("Crate", {"ObjectTemplate.hasArmor 1", "ObjectTemplate.hitPoints 7.2", "ObjectTemplate.maxHitPoints 9",
                         "ObjectTemplate.addArmorEffect 5 Smoke 1/2/3", "ObjectTemplate.addArmorEffect 5 Nothing 0/0/0",
                         "ObjectTemplate.addArmorEffect 0 NONE 0/0/0", "ObjectTemplate.addArmorEffect 5 smoke 4/5/6",
                         "ObjectTemplate.addArmorEffect 0 Smoke 7/8/9"});
    // Entering effects only stores names; the lookup waits until an object with armour is made.
    EXPECT_TRUE(t->damageLevelsPending());
    SimpleObject* first = make(t);
    EXPECT_FALSE(t->damageLevelsPending());
    // Cast to the concrete Armor, which holds because the pool declared above is in force for this
    // test.
    auto* armor = static_cast<Armor*>(first->getComponent(IID_IArmor, IID_IArmor));
    ASSERT_NE(armor, nullptr);
    EXPECT_EQ(armor->getHitPoints(), 8.0f);
    EXPECT_EQ(armor->getMaxHitPoints(), 9.0f);
    // Armour switches updates on for its object.
    EXPECT_NE(first->m_flags & hasUpdate, 0u);

    // A reference and not a copy, so the check after the second object sees the live table.
    const ArmorDamageLevelTable& levels = t->getDamageLevels();
    ASSERT_EQ(levels.size(), 2u);
    ASSERT_NE(levels.at(5), nullptr);
    EXPECT_EQ(levels.at(5)->templates, (std::vector<IObjectTemplate*>{smoke, smoke})) << "Nothing is no template";
    // Positions run parallel to the templates. Index 1 is 4/5/6 and not 0/0/0, so the skipped
    // entry took its position out with it.
    EXPECT_EQ(text(levels.at(5)->positions[1]), "4/5/6");
    ASSERT_NE(levels.at(0), nullptr) << "a real effect joins a level declared empty";
    EXPECT_EQ(levels.at(0)->templates.size(), 1u);

    // Lands on Crate, the template made last, whose table has already been resolved.
    run("ObjectTemplate.addArmorEffect 9 Smoke 0/0/0");
    SimpleObject* second = make(t);
    EXPECT_EQ(levels.count(9), 0u) << "entries after the first armour are never resolved";
    destroy(first);
    destroy(second);
    // Both armours must be back in the pool once their objects are gone.
    EXPECT_EQ(armors.used(), 0);
}

}  // namespace
}  // namespace simpleobjecttemplatetest
}  // namespace worldtest
