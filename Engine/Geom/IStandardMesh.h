#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IStandardMesh = 0x282B76FF;

// A drawn mesh whose whole opacity can be set; a fading wreck uses it.
class IStandardMesh : public IBase {
public:
    virtual void setAlpha(uint8_t alpha) = 0;

protected:
    ~IStandardMesh() override = default;
};

}  // namespace kesk::orn2::geom
