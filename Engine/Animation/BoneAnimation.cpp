/*
 * Loads bone animation clips, checks them and poses skeletons with them. The constructor reads the
 * whole file and parses it, and a refused clip is cleared, so it ends up without tracks or frames.
 * A bone's track is a run of 16-bit words split into streams, four sampled for the rotation and
 * three for the position, each packed into segments. parse walks these segments once, which is why
 * sampling can follow them without bounds checks. The first applyToSkeleton binds the clip's bones
 * to skeleton indices; each call then picks two frames, interpolates between them and blends the
 * result into the bones' local matrices.
 */
#include "Engine/Animation/BoneAnimation.h"

#include <cmath>
#include <cstring>

#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/MemoryStats.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Io/Net/NetworkableMath.h"

namespace kesk::orn2::animationTools {

namespace {

// A name and its zero byte.
constexpr uint16_t c_maxClipNameBytes = 256;
// A segment header holds its frame count in the low 7 bits, this flag in bit 7 and the distance in
// words to the next header in the high byte. 0x0285 is 5 frames that share one value, with the
// next header 2 words on; 0x0403 is 3 frames with a value each, with the next header 4 words on.
constexpr uint16_t c_constantSegment = 0x80;
constexpr uint16_t c_segmentFrames = 0x7F;

// Returns false so that a caller can log and refuse in one statement.
bool refuseClip(const std::string& fileName, const char* reason) {
    VD_LOG(c_DTWarning) << "BoneAnimation file " << fileName << " refused: " << reason;
    return false;
}

// Reads little-endian fields from the file's bytes; every read checks what is left.
struct ByteCursor {
    const uint8_t* at;
    size_t left;

