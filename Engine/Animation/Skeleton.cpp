/*
 * Loads bones from a file into one pooled array and turns their local matrices into world
 * matrices. The reader accepts a parent only at a lower index than its child, so depths, split
 * subtrees and world transforms each need just one forward pass. Split bone, IK targets and extra
 * rotations are only recorded on the bones; they take effect at the next updateWorldTransforms,
 * which has to run after the locals are posed. Parent and extra rotation pointers may point into
 * the array itself, so copying a skeleton redirects them.
 */
#include "Engine/Animation/Skeleton.h"

#include <cstring>
#include <new>

#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Animation/InverseKinematics.h"
#include "Engine/Animation/SkeletonPools.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/PoolAllocation.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Io/Net/NetworkableMath.h"

namespace kesk::orn2::animationTools {

namespace {

constexpr uint16_t c_noParent = 0xFFFF;
// A name and its zero byte.
constexpr uint16_t c_maxNameBytes = 256;

bool refuse(const std::string& fileName, const char* reason) {
    VD_LOG(c_DTWarning) << "Skeleton file " << fileName << " refused: " << reason;
    return false;
}

// The 3 × 4 matrix is stored column by column: the x components of the three axes and the position, then
// their y components, then their z components.
bool readMatrixVersion1(io::StreamHolder& file, Mat4& local) {
    // The translation sits at every fourth float: row 3 of column 1, the y position, comes from
    // columns[1 * 4 + 3], which is columns[7].
    float columns[12];
    if (file.read(columns, sizeof columns) != sizeof columns) return false;
    local = Mat4();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) local.m[row][column] = columns[column * 4 + row];
    }
    local.m[3][3] = 1.0f;
    return true;
}

bool readMatrixVersion2(io::StreamHolder& file, Mat4& local) {
    float rotation[4];
    float position[3];
    if (file.read(rotation, sizeof rotation) != sizeof rotation ||
        file.read(position, sizeof position) != sizeof position)
        return false;
    world::quaternionToMatrix(Quat(rotation[0], rotation[1], rotation[2], rotation[3]), local);
    local.setRow(3, Vec3(position[0], position[1], position[2]));
    return true;
}

// The count alone picks the pool, so a block has to be freed with the count it was allocated for.
IAllocator* bonePoolFor(int32_t count) { return count <= c_smallSkeletonBones ? smallBonePool : largeBonePool; }

uint32_t boneElementSizeFor(int32_t count) {
    return count <= c_smallSkeletonBones ? c_smallBoneElementSize : c_largeBoneElementSize;
}

}  // namespace

Skeleton::Skeleton(const std::string& fileName, bool& ok) : Skeleton(fileName, ok, *BoneNameTable::getInstance()) {}

// A read that fails halfway has already allocated bones; freeing them leaves an empty skeleton
// instead of a partly filled one.
Skeleton::Skeleton(const std::string& fileName, bool& ok, BoneNameTable& names) {
    ok = read(fileName, names);
    if (ok) return;
    freeBones();
}

Skeleton::Skeleton(const Skeleton& other) { *this = other; }

Skeleton& Skeleton::operator=(const Skeleton& other) {
    if (this == &other) return *this;
    freeBones();
    m_fileName = other.m_fileName;
    // An empty source or a failed allocation leaves this skeleton without bones, so everything
    // that refers to bones by index is dropped too.
    if (other.m_boneCount == 0 || !allocateBones(other.m_boneCount)) {
        m_ikEntries.clear();
        m_collisionBones.clear();
        m_splitBone = -1;
        return *this;
    }
    for (int32_t i = 0; i < m_boneCount; ++i) {
        const SkeletonBone& source = other.m_bones[i];
        SkeletonBone& bone = m_bones[i];
        bone = source;
        // Keeps the parent's index but moves it to this array: a parent at the source's bone 4
        // becomes this skeleton's bone 4.
        if (source.parent) bone.parent = m_bones + (source.parent - other.m_bones);
        // Only a pointer to the bone's own storage is redirected; one to a matrix elsewhere stays
        // shared with the source.
        if (source.extraRotation == &source.extraRotationStorage) bone.extraRotation = &bone.extraRotationStorage;
    }
    m_ikEntries = other.m_ikEntries;
    m_collisionBones = other.m_collisionBones;
    m_splitBone = other.m_splitBone;
    return *this;
}

