#include "AI/AILandingZoneManager.h"

#include <algorithm>
#include <cmath>

#include "Engine/Io/ConsoleVectors.h"

namespace kesk::vd::ai {

namespace {

constexpr const char* c_directionNames[] = {"LZXMin", "LZZMin", "LZXMax", "LZZMax", "LZUndefined"};

}  // namespace

LandingZoneDirection parseLandingZoneDirection(const std::string& word) {
    for (int32_t i = 0; i < LZUndefined; ++i)
        if (word == c_directionNames[i]) return LandingZoneDirection(i);
    return LZUndefined;
}

const char* landingZoneDirectionName(LandingZoneDirection direction) {
    return direction >= LZXMin && direction <= LZUndefined ? c_directionNames[direction] : "";
}

AILandingZone::AILandingZone(std::string name, int32_t index, const orn2::Vec2& a, const orn2::Vec2& b,
                             LandingZoneDirection beach)
    : m_minCorner(std::min(a.x, b.x), std::min(a.y, b.y)),
      m_maxCorner(std::max(a.x, b.x), std::max(a.y, b.y)),
      m_beachDirection(beach),
      m_name(std::move(name)),
      m_index(index) {}

float AILandingZone::distanceToPosition(const orn2::Vec3& position) const {
    const float dx = std::max({0.0f, m_minCorner.x - position.x, position.x - m_maxCorner.x});
    const float dz = std::max({0.0f, m_minCorner.y - position.z, position.z - m_maxCorner.y});
    return std::sqrt(dx * dx + dz * dz);
}

bool AILandingZone::getBeachPoint(int32_t, orn2::Vec2&) const { return false; }

bool AILandingZone::getRandomLandingPoint(int32_t, orn2::Vec2&, float) const { return false; }

AILandingZoneManager::AILandingZoneManager() { aiLandingZoneManager = this; }

AILandingZoneManager::~AILandingZoneManager() {
    if (aiLandingZoneManager == this) aiLandingZoneManager = nullptr;
}

void AILandingZoneManager::createLandingZone(const std::string& name, const orn2::Vec2& a, const orn2::Vec2& b,
                                             LandingZoneDirection beach) {
    m_zones.push_back(std::make_unique<AILandingZone>(name, static_cast<int32_t>(m_zones.size()), a, b, beach));
    AILandingZone& made = *m_zones.back();
    m_byName.emplace(name, &made);
    m_active = &made;
}

std::string AILandingZoneManager::setActiveZone(const std::string& name) {
    m_active = findZone(name);
    return getActiveZoneName();
}

std::string AILandingZoneManager::getActiveZoneName() const {
    return m_active ? m_active->getName() : std::string(c_noActiveZone);
}

AILandingZone* AILandingZoneManager::findZone(const std::string& name) const {
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

AILandingZone* AILandingZoneManager::getZone(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_zones.size() ? m_zones[index].get() : nullptr;
}

std::string AILandingZoneManager::listZones() const {
    std::string out;
    for (const auto& zone : m_zones) {
        out += zone->getName();
        for (const orn2::Vec2& corner : {zone->getMinCorner(), zone->getMaxCorner()}) {
            out += ' ';
            orn2::ConsoleValueIo<orn2::Vec2>::write(out, corner);
        }
        out += ' ';
        orn2::consolevalue::write(out, static_cast<int32_t>(zone->getBeachDirection()));
        out += '\n';
    }
    return out;
}

void AILandingZoneManager::clear() {
    m_active = nullptr;
    m_byName.clear();
    m_zones.clear();
}

}  // namespace kesk::vd::ai
