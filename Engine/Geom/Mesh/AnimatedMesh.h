#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/MemoryPool.h"
#include "Engine/Geom/IAnimatedMesh.h"
#include "Engine/Geom/Mesh/BStandardMesh.h"
#include "Engine/Geom/Mesh/BStandardMeshTemplate.h"

namespace kesk::orn2::geom {

constexpr uint32_t CID_AnimatedMeshTemplate = 0x870CA650;
inline constexpr const char* c_animatedMeshTemplateClassName = "kesk.orn2.geom.GeometryTemplate.AnimatedMesh";
constexpr uint32_t c_animatedMeshesPerBlock = 1024;
// An animated batch's vertex: its position in the first 12 bytes.
constexpr uint32_t c_animatedVertexSize = 32;

extern IMemoryPool* animatedMeshPool;
void createAnimatedMeshPool();
void releaseAnimatedMeshPool();

// A batch of a skinned level; the skin's own per-vertex data joins with the skins.
struct AnimatedMeshBlock : MeshBlock {};
class AnimatedMesh;

// "GeometryTemplate.create AnimatedMesh <name>": a skinned mesh's file and skin name. It accepts every command
// and reads its file up to the geometry section, which the server cannot build, so every load fails there and
// no animated mesh is ever made on the server. The skin (and its loading as the levels are read, which never
// happens here) comes with the skin files.
class AnimatedMeshTemplate : public BStandardMeshTemplate<IStandardMeshTemplate, AnimatedMesh, AnimatedMeshBlock>,
                             public IAnimatedMeshTemplate {
    VD_IMPLEMENT_REFCOUNT

public:
    AnimatedMeshTemplate() = default;

    IBase* queryInterface(uint32_t interfaceId) override;
    uint32_t getClassId() override { return CID_AnimatedMeshTemplate; }

    bool readGeometry(io::IStream&) override { return false; }
    bool collisionOnly() override { return true; }
    IGeometry* createMesh() override;

    void setSkin(const std::string& name) override { m_skinName = name; }
    bool getVertexData(std::vector<Vec3>& out) override;

    const std::string& getSkinName() const { return m_skinName; }

protected:
    ~AnimatedMeshTemplate() override = default;
    size_t objectSize() const override { return sizeof(AnimatedMeshTemplate); }

private:
    std::string m_skinName;
};

// A skinned mesh over a skeleton it is handed. It answers neither the portal interfaces nor light sampling.
class AnimatedMesh final : public BStandardMesh<IStandardMesh, AnimatedMeshTemplate>, public IAnimatedMesh {
    VD_IMPLEMENT_REFCOUNT

public:
    explicit AnimatedMesh(AnimatedMeshTemplate* t) : BStandardMesh(t) {}

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);

    IBase* queryInterface(uint32_t interfaceId) override;

    using BStandardMesh::setTransform;
    void setSkeleton(animationTools::Skeleton* skeleton) override;
    void setTransform(const Mat4& transform) override { m_boneTransform = transform; }

    animationTools::Skeleton* getSkeleton() const { return m_skeleton; }
    const Mat4& getBoneTransform() const { return m_boneTransform; }

private:
    ~AnimatedMesh() override = default;

    Mat4 m_boneTransform = Mat4::identity();
    animationTools::Skeleton* m_skeleton = nullptr;
};

}  // namespace kesk::orn2::geom
