#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Mat4.h"

namespace kesk::orn2 {
class RenderView;
}

namespace kesk::orn2::world {

constexpr uint32_t IID_ICameraObject = 50023;

// The view camera of a vehicle, a soldier or a player's spectator camera.
class ICameraObject : public IBase {
public:
    // The view transform for a viewer; with a positive `dt` a following camera first advances its smoothing.
    virtual bool updateCamera(float dt, Mat4& out) = 0;
    virtual bool setViewMode(int32_t mode, int32_t unused, bool useHudOffset) = 0;
    virtual int32_t getViewMode() = 0;
    virtual bool getUseHudOffset() = 0;
    virtual void setUseHudOffset(bool on) = 0;
    virtual bool getCameraFlag() = 0;
    virtual void setCameraFlag(bool on) = 0;
    virtual int32_t getCameraId() = 0;
    virtual void restorePreviousViewMode() = 0;
    virtual void setTargetObjectId(int32_t id) = 0;
    virtual int32_t getTargetObjectId() = 0;
    virtual void setCameraMatrix(const Mat4& matrix) = 0;
    virtual const Mat4* getCameraMatrix() = 0;
    virtual bool isToggleMouseLook() = 0;
    virtual bool setSoldierAnimationState(int32_t state) = 0;
    virtual void applyVehicleFov(RenderView& view) = 0;
    virtual void startTrace(const Mat4& matrix, float duration) = 0;

protected:
    ~ICameraObject() override = default;
};

}  // namespace kesk::orn2::world
