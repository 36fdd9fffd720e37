#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"

namespace kesk::orn2::animationTools {
class Skeleton;
}

namespace kesk::orn2::world {

// The version of the skeleton and skin files the template writes.
constexpr uint32_t c_builtFileVersion = 1;

// A part that follows a bone of the template's skeleton: the child entry made last when it was bound.
struct PartBinding {
    int32_t childIndex = -1;
    int32_t boneIndex = -1;
};

// A part that acts as a bone of the bundle's skeleton, bone k being the k-th of the list.
struct BonePart {
    int32_t childIndex = -1;
    int32_t parent = -1;
    Vec3 bonePosition;
    Vec3 originOffset;
};

// Where the operating soldier's bone is to reach, in the frame of a part (child index -1: the bundle itself).
struct SkeletonIKEntry {
    uint16_t boneId = 0xFFFF;
    int32_t childIndex = -1;
    // -1 not looked up yet, -2 not in the soldier's skeleton, else an index into it.
    int32_t boneIndexCache = -1;
    Vec3 position;
    Mat4 orientation;
};

// The template of a bundle whose parts follow the bones of a skeleton copied from its own: part bindings, parts
// acting as bones, inverse-kinematics targets for the operating soldier, the animation state its bundles start
// in and the speed of their texture scroll. It can write a skeleton file of its bone parts and a skin file of a
// mesh over them. The skin's vertex positions come from the named animated mesh template, which on this server
// never loads and so gives none: there buildSkin writes nothing.
class AnimatedBundleTemplate : public BundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_AnimatedBundleTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;

    // A file that does not load leaves the template without a skeleton; the name stays.
    void createSkeleton(const std::string& fileName);
    // Binds the child entry made last to the bone ('_' stands for a blank); a bone not found is ignored.
    void bindToSkeletonPart(const std::string& boneName);
    // The text is not read.
    void useSkeletonPartAsMain(const std::string& = std::string()) { m_useSkeletonPartAsMain = true; }
    void useAsBone(const Vec3& bonePosition);
    void setBoneOriginOffset(const Vec3& offset);
    // An entry of the same bone takes the new target and keeps its part.
    void addSkeletonIK(const std::string& boneName, const Vec3& position, const Vec3& yawPitchRoll);
    void setAnimationState(const std::string& name) { m_animationStateName = name; }
    void setCheckBoneDistance(float distance) { m_checkBoneDistance = distance; }
    void setAnimatedTextureSpeed(const Vec2& speed) { m_animatedTextureSpeed = speed; }

    // A skeleton file of version 1 with one root bone per bone part, placed by its child entry's matrix. The
    // path must be relative and without ".."; a file that cannot be opened gets nothing.
    void buildSkeleton(const std::string& fileName);
    // A skin file of version 1 weighting each vertex of the mesh to its nearest bone part.
    void buildSkin(const std::string& meshName, const std::string& fileName);
    // The same over vertex positions given; false when nothing was written.
    bool writeSkin(const std::string& fileName, const std::vector<Vec3>& vertices);

    animationTools::Skeleton* getSkeleton() const { return m_skeleton.get(); }
    const std::string& getSkeletonFileName() const { return m_skeletonFileName; }
    const std::vector<PartBinding>& getPartBindings() const { return m_partBindings; }
    const std::vector<BonePart>& getBoneParts() const { return m_boneParts; }
    // Shared by every bundle of the template: the bone caches belong to it.
    std::vector<SkeletonIKEntry>& getIKEntries() { return m_ikEntries; }
    const std::string& getAnimationStateName() const { return m_animationStateName; }
    bool getUseSkeletonPartAsMain() const { return m_useSkeletonPartAsMain; }
    float getCheckBoneDistance() const { return m_checkBoneDistance; }
    const Vec2& getAnimatedTextureSpeed() const { return m_animatedTextureSpeed; }

protected:
    AnimatedBundleTemplate();
    ~AnimatedBundleTemplate() override;

private:
    // The vertex positions of the geometry template of that name; false unless it is an animated mesh that gives
    // some.
    static bool meshVertexData(const std::string& meshName, std::vector<Vec3>& vertices);

    std::unique_ptr<animationTools::Skeleton> m_skeleton;
    std::string m_skeletonFileName;
    std::vector<PartBinding> m_partBindings;
    std::vector<BonePart> m_boneParts;
    std::vector<SkeletonIKEntry> m_ikEntries;
    std::string m_animationStateName;
    bool m_useSkeletonPartAsMain = false;
    float m_checkBoneDistance = 0.5f;
    Vec2 m_animatedTextureSpeed;
};

// The active template when it is an animated-bundle template, else null.
AnimatedBundleTemplate* getActiveAnimatedBundleTemplate();

}  // namespace kesk::orn2::world
