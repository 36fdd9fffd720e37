#pragma once
#include <cstdint>
#include <vector>

#include "Engine/World/Bundle.h"
#include "Engine/World/IPlayerControlObject.h"

namespace worldtest {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// A vehicle position: a bundle that answers as a player-control object with whatever the test sets.
class FakePosition final : public Bundle, public IPlayerControlObject {
public:
    using Bundle::Bundle;
    uint32_t addRef() override { return Bundle::addRef(); }
    uint32_t release() override { return Bundle::release(); }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IPlayerControlObject) return interfaceOf<IPlayerControlObject>(this);
        return Bundle::queryInterface(iid);
    }
    bool isOccupied() override { return occupied || player; }
    IPlayer* getPlayer() override { return player; }
    IObject* getPlayerObject() override { return seated; }
    int32_t getPcoId() override {
        ++pcoIdAsked;
        return pcoId;
    }
    Vec3 getCameraOffset() override { return cameraOffset; }
    float getCameraDistanceFactor() override { return distanceFactor; }
    int32_t getSeatPose() override { return seatPose; }
    float getVehicleFov() override { return vehicleFov; }
    int32_t getTeam() override { return team; }
    ICameraObject* getCamera() override { return camera; }
    void handleMessage(uint32_t message, uint32_t argument) override {
        messages.push_back(message);
        Bundle::handleMessage(message, argument);
    }
    // The bundle's own radius unless the test sets one.
    float getRadius() override { return radius >= 0.0f ? radius : Bundle::getRadius(); }

    bool occupied = false;
    IPlayer* player = nullptr;
    IObject* seated = nullptr;
    int32_t pcoId = -1;
    int pcoIdAsked = 0;
    Vec3 cameraOffset;
    float distanceFactor = 1.0f;
    int32_t seatPose = -1;
    float vehicleFov = 0.0f;
    int32_t team = 0;
    float radius = -1.0f;
    // The camera the occupant looks through; none unless the test sets one.
    ICameraObject* camera = nullptr;
    std::vector<uint32_t> messages;
};

}  // namespace worldtest
