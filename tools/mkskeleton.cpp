// mkskeleton: writes the sample mod's soldier skeleton (a Skeleton file of version 1).
//
//   mkskeleton FILE
//
// A small standing figure about 1.8 high: a root at the pelvis, the pelvis, two spine bones, the neck and head,
// and on each side an arm hanging from the shoulder and a leg down to the knee, every bone placed relative to its
// parent. The AI aims its shots at a soldier's bones, so every bone lies inside the sample soldier's body (a box
// 0.6 wide, 1.8 high and 0.6 deep) and half a metre or more above the ground, where a shot skimming uneven ground
// still meets the body: the figure has no feet. The figure is drawn upright (y up, z forward); the
// soldier poses a skeleton under a quarter turn about x that takes the skeleton's y forward and its z down, so the
// root carries the opposite turn, and every other bone the identity axes. Parents come before their bones, as the
// format asks. The folders above the file are made.
// Exit status: 0 written, 1 failed, 2 bad arguments.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

constexpr uint32_t c_version = 1;
constexpr uint16_t c_noParent = 0xFFFF;

struct Bone {
    const char* name;
    uint16_t parent;
    float x;
    float y;
    float z;
};

// Indexes into this table are the parents. The root's place is above the feet.
constexpr Bone c_bones[] = {
    {"Bip01", c_noParent, 0.0f, 0.95f, 0.0f},
    {"Bip01 Pelvis", 0, 0.0f, 0.0f, 0.0f},
    {"Bip01 Spine", 1, 0.0f, 0.1f, 0.0f},
    {"Bip01 Spine1", 2, 0.0f, 0.25f, 0.0f},
    {"Bip01 Neck", 3, 0.0f, 0.3f, 0.0f},
    {"Bip01 Head", 4, 0.0f, 0.12f, 0.0f},
    {"Bip01 L Clavicle", 4, -0.05f, 0.0f, 0.0f},
    {"Bip01 L UpperArm", 6, -0.15f, 0.0f, 0.0f},
    {"Bip01 L Forearm", 7, 0.0f, -0.28f, 0.0f},
    {"Bip01 L Hand", 8, 0.0f, -0.25f, 0.0f},
    {"Bip01 R Clavicle", 4, 0.05f, 0.0f, 0.0f},
    {"Bip01 R UpperArm", 10, 0.15f, 0.0f, 0.0f},
    {"Bip01 R Forearm", 11, 0.0f, -0.28f, 0.0f},
    {"Bip01 R Hand", 12, 0.0f, -0.25f, 0.0f},
    {"Bip01 L Thigh", 1, -0.1f, -0.05f, 0.0f},
    {"Bip01 L Calf", 14, 0.0f, -0.4f, 0.0f},
    {"Bip01 R Thigh", 1, 0.1f, -0.05f, 0.0f},
    {"Bip01 R Calf", 16, 0.0f, -0.4f, 0.0f},
};

void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putFloat(std::string& out, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    put32(out, bits);
}

std::string encode() {
    std::string out;
    put32(out, c_version);
    put32(out, static_cast<uint32_t>(std::size(c_bones)));
    for (const Bone& bone : c_bones) {
        const std::string name = bone.name;
        // The length counts the zero byte that ends the name.
        put16(out, static_cast<uint32_t>(name.size() + 1));
        out += name;
        out += '\0';
        put16(out, bone.parent);
        // The local transform column by column: for x, y and z in turn, that component of the three axes and
        // of the position. The root's axes are x, -z and y, and its place (x, y, z) is (x, z, -y) in the
        // skeleton's space, which the soldier's quarter turn brings back upright.
        const bool root = bone.parent == c_noParent;
        const float rows[3][4] = {{1.0f, 0.0f, 0.0f, bone.x},
                                  {0.0f, root ? 0.0f : 1.0f, root ? 1.0f : 0.0f, root ? bone.z : bone.y},
                                  {0.0f, root ? -1.0f : 0.0f, root ? 0.0f : 1.0f, root ? -bone.y : bone.z}};
        for (const auto& row : rows)
            for (float v : row) putFloat(out, v);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: mkskeleton FILE\n";
        return 2;
    }
    const std::filesystem::path file = argv[1];
    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::string bytes = encode();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cerr << "mkskeleton: cannot write " << file.string() << "\n";
        return 1;
    }
    return 0;
}
