#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IScaleable = 0xEBC881FA;

// A template or geometry drawn and collided scaled, per axis.
class IScaleable : public IBase {
public:
    virtual void setScale(const Vec3& scale) = 0;
    virtual Vec3 getScale() = 0;

protected:
    ~IScaleable() override = default;
};

}  // namespace kesk::orn2::geom
