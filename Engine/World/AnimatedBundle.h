#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/IAnimatedBundle.h"

namespace kesk::orn2::animationTools {
class AnimationStateInstance;
class Skeleton;
}  // namespace kesk::orn2::animationTools

namespace kesk::orn2::world {

class AnimatedBundleTemplate;

// Turns a matrix between the skeleton's frame and the object's: a half turn about y.
Mat4 skeletonFrameMatrix();

// A bundle with its own copy of its template's skeleton, whose parts follow the bones: parts bound to bones take
// their transforms, parts acting as bones give theirs, an animation state poses the skeleton, a bone can carry
// the bundle itself, its texture scrolls with the engine it sits on, and it places the hands of the soldier who
// operates its vehicle. Its animation step runs when its holder (a soldier, a parent bundle) or the object drawer
// calls updateAnimation; a holder clears hasDistanceUpdate on it first. Geometries that answer as animated meshes
// follow its skeleton and take its texture offset (on this server no animated mesh loads, so none does).
class AnimatedBundle : public Bundle, public IAnimatedBundle {
public:
    explicit AnimatedBundle(AnimatedBundleTemplate* objectTemplate);

    uint32_t addRef() override { return Bundle::addRef(); }
    uint32_t release() override { return Bundle::release(); }
    IBase* queryInterface(uint32_t iid) override;

    void updateAnimation(float dt, float distanceToViewer) override { animate(dt, distanceToViewer); }
    void frameUpdate(float) override {}

    void setBoneLocalMatrix(int32_t boneIndex, const Mat4& matrix) override;
    void setBoneAdjustMatrix(int32_t boneIndex, const Mat4& matrix) override;
    void setAnimationStateByName(const std::string& name) override;
    // With useSkeletonPartAsMain the state goes to the first part when that is an animated bundle, and nowhere
    // else.
    void setAnimationState(int32_t stateIndex) override;
    void setGeometry(const std::string& geometryTemplateName) override;

    // The state, the grandchild's step, the soldier's IK targets, then updateAnimations.
    void animate(float dt, float second);
    // The texture scroll, the pose, the bone parts and the bound parts.
    void updateAnimations(float dt);

    AnimatedBundleTemplate* getAnimatedTemplate() const;
    animationTools::Skeleton* getSkeleton() const { return m_skeleton.get(); }
    animationTools::AnimationStateInstance* getAnimationState() const { return m_animationState.get(); }
    const Mat4& getTextureMatrix() const { return m_textureMatrix; }

    struct BoneBinding {
        IObject* part;
        int32_t boneIndex;
    };
    const std::vector<BoneBinding>& getBoneBindings() const { return m_boneBindings; }

protected:
    ~AnimatedBundle() override;

private:
    void bindParts();
    void placeIKTargets();
    void poseBoneParts();
    IObject* childAt(int32_t index);
    // To the object's geometry when that is an animated mesh.
    void handSkeletonToMesh(IObject* object);
    void handTextureMatrixToMesh();

    std::unique_ptr<animationTools::AnimationStateInstance> m_animationState;
    std::unique_ptr<animationTools::Skeleton> m_skeleton;
    std::vector<BoneBinding> m_boneBindings;
    Mat4 m_textureMatrix = Mat4::identity();
};

static_assert(sizeof(AnimatedBundle) <= c_objectPoolElementSize, "AnimatedBundle does not fit objectPool");

}  // namespace kesk::orn2::world
