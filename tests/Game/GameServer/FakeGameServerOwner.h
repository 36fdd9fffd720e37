/*
 * Stands in for the game server's owner with no engine behind it. Notices, event log entries and
 * accepted level moves go to three separate lists, each in call order; nothing here empties them,
 * so a test that compares a whole list clears it first, as the priority test does with heard. Most
 * queries read a public field at the moment of the call, so a test can change an answer between
 * two frames.
 */
#pragma once
// An owner of the game server for tests: it records what the game server tells it, one line per notice, and
// answers with the values a test sets.
#include <cstdio>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "Game/GameServer/IGameServerOwner.h"

namespace vdtest {

struct FakeGameServerOwner : kesk::vd::IGameServerOwner {
    std::vector<std::string> heard;
    std::list<kesk::vd::MapListEntry> maps;
    std::vector<std::string> welcomeLines;
    // Order can matter: in the join test's cases {7, 5} lets 5 pass at check level 2 but not at
    // level 1.
    std::list<unsigned> levelCrcs;
    int32_t contentCheck = 0;
    bool dedicated = true;
    bool priorityDaemon = false;
    float viewDistance = 1.0f;
    bool playerKeys = false;
    // Run when the daemon is asked for priority.
    void (*onPriorityRequest)() = nullptr;

    void onGameInitialised() override { heard.push_back("initialised"); }
    void onMaxNameTagDistanceChanged() override { heard.push_back("nameTags"); }
    void onRemoteAdminChanged(bool enabled, const std::string& password) override {
        // An empty password still leaves the blank at the end, as in "admin off ".
        heard.push_back(std::string(enabled ? "admin on " : "admin off ") + password);
    }
    void onBanListChanged(kesk::orn2::io::INetServer*) override { heard.push_back("banList"); }
    void onMessageToAll(const std::string& senderName, const std::string& text) override {
        // Without a sender the separator goes too: "message hi" against "message Bob : hi".
        heard.push_back("message " + (senderName.empty() ? text : senderName + " : " + text));
    }
    bool isPriorityDaemonEnabled() const override { return priorityDaemon; }
    void requestPriority() override {
        heard.push_back("priority");
        // The notice is recorded first, so the hook already finds "priority" in the list; with no
        // hook set the request is only recorded.
        if (onPriorityRequest) onPriorityRequest();
    }
    void onServerStarted() override { heard.push_back("started"); }
    std::string getModPath() const override { return "mods/vd2740"; }
    void describeServer(std::string& modName, std::string& baseGameName, std::string& mapId,
                        std::string& serverName) const override {
        modName = "vd2740";
        baseGameName = "vd2740";
        mapId = "sample1";
        serverName = "test server";
    }
    int32_t getServerContentCheck() const override { return contentCheck; }
    bool isDedicatedServer() const override { return dedicated; }
    std::list<unsigned> getLevelContentCrcs() const override { return levelCrcs; }
    std::vector<std::string> getWelcomeLines() const override { return welcomeLines; }
    // Hands out the list itself, not a copy, so a caller holding the reference sees later changes
    // to it.
    const std::list<kesk::vd::MapListEntry>& getMapEntries() const override { return maps; }
    float getViewDistance() const override { return viewDistance; }
    // None: the game server keeps its own.
    std::optional<kesk::vd::ClientLimits> clientLimits;
    std::optional<kesk::vd::ClientLimits> getClientLimits() const override { return clientLimits; }
    bool listsPlayerKeys() const override { return playerKeys; }
    kesk::orn2::Vec3 getBeforeSpawnCameraPosition(int32_t team) const override {
        // The team number becomes x, so the position shows which team was asked for: team 2 gives
        // (2, 100, 0).
        return kesk::orn2::Vec3(float(team), 100.0f, 0.0f);
    }
    bool isServerHitIndication() const override { return hitIndication; }
    bool isEventLogOpen() const override { return eventLogOpen; }
    // One line per entry: the name, the player id and each parameter as name=value.
    void logEvent(const std::string& name, int32_t playerId,
                  const std::vector<kesk::vd::GameLogParam>& params) override {
        std::string line = name + " " + std::to_string(playerId);
        for (const kesk::vd::GameLogParam& p : params) {
            line += " " + p.name + "=";
            // A position wins over both text and number, whatever isText says.
            if (p.position)
                line += formatPosition(*p.position);
            else
                line += p.isText ? p.text : std::to_string(p.number);
        }
        events.push_back(line);
    }
    static std::string formatPosition(const kesk::orn2::Vec3& v) {
        char text[64];
        // %g keeps six significant digits and drops trailing zeros, so 1, 2.5, 0 gives
        // "(1,2.5,0)". Three numbers at their longest still fit the 64 characters.
        std::snprintf(text, sizeof text, "(%g,%g,%g)", v.x, v.y, v.z);
        return text;
    }
    bool eventLogOpen = true;
    bool hitIndication = false;
    std::vector<std::string> events;
    bool internet = false;
    bool isInternetServer() const override { return internet; }
    // The levels moved to, as "level mode mod"; a level named "refused" is refused.
    std::vector<std::string> levelsMovedTo;
    bool moveToLevel(const kesk::vd::MapListEntry& entry) override {
        // Returns before the line is recorded, so levelsMovedTo holds accepted moves only.
        if (entry.level == "refused") return false;
        levelsMovedTo.push_back(entry.level + " " + std::to_string(entry.gamePlayMode) + " " + entry.mod);
        return true;
    }
};

}  // namespace vdtest