Skeleton::~Skeleton() { freeBones(); }

// Because it is noexcept, returning null makes the new expression yield null without running the
// constructor.
void* Skeleton::operator new(size_t size) noexcept {
    return allocateFromPool(skeletonPool, c_skeletonElementSize, size);
}

void Skeleton::operator delete(void* element) { freeToPool(skeletonPool, element); }

// Overwrites m_bones without freeing it, so the skeleton must hold no bones on entry. A count of 0
// succeeds and allocates nothing.
bool Skeleton::allocateBones(int32_t count) {
    if (count <= 0) return true;
    void* element = allocateFromPool(bonePoolFor(count), boneElementSizeFor(count),
                                     static_cast<size_t>(count) * sizeof(SkeletonBone));
    if (!element) return false;
    m_bones = static_cast<SkeletonBone*>(element);
    for (int32_t i = 0; i < count; ++i) new (&m_bones[i]) SkeletonBone();
    m_boneCount = count;
    return true;
}

// The pool is looked up before the count is reset. A repeated call finds a null pointer and does
// nothing.
void Skeleton::freeBones() {
    if (m_bones) freeToPool(bonePoolFor(m_boneCount), m_bones);
    m_bones = nullptr;
    m_boneCount = 0;
}

bool Skeleton::read(const std::string& fileName, BoneNameTable& names) {
    io::StreamHolder file;
    if (!file.open(fileName, io::FDOpenExisting, io::FARead, 0)) return false;
    m_fileName = fileName;

    uint32_t version = 0;
    if (!file.readValue(&version)) return refuse(fileName, "it ends before its bones");
    if (version != 1 && version != 2) {
        VD_LOG_FATAL << "Skeleton file " << fileName << " wrong file version " << version << "\n";
        return false;
    }
    uint32_t count = 0;
    if (!file.readValue(&count)) return refuse(fileName, "it ends before its bones");
    // Compared unsigned, before the cast: a count of 0xFFFFFFFF is refused here rather than
    // becoming -1.
    if (count > static_cast<uint32_t>(c_maxSkeletonBones)) return refuse(fileName, "it has more than 80 bones");
    if (!allocateBones(static_cast<int32_t>(count))) return false;

    for (int32_t i = 0; i < m_boneCount; ++i) {
        SkeletonBone& bone = m_bones[i];
        uint16_t length = 0;
        char bytes[c_maxNameBytes];
        if (!file.readValue(&length)) return refuse(fileName, "it ends within its bones");
        if (length > c_maxNameBytes) return refuse(fileName, "a bone name is longer than 256 bytes");
        if (file.read(bytes, length) != length) return refuse(fileName, "it ends within its bones");
        // A length of 0 is refused as well, since even an empty name needs its zero byte. Bytes
        // after the first zero are ignored.
        const void* end = length > 0 ? std::memchr(bytes, 0, length) : nullptr;
        if (!end) return refuse(fileName, "a bone name lacks its zero byte");
        const auto nameLength = static_cast<size_t>(static_cast<const char*>(end) - bytes);
        const int16_t id = names.addBone(boneNameFromFile(bytes, nameLength));
        if (id < 0) return refuse(fileName, "the bone name table is full");
        bone.boneId = static_cast<uint16_t>(id);

        uint16_t parent = 0;
        if (!file.readValue(&parent)) return refuse(fileName, "it ends within its bones");
        if (parent != c_noParent) {
            // This also refuses a bone that names itself, so bone 0 can only be a root. Several
            // roots are allowed.
            if (parent >= i) return refuse(fileName, "a bone's parent does not come before it");
            bone.parent = &m_bones[parent];
        }
        const bool read = version == 1 ? readMatrixVersion1(file, bone.local) : readMatrixVersion2(file, bone.local);
        if (!read) return refuse(fileName, "it ends within its bones");
    }
    for (int32_t i = 0; i < m_boneCount; ++i) {
        SkeletonBone& bone = m_bones[i];
        if (bone.parent) bone.depth = bone.parent->depth + 1;
    }
    // Gives the world matrices of the file's own pose, with no root matrix and no depth limit.
    updateWorldTransforms(nullptr, -1);
    return true;
}

