#pragma once
#include <cstdint>
#include <vector>

#include "Engine/World/IAIMain.h"

namespace kesk::vd::ai {

// The AI main object as far as the game needs one: it keeps the bots' players and the AI's clock. Bots have no
// behaviour of their own yet, so its step decides nothing.
class AIMain final : public orn2::world::IAIMain {
public:
    // A bot sees as far as a player's view reaches by default.
    static constexpr float c_defaultViewDistance = 1000.0f;

    AIMain();
    ~AIMain() override;
    AIMain(const AIMain&) = delete;
    AIMain& operator=(const AIMain&) = delete;

    void objectMoved(orn2::IBase*) override {}
    bool isInitialized() override { return true; }
    void advanceTime(float tickTime) override;
    bool update() override { return true; }
    void addPlayer(orn2::world::IPlayer* player) override;
    void removePlayer(orn2::world::IPlayer* player) override;
    float getViewDistance() override { return m_viewDistance; }
    int32_t chooseSpawnGroup(int32_t) override { return 0; }

    const std::vector<orn2::world::IPlayer*>& getPlayers() const { return m_players; }
    double getGameTime() const { return m_gameTime; }
    float getFrameTime() const { return m_frameTime; }

private:
    std::vector<orn2::world::IPlayer*> m_players;
    double m_gameTime = 0.0;
    float m_frameTime = 0.0f;
    float m_viewDistance = c_defaultViewDistance;
};

}  // namespace kesk::vd::ai
