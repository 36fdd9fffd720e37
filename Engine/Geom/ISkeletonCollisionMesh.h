#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"
#include "Engine/Geom/IGeometry.h"

namespace kesk::orn2::animationTools {
class Skeleton;
}

namespace kesk::orn2::geom {

constexpr uint32_t IID_ISkeletonCollisionMesh = 0x281F41FF;

// A soldier's geometry for hit tests: shots are tested against the collision bones of the skeleton the soldier
// hands it, and a coarse body shape follows the soldier's position.
class ISkeletonCollisionMesh : public IGeometry {
public:
    // Not owned: the owner keeps the skeleton alive while the mesh can be asked, or sets null first, which makes
    // every test miss.
    virtual void setSkeleton(animationTools::Skeleton* skeleton) = 0;
    // The movement of the last hit, in world axes, with the index of the bone it hit (-1 before any hit).
    virtual const Vec3* getLastHit(int32_t& bone) = 0;
    // Moves the body shape; a move of a squared length below 0.1 is ignored.
    virtual void setPosition(const Vec3& position) = 0;
};

}  // namespace kesk::orn2::geom