// Negative ids leave early because the cast would turn -1 into 65535.
int32_t Skeleton::findBoneIndex(int16_t boneId) const {
    if (boneId < 0) return -1;
    for (int32_t i = 0; i < m_boneCount; ++i) {
        if (m_bones[i].boneId == static_cast<uint16_t>(boneId)) return i;
    }
    return -1;
}

// A bone below the split bone copies that bone's world matrix, whatever the depth limit. A bone
// deeper than a limit of 0 or more keeps its previous axes and moves to its parent's position, so
// a whole chain beyond the limit gathers at the last posed joint.
void Skeleton::updateWorldTransforms(const Mat4* root, int depthLimit) {
    for (int32_t i = 0; i < m_boneCount; ++i) {
        SkeletonBone& bone = m_bones[i];
        if (bone.splitSource >= 0) {
            bone.world = m_bones[bone.splitSource].world;
            continue;
        }
        if (depthLimit >= 0 && bone.depth > depthLimit) {
            if (bone.parent) bone.world.setRow(3, bone.parent->world.row(3));
            continue;
        }
        const IKEntry* ik = bone.ikIndex >= 0 ? &m_ikEntries[static_cast<size_t>(bone.ikIndex)] : nullptr;
        // Runs before this bone's own world matrix is computed, because it rewrites those of the
        // two bones before it, and this bone must follow the corrected parent.
        if (ik) solveIK(*ik, i);
        if (!bone.parent) {
            bone.world = root ? bone.local * *root : bone.local;
            if (bone.extraRotation) bone.world = bone.world * *bone.extraRotation;
        } else {
            bone.world = bone.local * bone.parent->world;
            if (bone.extraRotation) {
                // Only the axes turn; the joint stays where the parent puts it.
                const Vec3 position = bone.world.row(3);
                bone.world = bone.world * *bone.extraRotation;
                bone.world.setRow(3, position);
            }
        }
        // The target's orientation replaces the axes, while the position still comes from the
        // parent chain.
        if (ik) {
            for (int axis = 0; axis < 3; ++axis) bone.world.setRow(axis, ik->orientation.row(axis));
        }
    }
}

// The chain is taken by array position, not through parent pointers: an end at index 7 uses 6 as
// the middle and 5 as the upper bone, so the three must be stored consecutively. The zero pole
// passed to the solver adds no twist.
void Skeleton::solveIK(const IKEntry& entry, int32_t k) {
    SkeletonBone& end = m_bones[k];
    SkeletonBone& middle = m_bones[k - 1];
    SkeletonBone& upper = m_bones[k - 2];
    // The end still holds the previous update's matrix, and the solver needs its position in the
    // current pose.
    end.world = end.local * middle.world;
    const Mat4 turn =
        solveTwoBoneIK(Vec3(), upper.world.row(3), middle.world.row(3), end.world.row(3), entry.target);
    // The product turns the bone about the world origin and so shifts its joint; the saved
    // position is put back afterwards.
    const Vec3 upperJoint = upper.world.row(3);
    upper.world = upper.world * turn;
    upper.world.setRow(3, upperJoint);

    // The middle bone follows the upper one and looks at the target.
    Mat4& look = middle.world;
    look.setRow(3, transformPoint(middle.local.row(3), upper.world));
    Vec3 x = sub(entry.target, look.row(3));
    Vec3 y(0.0f, -1.0f, 0.0f);
    const int xResult = x.normalize();
    // Stored before the checks, so an early return leaves these two rows written and row 2 as it
    // was.
    look.setRow(0, x);
    look.setRow(1, y);
    if (xResult != c_mathOk) return;
    // With the target straight above or below the joint, x is parallel to y and the cross product
    // has no direction. Otherwise x = (1, 0, 0) gives z = (0, 0, -1), and y comes back as (0, -1,
    // 0).
    Vec3 z = cross(x, y);
    const int zResult = z.normalize();
    look.setRow(2, z);
    if (zResult != c_mathOk) return;
    y = cross(z, x);
    y.normalize();
    x = cross(y, z);
    x.normalize();
    look.setRow(0, x);
    look.setRow(1, y);
}

