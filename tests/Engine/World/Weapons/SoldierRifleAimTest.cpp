// The shipped hand weapons fire where their soldier looks: on the hosted AI sample level a player's soldier with
// the assault kit looks up and then down, and each round of his rifle leaves from his eye along his eye camera's
// forward axis, pitch and all, rather than level from his feet; the pistol of the medic kit fires the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

#include "AI/HostedAISampleLevel.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Engine/World/Weapons/FireArms.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"
#include "Engine/World/Weapons/Projectile.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"
#include "Engine/World/IPlayerManager.h"

namespace soldierrifleaimtest {
namespace {

using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
namespace world = kesk::orn2::world;

constexpr float c_tick = 1.0f / 30.0f;

world::VDSoldier* newestSoldier() {
    world::VDSoldier* found = nullptr;
    for (const auto& [id, object] : world::objectManager->getAllObjects())
        if (auto* soldier = dynamic_cast<world::VDSoldier*>(object)) found = soldier;
    return found;
}

// The projectile launched last, found by its launch time.
world::Projectile* newestRound() {
    world::Projectile* newest = nullptr;
    for (const auto& [id, object] : world::objectManager->getAllObjects()) {
        auto* round = dynamic_cast<world::Projectile*>(object);
        if (round && round->isActive() && (!newest || round->getLaunchGameTime() > newest->getLaunchGameTime()))
            newest = round;
    }
    return newest;
}

world::FireArms* itemOf(world::VDSoldier& soldier, int32_t slot) {
    return dynamic_cast<world::FireArms*>(soldier.getItem(slot));
}

float pitchOf(const Vec3& v) { return std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)); }

bool checkTheShotsFollowTheEye(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    const int32_t id = game.createUnspawnedAIPlayer("rifleman", 1);
    kesk::vd::VDPlayer* player = kesk::vd::toVDPlayer(world::playerManager->getPlayer(id));
    if (!player || !game.spawnObjectAt("USSoldier", Vec3(200, 40, 200), Vec3())) {
        std::cerr << "no player or no soldier\n";
        return false;
    }
    world::VDSoldier* soldier = newestSoldier();
    if (!soldier || !game.enterVehicle(player, static_cast<world::IObject*>(soldier), true, false)) {
        std::cerr << "the player did not take his soldier\n";
        return false;
    }
    const auto step = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            game.update(1, c_tick);
            world::objectManager->frameUpdateObjects(c_tick);
        }
    };
    step(30);
    struct Case {
        const char* kit;
        int32_t slot;
        float pointAngle;
    };
    // Look pitches of 10 degrees down and up (units of 2.5 degrees, down positive), within the soldier's limits.
    const Case cases[] = {{"sample_assault", 3, 4.0f}, {"sample_assault", 3, -4.0f}, {"sample_medic", 1, -4.0f}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.kit) + " looking " + (c.pointAngle > 0 ? "down" : "up");
        soldier->setKit(c.kit);
        world::FireArms* weapon = itemOf(*soldier, c.slot);
        if (!weapon) {
            failures << what << ": no weapon in slot " << c.slot << "\n";
            continue;
        }
        if (!weapon->getFireArmsTemplate()->m_fireInCameraDof) failures << what << ": not fired from the camera\n";
        soldier->setPointAngle(c.pointAngle);
        step(2);
        auto* eye = dynamic_cast<world::IObject*>(soldier->getCamera());
        if (!eye) {
            failures << what << ": the soldier has no eye\n";
            continue;
        }
        const Mat4 view = eye->getTransform();
        if (std::fabs(pitchOf(view.row(2))) < 0.05f) failures << what << ": the eye looks level\n";
        weapon->fire(player);
        world::Projectile* round = newestRound();
        if (!round) {
            failures << what << ": no round left the weapon\n";
            continue;
        }
        const Vec3 launched = round->getTransform().row(3);
        step(1);
        const Vec3 flight = kesk::orn2::sub(round->getTransform().row(3), launched);
        const float along = kesk::orn2::length(flight);
        // The deviation of a first shot and a tick's drop stay well within 0.02 of the eye's direction.
        const Vec3 expected = view.row(2);
        const float off = along > 0.0f ? kesk::orn2::distance(kesk::orn2::scale(flight, 1.0f / along), expected) : 2.0f;
        if (off > 0.02f)
            failures << what << ": the round flew " << flight.x << "/" << flight.y << "/" << flight.z
                     << " for the eye's " << expected.x << "/" << expected.y << "/" << expected.z << "\n";
        // The weapon's muzzle, 1 ahead along the eye.
        if (kesk::orn2::distance(launched, kesk::orn2::add(view.row(3), view.row(2))) > 0.05f)
            failures << what << ": the round left at height " << launched.y << ", the eye is at " << view.row(3).y
                     << "\n";
    }
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(SoldierRifleAimTest, TheShippedHandWeaponsFireAlongTheirSoldiersEye) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheShotsFollowTheEye,
                                                  "game.setKit 1 KTAssault sample_assault\n"),
                ::testing::ExitedWithCode(0), hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace soldierrifleaimtest
