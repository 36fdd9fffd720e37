/*
 * Checks the list of nodes the physics manager steps: its order, which nodes a pass skips, how
 * repeated or stray adds and removals behave, and the text made from it for the console. Recording
 * nodes append a letter to a shared log instead of moving, so one string shows both which nodes
 * ran and in what order. The manager under test belongs to the derived fixture and is not the
 * global one; only the listProperties test installs it there for a while, because the physics
 * system finds its nodes through that global.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/World/Physics/PointPhysicsNode.h"
#include "Engine/World/Physics/StaticPhysicsNode.h"
#include "PhysicsFixture.h"

namespace physicstest {
namespace physicsnodemanagertest {
namespace {

// A node that only notes when it is stepped.
class RecordingNode : public PhysicsNode {
public:
    // The log is held by reference and must outlive the node; the fixture's string does. Setting
    // the owner in the body is sound because the owner member has been constructed by then.
    RecordingNode(std::string& log, char id) : m_log(log), m_id(id) { setOwner(&owner); }
    ~RecordingNode() override = default;
    // Replaces the whole physics step, so the node neither moves nor changes its sleep counter,
    // and the time step is ignored.
    void update(float) override { m_log += m_id; }

    PhysicsOwnerFake owner;

private:
    std::string& m_log;
    char m_id;
};

class PhysicsNodeManagerTest : public PhysicsTest {
protected:
    PhysicsNodeManagerTest() {
        manager = static_cast<PhysicsNodeManager*>(static_cast<IPhysicsNodeManager*>(
            createObject<PhysicsNodeManager>(IID_IPhysicsNodeManager, 0)));
    }
    // Runs before the base fixture's destructor, so the manager lets go of its list while the
    // nodes made by makeNode are still alive.
    ~PhysicsNodeManagerTest() override { manager->release(); }

    // The ids of the nodes the pass (or the single form) steps, in its order.
    std::string stepped(IPhysicsNode* node = nullptr) {
        // Cleared on each call so that the result covers this one update and no earlier pass.
        log.clear();
        // A null node asks for the pass over the whole list, any other node for a step of that
        // node alone.
        manager->update(0.01f, node);
        return log;
    }
    size_t listedCount() {
        size_t count = 0;
        // Walks the list without stepping it, so a node counts here even when its own update would
        // leave no trace in the log.
        manager->forEachNode([&](IPhysicsNode*) { ++count; });
        return count;
    }

    PhysicsNodeManager* manager = nullptr;
    std::string log;
};

TEST_F(PhysicsNodeManagerTest, TheNewestNodeIsSteppedFirst) {
    RecordingNode a(log, 'A'), b(log, 'B'), c(log, 'C');
    // Adding puts a node at the head of the list, so A, B, C in this order are stepped as C, B, A.
    for (RecordingNode* node : {&a, &b, &c}) manager->addNode(node);
    EXPECT_EQ(stepped(), "CBA");
    manager->removeNode(&b);
    EXPECT_EQ(stepped(), "CA");
    manager->removeNode(&c);
    EXPECT_EQ(stepped(), "A");
    // A removed node comes back at the front.
    manager->addNode(&c);
    EXPECT_EQ(stepped(), "CA");
}

TEST_F(PhysicsNodeManagerTest, DisabledOwnersAndDeactivatedNodesAreSkipped) {
    struct Case {
        const char* name;
        bool disabled, deactivated;
        bool byThePass, alone;
    };
    // The two switches differ in reach: a disabled owner blocks the node in both forms, while
    // deactivation only takes it out of the pass and still lets a direct call step it.
    const Case cases[] = {
        {"enabled and active", false, false, true, true},
        {"disabled owner", true, false, false, false},
        {"deactivated node", false, true, false, true},
        {"both", true, true, false, false},
    };
    for (const Case& c : cases) {
        RecordingNode node(log, 'N');
        // The bare name is the engine's object flag; the field of the case is the one reached
        // through c.
        if (c.disabled) node.owner.setFlags(disabled, 0);
        node.setDeactivated(c.deactivated);
        manager->addNode(&node);
        EXPECT_EQ(stepped() == "N", c.byThePass) << c.name;
        EXPECT_EQ(stepped(&node) == "N", c.alone) << c.name;
        manager->removeNode(&node);
    }
}

// Each node is listed at most once: a second add would step it twice a tick, and a stale removal would cut
// the list the pass walks.
TEST_F(PhysicsNodeManagerTest, ANodeIsListedAtMostOnce) {
    RecordingNode a(log, 'A'), b(log, 'B'), unlisted(log, 'U');
    manager->addNode(&a);
    manager->addNode(&b);
    // The repeated add changes nothing at all. The order stays BA, so the node is not moved to the
    // front either.
    manager->addNode(&a);
    EXPECT_EQ(stepped(), "BA");
    manager->removeNode(&unlisted);
    manager->removeNode(nullptr);
    EXPECT_EQ(stepped(), "BA");
    manager->removeNode(&a);
    // The second removal of the same node must be harmless, and B must still be reached
    // afterwards.
    manager->removeNode(&a);
    EXPECT_FALSE(a.isListed());
    EXPECT_EQ(stepped(), "B");

    // Another manager's node stays where it is.
    auto* other = static_cast<PhysicsNodeManager*>(
        static_cast<IPhysicsNodeManager*>(createObject<PhysicsNodeManager>(IID_IPhysicsNodeManager, 0)));
    // At this point b is still on the first manager's list, so the call meets a node that is
    // already listed. Afterwards the first manager must not step it, and once the other manager is
    // gone b must be on no list.
    other->addNode(&b);
    manager->removeNode(&b);
    EXPECT_EQ(stepped(), "");
    other->release();
    EXPECT_FALSE(b.isListed()) << "a manager that goes lets its nodes go";
}

TEST_F(PhysicsNodeManagerTest, OnlyMobileNodesAreListed) {
    PhysicsOwnerFake owner;
    StaticPhysicsNode* still = StaticPhysicsNode::create();
    PointPhysicsNode* point = PointPhysicsNode::create();
    ASSERT_NE(still, nullptr);
    ASSERT_NE(point, nullptr);
    still->setOwner(&owner);
    point->setOwner(&owner);
    RecordingNode rigid(log, 'R');
    manager->addNode(&rigid);
    manager->addNode(still);
    // The static node was passed to addNode just like the others but is turned away, so only the
    // rigid one counts.
    EXPECT_EQ(listedCount(), 1u);
    manager->addNode(point);
    ASSERT_EQ(listedCount(), 2u);
    IPhysicsNode* first = nullptr;
    manager->forEachNode([&](IPhysicsNode* node) {
        // Keeps the first node visited, which is the newest one; later visits leave it alone.
        if (!first) first = node;
    });
    EXPECT_EQ(first, point);
    // A node that goes away while listed leaves the list with it.
    point->release();
    EXPECT_EQ(listedCount(), 1u);
    EXPECT_EQ(stepped(), "R");
    still->release();
}

// Text of "Physics.listProperties": one block per listed root body with geometry.
TEST_F(PhysicsNodeManagerTest, ListPropertiesDescribesEachRootBody) {
    // The global is saved and put back at the end, since this manager is released with the fixture
    // and the global must not be left pointing at it.
    IPhysicsNodeManager* previous = physicsNodeManager;
    physicsNodeManager = manager;
    BoxGeometryFake box(Vec3(-1.0f, -0.5f, -2.0f), Vec3(1.0f, 0.5f, 2.0f));
    PhysicsTemplateFake jeep("jeep", 1), wheel("wheel", 2);
    PhysicsOwnerFake body, part, bare;
    body.m_template = &jeep;
    part.m_template = &wheel;
    body.setGeometry(&box);
    part.setGeometry(&box);
    part.setParentObject(&body);
    PhysicsNode* bodyNode = makeNode(body);
    bodyNode->setMass(1000.0f);
    manager->addNode(makeNode(bare));
    manager->addNode(bodyNode);
    manager->addNode(makeNode(part));

    // The box measures 2 x 1 x 4. Drag is 0.0785 times the face across each axis: 4, 8 and 2 give
    // 0.314, 0.628 and 0.157. Inertia is a third of the sum of the squares of the other two sides:
    // X is (1 + 16) / 3 = 5.666667, Y is (4 + 16) / 3 and Z is (4 + 1) / 3. The mass of 1000
    // enters neither.
    EXPECT_EQ(run("Physics.listProperties"),
              "jeep\n"
              "size:    X:2.000000 Y:1.000000 Z:4.000000\n"
              "drag:    X:0.314000 Y:0.628000 Z:0.157000 (modifier but not mass included)\n"
              "inertia: X:5.666667 Y:6.666667 Z:1.666667 (modifier included)\n"
              "mass:  1000.000000\n");
    // The modifier multiplies per axis: X doubles to 11.333333 while Y keeps its 6.666667.
    bodyNode->setInertiaModifier(Vec3(2, 1, 1));
    EXPECT_NE(system->listProperties().find("inertia: X:11.333333 Y:6.666667"), std::string::npos);

    manager->removeNode(bodyNode);
    EXPECT_EQ(system->listProperties(), "") << "parts and bodies without geometry are left out";
    // Having no manager at all must give an empty text as well.
    physicsNodeManager = nullptr;
    EXPECT_EQ(system->listProperties(), "");
    physicsNodeManager = previous;
}

}  // namespace
}  // namespace physicsnodemanagertest
}  // namespace physicstest
