// A player's raw pointers to the vehicle it drives and the vehicle's parts: the vehicle hands the player back
// before it goes, so nothing of it is left for the player to point at.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/Soldier/SoldierFixture.h"
#include "Engine/World/Vehicles/PlayerControlObject.h"
#include "Game/Players/VDPlayer.h"

namespace vehiclelifetimetest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;
using kesk::vd::VDPlayer;

class VehicleLifetimeTest : public worldtest::SoldierFixture {
protected:
    VehicleLifetimeTest() {
        states.addSoldierStates();
        plain("Camera", "eye");
        soldiers = soldierTemplate("S", {"ObjectTemplate.addTemplate eye"});
        plain("RotationalBundle", "turret", {"ObjectTemplate.addTemplate eye"});
        plain("PlayerControlObject", "gun", {"ObjectTemplate.addTemplate turret"});
        plain("PlayerControlObject", "tank",
              {"ObjectTemplate.addTemplate eye", "ObjectTemplate.addTemplate gun",
               "ObjectTemplate.addTemplate turret"});
    }
    // Every object of the tree.
    static std::vector<IObject*> treeOf(IObject* object) {
        std::vector<IObject*> all{object};
        for (size_t i = 0; i < all.size(); ++i)
            for (IObject* child = all[i]->getFirstChild(); child; child = child->m_nextSibling) all.push_back(child);
        return all;
    }
    // The objects go while their players still exist.
    ~VehicleLifetimeTest() override {
        for (IObject* object : m_made) object->destroy();
        m_made.clear();
    }
    // The player's vehicle, camera or a controlled part is an object of the tree.
    static bool pointsInto(VDPlayer& player, const std::vector<IObject*>& tree) {
        const auto in = [&](IObject* object) { return std::find(tree.begin(), tree.end(), object) != tree.end(); };
        if (in(player.getVehicle()) || in(dynamic_cast<IObject*>(player.getCamera()))) return true;
        return std::any_of(player.getControlledParts().begin(), player.getControlledParts().end(), in);
    }
    static bool in(const std::vector<IObject*>& tree, IObject* object) {
        return object && std::find(tree.begin(), tree.end(), object) != tree.end();
    }
    // A player on foot in its own soldier.
    VDSoldier* soldierOf(VDPlayer& player) {
        VDSoldier* made = soldier(soldiers);
        player.setDefaultVehicle(made);
        made->enter(&player, false);
        return made;
    }

    VDSoldierTemplate* soldiers = nullptr;
    RefPtr<VDPlayer> driver = RefPtr<VDPlayer>::adopt(new VDPlayer());
    RefPtr<VDPlayer> gunner = RefPtr<VDPlayer>::adopt(new VDPlayer());
};

// Destroyed or only killed with a driver and a gunner inside, the tank leaves each player in his own soldier, his
// controlled parts his soldier's, and no pointer into the tank's tree.
TEST_F(VehicleLifetimeTest, AGoneVehicleLeavesNoPlayerPointingAtItOrItsParts) {
    for (const bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "killed");
        driver->setId(1);
        gunner->setId(2);
        VDSoldier* driverSoldier = soldierOf(*driver);
        VDSoldier* gunnerSoldier = soldierOf(*gunner);
        ASSERT_EQ(driver->getVehicle(), driverSoldier);
        auto* tank = adopt(dynamic_cast<PlayerControlObject*>(manager->getTemplate("tank")->createObject()));
        ASSERT_NE(tank, nullptr);
        auto* gun = dynamic_cast<PlayerControlObject*>(tank->getFirstChild()->m_nextSibling);
        ASSERT_NE(gun, nullptr);
        // The tank's own objects, before any soldier is put inside.
        const std::vector<IObject*> tree = treeOf(tank);
        ASSERT_TRUE(tank->enter(driver.get(), false));
        ASSERT_TRUE(gun->enter(gunner.get(), false));
        ASSERT_TRUE(pointsInto(*driver, tree));
        ASSERT_TRUE(pointsInto(*gunner, tree));
        ASSERT_TRUE(in(tree, dynamic_cast<IObject*>(gunner->getCamera()))) << "the turret's camera";

        forget(tank);
        if (destroyed)
            tank->destroy();
        else
            tank->kill();
        EXPECT_FALSE(pointsInto(*driver, tree));
        EXPECT_FALSE(pointsInto(*gunner, tree));
        EXPECT_EQ(driver->getVehicle(), driverSoldier);
        EXPECT_EQ(gunner->getVehicle(), gunnerSoldier);
        EXPECT_FALSE(driverSoldier->isKilled()) << "taken out before the tree went";
        EXPECT_EQ(driverSoldier->m_parent, nullptr);
        objects->deleteKilledObjects();
    }
}

}  // namespace
}  // namespace vehiclelifetimetest
