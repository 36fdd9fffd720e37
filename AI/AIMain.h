#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/IAITimer.h"
#include "Engine/World/IAIMain.h"

namespace kesk::vd::ai {

class AICollisionHandler;
class AIDebugRenderer;
class AIPathfinding;
class BotManager;
class PersonalityTableSet;
class SAI;
class VDEnvironment;

// The AI main object: the AI's clock, the shares of each frame's time that the AI and its parts may use, and the
// objects the AI runs with. "AI.init" makes it through the AI console, which owns it; "AI.kill" and "AI.reset"
// end it. The game runs its frame only once `init` has marked it initialised.
//
// `init` builds the bot manager, which takes `getBotManagerTime` each frame through its action, and `shutdown`
// builds a new one; `init` also builds the collision handler that hears the game's shots for the bots and follows
// theirs (fed before the bots each frame). It owns the path-finding service from its construction on, and
// `shutdown` replaces it by a fresh one. Each frame the level-of-detail manager, when a script has made one, grades
// the bots after their turn. Later work adds the strategic AI of each side (none yet: `getSAI` answers null, and
// each frame's time goes to the bots).
class AIMain final : public orn2::world::IAIMain, public IAITimer {
public:
    static constexpr double c_defaultAISystemQuotient = 0.2;
    static constexpr double c_defaultBotManagerQuotient = 0.875;
    static constexpr double c_defaultSAIQuotient = 0.125;
    static constexpr double c_defaultBotStatisticUpdateSpeed = 3.0;
    // The part of the AI's time its two big parts share; the rest is the frame's own upkeep.
    static constexpr double c_componentsShare = 0.95;

    AIMain();
    ~AIMain() override;
    AIMain(const AIMain&) = delete;
    AIMain& operator=(const AIMain&) = delete;

    // The AI main object behind the `IAIMain` pointer, or null.
    static AIMain* getInstance();

    // Makes the AI's view of the game world and the bot manager (once) and marks the AI initialised; the
    // argument is not used.
    std::string init(int32_t);
    // Sets the path-map geometry again from the settings' world map size, as the constructor does, ends the bot
    // manager with its bots for a new one, reset, and the path-finding service for a fresh one, reset, so the
    // scripts declare every map again. Later work rebuilds here the strategic AI of each side.
    void shutdown();

    // IAITimer
    float getTime() const override { return static_cast<float>(m_time); }
    float getFrameTime() const override { return m_frameTime; }
    double getWallClock() const override;

    // IAIMain
    // The information grid that would follow moving objects is not built: bots find objects through the
    // environment's queries.
    void objectMoved(orn2::IBase*) override {}
    // The AI template of that name gives the object its AI object; otherwise a weapon template of the name gives a
    // fire arm the AI's model of it (component IID_IAIWeaponModel).
    void attachAIData(orn2::world::IObject* owner, const std::string& aiTemplateName) override;
    bool isInitialized() override { return m_initialized; }
    void advanceTime(float tickTime) override;
    // The frame's step: the AI's time is the frame time times the AI system quotient, and the bots get 0.95 of it.
    bool update() override;
    void addPlayer(orn2::world::IPlayer* player) override;
    // A bot that still holds the player lets it go.
    void removePlayer(orn2::world::IPlayer* player) override;
    // The settings' values, or their defaults while no settings exist.
    float getViewDistance() override;
    int32_t getMaxNBots() override;
    // The bot manager's record count: the game fills the teams with bots while it is below the most bots.
    int32_t getBotCount() override;
    // A deactivated bot is reused for the player; otherwise, while the records are below the most bots, the
    // player gets a new unspawned bot with its side's standard personality and moral admin.
    void addBotForPlayer(orn2::world::IPlayer* player, int32_t team, const std::string& name) override;
    // The side's oldest placement brings a bot into the game through the spawn script.
    bool spawnBot(int32_t team) override;
    void deactivateBot(int32_t playerId) override { deactivateBotOfPlayer(playerId); }

