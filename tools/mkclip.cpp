// mkclip: writes the sample mod's bone animation clips (BoneAnimation files of version 3) into a folder.
//
//   mkclip FOLDER
//
// Each clip poses a small soldier-like set of bones over a few frames. Every stream is quantised to 16-bit words
// and cut into segments: a run of equal values becomes one constant segment, anything else segments of one word
// per frame, neither longer than 127 frames.
// Exit status: 0 written, 1 failed, 2 bad arguments.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t c_version = 3;
constexpr uint32_t c_maxSegmentFrames = 127;

struct Pose {
    float rotation[4];  // x, y, z, w
    float position[3];
};

struct Bone {
    std::string name;
    std::vector<Pose> frames;
};

struct Clip {
    std::string file;
    uint8_t precision;
    std::vector<Bone> bones;
};

void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

uint16_t quantise(float value, uint8_t precision) {
    const double scale = static_cast<double>((uint32_t{1} << precision) - 1);
    long q = std::lround(static_cast<double>(value) * scale);
    if (q > 32767) q = 32767;
    if (q < -32768) q = -32768;
    return static_cast<uint16_t>(static_cast<int16_t>(q));
}

// A header's low byte holds the frames (bits 0 to 6) and the constant flag (bit 7), its high byte the words to
// the next header.
std::vector<uint16_t> encodeStream(const std::vector<uint16_t>& values) {
    std::vector<uint16_t> words;
    size_t i = 0;
    while (i < values.size()) {
        size_t run = 1;
        while (i + run < values.size() && run < c_maxSegmentFrames && values[i + run] == values[i]) ++run;
        if (run >= 2 || values.size() == 1) {
            words.push_back(static_cast<uint16_t>(run | 0x80 | (2u << 8)));
            words.push_back(values[i]);
            i += run;
            continue;
        }
        // A varying segment runs until two equal values in a row begin a constant one.
        size_t n = 1;
        while (i + n < values.size() && n < c_maxSegmentFrames &&
               !(i + n + 1 < values.size() && values[i + n] == values[i + n + 1]))
            ++n;
        words.push_back(static_cast<uint16_t>(n | ((n + 1) << 8)));
        for (size_t k = 0; k < n; ++k) words.push_back(values[i + k]);
        i += n;
    }
    return words;
}

std::string encode(const Clip& clip) {
    std::string out;
    put32(out, c_version);
    put16(out, static_cast<uint32_t>(clip.bones.size()));
    for (const Bone& bone : clip.bones) {
        put16(out, static_cast<uint32_t>(bone.name.size() + 1));
        out += bone.name;
        out += '\0';
    }
    const size_t frames = clip.bones.empty() ? 0 : clip.bones.front().frames.size();
    put32(out, static_cast<uint32_t>(frames));
    out += static_cast<char>(clip.precision);
    for (const Bone& bone : clip.bones) {
        std::vector<std::vector<uint16_t>> streams;
        for (int s = 0; s < 7; ++s) {
            std::vector<uint16_t> values;
            for (const Pose& pose : bone.frames)
                values.push_back(quantise(s < 4 ? pose.rotation[s] : pose.position[s - 4], clip.precision));
            streams.push_back(encodeStream(values));
        }
        size_t total = 0;
        for (const auto& stream : streams) total += stream.size();
        put16(out, static_cast<uint32_t>(total));
        for (const auto& stream : streams) {
            put16(out, static_cast<uint32_t>(stream.size()));
            for (uint16_t word : stream) put16(out, word);
        }
    }
    return out;
}

// A turn about one axis by the angle in degrees, as a unit quaternion.
Pose turn(int axis, float degrees, float x, float y, float z) {
    const float half = degrees * 3.14159265f / 360.0f;
    Pose pose{{0.0f, 0.0f, 0.0f, std::cos(half)}, {x, y, z}};
    pose.rotation[axis] = std::sin(half);
    return pose;
}

// Root and legs hold still; the spine and the arm swing through the frames, the spine by `sway` degrees.
Clip soldierClip(const std::string& file, uint32_t frames, float sway, float swing) {
    Clip clip{file, 13, {}};
    const char* names[] = {"root", "spine", "head", "arm_r", "leg_l", "leg_r"};
    for (const char* name : names) clip.bones.push_back({name, {}});
    for (uint32_t f = 0; f < frames; ++f) {
        const float phase = std::sin(6.2831853f * static_cast<float>(f) / static_cast<float>(frames));
        clip.bones[0].frames.push_back(turn(1, 0.0f, 0.0f, 0.9f, 0.0f));
        clip.bones[1].frames.push_back(turn(0, sway * phase, 0.0f, 0.2f, 0.0f));
        clip.bones[2].frames.push_back(turn(1, 0.5f * sway * phase, 0.0f, 0.3f, 0.0f));
        clip.bones[3].frames.push_back(turn(2, swing * phase, 0.25f, 0.25f, 0.0f));
        clip.bones[4].frames.push_back(turn(0, 0.0f, -0.1f, -0.4f, 0.0f));
        clip.bones[5].frames.push_back(turn(0, 0.0f, 0.1f, -0.4f, 0.0f));
    }
    return clip;
}

// The body goes down from standing to a crouch (`down`) or back up: the root drops from 0.9 to 0.55 over the
// frames while the legs bend under it.
Clip crouchClip(const std::string& file, uint32_t frames, bool down) {
    Clip clip{file, 13, {}};
    const char* names[] = {"root", "spine", "head", "arm_r", "leg_l", "leg_r"};
    for (const char* name : names) clip.bones.push_back({name, {}});
    for (uint32_t f = 0; f < frames; ++f) {
        const float t = frames > 1 ? static_cast<float>(f) / static_cast<float>(frames - 1) : 1.0f;
        const float low = down ? t : 1.0f - t;
        clip.bones[0].frames.push_back(turn(1, 0.0f, 0.0f, 0.9f - 0.35f * low, 0.0f));
        clip.bones[1].frames.push_back(turn(0, 15.0f * low, 0.0f, 0.2f, 0.0f));
        clip.bones[2].frames.push_back(turn(0, -10.0f * low, 0.0f, 0.3f, 0.0f));
        clip.bones[3].frames.push_back(turn(2, 0.0f, 0.25f, 0.25f, 0.0f));
        clip.bones[4].frames.push_back(turn(0, -60.0f * low, -0.1f, -0.4f, 0.0f));
        clip.bones[5].frames.push_back(turn(0, -60.0f * low, 0.1f, -0.4f, 0.0f));
    }
    return clip;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: mkclip FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const Clip clips[] = {
        soldierClip("lb_stand.baf", 30, 2.0f, 4.0f),
        soldierClip("ub_fire.baf", 8, 6.0f, 25.0f),
        soldierClip("ub_fire1p.baf", 8, 0.0f, 30.0f),
        soldierClip("idle_look.baf", 45, 10.0f, 0.0f),
        crouchClip("lb_standtocrouch.baf", 10, true),
        crouchClip("lb_crouchtostand.baf", 10, false),
    };
    for (const Clip& clip : clips) {
        std::ofstream out(folder / clip.file, std::ios::binary | std::ios::trunc);
        const std::string bytes = encode(clip);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::cerr << "mkclip: cannot write " << (folder / clip.file).string() << "\n";
            return 1;
        }
    }
    return 0;
}
