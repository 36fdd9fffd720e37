/*
 * Pairs a list of names, indexed by id, with a map from name to id; addBone extends both together,
 * so an id taken from the map always fits the list.
 */
#include "Engine/Animation/BoneNameTable.h"

#include <algorithm>

#include "Engine/Core/StringUtils.h"

namespace kesk::orn2::animationTools {

BoneNameTable* BoneNameTable::getInstance() {
    static BoneNameTable table;
    return &table;
}

int16_t BoneNameTable::addBone(const std::string& name) {
    if (const auto found = m_ids.find(name); found != m_ids.end()) return found->second;
    // Tested before the cast: with 32767 names the next id is 32767, the largest int16_t, while
    // one more would turn negative.
    if (getNameCount() >= c_maxNames) return -1;
    const auto id = static_cast<int16_t>(m_names.size());
    m_names.push_back(name);
    m_ids.emplace(name, id);
    return id;
}

int32_t BoneNameTable::findBone(const std::string& name) const {
    const auto found = m_ids.find(name);
    return found == m_ids.end() ? -1 : found->second;
}

const std::string& BoneNameTable::getBoneName(int16_t id) const {
    if (id < 0 || id >= getNameCount()) return m_invalidName;
    return m_names[static_cast<size_t>(id)];
}

std::string boneNameFromFile(const char* bytes, size_t length) {
    std::string name(bytes, length);
    while (name.size() > 1 && name.back() == ' ') name.pop_back();
    makeLowerCase(name);
    return name;
}

// Letters keep their case here, as the table's lookup ignores it.
std::string boneNameFromCommand(std::string name) {
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

}  // namespace kesk::orn2::animationTools
