#include "Engine/Geom/Mesh/AnimatedMesh.h"

#include <cstring>

#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/PoolAllocation.h"

namespace kesk::orn2::geom {

IMemoryPool* animatedMeshPool = nullptr;

namespace {

constexpr uint32_t c_animatedMeshElementSize = sizeof(AnimatedMesh);

}  // namespace

void createAnimatedMeshPool() {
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
    auto* mesh = new AnimatedMesh(this);
    return mesh ? static_cast<IStandardMesh*>(mesh) : nullptr;
}

// Loads first every time: nothing keeps the vertices. A lock of a batch's buffer always succeeds here.
bool AnimatedMeshTemplate::getVertexData(std::vector<Vec3>& out) {
    if (!load(false)) return false;
    for (const Lod& lod : getLodBlocks())
        for (const AnimatedMeshBlock& block : lod) {
            const std::vector<uint8_t>& bytes = block.vertexBuffer.bytes();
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

void* AnimatedMesh::operator new(size_t size) noexcept {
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
    if (!m_skeleton || skeleton->getBoneCount() == m_skeleton->getBoneCount()) m_skeleton = skeleton;
}

}  // namespace kesk::orn2::geom
