// The bones the AI aims at on the hosted AI sample level: the sample soldier's bones stand upright inside its body,
// from its knees to its head, a drawn bone lies within its skeleton, its world point is its local point placed by
// the soldier's transform and follows the soldier, and an object that is no soldier, or a bone outside the
// skeleton, gives none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

#include "AI/AIObject.h"
#include "AI/VDEnvironment.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/ISoldierSkeleton.h"
#include "Game/GameServer/GameServer.h"
#include "HostedAISampleLevel.h"

namespace soldierbonepointtest {
namespace {

using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using namespace kesk::vd::ai;

bool checkTheBones(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    const auto expect = [&](bool holds, const std::string& what) {
        if (!holds) failures << what << "\n";
    };
    if (!game.spawnObjectAt("USSoldier", Vec3(200, 40, 200), Vec3())) {
        std::cerr << "no soldier was made\n";
        return false;
    }
    IObject* soldier = hostedaisamplelevel::placedWithAI("USSoldier");
    AIObject* target = soldier ? aiObjectOf(soldier) : nullptr;
    kesk::orn2::animationTools::Skeleton* skeleton = kesk::orn2::world::soldierSkeletonOf(soldier);
    if (!target || !skeleton || skeleton->getBoneCount() < 2) {
        std::cerr << "the soldier has no skeleton of bones\n";
        return false;
    }
    const int32_t count = skeleton->getBoneCount();
    // A second of the server's frames poses the soldier as it stands (its hit volumes refresh within 1.5 s).
    for (int tick = 0; tick < 30; ++tick) {
        game.update(1, 1.0f / 30.0f);
        kesk::orn2::world::objectManager->frameUpdateObjects(1.0f / 30.0f);
    }
    // The sample soldier's body is a box 0.6 wide, 1.8 high and 0.6 deep about its origin, its eye 0.75 above it:
    // standing, its bones run from the knees to the head inside the body, where the shots aimed at them land.
    float lowest = 1.0e6f, highest = -1.0e6f;
    for (int32_t b = 0; b < count; ++b) {
        Vec3 world, local;
        if (!vdEnvironment->getSoldierBonePoint(world, local, target, b)) {
            failures << "bone " << b << " has no point\n";
            continue;
        }
        lowest = std::min(lowest, local.y);
        highest = std::max(highest, local.y);
        expect(std::fabs(local.x) <= 0.3f && std::fabs(local.y) <= 0.9f && std::fabs(local.z) <= 0.3f,
               "bone " + std::to_string(b) + " outside the standing body at " + std::to_string(local.x) + "/" +
                   std::to_string(local.y) + "/" + std::to_string(local.z));
    }
    expect(lowest < -0.3f, "no bone down the legs: the lowest at " + std::to_string(lowest));
    expect(highest > 0.7f, "no bone at the head, by the eye: the highest at " + std::to_string(highest));
    bool drewAnother = false;
    int32_t first = -1;
    for (int i = 0; i < 40; ++i) {
        Vec3 world, local;
        int32_t bone = -1;
        if (!vdEnvironment->pickSoldierBonePoint(world, local, target, bone)) {
            failures << "no bone drawn\n";
            break;
        }
        expect(bone >= 0 && bone < count, "bone " + std::to_string(bone) + " of " + std::to_string(count));
        expect(kesk::orn2::distance(world, kesk::orn2::transformPoint(local, target->getTransform())) < 1e-4f,
               "the world point is not the local point placed by the soldier");
        expect(kesk::orn2::length(local) < 3.0f, "a bone point beyond the soldier's body");
        if (first < 0) first = bone;
        drewAnother = drewAnother || bone != first;
    }
    expect(drewAnother, "every draw gave the same bone");

    Vec3 world, local;
    expect(vdEnvironment->getSoldierBonePoint(world, local, target, count - 1), "the last bone has no point");
    kesk::orn2::Mat4 moved = target->getTransform();
    moved.setRow(3, kesk::orn2::add(moved.row(3), Vec3(5, 0, 0)));
    soldier->setTransform(moved);
    Vec3 movedWorld, movedLocal;
    vdEnvironment->getSoldierBonePoint(movedWorld, movedLocal, target, count - 1);
    expect(movedLocal == local, "the local point moved with the soldier");
    expect(kesk::orn2::distance(movedWorld, kesk::orn2::add(world, Vec3(5, 0, 0))) < 1e-3f,
           "the world point did not follow the soldier");
    expect(!vdEnvironment->getSoldierBonePoint(world, local, target, count), "a bone past the skeleton");
    expect(!vdEnvironment->getSoldierBonePoint(world, local, target, -1), "bone -1");
    int32_t bone = 7;
    expect(!vdEnvironment->pickSoldierBonePoint(world, local, nullptr, bone) && bone == 7, "no target");
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects())
        if (object != soldier && aiObjectOf(object) && !kesk::orn2::world::soldierSkeletonOf(object)) {
            expect(!vdEnvironment->pickSoldierBonePoint(world, local, aiObjectOf(object), bone),
                   object->m_template->getName() + " is no soldier but has a bone");
            break;
        }
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(SoldierBonePointTest, ASoldiersDrawnBoneLiesOnItsSkeletonAndFollowsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheBones), ::testing::ExitedWithCode(0),
                hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace soldierbonepointtest
