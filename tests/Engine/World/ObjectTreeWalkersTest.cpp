// The walkers that take a controlled object tree in and out of the world's global passes, bring its physics to
// rest, and show or hide a ghost's object.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Engine/World/BObject.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/ObjectTreeWalkers.h"
#include "support/PhysicsNodeFake.h"
#include "support/ResponsePhysicsStub.h"

namespace kesk::orn2::world {
namespace objecttreewalkerstest {
namespace {

// A response component that counts its resets.
struct CountingResponse final : testsupport::ResponsePhysicsStub {
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IResponsePhysics ? this : nullptr;
    }
    void clearContacts() override { ++resets; }
    int32_t resets = 0;
};

// A part of a tree with the components it is given; the test owns parts and components.
class Part : public BObject<IObject> {
public:
    explicit Part(std::string name) : BObject<IObject>(nullptr), tag(std::move(name)) {}
    ~Part() override {
        m_physicsNode = nullptr;
        m_responsePhysics = nullptr;
    }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    IObject* getFirstChild() override { return m_firstChild; }
    void addChild(IObject* child) override {
        child->m_parent = this;
        IObject** end = &m_firstChild;
        while (*end) end = &(*end)->m_nextSibling;
        *end = child;
    }
    void give(testsupport::PhysicsNodeFake& node) { m_physicsNode = &node; }
    void give(CountingResponse& response) { m_responsePhysics = &response; }

    std::string tag;

private:
    IObject* m_firstChild = nullptr;
};

// A part a player of its own controls.
class ControlPart final : public Part, public IPlayerControlObject {
public:
    using Part::Part;
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IPlayerControlObject) return static_cast<IPlayerControlObject*>(this);
        return Part::queryInterface(iid);
    }
};

// A tank: its hull, a wheel without a body of its own, and a turret another player controls, with its barrel.
struct Tank {
    Tank() {
        for (testsupport::PhysicsNodeFake* node : {&hullNode, &turretNode, &barrelNode}) node->velocity = Vec3(1, 2, 3);
        hull.give(hullNode);
        hull.give(hullResponse);
        wheel.give(wheelResponse);
        turret.give(turretNode);
        turret.give(turretResponse);
        barrel.give(barrelNode);
        hull.addChild(&wheel);
        hull.addChild(&turret);
        turret.addChild(&barrel);
    }

    ControlPart hull{"hull"};
    Part wheel{"wheel"};
    ControlPart turret{"turret"};
    Part barrel{"barrel"};
    testsupport::PhysicsNodeFake hullNode, turretNode, barrelNode;
    CountingResponse hullResponse, wheelResponse, turretResponse;
};

// Taken out of the global passes with or without the nested position, and back: the walk follows every part but a
// position of its own unless asked, whatever is disabled, and touches only the components a part has.
TEST(ObjectTreeWalkersTest, ActivationFollowsThePartsButNestedPositionsUnlessAsked) {
    struct Expected {
        uint32_t category;
        bool nodeOut;
    };
    struct Case {
        const char* name;
        std::function<void(Tank&)> walk;
        Expected hull, wheel, turret, barrel;
    };
    const std::vector<Case> cases = {
        {"deactivated", [](Tank& t) { deactivateObjectTree(&t.hull, false); }, {10, true}, {10, false}, {0, false},
         {0, false}},
        {"deactivated with the turret", [](Tank& t) { deactivateObjectTree(&t.hull, true); }, {10, true}, {10, false},
         {10, true}, {10, true}},
        {"back, the turret left out",
         [](Tank& t) {
             deactivateObjectTree(&t.hull, true);
             activateObjectTree(&t.hull, false);
         },
         {0, false}, {0, false}, {10, true}, {10, true}},
        {"back with the turret",
         [](Tank& t) {
             deactivateObjectTree(&t.hull, true);
             activateObjectTree(&t.hull, true);
         },
         {0, false}, {0, false}, {0, false}, {0, false}},
        {"a disabled wheel is walked too",
         [](Tank& t) {
             t.wheel.setFlags(disabled, 0);
             deactivateObjectTree(&t.hull, false);
         },
         {10, true}, {10, false}, {0, false}, {0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tank tank;
        c.walk(tank);
        const auto check = [](Part& part, testsupport::PhysicsNodeFake* node, const Expected& e) {
            SCOPED_TRACE(part.tag);
            EXPECT_EQ(part.getUpdateCategory(), e.category);
            EXPECT_EQ(isObjectDeactivated(&part), e.category == c_controlledUpdateCategory);
            if (node) {
                EXPECT_EQ(node->isDeactivated(), e.nodeOut);
            }
        };
        check(tank.hull, &tank.hullNode, c.hull);
        check(tank.wheel, nullptr, c.wheel);
        check(tank.turret, &tank.turretNode, c.turret);
        check(tank.barrel, &tank.barrelNode, c.barrel);
    }
    EXPECT_FALSE(isObjectDeactivated(nullptr));
}

// Brought to rest: the bodies' motion and the responses' contacts, of the nested position only when asked.
TEST(ObjectTreeWalkersTest, ResetBringsTheTreesBodiesToRest) {
    for (const bool withTurret : {false, true}) {
        SCOPED_TRACE(withTurret ? "with the turret" : "without it");
        Tank tank;
        resetObjectTreePhysics(&tank.hull, withTurret);
        EXPECT_EQ(tank.hullNode.velocity, Vec3());
        EXPECT_EQ(tank.hullResponse.resets, 1);
        EXPECT_EQ(tank.wheelResponse.resets, 1);
        EXPECT_EQ(tank.turretResponse.resets, withTurret ? 1 : 0);
        EXPECT_EQ(tank.turretNode.velocity, withTurret ? Vec3() : Vec3(1, 2, 3));
        EXPECT_EQ(tank.barrelNode.velocity, withTurret ? Vec3() : Vec3(1, 2, 3));
    }
}

// A ghost's object shows or hides only when it is a root or a position: a wheel follows its vehicle.
TEST(ObjectTreeWalkersTest, GhostsShowAndHideRootsAndPositionsOnly) {
    Tank tank;
    Part crate("crate");
    for (Part* part : {static_cast<Part*>(&tank.hull), static_cast<Part*>(&tank.turret), &tank.wheel, &crate})
        disableGhostObject(part);
    EXPECT_NE(tank.hull.m_flags & disabled, 0u);
    EXPECT_NE(tank.turret.m_flags & disabled, 0u);
    EXPECT_NE(crate.m_flags & disabled, 0u);
    EXPECT_EQ(tank.wheel.m_flags & disabled, 0u) << "a part that is no position is left as it is";

    tank.wheel.setFlags(disabled, 0);
    for (Part* part : {static_cast<Part*>(&tank.hull), static_cast<Part*>(&tank.turret), &tank.wheel, &crate})
        enableGhostObject(part);
    EXPECT_EQ(tank.hull.m_flags & disabled, 0u);
    EXPECT_EQ(tank.turret.m_flags & disabled, 0u);
    EXPECT_EQ(crate.m_flags & disabled, 0u);
    EXPECT_NE(tank.wheel.m_flags & disabled, 0u);
    enableGhostObject(nullptr);
    disableGhostObject(nullptr);
}

}  // namespace
}  // namespace objecttreewalkerstest
}  // namespace kesk::orn2::world
