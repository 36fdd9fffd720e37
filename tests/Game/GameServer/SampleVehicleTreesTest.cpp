// The sample mod's four vehicles as the game makes them on the shipped sample level: every part whose body moves (a
// wheel's spring, a float) hangs from the hull through parts whose bodies move too. While a player is at a vehicle's
// controls the server steps its parts from the hull down through moving bodies only, so a wheel below a part with a
// fixed body is never stepped while it is driven or flown: its spring stays as it was, as the jeep's front wheels
// did under an axle without a moving body (it rode on its nose and turned on a circle some 60 m out), and the
// aircraft's under its landing gear.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/Setup.h"
#include "support/HostedLevel.h"

namespace samplevehicletreestest {
namespace {

using kesk::orn2::Vec3;
namespace world = kesk::orn2::world;

bool moves(world::IObject* object) {
    auto* node = kesk::orn2::queryAs<world::IPhysicsNode>(object->m_physicsNode, world::IID_IPhysicsNode);
    return node && node->isMobile();
}

std::string nameOf(world::IObject* object) {
    return object->m_template ? object->m_template->getName() : std::string("(no template)");
}

// The parts below `object` whose bodies move under one that does not, by template name.
void stranded(world::IObject* object, bool pathMoves, std::vector<std::string>& out) {
    for (world::IObject* child = object->getFirstChild(); child; child = child->m_nextSibling) {
        const bool childMoves = moves(child);
        if (childMoves && !pathMoves) out.push_back(nameOf(child) + " under " + nameOf(object));
        stranded(child, pathMoves && childMoves, out);
    }
}

bool everyMovingPartHangsThroughMovingParts(kesk::vd::GameServer& server) {
    bool held = true;
    float x = 300.0f;
    for (const char* vehicle : {"jeep", "tank", "aircraft", "boat"}) {
        x += 30.0f;
        if (!server.spawnObjectAt(vehicle, Vec3(x, 80.0f, 300.0f), Vec3())) {
            std::cerr << vehicle << ": not made\n";
            held = false;
            continue;
        }
        world::IObject* root = nullptr;
        for (const auto& [id, object] : world::objectManager->getAllObjects())
            if (object->m_template && object->m_template->getName() == vehicle && !object->m_parent) root = object;
        if (!root || !moves(root)) {
            std::cerr << vehicle << ": no hull with a moving body\n";
            held = false;
            continue;
        }
        std::vector<std::string> found;
        stranded(root, true, found);
        for (const std::string& part : found) std::cerr << vehicle << ": " << part << " is never stepped\n";
        held = held && found.empty();
    }
    return held;
}

TEST(SampleVehicleTreesTest, EveryMovingPartOfAShippedVehicleHangsFromItsHullThroughMovingParts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedlevel::hostAndCheck("sample", "GPM_CQ", {},
                                          [](kesk::vd::Setup& setup) {
                                              return everyMovingPartHangsThroughMovingParts(*setup.getGameServer());
                                          }),
                ::testing::ExitedWithCode(0), hostedlevel::c_answered);
}

}  // namespace
}  // namespace samplevehicletreestest