    // The bot manager's adds, for teams 0 to 2. An added bot sets the path finding's A* search resources to the
    // bot count, or half of it above 7. Seam: the new bot is announced to its side's strategic AI (none yet).
    bool addBot(orn2::world::IPlayer* player, int32_t team, PersonalityTableSet* moralTable, const float* baseWeights,
                orn2::world::IObject* vehicle);
    // Refused while the records are not below the most bots (and while that is unset).
    bool addUnspawnedBot(orn2::world::IPlayer* player, int32_t team, PersonalityTableSet* moralTable,
                         const float* baseWeights);
    // True when the player's bot was dead and is now deactivated.
    bool deactivateBotOfPlayer(int32_t playerId);
    // The first dead bot of the side is deactivated; its index or -1.
    int32_t releaseDeadBotOfSide(int32_t side);
    int32_t chooseSpawnGroup(int32_t) override { return 0; }
    // The game's notices, each passed to the bot manager's hook of the bot's player: a death, a spawn, a change
    // of vehicle (with the AI object of what the bot controls now), the vehicle the bot wants and a human of
    // its team asking for its place. Without a bot manager nothing happens (null).
    void onBotDied(int32_t playerId) override;
    // The strategic areas take back the statuses the level gave them and drop the units they held. Seam: the
    // sides' strategic AIs start their strategies again here when they come.
    void onRestartMap() override;
    void onBotSpawned(int32_t playerId) override;
    void onBotVehicleChanged(int32_t playerId) override;
    orn2::world::IObject* getChosenVehicle(orn2::world::IPlayer* player) override;
    void requestPositionForPlayer(orn2::world::IPlayer* human, orn2::world::IPlayer* bot) override;

    double getAISystemQuotient() const { return m_aiSystemQuotient; }
    void setAISystemQuotient(double quotient) { m_aiSystemQuotient = quotient; }
    // The weights' share of their 32-bit sum; a sum of 0 changes nothing.
    void setAISystemComponentsQuotient(uint32_t botManagerWeight, uint32_t saiWeight);
    double getBotManagerQuotient() const { return m_botManagerQuotient; }
    double getSAIQuotient() const { return m_saiQuotient; }
    double getBotStatisticUpdateSpeed() const { return m_botStatisticUpdateSpeed; }
    // Never negative: the value's size is kept.
    void setBotStatisticUpdateSpeed(double speed);

    // The wall-clock seconds the last frame gave the bots.
    double getBotManagerTime() const { return m_botManagerTime; }
    SAI* getSAI(int32_t) const { return nullptr; }

    const std::vector<orn2::world::IPlayer*>& getPlayers() const { return m_players; }
    // Null until `init`.
    VDEnvironment* getEnvironment() const { return m_environment.get(); }
    BotManager* getBotManager() const { return m_botManager.get(); }
    AICollisionHandler* getCollisionHandler() const { return m_collisionHandler.get(); }
    AIPathfinding* getPathfinding() const { return m_pathfinding.get(); }

private:
    std::unique_ptr<BotManager> makeBotManager();
    // Resources for the bots: one each, or one for two above 7 bots.
    void fitSearchResources();

    std::unique_ptr<AIDebugRenderer> m_debugRenderer;
    std::unique_ptr<VDEnvironment> m_environment;
    std::unique_ptr<AICollisionHandler> m_collisionHandler;
    std::unique_ptr<BotManager> m_botManager;
    std::unique_ptr<AIPathfinding> m_pathfinding;
    std::vector<orn2::world::IPlayer*> m_players;
    double m_clockStart = 0.0;
    double m_time = 0.0;
    float m_frameTime = 0.0f;
    bool m_initialized = false;
    double m_aiSystemQuotient = c_defaultAISystemQuotient;
    double m_botManagerQuotient = c_defaultBotManagerQuotient;
    double m_saiQuotient = c_defaultSAIQuotient;
    double m_botStatisticUpdateSpeed = c_defaultBotStatisticUpdateSpeed;
    double m_botManagerTime = 0.0;
};

}  // namespace kesk::vd::ai
