#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/AILandingZone.h"

namespace kesk::vd::ai {

// The AI's landing zones: a list in creation order (a zone's index is its place in it), a map from name to zone
// (names compared exactly; a second zone of a name already held is listed but stays out of the map), and the one
// active zone that the corner and beach commands edit. Made with the AI module and never replaced: "AI.kill" and
// "AI.reset" only empty it.
class AILandingZoneManager {
public:
    static constexpr const char* c_noActiveZone = "No valid zone is active";

    AILandingZoneManager();
    virtual ~AILandingZoneManager();
    AILandingZoneManager(const AILandingZoneManager&) = delete;
    AILandingZoneManager& operator=(const AILandingZoneManager&) = delete;

    // Appended with the next index, made active (also when its name was taken), and named in the map when new.
    void createLandingZone(const std::string& name, const orn2::Vec2& a, const orn2::Vec2& b,
                           LandingZoneDirection beach);
    // The zone the map holds under the name becomes active and its name is answered; for an unknown name none is
    // active and the answer is c_noActiveZone.
    std::string setActiveZone(const std::string& name);
    std::string getActiveZoneName() const;
    AILandingZone* getActiveZone() const { return m_active; }
    // The zone first made under the name, or null.
    AILandingZone* findZone(const std::string& name) const;
    AILandingZone* getZone(int32_t index) const;
    // One of the named zones (those the map holds) contains the position, on the ground plane.
    bool isInLandingZone(const orn2::Vec3& position) const;
    size_t getZoneCount() const { return m_zones.size(); }
    // One line per zone in creation order: "<name> <minX>/<minZ> <maxX>/<maxZ> <beach direction number>".
    std::string listZones() const;
    virtual void clear();

private:
    std::vector<std::unique_ptr<AILandingZone>> m_zones;
    std::map<std::string, AILandingZone*> m_byName;
    AILandingZone* m_active = nullptr;
};

// Set while the manager exists.
inline AILandingZoneManager* aiLandingZoneManager = nullptr;

}  // namespace kesk::vd::ai
