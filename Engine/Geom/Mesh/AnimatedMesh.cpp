/*
 * Implements the skinned mesh template and its pooled meshes. The template reads levels through
 * its base class, loads one skin beside them, and can turn the levels' batches into bone palette
 * words and rewritten vertex positions. buildSkinBatches works on levels and a skin that are
 * already loaded, and hands each level to buildSkinLod, which shares one palette among all batches
 * of that level. Meshes take their memory from a global pool that the create and release functions
 * set up and drop.
 */
#include "Engine/Geom/Mesh/AnimatedMesh.h"

#include <algorithm>
#include <cstring>

#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/PoolAllocation.h"

namespace kesk::orn2::geom {

IMemoryPool* animatedMeshPool = nullptr;

namespace {

constexpr uint32_t c_animatedMeshElementSize = sizeof(AnimatedMesh);

}  // namespace

void createAnimatedMeshPool() {
    // A second call keeps the existing pool, since replacing it would lose the one that earlier
    // meshes came from.
    if (!animatedMeshPool)
        animatedMeshPool = createMemoryPool(c_animatedMeshElementSize,
                                            c_animatedMeshElementSize * c_animatedMeshesPerBlock, 0, 0);
}

void releaseAnimatedMeshPool() {
    if (animatedMeshPool) animatedMeshPool->release();
    animatedMeshPool = nullptr;
}

IBase* AnimatedMeshTemplate::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IPersist:
        case IID_IGeometryTemplate:
        case IID_IStandardMeshTemplate: return interfaceOf<IStandardMeshTemplate>(this);
        case IID_IAnimatedMeshTemplate: return interfaceOf<IAnimatedMeshTemplate>(this);
        case IID_IScaleable: return interfaceOf<IScaleable>(this);
        case IID_IStringInit: return interfaceOf<IStringInit>(this);
        case world::IID_IConsoleSaveable: return interfaceOf<world::IConsoleSaveable>(this);
        default: return nullptr;
    }
}

IGeometry* AnimatedMeshTemplate::createMesh() {
    // AnimatedMesh's operator new is noexcept, so when it returns null the constructor is skipped
    // and the expression gives null instead of throwing.
    auto* mesh = new AnimatedMesh(this);
    return mesh ? static_cast<IStandardMesh*>(mesh) : nullptr;
}

// Loads first every time: nothing keeps the vertices. A lock of a batch's buffer always succeeds here.
bool AnimatedMeshTemplate::getVertexData(std::vector<Vec3>& out) {
    if (!load(false)) return false;
    for (const Lod& lod : getLodBlocks())
        for (const AnimatedMeshBlock& block : lod) {
            const std::vector<uint8_t>& bytes = block.vertexBuffer.bytes();
            // Only whole 32-byte vertices are read: 70 bytes give two, and the last 6 are ignored.
            for (size_t at = 0; at + c_animatedVertexSize <= bytes.size(); at += c_animatedVertexSize) {
                float position[3];
                std::memcpy(position, bytes.data() + at, sizeof(position));
                out.emplace_back(position[0], position[1], position[2]);
            }
        }
    if (out.empty()) {
        VD_LOG_FATAL << "getVertexData sz=0 " << getName() << " m_lodBlocks.size()=" << getLods();
        return false;
    }
    return true;
}

bool AnimatedMeshTemplate::readLod(io::IStream& stream, Lod& lod, uint32_t index) {
    const bool read = BStandardMeshTemplate::readLod(stream, lod, index);
    // Tried at each level until a skin loads; a failure leaves m_skin empty and does not change
    // the answer, which is the base class's alone.
    if (!m_skin) {
        if (m_skinName.empty()) VD_LOG_FATAL << "setSkin not used on geometrytemplate " << getName();
        bool ok = false;
        auto skin = std::make_unique<Skin>(m_skinName, ok, nullptr);
        if (ok) m_skin = std::move(skin);
    }
    return read;
}

bool AnimatedMeshTemplate::buildSkinBatches(const animationTools::Skeleton* skeleton) {
    if (!m_skin) return false;
    m_skin->bindToSkeleton(skeleton);
    std::vector<Lod>& lods = getLodBlocks();
    // Levels past the 11th have no palette array and are left as they are.
    const size_t count = std::min<size_t>(lods.size(), c_skinPaletteLods);
    bool built = true;
    // buildSkinLod stands before && so that the levels after a failed one are still built.
    for (uint32_t l = 0; l < count; ++l) built = buildSkinLod(l, lods[l], skeleton) && built;
    return built;
}

