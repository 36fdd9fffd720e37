#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/World/Effects/EffectSettings.h"
#include "VDMainNewRend/NoCaseLess.h"

namespace kesk::vd {

// Values the console keeps only for a game client: the dedicated server stores them and reads none but the
// intensity scale, which the emitters' rates take.
class ClientSettings final : public orn2::world::IEffectSettings {
public:
    ClientSettings();

    float getEngineSpeed() const { return m_engineSpeed; }
    void setEngineSpeed(float speed) { m_engineSpeed = speed; }
    float getIntensityScale() const override { return m_intensityScale; }
    void setIntensityScale(float scale) { m_intensityScale = scale; }
    bool getShowNetworkInfo() const { return m_showNetworkInfo; }
    void setShowNetworkInfo(bool on) { m_showNetworkInfo = on; }
    bool getMouseLook() const { return m_mouseLook; }
    void setMouseLook(bool on) { m_mouseLook = on; }
    bool getAiPathfindingDebuggingActive() const { return m_aiPathfindingDebuggingActive; }
    void setAiPathfindingDebuggingActive(bool on) { m_aiPathfindingDebuggingActive = on; }
    bool getAiSensingDebuggingActive() const { return m_aiSensingDebuggingActive; }
    void setAiSensingDebuggingActive(bool on) { m_aiSensingDebuggingActive = on; }

    bool getUseHud() const { return m_useHud; }
    void setUseHud(bool on) { m_useHud = on; }
    bool getShowAIStats() const { return m_showAIStats; }
    void setShowAIStats(bool on) { m_showAIStats = on; }
    bool getDebugOutputOnlyToFile() const { return m_debugOutputOnlyToFile; }
    void setDebugOutputOnlyToFile(bool on) { m_debugOutputOnlyToFile = on; }
    // The team of this machine's own player.
    int32_t getTeam() const { return m_team; }
    void setTeam(int32_t team) { m_team = team; }
    // The menu scripts: main, in game and map.
    std::string getMenuMain() const { return m_menuMain; }
    void setMenuMain(const std::string& script) { m_menuMain = script; }
    std::string getMenuInGame() const { return m_menuInGame; }
    void setMenuInGame(const std::string& script) { m_menuInGame = script; }
    std::string getMenuMap() const { return m_menuMap; }
    void setMenuMap(const std::string& script) { m_menuMap = script; }

    // What a client asks of its next start: a server to join, a campaign or skirmish to go on with, an interface
    // to open.
    void joinServer(const std::string& address, bool internet) {
        m_joinAddress = address;
        m_joinRequested = true;
        m_joinInternet = internet;
    }
    const std::string& getJoinAddress() const { return m_joinAddress; }
    bool isJoinRequested() const { return m_joinRequested; }
    bool isJoinInternet() const { return m_joinInternet; }
    void continueCampaign(bool on, const std::string& profile, int32_t campaign, bool newCampaign) {
        m_continueCampaign = on;
        m_campaignProfile = profile;
        m_campaignNumber = campaign;
        m_newCampaign = newCampaign;
    }
    bool isContinueCampaign() const { return m_continueCampaign; }
    const std::string& getCampaignProfile() const { return m_campaignProfile; }
    int32_t getCampaignNumber() const { return m_campaignNumber; }
    bool isNewCampaign() const { return m_newCampaign; }
    void setContinueSkirmish(bool on) { m_continueSkirmish = on; }
    bool isContinueSkirmish() const { return m_continueSkirmish; }
    void setInterfaceToOpen(int32_t id) { m_interfaceToOpen = id; }
    int32_t getInterfaceToOpen() const { return m_interfaceToOpen; }

    // The ids of this machine's own players: a client adds them, a dedicated server never does.
    void addLocalPlayerId(int32_t id) { m_localPlayerIds.push_back(id); }
    const std::vector<int32_t>& getLocalPlayerIds() const { return m_localPlayerIds; }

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
    bool m_useHud = false;
    bool m_showAIStats = false;
    bool m_debugOutputOnlyToFile = false;
    int32_t m_team = 0;
    std::string m_menuMain;
    std::string m_menuInGame;
    std::string m_menuMap;
    std::string m_joinAddress;
    bool m_joinRequested = false;
    bool m_joinInternet = false;
    bool m_continueCampaign = false;
    std::string m_campaignProfile;
    int32_t m_campaignNumber = 0;
    bool m_newCampaign = false;
    bool m_continueSkirmish = false;
    int32_t m_interfaceToOpen = -1;
    std::vector<int32_t> m_localPlayerIds;
    // Where the camera of a player of team 1 and of team 2 waits before the first spawn.
    orn2::Vec3 m_beforeSpawnCameraPositions[2];
    std::map<std::string, std::string, NoCaseLess> m_introMoviePaths;
};

}  // namespace kesk::vd
