#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "Engine/Core/Vec3.h"
#include "VDMainNewRend/NoCaseLess.h"

namespace kesk::vd {

// Values the console keeps only for a game client: the dedicated server stores them and never reads them.
class ClientSettings {
public:
    ClientSettings();

    float getEngineSpeed() const { return m_engineSpeed; }
    void setEngineSpeed(float speed) { m_engineSpeed = speed; }
    float getIntensityScale() const { return m_intensityScale; }
    void setIntensityScale(float scale) { m_intensityScale = scale; }
    bool getShowNetworkInfo() const { return m_showNetworkInfo; }
    void setShowNetworkInfo(bool on) { m_showNetworkInfo = on; }
    bool getMouseLook() const { return m_mouseLook; }
    void setMouseLook(bool on) { m_mouseLook = on; }
    bool getAiPathfindingDebuggingActive() const { return m_aiPathfindingDebuggingActive; }
    void setAiPathfindingDebuggingActive(bool on) { m_aiPathfindingDebuggingActive = on; }
    bool getAiSensingDebuggingActive() const { return m_aiSensingDebuggingActive; }
    void setAiSensingDebuggingActive(bool on) { m_aiSensingDebuggingActive = on; }

    // Team numbers below 1 count as 1, above 2 as 2.
    void setBeforeSpawnCameraPosition(int32_t team, const orn2::Vec3& position);
    orn2::Vec3 getBeforeSpawnCameraPosition(int32_t team) const;
    // A key already present keeps its first path; keys match without regard to case.
    void setIntroMoviePath(const std::string& key, const std::string& path);
    // Empty for a key never set.
    std::string getIntroMoviePath(const std::string& key) const;

private:
    float m_engineSpeed = 1.0f;
    float m_intensityScale = 1.0f;
    bool m_showNetworkInfo = true;
    bool m_mouseLook = true;
    bool m_aiPathfindingDebuggingActive = false;
    bool m_aiSensingDebuggingActive = false;
    // Where the camera of a player of team 1 and of team 2 waits before the first spawn.
    orn2::Vec3 m_beforeSpawnCameraPositions[2];
    std::map<std::string, std::string, NoCaseLess> m_introMoviePaths;
};

}  // namespace kesk::vd
