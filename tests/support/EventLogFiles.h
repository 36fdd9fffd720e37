#pragma once
// The event log a server wrote below its installation, and a file's bytes as they stand.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vdtest {

inline std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The first "ev_" file of the sample mod's log folder; empty when there is none.
inline std::filesystem::path eventLogOf(const std::filesystem::path& installRoot) {
    const std::filesystem::path folder = installRoot / "mods/vd2740/logs";
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind("ev_", 0) == 0) return entry.path();
    return std::filesystem::path();
}

}  // namespace vdtest