// Only the pointers are dropped; matrices in the bones' own storage keep their values.
void Skeleton::clearPosedFlags() {
    for (int32_t i = 0; i < m_boneCount; ++i) m_bones[i].extraRotation = nullptr;
}

// The first split stays in force until clearSplitBone; later calls and unknown ids are ignored.
void Skeleton::setSplitBone(int16_t boneId) {
    if (m_splitBone >= 0) return;
    const int32_t k = findBoneIndex(boneId);
    if (k < 0) return;
    m_splitBone = k;
    // Marks k with itself for the moment so that its children pick up k: if 5 hangs on 4 and 6 on
    // 5, splitting at 4 gives both source 4.
    m_bones[k].splitSource = k;
    // Parents come first, so this marks the whole subtree below k.
    for (int32_t i = 0; i < m_boneCount; ++i) {
        SkeletonBone& bone = m_bones[i];
        if (bone.parent && bone.parent->splitSource >= 0) bone.splitSource = bone.parent->splitSource;
    }
    // The split bone must not copy itself, or its world matrix would never be updated.
    m_bones[k].splitSource = -1;
}

void Skeleton::clearSplitBone() {
    if (m_splitBone < 0) return;
    m_splitBone = -1;
    for (int32_t i = 0; i < m_boneCount; ++i) m_bones[i].splitSource = -1;
}

// Unknown bones and roots are ignored.
void Skeleton::setCollisionBone(int16_t boneId, float radius, float extent, int32_t collisionId) {
    const int32_t k = findBoneIndex(boneId);
    if (k < 0 || !m_bones[k].parent) return;
    SkeletonBone& bone = m_bones[k];
    bone.collisionRadius = radius;
    bone.collisionExtent = extent;
    bone.collisionId = collisionId;
    m_collisionBones.push_back(k);
}

void Skeleton::setIKTarget(int boneIndex, const Vec3& target, const Mat4& orientation) {
    // The solver reaches back to boneIndex - 2, so the first two bones cannot be an end.
    if (boneIndex < 2 || boneIndex >= m_boneCount) return;
    SkeletonBone& bone = m_bones[boneIndex];
    if (bone.ikIndex < 0) {
        bone.ikIndex = static_cast<int32_t>(m_ikEntries.size());
        m_ikEntries.push_back({target, orientation, boneIndex});
        return;
    }
    // A bone that already has a target is updated in place, which keeps one entry per bone and the
    // other bones' entry indices valid.
    IKEntry& entry = m_ikEntries[static_cast<size_t>(bone.ikIndex)];
    entry.target = target;
    entry.orientation = orientation;
}

void Skeleton::clearIKTargets() {
    // Each bone's index is reset while the entries still name their bones; a leftover index would
    // make the next update read past the emptied list.
    for (const IKEntry& entry : m_ikEntries) m_bones[entry.boneIndex].ikIndex = -1;
    m_ikEntries.clear();
}

}  // namespace kesk::orn2::animationTools
