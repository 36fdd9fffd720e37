#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/Io/Net/NetMath.h"

namespace kesk::orn2::animationTools {

class BoneNameTable;
class Skeleton;

// Bone map entries: not bound yet, and a bone the skeleton lacks.
constexpr uint16_t c_boneNotMapped = 0xFFFF;
constexpr uint16_t c_boneMissing = 0xFFFE;
// Set in a positive depth limit: pose frame A alone, without blending.
constexpr int32_t c_directPoseFlag = 0x10000;

constexpr uint32_t c_boneAnimationVersion = 3;
constexpr uint32_t c_maxAnimationBones = 255;
constexpr uint32_t c_maxAnimationFrames = 65535;
constexpr uint32_t c_boneAnimationStreams = 7;

// The two frames around a normalised time and how far between them it lies.
struct FramePair {
    uint32_t a = 0;
    uint32_t b = 0;
    float fraction = 0.0f;
};
// A looping clip wraps its last frame back into frame 0; any other clip holds its first frame before 0 and its
// last from 1 on. Both frames are always below the frame count (of at least 1).
FramePair computeFramePair(uint32_t frameCount, bool loop, float time);

// One bone's seven quantised streams: the rotation's x, y, z, w and the position's x, y, z.
struct BoneTrack {
    uint16_t streamStart[c_boneAnimationStreams - 1] = {};  // streams 1 to 6; stream 0 starts at word 0
    std::vector<uint16_t> data;
};

// A clip read from a BoneAnimation file of version 3: per bone a rotation and a position over a fixed number of
// frames, kept as the file's segmented 16-bit words and sampled from them. The first skeleton it poses binds its
// bones to that skeleton's bone order. A default clip has no bones and no frames and poses nothing.
class BoneAnimation {
public:
    BoneAnimation() = default;
    // Reads the whole file with one read and parses it from memory. A file that does not open gives ok false
    // silently; one that breaks the format's limits (see the parser) gives ok false and a warning; a version
    // other than 3 is a fatal report.
    BoneAnimation(const std::string& fileName, bool& ok);
    // The same, numbering the bone names in the given table.
    BoneAnimation(const std::string& fileName, bool& ok, BoneNameTable& names);

    const std::string& getFileName() const { return m_fileName; }
    uint32_t getFrameCount() const { return m_frameCount; }
    uint32_t getBoneCount() const { return m_boneCount; }
    uint32_t getPrecision() const { return m_precision; }
    // Emptied once the bone map is bound.
    const std::vector<uint16_t>& getBoneIds() const { return m_boneIds; }
    const std::vector<uint16_t>& getBoneMap() const { return m_boneMap; }
    bool isMapped() const { return m_mapped; }

    // Kept for the state that uses the clip; sampling does not read them.
    void setRemoveXYZ(uint8_t x, uint8_t y, uint8_t z);
    bool getRemoveX() const { return m_removeX != 0; }
    bool getRemoveY() const { return m_removeY != 0; }
    bool getRemoveZ() const { return m_removeZ != 0; }
    // The playback sets it right before each application.
    void setLoop(bool loop) { m_loop = loop; }
    bool getLoop() const { return m_loop; }

    // The decoded value of a stream at a frame; 0 for a bone, frame or stream outside the clip.
    float sampleComponent(uint32_t bone, uint32_t frame, uint32_t stream) const;
    Quat sampleRotation(uint32_t bone, uint32_t frame) const;
    Vec3 samplePosition(uint32_t bone, uint32_t frame) const;

    // Moves the skeleton's bones towards the clip's pose at the time by the weight. Bones deeper than a depth
    // limit of 0 or more are left alone; a positive limit with c_directPoseFlag poses frame A outright. Never
    // writes a bone beyond the skeleton's bone count, and allocates nothing.
    void applyToSkeleton(Skeleton& skeleton, float time, float weight, int32_t depthLimit);

private:
    bool read(const std::string& fileName, BoneNameTable& names);
    bool parse(const uint8_t* bytes, size_t size, BoneNameTable& names);
    void bindBones(const Skeleton& skeleton);
    void clear();

    uint8_t m_removeX = 0;
    uint8_t m_removeY = 0;
    uint8_t m_removeZ = 0;
    bool m_mapped = false;
    std::vector<uint16_t> m_boneMap;
    std::string m_fileName;
    std::vector<uint16_t> m_boneIds;
    uint16_t m_frameCount = 0;
    uint8_t m_boneCount = 0;
    uint8_t m_precision = 15;
    float m_divisor = 32767.0f;  // 2^precision - 1
    std::vector<BoneTrack> m_tracks;
    bool m_loop = false;
};

// Moves one bone's local transform towards the rotation and position (none: the bone keeps its position) by the
// weight: spherically for the rotation, linearly for the position; a weight of 1 or more replaces them.
void blendBoneTransform(Skeleton& skeleton, int32_t boneIndex, const Quat& rotation, const Vec3* position,
                        float weight);

}  // namespace kesk::orn2::animationTools
