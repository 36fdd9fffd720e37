#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_ICollisionMesh = 0xD0867DFB;

// A geometry's collision shape, kept at several levels of detail.
class ICollisionMesh : public IBase {
public:
    virtual void setLod(int level) = 0;
    virtual int getLod() = 0;
    virtual int getLodCount() = 0;
};

}  // namespace kesk::orn2::geom
