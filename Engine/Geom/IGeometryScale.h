#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IGeometryScale = 0xEBC881FA;

// A geometry drawn scaled; its bounding radius then has to be measured again.
class IGeometryScale : public IBase {
public:
    virtual const Vec3& getScale() = 0;
};

}  // namespace kesk::orn2::geom
