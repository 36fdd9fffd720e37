/*
 * Holds the parts of the client settings that need more than a plain store: positions per team and
 * the intro movie table.
 */
#include "VDMainNewRend/ClientSettings.h"

namespace kesk::vd {

namespace {

// Clamps to the two array slots: -3 gives 0 and 7 gives 1.
size_t teamSlot(int32_t team) { return team <= 1 ? 0 : 1; }

}  // namespace

ClientSettings::ClientSettings() {
    for (orn2::Vec3& position : m_beforeSpawnCameraPositions) position = orn2::Vec3(150.0f, 10.0f, 150.0f);
}

void ClientSettings::setBeforeSpawnCameraPosition(int32_t team, const orn2::Vec3& position) {
    m_beforeSpawnCameraPositions[teamSlot(team)] = position;
}

orn2::Vec3 ClientSettings::getBeforeSpawnCameraPosition(int32_t team) const {
    return m_beforeSpawnCameraPositions[teamSlot(team)];
}

void ClientSettings::setIntroMoviePath(const std::string& key, const std::string& path) {
    // `emplace` leaves an existing entry alone, where `operator[]` would replace its path.
    m_introMoviePaths.emplace(key, path);
}

std::string ClientSettings::getIntroMoviePath(const std::string& key) const {
    const auto found = m_introMoviePaths.find(key);
    return found == m_introMoviePaths.end() ? std::string() : found->second;
}

}  // namespace kesk::vd
