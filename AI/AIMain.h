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
class Bot;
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
// the bots after their turn. "AI.createSAI" makes the strategic AI of sides 1 and 2 (the places it has); while
// "AI.saiEnable" is on, each frame runs one side's in turn before the bots, and the bots hear of the side's new,
// dead, respawned and removed bots through it. It keeps the switches of the AI's debug display, which draws
// nothing here, and the camera that would follow a bot (this server has no local player for it to move).
class AIMain final : public orn2::world::IAIMain, public IAITimer {
public:
    static constexpr double c_defaultAISystemQuotient = 0.2;
    static constexpr double c_defaultBotManagerQuotient = 0.875;
    static constexpr double c_defaultSAIQuotient = 0.125;
    static constexpr double c_defaultBotStatisticUpdateSpeed = 3.0;
    // The part of the AI's time its two big parts share; the rest is the frame's own upkeep.
    static constexpr double c_componentsShare = 0.95;
    static constexpr float c_radioRange = 70.0f;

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
    // scripts declare every map again. Every side's strategic AI goes.
    void shutdown();

    // IAITimer
    float getTime() const override { return static_cast<float>(m_time); }
    float getFrameTime() const override { return m_frameTime; }
    double getWallClock() const override;

    // IAIMain
    // The environment's information grids follow the AI object of the moved world object.
    void objectMoved(orn2::IBase* aiObject) override;
    // The AI template of that name gives the object its AI object; otherwise a weapon template of the name gives a
    // fire arm the AI's model of it (component IID_IAIWeaponModel).
    void attachAIData(orn2::world::IObject* owner, const std::string& aiTemplateName) override;
    bool isInitialized() override { return m_initialized; }
    void advanceTime(float tickTime) override;
    // The frame's step: the AI's time is the frame time times the AI system quotient. With the strategic AI on,
    // one side's gets 0.95 × the SAI quotient of it and the bots 0.95 × theirs; else the bots get 0.95 of it.
    // The radio's levels fade first, so the strategic AI and the bots weigh what is left of them.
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
    // bot count, or half of it above 7, and joins its side's strategic AI.
    bool addBot(orn2::world::IPlayer* player, int32_t team, PersonalityTableSet* moralTable, const float* baseWeights,
                orn2::world::IObject* vehicle);
    // Refused while the records are not below the most bots (and while that is unset).
    bool addUnspawnedBot(orn2::world::IPlayer* player, int32_t team, PersonalityTableSet* moralTable,
                         const float* baseWeights);
    // True when the player's bot was dead and is now deactivated; its side's strategic AI lets it go.
    bool deactivateBotOfPlayer(int32_t playerId);
    // The first dead bot of the side is deactivated; its index or -1.
    int32_t releaseDeadBotOfSide(int32_t side);
    // The side's strategic AI draws the group (and counts a spawn pending there); 0 for a side without one.
    int32_t chooseSpawnGroup(int32_t side) override;
    // The game's notices, each passed to the bot manager's hook of the bot's player: a death, a spawn, a change
    // of vehicle (with the AI object of what the bot controls now), the vehicle the bot wants and a human of
    // its team asking for its place. Without a bot manager nothing happens (null).
    void onBotDied(int32_t playerId) override;
    // The strategic areas take back the statuses the level gave them and drop the units they held, and each
    // side's strategic AI starts a new cycle.
    void onRestartMap() override;
    void onBotSpawned(int32_t playerId) override;
    void onBotVehicleChanged(int32_t playerId) override;
    orn2::world::IObject* getChosenVehicle(orn2::world::IPlayer* player) override;
    void requestPositionForPlayer(orn2::world::IPlayer* human, orn2::world::IPlayer* bot) override;
    // The bots of the speaker's team other than the speaker hear it on the radio with full strength: within
    // `c_radioRange` of where it was spoken (as far as players hear one another), or wherever they are when it
    // was broadcast. A bot without a vehicle hears only a broadcast.
    void hearRadioMessage(uint16_t message, int32_t team, int32_t senderId, const orn2::Vec3& at,
                          bool broadcast) override;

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
    // Null for a side without one, and for any side but 1 and 2.
    SAI* getSAI(int32_t side) const;
    // A new strategic AI for each side from 1 to the number of sides (2 at most), replacing the one there; its
    // map lies over 4096 × 4096 (seam: the world's own size is not the AI's to read yet).
    void createSAI();
    // The bot joins, or leaves, its side's strategic AI, when the side has one.
    void announceBot(Bot* bot);
    void withdrawBot(Bot* bot);