    bool take(size_t n, const uint8_t*& out) {
        // Compares with what is left instead of moving the pointer first, so a huge n cannot
        // overflow. On failure the cursor stays where it was.
        if (n > left) return false;
        out = at;
        at += n;
        left -= n;
        return true;
    }
    bool u8(uint8_t& v) {
        const uint8_t* p;
        if (!take(1, p)) return false;
        v = *p;
        return true;
    }
    bool u16(uint16_t& v) {
        const uint8_t* p;
        if (!take(2, p)) return false;
        v = loadLE16(p);
        return true;
    }
    bool u32(uint32_t& v) {
        const uint8_t* p;
        if (!take(4, p)) return false;
        v = loadLE32(p);
        return true;
    }
};

// Walks a stream's segments as the sampling does until they cover every frame, so that no frame below the count
// can lead the sampling outside the stream. Null when the stream is sound, else why not.
const char* checkStream(const uint16_t* words, uint32_t count, uint32_t frames) {
    // For 8 frames and the words 0x0285, v, 0x0403, a, b, c the first pass covers 5 frames and
    // steps to word 2; the second ends at value index 5, below the count of 6, and reaches 8
    // frames, so the stream is sound.
    uint32_t covered = 0;
    uint32_t j = 0;
    for (;;) {
        if (j >= count) return "a segment header lies past its stream";
        const uint16_t header = words[j];
        const uint32_t n = header & c_segmentFrames;
        // Since each segment must cover at least one frame, the loop ends even if a header's step
        // is 0 and the same segment is read again. The loop in sampleComponent ends for the same
        // reason.
        if (n == 0) return "a segment covers no frames";
        const uint32_t lastValue = (header & c_constantSegment) ? j + 1 : j + n;
        if (lastValue >= count) return "a segment's values run past its stream";
        covered += n;
        // Words after this point are not checked, as sampling a frame below the count does not get
        // that far.
        if (covered >= frames) return nullptr;
        j += header >> 8;
    }
}

void setRotation(Mat4& local, const Quat& q, const Vec3& position) {
    Mat4 m;
    world::quaternionToMatrix(q, m);
    // The position goes in after the rotation has been written to the matrix. The old local matrix
    // is replaced whole, so nothing else it held survives.
    m.setRow(3, position);
    local = m;
}

}  // namespace

FramePair computeFramePair(uint32_t frameCount, bool loop, float time) {
    FramePair pair;
    if (frameCount <= 1) return pair;
    // Past its end a clip that does not loop rests fully on its last frame.
    if (!loop && time >= 1.0f) return {frameCount - 2, frameCount - 1, 1.0f};
    if (!loop && time < 0.0f) return {0, 1, 0.0f};
    // A looping clip has one more step, from the last frame back to the first. With 10 frames and
    // time 0.95, looping gives x = 9.5, so frames 9 and 0 at 0.5; otherwise x = 8.55, so frames 8
    // and 9 at 0.55.
    const float span = static_cast<float>(loop ? frameCount : frameCount - 1);
    // A time that is no number counts as 0 rather than reaching a frame index.
    float u = std::isfinite(time) ? time - std::floor(time) : 0.0f;
    // A tiny negative time such as -1e-9 rounds to exactly 1 after the floor is taken off, which
    // would lie one whole run too far.
    if (!(u >= 0.0f && u < 1.0f)) u = 0.0f;
    const float x = span * u;
    const auto k = static_cast<uint32_t>(x);
    pair.a = k % frameCount;
    pair.b = (pair.a + 1) % frameCount;
    pair.fraction = x - static_cast<float>(k);
    return pair;
}

BoneAnimation::BoneAnimation(const std::string& fileName, bool& ok)
    : BoneAnimation(fileName, ok, *BoneNameTable::getInstance()) {}

// The object exists even when reading fails, so the caller has to look at ok. The file name is set
// before read because the refusal messages in parse use it.
BoneAnimation::BoneAnimation(const std::string& fileName, bool& ok, BoneNameTable& names) {
    m_fileName = fileName;
    ok = read(fileName, names);
    if (!ok) clear();
}

void BoneAnimation::clear() {
    m_boneMap.clear();
    m_boneIds.clear();
    m_tracks.clear();
    m_frameCount = 0;
    m_boneCount = 0;
    // The two belong together: the divisor is 2 to the power of the precision, less one.
    m_precision = 15;
    m_divisor = 32767.0f;
}

bool BoneAnimation::read(const std::string& fileName, BoneNameTable& names) {
    io::StreamHolder file;
    if (!file.open(fileName, io::FDOpenExisting, io::FARead, 0)) return false;
    const uint32_t size = file.size();
    std::vector<uint8_t> bytes(size);
    if (file.read(bytes.data(), size) != size) return refuseClip(fileName, "it could not be read whole");
    file.close();
    return parse(bytes.data(), bytes.size(), names);
}

bool BoneAnimation::parse(const uint8_t* bytes, size_t size, BoneNameTable& names) {
    ByteCursor in{bytes, size};
    uint32_t version = 0;
    if (!in.u32(version)) return refuseClip(m_fileName, "it ends before its version");
    if (version != c_boneAnimationVersion) {
        VD_LOG_FATAL << "BoneAnimation file " << m_fileName << " wrong file version " << version << "\n";
        return false;
    }

    uint16_t boneCount = 0;
    if (!in.u16(boneCount)) return refuseClip(m_fileName, "it ends before its bones");
    // The limit also lets the count fit the 8-bit m_boneCount.
    if (boneCount > c_maxAnimationBones) return refuseClip(m_fileName, "it has more than 255 bones");
    m_boneMap.reserve(boneCount);
    m_boneIds.reserve(boneCount);
    for (uint16_t i = 0; i < boneCount; ++i) {
        uint16_t length = 0;
        const uint8_t* name = nullptr;
        if (!in.u16(length) || !in.take(length, name)) return refuseClip(m_fileName, "it ends within its bone names");
        if (length > c_maxClipNameBytes) return refuseClip(m_fileName, "a bone name is longer than 256 bytes");
        // A name of length 0 has no room for its zero byte and is refused too. Bytes after the
        // first zero are ignored.
        const void* end = length > 0 ? std::memchr(name, 0, length) : nullptr;
        if (!end) return refuseClip(m_fileName, "a bone name lacks its zero byte");
        const auto* text = reinterpret_cast<const char*>(name);
        const auto nameLength = static_cast<size_t>(static_cast<const char*>(end) - text);
        // Names enter the shared table as they are read, and a later refusal of the clip does not
        // take them out again.
        const int16_t id = names.addBone(boneNameFromFile(text, nameLength));
        if (id < 0) return refuseClip(m_fileName, "the bone name table is full");
        m_boneMap.push_back(c_boneNotMapped);
        m_boneIds.push_back(static_cast<uint16_t>(id));
    }

    uint32_t frameCount = 0;
    uint8_t precision = 0;
    if (!in.u32(frameCount) || !in.u8(precision)) return refuseClip(m_fileName, "it ends before its tracks");
    if (frameCount == 0) return refuseClip(m_fileName, "it has no frames");
    if (frameCount > c_maxAnimationFrames) return refuseClip(m_fileName, "it has more than 65535 frames");
    if (precision == 0 || precision > 31) return refuseClip(m_fileName, "its precision is not from 1 to 31");
    m_frameCount = static_cast<uint16_t>(frameCount);
    m_boneCount = static_cast<uint8_t>(boneCount);
    m_precision = precision;
    // Precision 15 gives 32767. The shift is done in 64 bits so that 31 does not overflow a signed
    // int.
    m_divisor = static_cast<float>((uint64_t{1} << precision) - 1);

    m_tracks.resize(boneCount);
    for (BoneTrack& track : m_tracks) {
        uint16_t total = 0;
        if (!in.u16(total)) return refuseClip(m_fileName, "it ends within its tracks");
        track.data.resize(total);
        uint32_t start[c_boneAnimationStreams + 1] = {};
        for (uint32_t s = 0; s < c_boneAnimationStreams; ++s) {
            uint16_t count = 0;
            const uint8_t* words = nullptr;
            if (!in.u16(count)) return refuseClip(m_fileName, "it ends within its tracks");
            // start[s] never exceeds total, because each count was held to what remained, so the
            // subtraction cannot wrap.
            if (count > total - start[s]) return refuseClip(m_fileName, "a stream runs past its bone's words");
            if (!in.take(size_t{count} * 2, words)) return refuseClip(m_fileName, "it ends within its tracks");
            for (uint32_t w = 0; w < count; ++w) track.data[start[s] + w] = loadLE16(words + 2 * w);
            start[s + 1] = start[s] + count;
            // Stream 0 begins at word 0 and needs no entry, so slot s holds the start of stream s
            // + 1. Counts of 3 and 5 store 3 in slot 0 and 8 in slot 1.
            if (s + 1 < c_boneAnimationStreams) track.streamStart[s] = static_cast<uint16_t>(start[s + 1]);
        }
        for (uint32_t s = 0; s < c_boneAnimationStreams; ++s) {
            if (const char* fault = checkStream(track.data.data() + start[s], start[s + 1] - start[s], frameCount))
                return refuseClip(m_fileName, fault);
        }
    }

    // Counted after the last check, so a refused clip adds nothing to the memory figures.
    addMemoryUsage("Animation", "", std::string(), static_cast<int32_t>(sizeof(BoneTrack) * m_tracks.size()));
    for (const BoneTrack& track : m_tracks)
        addMemoryUsage("Animation", "", std::string(), static_cast<int32_t>(track.data.size() * 2));
    return true;
}

void BoneAnimation::setRemoveXYZ(uint8_t x, uint8_t y, uint8_t z) {
    m_removeX = x;
    m_removeY = y;
    m_removeZ = z;
}

float BoneAnimation::sampleComponent(uint32_t bone, uint32_t frame, uint32_t stream) const {
    if (bone >= m_tracks.size() || frame >= m_frameCount || stream >= c_boneAnimationStreams) return 0.0f;
    const BoneTrack& track = m_tracks[bone];
    const uint16_t* words = track.data.data() + (stream == 0 ? 0 : track.streamStart[stream - 1]);
    uint32_t j = 0;
    uint16_t header = words[0];
    uint32_t f = frame;
    // With the words 0x0285, v, 0x0403, a, b, c, frame 6 skips the first segment, leaving f = 1
    // and j = 2, and then reads word 2 + 1 + 1, which is b.
    while (f >= (header & c_segmentFrames)) {
        f -= header & c_segmentFrames;
        j += header >> 8;
        header = words[j];
    }
    const uint16_t value = (header & c_constantSegment) ? words[j + 1] : words[j + 1 + f];
    // The cast to a signed 16-bit value restores the sign: 0xC001 is -16383, about -0.5 at
    // precision 15. A lower precision widens the range, so 32767 at precision 11 is divided by
    // 2047 and gives about 16.
    return static_cast<float>(static_cast<int16_t>(value)) / m_divisor;
}

Quat BoneAnimation::sampleRotation(uint32_t bone, uint32_t frame) const {
    return Quat(sampleComponent(bone, frame, 0), sampleComponent(bone, frame, 1), sampleComponent(bone, frame, 2),
                sampleComponent(bone, frame, 3));
}

Vec3 BoneAnimation::samplePosition(uint32_t bone, uint32_t frame) const {
    return Vec3(sampleComponent(bone, frame, 4), sampleComponent(bone, frame, 5), sampleComponent(bone, frame, 6));
}

void BoneAnimation::bindBones(const Skeleton& skeleton) {
    for (size_t i = 0; i < m_boneMap.size(); ++i) {
        if (m_boneMap[i] != c_boneNotMapped) continue;
        const int32_t index = skeleton.findBoneIndex(static_cast<int16_t>(m_boneIds[i]));
        // A bone the skeleton lacks is marked missing and skipped when posing.
        m_boneMap[i] = index < 0 ? c_boneMissing : static_cast<uint16_t>(index);
    }
    // The ids serve this one binding; once they are gone the map cannot be built again for another
    // skeleton.
    m_boneIds.clear();
    m_mapped = true;
}

void BoneAnimation::applyToSkeleton(Skeleton& skeleton, float time, float weight, int32_t depthLimit) {
    if (!m_mapped) bindBones(skeleton);
    if (m_frameCount == 0) return;
    const FramePair pair = computeFramePair(m_frameCount, m_loop, time);
    bool direct = false;
    // A negative limit means no limit, and its set high bits could look like the flag, so the flag
    // is tested on positive values alone. Clearing it can leave 0, which then poses only bones of
    // depth 0.
    if (depthLimit > 0 && (depthLimit & c_directPoseFlag)) {
        depthLimit &= ~c_directPoseFlag;
        direct = true;
    }
    SkeletonBone* bones = skeleton.getBones();
    const int32_t skeletonBones = skeleton.getBoneCount();
    for (uint32_t i = 0; i < m_boneCount; ++i) {
        const uint16_t k = m_boneMap[i];
        // The map was bound to the first skeleton; a later one with fewer bones keeps its array.
        if (k >= c_boneMissing || k >= skeletonBones) continue;
        if (depthLimit >= 0 && bones[k].depth > depthLimit) continue;
        const Quat q0 = sampleRotation(i, pair.a);
        // The direct pose takes frame a as it is, ignoring both the fraction and the weight.
        if (direct) {
            setRotation(bones[k].local, q0, samplePosition(i, pair.a));
            continue;
        }
        Quat q;
        world::slerpQuaternion(q, q0, sampleRotation(i, pair.b), pair.fraction);
        const Vec3 p0 = samplePosition(i, pair.a);
        const Vec3 p = add(p0, scale(sub(samplePosition(i, pair.b), p0), pair.fraction));
        blendBoneTransform(skeleton, k, q, &p, weight);
    }
}

// Mixes one bone's new pose into what its local matrix already holds, so with weights below 1 the
// order in which clips are applied changes the result. At weight 0.25 a kept x of 2 and a new x of
// 6 give 3.
void blendBoneTransform(Skeleton& skeleton, int32_t boneIndex, const Quat& rotation, const Vec3* position,
                        float weight) {
    if (boneIndex < 0 || boneIndex >= skeleton.getBoneCount()) return;
    Mat4& local = skeleton.getBones()[boneIndex].local;
    // A copy, taken before setRotation overwrites the matrix. It is also the position used when
    // the caller passes none.
    const Vec3 kept = local.row(3);
    if (weight < 1.0f) {
        Quat current;
        world::matrixToQuaternion(current, local);
        Quat blended;
        world::slerpQuaternion(blended, current, rotation, weight);
        setRotation(local, blended, position ? add(kept, scale(sub(*position, kept), weight)) : kept);
    } else {
        // From weight 1 up the new pose replaces the old one, without first turning the old matrix
        // into a quaternion.
        setRotation(local, rotation, position ? *position : kept);
    }
}

}  // namespace kesk::orn2::animationTools
