#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/SkeletonFileBytes.h"

namespace vdtest {

// The bones a soldier's rules look up, root first, each the child of the pelvis but the pelvis itself.
inline const std::vector<std::string>& soldierBoneNames() {
    static const std::vector<std::string> names = {"Bip01", "Bip01 Pelvis", "Bip01 Spine", "Bip01 Head",
                                                   "Bip01 R Hand"};
    return names;
}

// The bytes of a soldier's skeleton file: the bones above (less the ones left out), then `extra` bones
// "Bip01 Extra n" in a chain below the last, each 0.1 above its parent.
inline std::string soldierSkeletonBytes(int32_t extra = 0, const std::vector<std::string>& leftOut = {}) {
    std::vector<std::string> names;
    for (const std::string& name : soldierBoneNames()) {
        bool skipped = false;
        for (const std::string& left : leftOut) skipped = skipped || left == name;
        if (!skipped) names.push_back(name);
    }
    for (int32_t i = 0; i < extra; ++i) names.push_back("Bip01 Extra " + std::to_string(i));
    SkeletonFileBytes bytes;
    bytes.u32(1).u32(static_cast<uint32_t>(names.size()));
    const size_t base = soldierBoneNames().size() - leftOut.size();
    for (size_t i = 0; i < names.size(); ++i) {
        uint16_t parent = 0xFFFF;
        if (i > 0) parent = static_cast<uint16_t>(i < base ? (i == 1 ? 0 : 1) : i - 1);
        bytes.bone(names[i], parent, {0.0f, 0.1f, 0.0f});
    }
    return bytes.bytes();
}

}  // namespace vdtest
