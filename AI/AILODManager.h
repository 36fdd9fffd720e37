#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "AI/Bot.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/IAIPlayerWatch.h"

namespace kesk::vd::ai {

class IBotManager;

// The bots' level-of-detail manager: each AI frame, after the bot manager's turn, it gives every bot the level of
// detail its distance from the human players earns, so bots nobody watches think and act less often.
//
// The rule (ours; nothing else gives one): a bot at most the basic distance from the nearest human player's
// camera is at full detail, at most the basic distance times the distance factor at medium, farther at light.
// A human player's camera is where the object the player controls is, or the player's camera object while the
// player controls none; a player with neither, and every AI player, is no camera. With no camera at all every
// bot is light. While disabled, every bot is full. A bot that is deactivated or controls nothing keeps its level.
//
// At most one exists: "aiSettings.createLODManager" makes it, and it lives as long as the AI module, through
// "AI.kill" (which empties its lists and enables it again) and "AI.reset". It keeps the human players it has met
// in the game's player list, which the game tells it of when it removes one.
class AILODManager final : public orn2::world::IAIPlayerWatch {
public:
    AILODManager(float basicDistance, float distanceFactor);
    ~AILODManager();
    AILODManager(const AILODManager&) = delete;
    AILODManager& operator=(const AILODManager&) = delete;

    // Makes the one manager: "LODManager created.", or "LODManager already created." changing nothing.
    static std::string create(float basicDistance, float distanceFactor);
    // The AI module's end.
    static void destroy();

    bool lodEnable(bool enabled) {
        m_enabled = enabled;
        return enabled;
    }
    bool isLodEnabled() const { return m_enabled; }
    void setBasicLODDistance(float distance) { m_basicDistance = distance; }
    float getBasicLODDistance() const { return m_basicDistance; }
    float getCreatedBasicDistance() const { return m_createdBasicDistance; }
    float getDistanceFactor() const { return m_distanceFactor; }
    // A new view distance d for the bots: a basic distance above d comes down to d; one below both d and the
    // created-with distance goes up to the smaller of them.
    void fitToViewDistance(float viewDistance);

    // Camera positions axis by axis, so that the search for the nearest tests four cameras at a time.
    struct CameraSet {
        std::vector<float> x, y, z;
        void clear() {
            x.clear();
            y.clear();
            z.clear();
        }
        void add(const orn2::Vec3& at) {
            x.push_back(at.x);
            y.push_back(at.y);
            z.push_back(at.z);
        }
        size_t size() const { return x.size(); }
    };

    // The level a bot earns at that squared distance from its nearest camera.
    BotLodLevel levelAt(float squaredDistance) const;
    // The frame's step over the bot manager's bots.
    void update(const IBotManager& bots);
    // The level a bot at the position earns from the nearest of the cameras.
    BotLodLevel levelFor(const orn2::Vec3& position, const CameraSet& cameras) const;
    // The same from a plain array of camera positions.
    BotLodLevel levelFor(const orn2::Vec3& position, const orn2::Vec3* cameras, size_t cameraCount) const;

    void forgetPlayer(orn2::world::IPlayer* player) override;
    // "AI.kill": the lists empty, the manager enabled again; the distances stay.
    void clear();
    size_t getPlayerCount() const { return m_players.size(); }

private:
    void meetPlayers();

    float m_basicDistance;
    float m_createdBasicDistance;
    float m_distanceFactor;
    bool m_enabled = true;
    std::vector<orn2::world::IPlayer*> m_players;
    static constexpr size_t c_unmet = ~size_t(0);
    // The size of the game's player list when its players were last met; c_unmet after a player was forgotten.
    size_t m_metListSize = c_unmet;
    // Reused each frame: no allocation once they have grown to the frame's numbers.
    CameraSet m_cameras;
};

// Set while the manager exists.
inline AILODManager* aiLodManager = nullptr;

}  // namespace kesk::vd::ai
