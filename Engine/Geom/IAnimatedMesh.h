#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::animationTools {
class Skeleton;
}

namespace kesk::orn2::geom {

constexpr uint32_t IID_IAnimatedMesh = 0x1F246123;
constexpr uint32_t IID_IAnimatedMeshTemplate = 0x0D73939F;

// A skinned mesh: its vertices follow the bones of a skeleton.
class IAnimatedMesh : public IBase {
public:
    // Not owned. Once a skeleton is set only one of the same bone count replaces it.
    virtual void setSkeleton(animationTools::Skeleton* skeleton) = 0;
    // The matrix the bones are posed in.
    virtual void setTransform(const Mat4& transform) = 0;

protected:
    ~IAnimatedMesh() override = default;
};

// The template of skinned meshes: the skin file it names.
class IAnimatedMeshTemplate : public IBase {
public:
    // Only names the skin; nothing is read.
    virtual void setSkin(const std::string& name) = 0;
    // The positions of every vertex of every level, appended to `out`; false when there are none to give.
    virtual bool getVertexData(std::vector<Vec3>& out) = 0;

protected:
    ~IAnimatedMeshTemplate() override = default;
};

}  // namespace kesk::orn2::geom