// An influence whose bone the skeleton lacks takes no slot and adds nothing to a rebuilt position; a batch vertex
// that names no skin vertex is left as it was.
bool AnimatedMeshTemplate::buildSkinLod(uint32_t lodIndex, Lod& lod, const animationTools::Skeleton* skeleton) {
    const std::vector<SkinVertex>& vertices = m_skin->getVertices();
    const bool fromBones = m_skin->getVersion() == 1 && skeleton;
    const animationTools::SkeletonBone* bones = skeleton ? skeleton->getBones() : nullptr;
    // Without a skeleton the count is 0: no influence takes a slot, the words stay 0, and the
    // skin's stored positions are written.
    const uint32_t boneCount = skeleton ? static_cast<uint32_t>(skeleton->getBoneCount()) : 0;
    std::vector<uint16_t>& palette = m_palettes[lodIndex];
    palette.clear();
    for (AnimatedMeshBlock& block : lod) {
        const size_t n = block.skinVertices.size();
        block.paletteWords.assign(n, 0);
        // Asks for room for n vertices even when the buffer is shorter, because the loop writes up
        // to vertex n - 1.
        uint8_t* bytes = block.vertexBuffer.lock(std::max(block.vertexBuffer.bytes().size(), n * c_animatedVertexSize));
        for (size_t v = 0; v < n; ++v) {
            if (block.skinVertices[v] >= vertices.size()) continue;
            const SkinVertex& vertex = vertices[block.skinVertices[v]];
            Vec3 position = fromBones ? Vec3() : vertex.position;
            uint32_t word = 0;
            for (size_t k = 0; k < vertex.influences.size(); ++k) {
                const SkinInfluence& influence = vertex.influences[k];
                if (influence.bone >= boneCount) continue;
                auto slot = std::find(palette.begin(), palette.end(), influence.bone) - palette.begin();
                if (slot == static_cast<ptrdiff_t>(palette.size())) {
                    // Tested only when a new bone needs a slot, so a full palette still serves the
                    // bones it has. On refusal the buffer must be unlocked before leaving; batches
                    // already done keep their results.
                    if (palette.size() == c_maxSkinPaletteBones) {
                        VD_LOG_FATAL << "lod = " << lodIndex << " :" << getName()
                                     << " is not supported in vertex shader! max is = " << c_maxSkinPaletteBones;
                        block.vertexBuffer.unlock();
                        return false;
                    }
                    palette.push_back(influence.bone);
                }
                // Influence k owns byte k. Slots 0 and 2 for the first two influences give 3 | 9
                // << 8 = 0x0903; the last slot, 27, gives 84, which still fits a byte.
                word |= static_cast<uint32_t>(3 * slot + 3) << (8 * k);
                if (fromBones)
                    position = add(position, scale(transformPoint(influence.offset, bones[influence.bone].world),
                                                   influence.weight));
            }
            block.paletteWords[v] = word;
            std::memcpy(bytes + v * c_animatedVertexSize, &position, sizeof position);
        }
        block.vertexBuffer.unlock();
    }
    return true;
}

void* AnimatedMesh::operator new(size_t size) noexcept {
    // The class is final, so no larger derived object can ask this pool for an element.
    return allocateFromPool(animatedMeshPool, c_animatedMeshElementSize, size);
}

void AnimatedMesh::operator delete(void* element) { freeToPool(animatedMeshPool, element); }

IBase* AnimatedMesh::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IRenderable:
        case IID_IGeometry:
        case IID_IStandardMesh: return interfaceOf<IStandardMesh>(this);
        case IID_IAnimatedMesh: return interfaceOf<IAnimatedMesh>(this);
        case IID_IScaleable: return interfaceOf<IScaleable>(this);
        case IID_IVectorCollider: return interfaceOf<IVectorCollider>(this);
        case IID_ICollisionMesh: return interfaceOf<ICollisionMesh>(this);
        case IID_IViewModifier: return interfaceOf<IViewModifier>(this);
        case world::IID_IConsoleSaveable: return interfaceOf<world::IConsoleSaveable>(this);
        default: return nullptr;
    }
}

void AnimatedMesh::setSkeleton(animationTools::Skeleton* skeleton) {
    if (!skeleton || skeleton == m_skeleton) return;
    // The first skeleton is taken as it is, a later one only with an equal bone count, so one of
    // 40 bones does not give way to one of 41. Null never clears the pointer, and no reference is
    // taken here, so the skeleton must outlive its use by the mesh.
    if (!m_skeleton || skeleton->getBoneCount() == m_skeleton->getBoneCount()) m_skeleton = skeleton;
}

}  // namespace kesk::orn2::geom
