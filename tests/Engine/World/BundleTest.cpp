/*
 * Exercises bundle templates and the objects built from them: placements, input ids, random
 * geometries, script output, parts that break away, and entry points with the players who use
 * them. Most tests fill a template through addTemplate() and the setChild calls, build an object
 * from it, then walk its children and compare each with its entry. Entries hold child names that
 * are looked up when the object is created, so a template may be listed before it exists. The
 * active child index and the geometry counter are static in BundleTemplate, so the fixture resets
 * both for each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ArmorFakes.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/EntryPoint.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/Player.h"
#include "PositionFake.h"
#include "SimpleObjectFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace bundletest {
namespace {

// A dash stands for a null object or one without a template, so a comparison fails with readable
// text instead of a crash.
std::string nameOf(IObject* object) { return object && object->m_template ? object->m_template->getName() : "-"; }

// Collects the direct children only, in the order of the sibling links. A position in the result
// equals the entry's index only while every earlier entry has produced its part.
std::vector<IObject*> partsOf(IObject* object) {
    std::vector<IObject*> parts;
    for (IObject* part = object->getFirstChild(); part; part = part->m_nextSibling) parts.push_back(part);
    return parts;
}

using Vehicle = FakePosition;

class BundleTest : public SimpleObjectFixture {
protected:
    BundleTest() {
        // Both statics keep what an earlier test left in them. Starting the counter at 1 is what
        // makes the random geometry test begin with Rock2.
        BundleTemplate::activeChildIndex = 0;
        BundleTemplate::randomGeometryCounter = 1;
    }

    BundleTemplate* bundle(const char* name) { return dynamic_cast<BundleTemplate*>(create("Bundle", name)); }
    EntryPointTemplate* entryPoint(const char* name) {
        return dynamic_cast<EntryPointTemplate*>(create("EntryPoint", name));
    }
    // Runs init() on the new object, and hands a null from createObject() on for the caller to
    // check.
    IObject* build(IObjectTemplate* t) {
        IObject* object = t->createObject();
        if (object) object->init();
        return object;
    }

    // A hull with an entry point and a turret that carries a gun; the turret's entry forces input id 2.
    BundleTemplate* vehicleTemplates() {
        simple("Gun");
        entryPoint("Seat");
        BundleTemplate* turret = bundle("Turret");
        turret->addTemplate("Gun");
        turret->setChildMatrix(placement(c_gunAt, Vec3()), 0);
        BundleTemplate* hull = bundle("Hull");
        hull->addTemplate("Seat");
        hull->setChildPosition(c_seatAt, 0);
        // Comes back as 1, since the seat took entry 0; the placement and the input id below must
        // go to that same entry.
        const int32_t index = hull->addTemplate("Turret");
        hull->setChildMatrix(placement(c_turretAt, c_turretTurn), index);
        hull->setChildInputId(2, index);
        return hull;
    }

    // The offsets all differ and only the turret is turned, so a swapped entry or matrices
    // multiplied in the wrong order show up in the comparison.
    static inline const Vec3 c_gunAt{0.0f, 0.5f, 1.5f};
    static inline const Vec3 c_seatAt{-1.0f, 1.0f, 0.0f};
    static inline const Vec3 c_turretAt{0.0f, 1.2f, 0.0f};
    static inline const Vec3 c_turretTurn{30.0f, 0.0f, 0.0f};

    // Held as members, so both fakes last through the whole test body, including the destruction
    // of the objects at its end.
    ScopedPhysicsFakes physics;
    ScopedArmorPool armors;
};

TEST_F(BundleTest, AVehicleIsBuiltAsItsTemplatesDescribeIt) {
    IObject* hull = build(vehicleTemplates());
    ASSERT_NE(hull, nullptr);

    const std::vector<IObject*> parts = partsOf(hull);
    ASSERT_EQ(parts.size(), 2u);
    IObject* seat = parts[0];
    IObject* turret = parts[1];
    ASSERT_EQ(partsOf(turret).size(), 1u);
    IObject* gun = partsOf(turret)[0];
    // What one part should look like in the tree. The matrix is its placement on its parent, not
    // in the world.
    struct Part {
        IObject* object;
        const char* name;
        IObject* parent;
        int8_t childIndex;
        Mat4 relative;
    };
    const Part expected[] = {
        {seat, "Seat", hull, 0, placement(c_seatAt, Vec3())},
        {turret, "Turret", hull, 1, placement(c_turretAt, c_turretTurn)},
        {gun, "Gun", turret, 0, placement(c_gunAt, Vec3())},
    };
    for (const Part& p : expected) {
        EXPECT_EQ(nameOf(p.object), p.name);
        EXPECT_EQ(p.object->m_parent, p.parent) << p.name;
        EXPECT_EQ(p.object->getTemplateChildIndex(), p.childIndex) << p.name;
        expectSameMatrix(p.object->getRelativeTransform(), p.relative, std::string(p.name) + " relative");
        EXPECT_NE(p.object->m_template->getFlags() & 0x20u, 0u) << p.name << " was initialised";
    }
    // No entry made the root, so it has no index, while each part carries the index of the entry
    // it came from.
    EXPECT_EQ(hull->getTemplateChildIndex(), -1);
    // The gun sits on the turret, which sits turned on the hull.
    expectSameMatrix(gun->getTransform(), expected[2].relative * expected[1].relative, "gun in the world");

    EXPECT_NE(queryAs<IEntryPointObject>(seat, IID_IEntryPointObject), nullptr);
    expectSameMatrix(static_cast<Bundle*>(turret)->getTemplateChildMatrix(), expected[1].relative, "turret rest");
    expectSameMatrix(static_cast<Bundle*>(hull)->getTemplateChildMatrix(), Mat4::identity(), "a root's rest");
    destroy(hull);
}

TEST_F(BundleTest, InputIdsGoToThePartsByTheirEntries) {
    IObject* hull = build(vehicleTemplates());
    ASSERT_NE(hull, nullptr);
    IObject* seat = partsOf(hull)[0];
    IObject* turret = partsOf(hull)[1];
    IObject* gun = partsOf(turret)[0];
    // A part the template did not make keeps its own id.
    IObject* extra = build(manager->getTemplate("Gun"));
    hull->addChild(extra);
    // Given before the hull's own call, so the 9 would be overwritten if the hull's id went to
    // every child.
    extra->setInputId(9);

    hull->setInputId(5);
    EXPECT_EQ(hull->getInputId(), 5);
    EXPECT_EQ(seat->getInputId(), 5) << "an entry without an id passes the bundle's on";
    EXPECT_EQ(turret->getInputId(), 2) << "the entry's own id wins";
    EXPECT_EQ(gun->getInputId(), 2) << "and reaches the turret's parts";
    EXPECT_EQ(extra->getInputId(), 9);
    destroy(hull);
}

TEST_F(BundleTest, EntriesBeyondASignedByteHaveNoEntryOfTheirOwn) {
    simple("Bolt");
    BundleTemplate* rack = bundle("Rack");
    // The child index is a signed byte and ends at 127, so 130 entries leave two, 128 and 129,
    // that it cannot express.
    for (int i = 0; i < 130; ++i) rack->addTemplate("Bolt");
    // Entry 0 gets an id and a position found nowhere else, so a part that took its values from
    // there would be noticed.
    rack->setChildInputId(7, 0);
    rack->setChildPosition(Vec3(1.0f, 2.0f, 3.0f), 0);
    IObject* object = build(rack);
    ASSERT_NE(object, nullptr);
    object->setInputId(4);
    const std::vector<IObject*> parts = partsOf(object);
    ASSERT_EQ(parts.size(), 130u);
    struct Case {
        size_t entry;
        int8_t childIndex;
        int8_t inputId;
        bool atEntryZero;
    };
    // Past the byte the parts neither take the bundle's id nor wrap onto entry 0's.
    const Case cases[] = {{0, 0, 7, true}, {127, 127, 4, false}, {128, -1, -1, false}, {129, -1, -1, false}};
    for (const Case& c : cases) {
        auto* part = static_cast<SimpleObject*>(parts[c.entry]);
        EXPECT_EQ(part->getTemplateChildIndex(), c.childIndex) << "entry " << c.entry;
        EXPECT_EQ(part->getInputId(), c.inputId) << "entry " << c.entry;
        // Row 3 of the matrix is the translation. For a child index of -1 the template returns the
        // identity, whose translation is zero, so the comparison is false for entries 128 and 129.
        const Mat4& rest = rack->getChildMatrix(part->getTemplateChildIndex());
        EXPECT_EQ(rest.row(3) == Vec3(1.0f, 2.0f, 3.0f), c.atEntryZero) << "entry " << c.entry;
    }
    destroy(object);
}

TEST_F(BundleTest, TheChildListAndItsSharedActiveIndex) {
    BundleTemplate* a = bundle("A");
    BundleTemplate* b = bundle("B");
    // The interface pointer is the IBase of the IBundleTemplate side, so the expected value takes
    // the same two casts; another base of the object could have a different address.
    EXPECT_EQ(a->queryInterface(IID_IBundleTemplate), static_cast<IBase*>(static_cast<IBundleTemplate*>(a)));
    // A class query answers for the class itself and for its bases, but not for
    // EntryPointTemplate, which merely shares those bases.
    for (uint32_t id : {CID_BundleTemplate, CID_SimpleObjectTemplate, CID_ObjectTemplate})
        EXPECT_EQ(a->queryClass(id), a) << id;
    EXPECT_EQ(a->queryClass(CID_EntryPointTemplate), nullptr);

    // addTemplate() returns the index of the new entry and also makes it the active one. No
    // template called x, y or z has to exist for that.
    EXPECT_EQ(a->addTemplate("x"), 0);
    EXPECT_EQ(a->addTemplate("y"), 1);
    EXPECT_EQ(a->addTemplate("z"), 2);
    EXPECT_EQ(BundleTemplate::activeChildIndex, 2);
    EXPECT_EQ(b->addTemplate("w"), 0);
    EXPECT_EQ(BundleTemplate::activeChildIndex, 0) << "one index for every bundle template";
    // The limit comes from the template that is called: a has three entries and accepts 0 to 2,
    // even though the shared index was last moved through b.
    a->setActiveChild(3);
    EXPECT_EQ(BundleTemplate::activeChildIndex, 0) << "an index equal to the count is out of range";
    a->setActiveChild(1);
    EXPECT_EQ(BundleTemplate::activeChildIndex, 1);

    a->setChildPosition(Vec3(1, 2, 3), 1);
    a->setChildRotation(Vec3(90, 0, 0), 1);
    EXPECT_EQ(a->getChildPosition(1), Vec3(1, 2, 3)) << "a rotation keeps the position";
    EXPECT_NEAR(a->getChildRotation(1).x, 90.0f, 1e-4f);
    // Outside 0 to 2 the setters and removeTemplate() do nothing, and the getters answer with an
    // empty name, the identity or a zero vector. The listing after the loop shows that the three
    // entries are untouched.
    for (int32_t bad : {-1, 3, 1000}) {
        a->setChildPosition(Vec3(9, 9, 9), bad);
        a->setChildMatrix(placement(Vec3(9, 9, 9), Vec3()), bad);
        EXPECT_EQ(a->getChildName(bad), "") << bad;
        expectSameMatrix(a->getChildMatrix(bad), Mat4::identity(), "out of range " + std::to_string(bad));
        EXPECT_EQ(a->getChildPosition(bad), Vec3()) << bad;
        a->removeTemplate(bad);
    }
    EXPECT_EQ(a->listChildren(), "0 x\n1 y\n2 z\n");
    a->removeTemplate(0);
    EXPECT_EQ(a->listChildren(), "0 y\n1 z\n");
    EXPECT_EQ(a->getChildPosition(0), Vec3(1, 2, 3)) << "the entry moved down with its placement";
    a->removeTemplate(1);
    EXPECT_EQ(a->listChildren(), "0 y\n");
    a->clearChildren();
    EXPECT_EQ(a->getNumberOfChilds(), 0);
    EXPECT_EQ(b->getNumberOfChilds(), 1);
}

// The script's "addTemplate" appends to the active bundle template (a rotational one too) without a result, and
// is no command of a template without a child list.
TEST_F(BundleTest, TheAddTemplateCommandAppendsToTheActiveBundleTemplate) {
    BundleTemplate* hull = bundle("Hull");
    // The script commands work on the manager's active template, so it has to be chosen before
    // each run().
    manager->setActiveTemplate(hull);
    EXPECT_EQ(run("ObjectTemplate.addTemplate Turret"), "");
    // The object name is accepted with a small first letter as well.
    EXPECT_EQ(run("objectTemplate.addTemplate Hatch"), "");
    EXPECT_EQ(hull->listChildren(), "0 Turret\n1 Hatch\n");
    EXPECT_EQ(BundleTemplate::activeChildIndex, 1);
    auto* turret = dynamic_cast<BundleTemplate*>(create("RotationalBundle", "Turret"));
    manager->setActiveTemplate(turret);
    EXPECT_EQ(run("ObjectTemplate.addTemplate Gun"), "");
    EXPECT_EQ(turret->listChildren(), "0 Gun\n");
    manager->setActiveTemplate(simple("Rock"));
    EXPECT_EQ(run("ObjectTemplate.addTemplate Gun"), "Unknown object or method!");
    // The refused command did not fall back on the hull, which was active earlier.
    EXPECT_EQ(hull->getNumberOfChilds(), 2);
}

TEST_F(BundleTest, RandomGeometriesRotateOnOneCounterForEveryBundle) {
    for (const char* name : {"Rock1", "Rock2", "Rock3"}) simple(name);
    BundleTemplate* a = bundle("PileA");
    a->addTemplate("Rock");
    // With a count of 3 the entry's name is only a stem: the child made is Rock followed by a
    // number from 1 to 3.
    a->setChildRandomGeometries(3, 0);
    BundleTemplate* b = bundle("PileB");
    b->addTemplate("Rock");
    b->setChildRandomGeometries(3, 0);
    // Each pile built moves the counter on by one, from Rock2 to Rock3 and round to Rock1. As a
    // and b take turns, a counter for each template would give Rock2 twice at the start instead.
    const std::vector<std::string> expected = {"Rock2", "Rock3", "Rock1", "Rock2", "Rock3"};
    std::vector<std::string> made;
    for (size_t i = 0; i < expected.size(); ++i) {
        IObject* pile = build(i % 2 ? b : a);
        ASSERT_NE(pile, nullptr);
        made.push_back(nameOf(pile->getFirstChild()));
        destroy(pile);
    }
    EXPECT_EQ(made, expected);
}

TEST_F(BundleTest, AMissingOrCyclicChildIsRefusedWithAnError) {
    simple("Wheel1");
    BundleTemplate* cart = bundle("Cart");
    cart->addTemplate("Axle");
    cart->addTemplate("Wheel");
    cart->setChildRandomGeometries(2, 1);  // Wheel1 exists, Wheel2 does not
    cart->addTemplate("Wheel1");
    // Self lists itself, while Outer and Inner list each other. Inner is created only after Outer
    // has named it, which works because the name is resolved when the object is built.
    BundleTemplate* self = bundle("Self");
    self->addTemplate("Self");
    BundleTemplate* outer = bundle("Outer");
    outer->addTemplate("Inner");
    BundleTemplate* inner = bundle("Inner");
    inner->addTemplate("Wheel1");
    inner->addTemplate("Outer");

    struct Case {
        BundleTemplate* made;
        std::vector<std::string> errors;
        size_t parts;
    };
    // A child that cannot be made costs only itself: the cart still gets its third entry. The
    // error gives the entry's name, Wheel, without a geometry number. In the last row the cycle
    // closes one level down, so Inner reports it, and Outer keeps Inner as its one part.
    const Case cases[] = {
        {cart,
         {"Cart addBundleChilds() template not found:Axle", "Cart addBundleChilds() template not found:Wheel"},
         1},
        {self, {"Self addBundleChilds() template cycle:Self"}, 0},
        {outer, {"Inner addBundleChilds() template cycle:Outer"}, 1},
    };
    for (const Case& c : cases) {
        // A new capture for each row, so the errors of one build are not counted against the next.
        vdtest::LogCapture errors{c_DTError};
        IObject* object = build(c.made);
        ASSERT_NE(object, nullptr) << c.made->getName();
        EXPECT_EQ(errors.texts(c_DTError), c.errors) << c.made->getName();
        EXPECT_EQ(partsOf(object).size(), c.parts) << c.made->getName();
        destroy(object);
    }
}

// What a bundle template writes after the simple-object lines.
TEST_F(BundleTest, ScriptLinesOfTheEntries) {
    // Written once before the first entry and once after the last, and left out altogether when
    // there are no entries.
    const std::string rule = "rem -------------------------------------\n";
    struct Entry {
        const char* name;
        int32_t inputId;
        Vec3 position;
        Vec3 rotation;
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::string written;
    };
    // An input id of -1 means none and writes no line, while 0 is a real id and does. Placements
    // are rounded to three decimals, so 1.23456 gives 1.235. Whether a placement is written at all
    // is decided on the unrounded value: 0.0001 counts as zero and writes nothing, but 0.00011 is
    // just past the limit, so its line appears and then reads 0/0/0.
    const Case cases[] = {
        {"no entries", {}, ""},
        {"an identity entry", {{"Seat", -1, {}, {}}}, rule + "ObjectTemplate.addTemplate Seat\n" + rule},
        {"an input id",
         {{"Seat", 0, {}, {}}, {"Gun", 3, {}, {}}},
         rule + "ObjectTemplate.addTemplate Seat\nObjectTemplate.setInputId 0\nObjectTemplate.addTemplate Gun\n"
                "ObjectTemplate.setInputId 3\n" + rule},
        {"rounded placements",
         {{"Turret", -1, {1.23456f, 0.0f, 2.5f}, {30.0f, 0.0f, 0.0f}}, {"Hatch", -1, {0.0f, -1.2345f, 0.0f}, {}}},
         rule + "ObjectTemplate.addTemplate Turret\nObjectTemplate.setPosition 1.235/0/2.5\n"
                "ObjectTemplate.setRotation 30/0/0\nObjectTemplate.addTemplate Hatch\n"
                "ObjectTemplate.setPosition 0/-1.234/0\n" + rule},
        {"within a ten-thousandth of zero",
         {{"Hatch", -1, {0.0001f, -0.0001f, 0.0f}, {0.00005f, 0.0f, 0.0f}}, {"Flap", -1, {0.0f, 0.00011f, 0.0f}, {}}},
         rule + "ObjectTemplate.addTemplate Hatch\nObjectTemplate.addTemplate Flap\n"
                "ObjectTemplate.setPosition 0/0/0\n" + rule},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "T" + std::to_string(index++);
        BundleTemplate* t = bundle(name.c_str());
        ASSERT_NE(t, nullptr);
        t->m_mass = 3.0f;
        // Set to a value that is not carried into the script: the expected text has no line for
        // it, nor for the geometry count given to each entry below.
        t->setExplodePartAtDestroy(true);
        for (const Entry& e : c.entries) {
            const int32_t at = t->addTemplate(e.name);
            t->setChildInputId(e.inputId, at);
            t->setChildRandomGeometries(4, at);
            t->setChildMatrix(placement(e.position, e.rotation), at);
        }
        RecordingStream out;
        EXPECT_TRUE(t->saveAsScript(&out)) << c.what;
        // The writes are joined before comparing, so this test does not depend on how the text is
        // split among them.
        std::string all;
        for (const std::string& w : out.writes) all += w;
        EXPECT_EQ(all, "ObjectTemplate.create Bundle " + name + "\nObjectTemplate.mass 3\n" + c.written) << c.what;
    }
}

// A stream that takes the first `good` writes whole and then falls short.
class ShortAfter : public RecordingStream {
public:
    explicit ShortAfter(size_t good) : m_good(good) {}
    uint32_t write(const void* buffer, uint32_t length) override {
        // Recorded before it is judged, so the write that falls short is counted too. With m_good
        // at 2, the first two return their full length and the third is stored but returns one
        // less.
        RecordingStream::write(buffer, length);
        return writes.size() <= m_good ? length : length - 1;
    }

private:
    size_t m_good;
};

TEST_F(BundleTest, AShortWriteEndsTheSaveAtTheEntryThatFellShort) {
    BundleTemplate* t = bundle("Tank");
    t->addTemplate("A");
    t->addTemplate("B");
    // The base line, the separator, then entry A.
    ShortAfter out(2);
    EXPECT_FALSE(t->saveAsScript(&out));
    EXPECT_EQ(out.writes.size(), 3u) << "entry B is not tried";
}

// Message 21 on a turret of a hull: whether the turret breaks away.
TEST_F(BundleTest, APartBreaksAwayOnlyWhenItsDecidingArmourIsDestroyingIt) {
    simple("Gun");
    struct Case {
        const char* what;
        bool explode;
        bool armored;    // the root has an armour
        bool fromArmor;  // sent by that armour's damage update, else straight to the root
        bool onHull;     // the turrets are parts of a hull, else the turret is made alone
        // The part ends up without a parent and moves off at c_breakAwaySpeed.
        bool leaves;
        // The part has hasUpdate set again after the message.
        bool updates;
    };
    const Case cases[] = {
        {"destroyed by the hull's armour", true, true, true, true, true, true},
        {"the template keeps its parts", false, true, true, true, false, false},
        {"the message comes from elsewhere", true, true, false, true, false, false},
        {"no armour decides", true, false, false, true, false, false},
        {"a root only starts its own update", true, true, true, false, false, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string suffix = std::to_string(index++);
        BundleTemplate* turret = bundle(("Turret" + suffix).c_str());
        turret->setExplodePartAtDestroy(c.explode);
        turret->addTemplate("Gun");
        BundleTemplate* hull = bundle(("Hull" + suffix).c_str());
        // The armour goes to whichever object will be the root: the hull if there is one,
        // otherwise the turret itself.
        hull->m_hasArmor = c.armored && c.onHull;
        turret->m_hasArmor = c.armored && !c.onHull;
        hull->addTemplate(turret->getName());
        // The two turrets stand on opposite sides of the hull's centre, at (3, 4) and (-3, -4) in
        // x and z, so a direction away from the centre differs for each and is easy to check.
        hull->setChildPosition(Vec3(3.0f, 0.0f, 4.0f), 0);
        hull->addTemplate(turret->getName());
        hull->setChildPosition(Vec3(-3.0f, 0.0f, -4.0f), 1);

        IObject* root = c.onHull ? build(hull) : build(turret);
        ASSERT_NE(root, nullptr) << c.what;
        const std::vector<IObject*> parts = c.onHull ? partsOf(root) : std::vector<IObject*>{root};
        // The second argument names the flags to clear. Without this, a flag left from building
        // would look as if the message had set it.
        for (IObject* part : parts) part->setFlags(0, hasUpdate);
        // At zero hit points the armour sends the message from its own damage update. The other
        // branch delivers it to the root directly, so no armour is in the middle of destroying the
        // object.
        if (c.fromArmor)
            static_cast<SimpleObject*>(root)->findArmor()->setHitPoints(0.0f);
        else
            root->handleMessage(c_armorMessageDestroyed, 0);

        for (IObject* part : parts) {
            auto* node = static_cast<testsupport::PhysicsNodeFake*>(part->m_physicsNode);
            ASSERT_NE(node, nullptr);
            // A turret made alone has no parent from the start, so the missing parent says nothing
            // about breaking away there.
            EXPECT_EQ(part->m_parent == nullptr, c.leaves || !c.onHull) << c.what;
            EXPECT_EQ((part->m_flags & hasUpdate) != 0, c.updates) << c.what;
            // Once away, no armour decides for it any more.
            EXPECT_EQ(static_cast<SimpleObject*>(part)->m_isDestroyed, c.fromArmor && !c.leaves) << c.what;
            EXPECT_EQ(partsOf(part).size(), 1u) << c.what << ": the gun goes with its turret";
            if (c.leaves) {
                const Vec3 v = node->velocity;
                EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c_breakAwaySpeed, 1e-4f) << c.what;
                // The velocity must keep the 3 to 4 ratio of the offset. Multiplying crosswise
                // tests this without a division and fits both turrets: for a velocity along (3, 4)
                // both sides are 12 parts, along (-3, -4) both are -12. The sign check on x that
                // follows then tells outwards from inwards.
                EXPECT_NEAR(v.x * 4.0f, v.z * 3.0f, 1e-4f) << c.what << ": away from the hull's centre";
                EXPECT_GT(v.x * part->getPosition().x, 0.0f) << c.what;
                EXPECT_GE(v.y, 0.0f) << c.what;
                EXPECT_EQ(node->angularVelocity, Vec3()) << c.what;
            } else {
                EXPECT_EQ(node->velocity, Vec3()) << c.what;
            }
        }
        // A part that broke away is no longer reached through the root and has to be destroyed by
        // itself. The root has no parent either, so it is excluded here and destroyed once, after
        // the loop.
        for (IObject* part : parts)
            if (part != root && !part->m_parent) destroy(part);
        destroy(root);
    }
}

TEST_F(BundleTest, AnEntryPointFindsItsVehicleOnceAndRefusesWhileItIsTaken) {
    BundleTemplate* hull = vehicleTemplates();
    // Constructed directly, because createObject() on this template gives a plain bundle, which
    // the end of this test uses as the case without a vehicle.
    auto* vehicle = new Vehicle(hull);
    ASSERT_NE(vehicle, nullptr);
    vehicle->init();
    auto* seat = dynamic_cast<EntryPoint*>(partsOf(vehicle)[0]);
    ASSERT_NE(seat, nullptr);
    IEntryPointObject* entry = queryAs<IEntryPointObject>(static_cast<IObject*>(seat), IID_IEntryPointObject);
    ASSERT_EQ(entry, static_cast<IEntryPointObject*>(seat));

    vehicle->occupied = true;
    EXPECT_NE(seat->m_flags & hasUpdate, 0u) << "searching";
    int32_t inputId = 12;
    EXPECT_TRUE(entry->enter(nullptr, &inputId, 0)) << "no vehicle is known before the first update";
    // The first update looks for the vehicle, remembers it and clears hasUpdate, so the search is
    // not repeated. From here on enter() depends on whether that vehicle is taken.
    seat->update(1.0f / 30.0f, 0);
    EXPECT_EQ(seat->getVehicle(), static_cast<IPlayerControlObject*>(vehicle));
    EXPECT_EQ(seat->m_flags & hasUpdate, 0u) << "settled";
    EXPECT_FALSE(entry->enter(nullptr, &inputId, 0));
    // Freeing the vehicle counts at once, with no further update: its state is asked for at every
    // enter().
    vehicle->occupied = false;
    EXPECT_TRUE(entry->enter(nullptr, &inputId, 0));
    EXPECT_EQ(inputId, 12) << "enter changes nothing";
    EXPECT_TRUE(entry->exit(nullptr));
    EXPECT_EQ(entry->getPlayer(), nullptr);

    // On a plain bundle there is no vehicle: the search settles with none and every request is let in.
    IObject* plain = build(hull);
    auto* loose = static_cast<EntryPoint*>(partsOf(plain)[0]);
    loose->update(1.0f / 30.0f, 0);
    EXPECT_EQ(loose->getVehicle(), nullptr);
    EXPECT_EQ(loose->m_flags & hasUpdate, 0u);
    EXPECT_TRUE(loose->enter(nullptr, nullptr, 0));
    destroy(plain);
    destroy(vehicle);
}

// A scripted player takes a seat by the input id of the vehicle's entry point, with the vehicle's camera of that id,
// and moves between vehicles; the seats that refuse leave him where he was.
TEST_F(BundleTest, AScriptedPlayerTakesTheSeatOfTheEntryPointWithItsInputId) {
    BundleTemplate* hull = vehicleTemplates();
    // Becomes entry 2, without an input id of its own, so the camera follows the vehicle's id just
    // as the seat does.
    hull->addTemplate(create("Camera", "HullCam")->getName());
    auto* jeep = new Vehicle(hull);
    jeep->init();
    auto* truck = new Vehicle(hull);
    truck->init();
    // Reaches the truck's seat and camera, which become 5, while its turret stays at 2. The jeep
    // is given no id, so its seat and camera keep -1.
    truck->setInputId(5);
    // Placed in the world, as a level's script places a vehicle.
    for (Vehicle* v : {jeep, truck}) {
        v->setFlags(inGrid, 0);
        // Lets the seat find its vehicle. A seat that knows of none lets everyone in, even when
        // the vehicle is occupied.
        partsOf(v)[0]->update(1.0f / 30.0f, 0);
    }
    IObject* jeepSeat = partsOf(jeep)[0];
    IObject* jeepCamera = partsOf(jeep)[2];
    ASSERT_NE(jeepCamera->queryInterface(IID_ICameraObject), nullptr);
    Player* player = new Player();
    player->setId(7);
    using Messages = std::vector<uint32_t>;

    struct Case {
        const char* what;
        IObject* object;
        int32_t inputId;
        bool enters;
        IObject* vehicle;  // where the player is after the call
        int32_t seatId;
        // Everything the vehicle has received since it was made, not just in this row, so the
        // lists grow down the table.
        Messages jeepMessages, truckMessages;
    };
    // The rows share one player and must run in this order, each starting where the last one left
    // him. A vehicle receives 2 and 4 when he takes a seat, and 5 and 3 when he leaves. Moving
    // from the jeep to the truck therefore adds 5, 3 to the jeep's list and 2, 4 to the truck's,
    // while a refused call adds nothing to either.
    const Case cases[] = {
        {"no entry point of that id", jeep, 5, false, nullptr, -1, {}, {}},
        {"the jeep's seat, by the id its parts keep", jeep, -1, true, jeep, -1, {2, 4}, {}},
        {"the turret's parts are no seat", jeep, 2, false, jeep, -1, {2, 4}, {}},
        {"over to the truck's seat, of id 5", truck, 5, true, truck, 5, {2, 4, 5, 3}, {2, 4}},
        {"a part of the jeep leads to the jeep", jeepSeat, -1, true, jeep, -1, {2, 4, 5, 3, 2, 4}, {2, 4, 5, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(player->setVehicle(c.object, c.inputId), c.enters) << c.what;
        EXPECT_EQ(player->getVehicle(), c.vehicle) << c.what;
        EXPECT_EQ(player->getVehicleInputId(), c.seatId) << c.what;
        EXPECT_EQ(jeep->messages, c.jeepMessages) << c.what;
        EXPECT_EQ(truck->messages, c.truckMessages) << c.what;
    }
    EXPECT_EQ(player->getDefaultVehicle(), jeepCamera) << "the jeep's camera of the seat's id";

    // The truck taken by another refuses, and the jeep's seat stays his.
    truck->occupied = true;
    EXPECT_FALSE(player->setVehicle(truck, 5));
    EXPECT_EQ(player->getVehicle(), static_cast<IObject*>(jeep));

    // No object: he leaves the seat, as the world has every player do before it destroys its objects.
    EXPECT_TRUE(player->setVehicle(nullptr, -1));
    EXPECT_EQ(player->getVehicle(), nullptr);
    EXPECT_EQ(player->getDefaultVehicle(), nullptr);
    // The second half of the pair 5, 3 that a vehicle receives when its player leaves.
    EXPECT_EQ(jeep->messages.back(), 3u);
    EXPECT_FALSE(player->setVehicle(nullptr, -1)) << "no seat to leave";

    // A vehicle the round destroys leaves him on foot.
    truck->occupied = false;
    ASSERT_TRUE(player->setVehicle(truck, 5));
    EXPECT_EQ(player->getDefaultVehicle(), partsOf(truck)[2]) << "the truck's camera of id 5";
    destroy(truck);
    // Once the truck is deleted, neither the player's vehicle nor his default camera may still
    // refer to it, or he would be left with pointers to freed memory.
    objects->deleteKilledObjects();
    EXPECT_EQ(player->getVehicle(), nullptr);
    EXPECT_EQ(player->getDefaultVehicle(), nullptr);
    player->release();
    destroy(jeep);
}

TEST_F(BundleTest, AnEntryPointTemplateAlwaysSavesItsRadius) {
    struct Case {
        float radius;  // NaN: never set
        const char* line;
    };
    // A radius that was never set is still written, as 3. Rounding is finer than for a bundle's
    // placements: 0.1234567 is saved as 0.123457, not 0.123.
    const Case cases[] = {
        {NAN, "ObjectTemplate.setEntryRadius 3\n"},
        {2.5f, "ObjectTemplate.setEntryRadius 2.5\n"},
        {0.1234567f, "ObjectTemplate.setEntryRadius 0.123457\n"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "Door" + std::to_string(index++);
        EntryPointTemplate* t = entryPoint(name.c_str());
        ASSERT_NE(t, nullptr);
        // NaN is unequal even to itself, so the unset row can be recognised with isnan() but not
        // with a comparison.
        if (!std::isnan(c.radius)) t->m_entryRadius = c.radius;
        RecordingStream out;
        EXPECT_TRUE(t->saveAsScript(&out));
        const std::vector<std::string> expected = {"ObjectTemplate.create EntryPoint " + name + "\n", c.line};
        EXPECT_EQ(out.writes, expected);
    }
    EntryPointTemplate* t = entryPoint("Hatch");
    for (uint32_t id : {CID_EntryPointTemplate, CID_SimpleObjectTemplate, CID_ObjectTemplate})
        EXPECT_EQ(t->queryClass(id), t) << id;
    EXPECT_EQ(t->queryClass(CID_BundleTemplate), nullptr);
    // The create line goes through whole and the radius line falls short, so the save has to
    // report the failure of its very last write.
    ShortAfter out(1);
    EXPECT_FALSE(t->saveAsScript(&out));
}

}  // namespace
}  // namespace bundletest
}  // namespace worldtest