    bool isSaiEnabled() const { return m_saiEnabled; }
    void setSaiEnabled(bool on) { m_saiEnabled = on; }
    // Passed on to the strategic AIs, whose maps keep their size; the strategic AIs made next take it.
    int32_t getSaiMapXDimension() const { return m_saiMapXDimension; }
    void setSaiMapXDimension(int32_t size);
    int32_t getSaiMapYDimension() const { return m_saiMapYDimension; }
    void setSaiMapYDimension(int32_t size);

    // The debug display's switches.
    int32_t getRenderSide() const { return m_renderSide; }
    void setRenderSide(int32_t side) { m_renderSide = side; }
    int32_t getSnoopBot() const { return m_snoopBot; }
    void setSnoopBot(int32_t bot) { m_snoopBot = bot; }
    bool isValidateDataStructuresEnabled() const { return m_validateDataStructures; }
    void setValidateDataStructuresEnabled(bool on) { m_validateDataStructures = on; }
    bool isShowBotUrgencies() const { return m_showBotUrgencies; }
    void setShowBotUrgencies(bool on) { m_showBotUrgencies = on; }
    bool isShowBotSpawnCoord() const { return m_showBotSpawnCoord; }
    void setShowBotSpawnCoord(bool on) { m_showBotSpawnCoord = on; }
    bool isShowStrategies() const { return m_showStrategies; }
    void setShowStrategies(bool on) { m_showStrategies = on; }
    bool isShowSAIStats() const { return m_showSAIStats; }
    void setShowSAIStats(bool on) { m_showSAIStats = on; }
    bool isShowBotStats() const { return m_showBotStats; }
    void setShowBotStats(bool on) { m_showBotStats = on; }
    bool isShowStrategicAreas() const { return m_showStrategicAreas; }
    void setShowStrategicAreas(bool on) { m_showStrategicAreas = on; }
    // The bot urgencies, strategies, SAI statistics, bot statistics and strategic areas; spawn coordinates and
    // the bot manager's bot sense keep theirs.
    void showAll(bool on);
    // The strategies, SAI statistics and strategic areas.
    void showStrategic(bool on);
    // The bot urgencies and bot statistics.
    void showBot(bool on);

    // The camera attaches only while there are bots, at the first when its index is past them; detaching keeps
    // the index.
    bool isAttachCamera() const { return m_cameraAttached; }
    void setAttachCamera(bool on);
    void attachCameraCycle();
    uint32_t getCameraBotIndex() const { return m_cameraBotIndex; }
    void setCameraBotIndex(uint32_t index) { m_cameraBotIndex = index; }

    const std::vector<orn2::world::IPlayer*>& getPlayers() const { return m_players; }
    // Null until `init`.
    VDEnvironment* getEnvironment() const { return m_environment.get(); }
    BotManager* getBotManager() const { return m_botManager.get(); }
    AICollisionHandler* getCollisionHandler() const { return m_collisionHandler.get(); }
    AIPathfinding* getPathfinding() const { return m_pathfinding.get(); }

private:
    static constexpr int32_t c_saiPlaces = 3;

    std::unique_ptr<BotManager> makeBotManager();
    // One side's strategic AI, in turn, within its share of the AI's time.
    void updateStrategicAI(double aiTime);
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
    std::unique_ptr<SAI> m_sais[c_saiPlaces];
    int32_t m_saiTurn = 0;
    bool m_saiEnabled = false;
    int32_t m_saiMapXDimension = 32;
    int32_t m_saiMapYDimension = 32;
    int32_t m_renderSide = 1;
    int32_t m_snoopBot = 0;
    bool m_validateDataStructures = false;
    bool m_showBotUrgencies = false;
    bool m_showStrategies = true;
    bool m_showSAIStats = false;
    bool m_showBotStats = true;
    bool m_showStrategicAreas = true;
    bool m_showBotSpawnCoord = false;
    bool m_cameraAttached = false;
    uint32_t m_cameraBotIndex = 0;
};

}  // namespace kesk::vd::ai
