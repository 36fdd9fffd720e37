#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IViewModifier = 0xF0E2BBFA;
// The field of view of a geometry drawn with none of its own.
constexpr float c_noFov = -1.0f;

// A geometry drawn differently by view (first person, third person...), optionally with a field of view of its
// own.
class IViewModifier : public IBase {
public:
    virtual void setViewModifier(uint32_t value) = 0;
    virtual void setFov(float fov) = 0;
    virtual float getFov() = 0;

protected:
    ~IViewModifier() override = default;
};

}  // namespace kesk::orn2::geom
