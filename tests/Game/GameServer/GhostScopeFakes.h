/*
 * Stands in for a player and its camera, so that a test sets what the viewer sees by writing plain
 * fields. A ScopedPlayer holds its FakeCamera by value and hands out its address, so the camera
 * lives exactly as long as the player. The test changes the transform or the switches between
 * calls, and the next query answers with the new values.
 */
#pragma once
// Players as the ghost scope sees them: a camera that gives the test's transform, a render view, a vehicle, a
// team and the flag-carrier mark.
#include <cstdint>
#include <string>

#include "Engine/Core/Mat4.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/TestGamePlayer.h"

namespace scopetest {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

class FakeCamera final : public ICameraObject {
public:
    // Nothing is counted: the fixed results keep a caller's release from ever destroying a camera
    // that is a member of its player.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_ICameraObject ? this : nullptr;
    }
    bool updateCamera(float, Mat4& out) override {
        // The transform is written even when the call reports failure, so a caller must go by the
        // result.
        out = transform;
        return gives;
    }
    bool setViewMode(int32_t, int32_t, bool) override { return false; }
    int32_t getViewMode() override { return 0; }
    bool getUseHudOffset() override { return false; }
    void setUseHudOffset(bool) override {}
    bool getCameraFlag() override { return false; }
    void setCameraFlag(bool) override {}
    int32_t getCameraId() override { return 0; }
    void restorePreviousViewMode() override {}
    void setTargetObjectId(int32_t) override {}
    int32_t getTargetObjectId() override { return -1; }
    void setCameraMatrix(const Mat4& matrix) override { transform = matrix; }
    const Mat4* getCameraMatrix() override { return &transform; }
    bool isToggleMouseLook() override { return false; }
    bool setSoldierAnimationState(int32_t) override { return false; }
    void applyVehicleFov(RenderView&) override {}
    void startTrace(const Mat4&, float) override {}

    Mat4 transform = Mat4::identity();
    bool gives = true;
};

// Looking along +z from `eye`.
inline Mat4 lookingAlongZ(const Vec3& eye) {
    // The identity rotation leaves forward on +z, and row 3 holds the position: with an eye at z
    // -79, the origin lies 79 ahead.
    Mat4 m = Mat4::identity();
    m.m[3][0] = eye.x;
    m.m[3][1] = eye.y;
    m.m[3][2] = eye.z;
    return m;
}

class ScopedPlayer final : public worldtest::TestGamePlayer {
public:
    ScopedPlayer(int32_t playerId, int32_t playerTeam)
        : TestGamePlayer(playerId, "player" + std::to_string(playerId), playerTeam) {
        alive = true;
    }
    // Null models a player without a camera, whereas clearing the camera's gives keeps the camera
    // but makes its update fail.
    ICameraObject* getCamera() override { return hasCamera ? &camera : nullptr; }
    IObject* getVehicle() override { return vehicle; }
    bool isFlagCarrier() const override { return flagCarrier; }
    RenderView* getRenderView() override { return &view; }

    FakeCamera camera;
    bool hasCamera = true;
    // Not owned: the object must outlive its use here.
    IObject* vehicle = nullptr;
    bool flagCarrier = false;
    RenderView view;
};

}  // namespace scopetest
