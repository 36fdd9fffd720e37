#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vdtest {

// The 16-bit words of one stream of a BoneAnimation file, segment by segment. A header's low byte holds the
// frames (bits 0 to 6) and the constant flag (bit 7), its high byte the words to the next header.
class ClipStream {
public:
    // One value for all its frames.
    ClipStream& constant(uint16_t frames, int16_t value) {
        m_words.push_back(static_cast<uint16_t>(frames | 0x80 | (2 << 8)));
        m_words.push_back(static_cast<uint16_t>(value));
        return *this;
    }
    // One value per frame, at most 127 of them.
    ClipStream& varying(std::initializer_list<int16_t> values) { return varying(std::vector<int16_t>(values)); }
    ClipStream& varying(const std::vector<int16_t>& values) {
        const auto n = static_cast<uint16_t>(values.size());
        m_words.push_back(static_cast<uint16_t>(n | ((n + 1) << 8)));
        for (int16_t v : values) m_words.push_back(static_cast<uint16_t>(v));
        return *this;
    }
    // Words as they stand, to break the encoding.
    ClipStream& words(std::initializer_list<uint16_t> words) {
        m_words.insert(m_words.end(), words);
        return *this;
    }
    const std::vector<uint16_t>& get() const { return m_words; }

private:
    std::vector<uint16_t> m_words;
};

// The seven streams of a bone: rotation x, y, z, w and position x, y, z.
using ClipTrack = std::array<ClipStream, 7>;

// A still bone: the rotation (0, 0, 0, 1) and the position (0, 0, 0), as constant segments of `frames` frames
// at precision P (w is 2^P - 1).
inline ClipTrack stillTrack(uint16_t frames, int16_t one) {
    ClipTrack track;
    for (int s = 0; s < 7; ++s) track[s].constant(frames, s == 3 ? one : 0);
    return track;
}

// The bytes of a BoneAnimation file (little-endian, no padding), laid down field by field so that a test can
// break the format anywhere.
class BoneAnimationFileBytes {
public:
    BoneAnimationFileBytes& u8(uint8_t v) { return put(&v, sizeof v); }
    BoneAnimationFileBytes& u16(uint16_t v) { return put(&v, sizeof v); }
    BoneAnimationFileBytes& u32(uint32_t v) { return put(&v, sizeof v); }
    BoneAnimationFileBytes& raw(const std::string& bytes) {
        m_bytes += bytes;
        return *this;
    }
    // The length with the zero byte, the name and the zero byte.
    BoneAnimationFileBytes& name(const std::string& text) {
        u16(static_cast<uint16_t>(text.size() + 1));
        return raw(text).raw(std::string(1, '\0'));
    }
    // Version 3, the bone names, the frame count and the precision.
    BoneAnimationFileBytes& header(std::initializer_list<std::string> names, uint32_t frames, uint8_t precision) {
        u32(3).u16(static_cast<uint16_t>(names.size()));
        for (const std::string& n : names) name(n);
        return u32(frames).u8(precision);
    }
    // A bone block whose total is the sum of its streams' words.
    BoneAnimationFileBytes& track(const ClipTrack& streams) {
        uint32_t total = 0;
        for (const ClipStream& s : streams) total += static_cast<uint32_t>(s.get().size());
        return track(static_cast<uint16_t>(total), streams);
    }
    // The same with a total of the test's choosing.
    BoneAnimationFileBytes& track(uint16_t total, const ClipTrack& streams) {
        u16(total);
        for (const ClipStream& s : streams) {
            u16(static_cast<uint16_t>(s.get().size()));
            for (uint16_t w : s.get()) u16(w);
        }
        return *this;
    }
    const std::string& bytes() const { return m_bytes; }

private:
    BoneAnimationFileBytes& put(const void* value, size_t size) {
        m_bytes.append(static_cast<const char*>(value), size);
        return *this;
    }
    std::string m_bytes;
};

}  // namespace vdtest
