#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Mat4.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_IAnimatedBundle = 50334;

// What the holder of an animated bundle (a soldier for the weapon in its hands, a control point for its look)
// drives on it. Bone indexes at or beyond the skeleton's bone count are ignored.
class IAnimatedBundle : public IBase {
public:
    virtual void setBoneLocalMatrix(int32_t boneIndex, const Mat4& matrix) = 0;
    // The extra matrix the skeleton applies after the bone's world transform.
    virtual void setBoneAdjustMatrix(int32_t boneIndex, const Mat4& matrix) = 0;
    // A name the state machine does not know does nothing.
    virtual void setAnimationStateByName(const std::string& name) = 0;
    virtual void setAnimationState(int32_t stateIndex) = 0;
    // An empty name disables the object; any other enables it with that geometry.
    virtual void setGeometry(const std::string& geometryTemplateName) = 0;

protected:
    ~IAnimatedBundle() override = default;
};

}  // namespace kesk::orn2::world
