#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::animationTools {

class BoneNameTable;

// A skeleton holds at most this many bones: the element of the large bone pool.
constexpr int32_t c_maxSkeletonBones = 80;
// Skeletons of up to this many bones take their array from the small bone pool.
constexpr int32_t c_smallSkeletonBones = 10;

struct SkeletonBone {
    uint16_t boneId = 0;
    SkeletonBone* parent = nullptr;  // null for a root
    Mat4 local;                      // relative to the parent
    Mat4 world;                      // in the space of the root transform
    Mat4* extraRotation = nullptr;   // owner code points it at extraRotationStorage
    Mat4 extraRotationStorage;
    int32_t depth = 0;  // number of ancestors
    // What the skeleton collision mesh reads: the segment to the parent joint is shifted by extent × its length,
    // radius is compared with the squared distance of a shot, and collisionId is the material reported.
    float collisionExtent = 0.0f;
    float collisionRadius = -1.0f;
    int32_t collisionId = 0;
    int32_t splitSource = -1;  // the split bone whose world transform this one copies
    int32_t ikIndex = -1;      // this bone's entry among the IK targets
};

// A bone's IK target, in the space of the world transforms: the end of the chain is to reach `target`, and the
// end bone takes the first three rows of `orientation` as its axes.
struct IKEntry {
    Vec3 target;
    Mat4 orientation;
    int32_t boneIndex = -1;
};

// A hierarchy of bones read from a Skeleton file, ordered parents first, posed by writing the bones' local
// transforms and then computing their world transforms. Bone arrays come from the animation module's two bone
// pools and skeleton objects made with new from its skeleton pool, so the module must be initialised first.
// Soldier and animated-bundle templates read theirs with "ObjectTemplate.createSkeleton", soldier templates give
// bones their collision values with "ObjectTemplate.setSkeletonCollisionBone", and a soldier hands its hit-test
// copy to its skeleton collision mesh.
class Skeleton {
public:
    Skeleton() = default;
    // Reads the file. A file that does not open, or that breaks the format's limits (more than 80 bones, a parent
    // not before its bone, a name over 256 bytes or without its zero byte, a short file, a name the bone name
    // table cannot take), gives ok false and no bones; a wrong version is a fatal report.
    Skeleton(const std::string& fileName, bool& ok);
    // The same, numbering the bone names in the given table.
    Skeleton(const std::string& fileName, bool& ok, BoneNameTable& names);
    Skeleton(const Skeleton& other);
    // A copy with a bone array of its own from the pool for its size; parents and extra rotations are linked
    // inside the copy.
    Skeleton& operator=(const Skeleton& other);
    ~Skeleton();

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);

    int32_t getBoneCount() const { return m_boneCount; }
    SkeletonBone* getBones() { return m_bones; }
    const SkeletonBone* getBones() const { return m_bones; }
    const std::string& getFileName() const { return m_fileName; }

    // The index of the first bone with the id, or -1.
    int32_t findBoneIndex(int16_t boneId) const;

    // Every bone's world transform in array order, under the root transform when there is one. Bones deeper than
    // a depth limit of 0 or more only follow their parent's position.
    void updateWorldTransforms(const Mat4* root, int depthLimit);
    // Drops every extra rotation.
    void clearPosedFlags();

    // From the next update every bone below the split bone takes its world transform; ignored while one is set.
    void setSplitBone(int16_t boneId);
    void clearSplitBone();
    int32_t getSplitBone() const { return m_splitBone; }

    // Gives a bone that has a parent its collision values and lists it for the hit tests, in call order.
    void setCollisionBone(int16_t boneId, float radius, float extent, int32_t collisionId);
    const std::vector<int32_t>& getCollisionBones() const { return m_collisionBones; }

    // The chain is the bone and the two before it in the array, so bone indexes 0 and 1 (and any outside the
    // skeleton) are ignored. Setting a bone's target again replaces it.
    void setIKTarget(int boneIndex, const Vec3& target, const Mat4& orientation);
    void clearIKTargets();
    const std::vector<IKEntry>& getIKEntries() const { return m_ikEntries; }

private:
    bool read(const std::string& fileName, BoneNameTable& names);
    bool allocateBones(int32_t count);
    void freeBones();
    // Turns the upper and middle bones before end bone k so that the chain reaches the entry's target.
    void solveIK(const IKEntry& entry, int32_t k);

    SkeletonBone* m_bones = nullptr;
    int32_t m_boneCount = 0;
    std::vector<IKEntry> m_ikEntries;
    std::vector<int32_t> m_collisionBones;
    std::string m_fileName;
    int32_t m_splitBone = -1;
};

}  // namespace kesk::orn2::animationTools
