// The AI's model of the sample rifle on the hosted AI sample level: a soldier that takes the assault kit lists the
// rifle's model, which reads the real fire arm's magazines, heat and readiness as firing and reloading change
// them; a second armed item lists in slot order; and a kit change lets the old rifle go, whose model then answers
// as an empty weapon while the list holds the new one.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/IAITimer.h"
#include "AI/WeaponFireArm.h"
#include "AI/WeaponTemplate.h"
#include "AI/WeaponTemplateManager.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"
#include "Game/GameServer/GameServer.h"
#include "HostedAISampleLevel.h"

namespace weaponfirearmtest {
namespace {

using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using kesk::orn2::world::VDSoldier;
using namespace kesk::vd::ai;

VDSoldier* placedSoldier() { return dynamic_cast<VDSoldier*>(hostedaisamplelevel::placedWithAI("USSoldier")); }

bool checkTheRifleModel(kesk::vd::GameServer& game) {
    std::ostringstream failures;
    const auto expect = [&](bool holds, const std::string& what) {
        if (!holds) failures << what << "\n";
    };
    if (!game.spawnObjectAt("USSoldier", Vec3(200, 40, 200), Vec3())) {
        std::cerr << "no soldier was made\n";
        return false;
    }
    VDSoldier* soldier = placedSoldier();
    AIObjectArmament* armament = soldier ? aiObjectOf(soldier)->getArmament() : nullptr;
    if (!armament) {
        std::cerr << "the soldier has no armament\n";
        return false;
    }
    soldier->setKit("sample_assault");
    expect(armament->getWeapons().size() == 1, "weapons listed: " + std::to_string(armament->getWeapons().size()));
    auto* rifle = armament->getWeapons().empty() ? nullptr : dynamic_cast<WeaponFireArm*>(armament->getWeapon(0));
    kesk::orn2::world::FireArms* arms = rifle ? rifle->getFireArms() : nullptr;
    if (!arms) {
        std::cerr << failures.str() << "the kit's rifle has no model over its fire arm\n";
        return false;
    }
    expect(rifle->getTemplate().getName() == "sample_rifle", "the model's template is " + rifle->getTemplate().getName());
    expect(rifle->getProjectileSpeed() == 100.0f && rifle->getGravityModifier() == 1.0f,
           "the rifle's ballistics differ from its templates'");
    expect(rifle->getMagazineCount() == 4 && rifle->getMagazines().front() == 30, "the rifle's four magazines of 30");
    int32_t inHands = -2;
    expect(soldierWeaponInHands(soldier, armament->getWeapons(), inHands) &&
               armament->getCurrentWeaponIndex() == inHands,
           "the current weapon is not the one in the hands");
    const kesk::orn2::Mat4 fireFrom = arms->getFireTransform();
    expect(rifle->getMuzzleTransform()->row(3) == fireFrom.row(3) && rifle->getMuzzleTransform()->row(2) == fireFrom.row(2),
           "the muzzle is not where the rifle fires from");

    // A shot takes a round from the magazine in use and is timed by the AI's clock; the heat is the fire arm's.
    const float unfired = rifle->getLastFireTime();
    const uint16_t shotsBefore = rifle->getShotCounter();
    arms->fire(nullptr);
    arms->roundFinished();
    expect(rifle->getMagazines().front() == 29, "rounds after a shot: " + std::to_string(rifle->getMagazines().front()));
    expect(rifle->getShotCounter() == uint16_t(shotsBefore + 1), "the shot is not counted");
    expect(rifle->getPosition() == fireFrom.row(3), "shots do not leave from the muzzle");
    expect(aiTimer && rifle->getLastFireTime() == aiTimer->getTime() && rifle->getLastFireTime() > unfired,
           "the shot's time is not recorded: " + std::to_string(rifle->getLastFireTime()));
    arms->m_heat = 0.4f;
    expect(rifle->getHeat() == 0.4f, "the heat does not follow the fire arm's");
    // The sample rifle neither reloads by itself nor heats up; its template's settings decide both.
    kesk::orn2::world::FireArmsTemplate& armsTemplate = *arms->getFireArmsTemplate();
    expect(!rifle->isAutoReload() && !rifle->canOverheat(), "the sample rifle reloads itself or overheats");
    const bool keptReload = armsTemplate.m_autoReload;
    const float keptHeat = armsTemplate.m_heatAddWhenFire, keptCooling = armsTemplate.m_coolDownPerTick;
    armsTemplate.m_autoReload = true;
    armsTemplate.m_heatAddWhenFire = 0.1f;
    armsTemplate.m_coolDownPerTick = 0.01f;
    expect(rifle->isAutoReload() && rifle->canOverheat(), "the template's reload and heat are not followed");
    armsTemplate.m_coolDownPerTick = 0.1f;
    expect(!rifle->canOverheat(), "a shot's heat that cools within a tick overheats");
    armsTemplate.m_autoReload = keptReload;
    armsTemplate.m_heatAddWhenFire = keptHeat;
    armsTemplate.m_coolDownPerTick = keptCooling;
    expect(rifle->isReadyToFire() == arms->isReadyToFire(), "ready differs from the fire arm");
    if (arms->startReload())
        expect(!rifle->isReadyToFire(), "ready while reloading");
    else
        failures << "the rifle did not start its reload\n";
    const float before = rifle->getLastFireTime();
    arms->endReload();

    // A pistol of the level known by a weapon template, in item slot 1: listed before the rifle of slot 3.
    weaponTemplateManager->create("sample_pistol");
    auto* pistolTemplate = dynamic_cast<kesk::orn2::world::SimpleObjectTemplate*>(
        kesk::orn2::world::objectTemplateManager->getTemplate("sample_pistol"));
    if (pistolTemplate) pistolTemplate->m_aiTemplate = "sample_pistol";
    soldier->addItemFromConsole("sample_pistol", 1);
    const std::vector<Weapon*>& listed = armament->getWeapons();
    expect(listed.size() == 2 && listed[1] == rifle && listed[0] &&
               listed[0]->getTemplate().getName() == "sample_pistol",
           "the pistol and the rifle are not listed in slot order");

    // The kit taken again: the old rifle goes, and its model with it once the world lets it go.
    kesk::orn2::RefPtr<WeaponFireArm> old = kesk::orn2::RefPtr<WeaponFireArm>::share(rifle);
    soldier->setKit("sample_assault");
    kesk::orn2::world::objectManager->deleteKilledObjects();
    expect(old->getFireArms() == nullptr, "the old rifle's model still has its fire arm");
    expect(!old->isReadyToFire() && old->getMagazines().empty() && old->getMagazineCount() == -1,
           "a gone rifle answers as a loaded one");
    expect(old->getLastFireTime() == before, "the fire time changed");
    expect(armament->getWeapons().size() == 1 && armament->getWeapon(0) != old.get(),
           "the list does not hold the new rifle alone");
    std::cerr << failures.str();
    return failures.str().empty();
}

TEST(WeaponFireArmTest, TheSampleRiflesModelFollowsItsFireArmAndTheSoldiersKit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkTheRifleModel), ::testing::ExitedWithCode(0),
                hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace weaponfirearmtest
