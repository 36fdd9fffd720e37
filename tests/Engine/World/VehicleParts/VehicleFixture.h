#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../WorldFakes.h"
#include "Engine/World/Armor.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/Physics/PhysicsEngine.h"
#include "Engine/World/Physics/PhysicsSpring.h"
#include "Engine/World/VehicleParts/Engine.h"
#include "Engine/World/VehicleParts/Spring.h"
#include "support/VehicleWorld.h"

namespace vehiclepartstest {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// A hull a player can take: the one thing above an engine that tells whether the vehicle is taken.
class Vehicle final : public Bundle, public IPlayerControlObject {
public:
    explicit Vehicle(BundleTemplate* objectTemplate) : Bundle(objectTemplate) {}
    uint32_t addRef() override { return Bundle::addRef(); }
    uint32_t release() override { return Bundle::release(); }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IPlayerControlObject) return interfaceOf<IPlayerControlObject>(this);
        return Bundle::queryInterface(iid);
    }
    bool isOccupied() override { return occupied; }

    bool occupied = false;

private:
    ~Vehicle() override = default;
};

// Vehicle part templates in a world of their own: a mobile hull carrying an engine "motor", which carries what
// the test adds to it.
class VehicleTest : public ::testing::Test {
protected:
    VehicleTest() {
        motor = dynamic_cast<EngineTemplate*>(world.templates->createTemplateByTypeName("Engine", "motor"));
        hull = dynamic_cast<BundleTemplate*>(world.templates->createTemplateByTypeName("Bundle", "hull"));
        hull->setPhysicsFlag(mobilePhysics, true);
        hull->addTemplate("motor");
    }

    // A hull of the template at the place, its parts made; the test's vehicle class when it must be taken.
    IObject* make(bool takeable = false) {
        IObject* object = takeable ? new Vehicle(hull) : hull->createObject();
        if (!object) return nullptr;
        object->init();
        object->setPosition(Vec3(0, 20, 0));
        return object;
    }
    static Engine* engineOf(IObject* vehicle) { return dynamic_cast<Engine*>(vehicle->getFirstChild()); }

    std::string saved(IObjectTemplate* t) {
        worldtest::RecordingStream out;
        EXPECT_TRUE(t->saveAsScript(&out));
        std::string all;
        for (const std::string& w : out.writes) all += w;
        return all;
    }

    testsupport::VehicleWorld world;
    EngineTemplate* motor = nullptr;
    BundleTemplate* hull = nullptr;
};

}  // namespace vehiclepartstest
