#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Core/StringUtils.h"

namespace kesk::orn2::animationTools {

// The process-wide numbering of bone names: a bone's id is the position at which its name was first added, so
// skeletons, bone animations and the code that binds bones by name all mean the same bone by one id. Names
// compare without regard to case; the file readers trim and lower them before adding. The table only grows.
class BoneNameTable {
public:
    // Ids are signed 16-bit: this many names at most.
    static constexpr int32_t c_maxNames = 32768;

    // The process's table, made on the first call.
    static BoneNameTable* getInstance();

    // The id of the name, added at the end when it is new; -1 once the table is full, rather than an id that
    // wraps onto another bone.
    int16_t addBone(const std::string& name);
    // The id, or -1; never adds.
    int32_t findBone(const std::string& name) const;
    // The name as first added, or "Invalid bone name index" for an id outside the table.
    const std::string& getBoneName(int16_t id) const;
    int32_t getNameCount() const { return static_cast<int32_t>(m_names.size()); }

private:
    std::vector<std::string> m_names;
    // The same names by text, so that loading many files does not scan the list for each bone.
    std::unordered_map<std::string, int16_t, NoCaseHash, NoCaseEqual> m_ids;
    std::string m_invalidName = "Invalid bone name index";
};

// A bone name as the files store it, the bytes before its zero byte: trailing blanks go, but never the first
// character, and the letters are lowered.
std::string boneNameFromFile(const char* bytes, size_t length);

// A bone name as template commands write it, with '_' for each blank ("Bip01_R_Hand" names "Bip01 R Hand").
std::string boneNameFromCommand(std::string name);

}  // namespace kesk::orn2::animationTools
