#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/MemoryPool.h"
#include "Engine/Geom/IAnimatedMesh.h"
#include "Engine/Geom/Mesh/BStandardMesh.h"
#include "Engine/Geom/Mesh/BStandardMeshTemplate.h"
#include "Engine/Geom/Mesh/Skin.h"

namespace kesk::orn2::geom {

constexpr uint32_t CID_AnimatedMeshTemplate = 0x870CA650;
inline constexpr const char* c_animatedMeshTemplateClassName = "kesk.orn2.geom.GeometryTemplate.AnimatedMesh";
constexpr uint32_t c_animatedMeshesPerBlock = 1024;
// An animated batch's vertex: its position in the first 12 bytes.
constexpr uint32_t c_animatedVertexSize = 32;
// The bones one level's skinned batches may use, and the levels that have a bone palette.
constexpr uint32_t c_maxSkinPaletteBones = 28;
constexpr uint32_t c_skinPaletteLods = 11;

extern IMemoryPool* animatedMeshPool;
void createAnimatedMeshPool();
void releaseAnimatedMeshPool();

// A batch of a skinned level: which skin vertex each of its vertices is, and what the skin batch builder makes of
// them, a palette word per vertex (one byte per influence from the lowest, 3 × palette slot + 3, 0 for none) and the
// position in the vertex's first 12 bytes.
struct AnimatedMeshBlock : MeshBlock {
    std::vector<uint32_t> skinVertices;
    std::vector<uint32_t> paletteWords;
};
class AnimatedMesh;

// "GeometryTemplate.create AnimatedMesh <name>": a skinned mesh's file and skin name. It accepts every command
// and reads its file up to the geometry section, which the server cannot build, so every load fails there and
// no animated mesh is ever made on the server. Reading a level would load the named skin once, and the skin batch
// builder would turn the skinned batches into bone palettes; neither is reached on the server.
class AnimatedMeshTemplate : public BStandardMeshTemplate<IStandardMeshTemplate, AnimatedMesh, AnimatedMeshBlock>,
                             public IAnimatedMeshTemplate {
    VD_IMPLEMENT_REFCOUNT

public:
    AnimatedMeshTemplate() = default;

    IBase* queryInterface(uint32_t interfaceId) override;
    uint32_t getClassId() override { return CID_AnimatedMeshTemplate; }

    bool readGeometry(io::IStream&) override { return false; }
    // The level as the standard template reads it; the first one read also loads the skin, which is kept only when
    // it loads whole.
    bool readLod(io::IStream& stream, Lod& lod, uint32_t index) override;
    bool collisionOnly() override { return true; }
    IGeometry* createMesh() override;

    void setSkin(const std::string& name) override { m_skinName = name; }
    bool getVertexData(std::vector<Vec3>& out) override;

    const std::string& getSkinName() const { return m_skinName; }
    Skin* getSkin() const { return m_skin.get(); }

    // The skin batch builder, which nothing on the server calls: binds the skin to the skeleton, gives every
    // level's skinned vertices their palette words over that level's palette of at most 28 bones (beyond them a
    // fatal report, and the level is left), and writes each vertex's position: for a version-1 skin the weighted
    // sum of its influences' offsets placed by their bones' world transforms, else the skin's stored position.
    // False without a skin or when a level needs too many bones.
    bool buildSkinBatches(const animationTools::Skeleton* skeleton);
    // Empty for a level beyond the palettes.
    const std::vector<uint16_t>& getPalette(uint32_t lod) const {
        static const std::vector<uint16_t> c_none;
        return lod < c_skinPaletteLods ? m_palettes[lod] : c_none;
    }

protected:
    ~AnimatedMeshTemplate() override = default;
    size_t objectSize() const override { return sizeof(AnimatedMeshTemplate); }

private:
    bool buildSkinLod(uint32_t lodIndex, Lod& lod, const animationTools::Skeleton* skeleton);

    // Skeleton bone indexes by palette slot, one palette per level.
    std::array<std::vector<uint16_t>, c_skinPaletteLods> m_palettes;
    std::string m_skinName;
    std::unique_ptr<Skin> m_skin;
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
