#pragma once
#include <cstdint>
#include <string>

namespace kesk::orn2::world {
class IObject;
class IPlayer;
}  // namespace kesk::orn2::world

namespace kesk::vd::ai {

class AIObject;
class Bot;

// The bot list as the rest of the AI and the game reach it: queries and the game's event hooks. Each interface's
// constructor makes its object the one behind its pointer below and its destructor clears the pointer, so the
// pointers are set exactly while a bot manager exists. Plain and abstract: no reference count.
class IBotManager {
public:
    virtual ~IBotManager();

    // Every bot ever added (active, dead and deactivated); bots that are not deactivated (the dead count); the
    // deactivated.
    virtual uint32_t getBotCount() const = 0;
    virtual uint32_t getNumberOfActiveBots() const = 0;
    virtual uint32_t getNumberOfDeactivedBots() const = 0;
    // The caller keeps the index below the count.
    virtual Bot* getBot(uint32_t index) const = 0;
    // Null for an index not below the count.
    virtual Bot* getBotChecked(uint32_t index) const = 0;
    // Null for a player without a bot and for a negative id.
    virtual Bot* getBotByPlayerId(int32_t playerId) const = 0;
    // The first bot, in index order, whose player has exactly that name.
    virtual Bot* getBotByName(const std::string& name) const = 0;
    // The bot that controls the object, as of the start of this frame; of several in one vehicle the one that
    // came first.
    virtual Bot* getBotByAIObject(AIObject* object) const = 0;
    virtual Bot* getLastAddedBot() const = 0;

    // The game's hooks; each does nothing for a player without a bot. A player entered or left a vehicle (the
    // AI object of what it controls now, or null); an AI player died; it respawned or was spawned.
    virtual void onVehicleChanged(int32_t playerId, AIObject* object) = 0;
    virtual void onPlayerDied(int32_t playerId) = 0;
    virtual void onPlayerRespawned(int32_t playerId) = 0;
    // Damage to the bot of that index, credited to the attacker's bot, applied at the start of the next frame;
    // an index beyond the records is ignored.
    virtual void addDamage(float amount, uint32_t botIndex, uint32_t attackerIndex) = 0;
    // The world object the AI player's bot wants to enter; null for none and for a player that is not AI.
    virtual orn2::world::IObject* getChangeTargetObject(orn2::world::IPlayer* player) = 0;
    // A player of the AI player's team asks its bot for its place.
    virtual void onAddressedByPlayer(orn2::world::IPlayer* other, orn2::world::IPlayer* aiPlayer) = 0;

    // Every bot and record goes and the settings are the defaults again; true.
    virtual bool reset() = 0;
    virtual void setShowBotSense(bool show) = 0;
    virtual bool isShowBotSense() const = 0;

protected:
    IBotManager();
    IBotManager(const IBotManager&) = delete;
    IBotManager& operator=(const IBotManager&) = delete;
};

// The bot manager's scheduling settings and per-bot statistics: the settings the "AIBotManager" commands reach.
// Per-level settings hold full, medium and light in that order.
class IBotManagerModifier {
public:
    virtual ~IBotManagerModifier();

    virtual void setLodLevelTicks(uint32_t full, uint32_t medium, uint32_t light) = 0;
    virtual void setLodLevelPriority(uint32_t full, uint32_t medium, uint32_t light) = 0;
    // The size of each value is stored: a negative threshold counts as positive.
    virtual void setPlannedDecisionMakingThreshold(const double& full, const double& medium,
                                                   const double& light) = 0;
    virtual void setUnplannedDecisionMakingThreshold(const double& full, const double& medium,
                                                     const double& light) = 0;
    virtual void setDecisionMakingInterleave(uint32_t planned, uint32_t unplanned) = 0;
    // Weights, turned into shares of their 32-bit sum; a sum of 0 changes nothing.
    virtual void setSensingQuotient(uint32_t sensing, uint32_t memoryUpdate) = 0;
    virtual void setSystemQuotient(uint32_t decisionMaking, uint32_t pathfinding, uint32_t sensing) = 0;

    virtual uint32_t getLodLevelFullTicks() const = 0;
    virtual uint32_t getLodLevelMediumTicks() const = 0;
    virtual uint32_t getLodLevelLightTicks() const = 0;
    virtual uint32_t getLodLevelFullPriority() const = 0;
    virtual uint32_t getLodLevelMediumPriority() const = 0;
    virtual uint32_t getLodLevelLightPriority() const = 0;
    virtual double getPlannedDecisionMakingThresholdFull() const = 0;
    virtual double getPlannedDecisionMakingThresholdMedium() const = 0;
    virtual double getPlannedDecisionMakingThresholdLight() const = 0;
    virtual double getUnplannedDecisionMakingThresholdFull() const = 0;
    virtual double getUnplannedDecisionMakingThresholdMedium() const = 0;
    virtual double getUnplannedDecisionMakingThresholdLight() const = 0;
    virtual uint32_t getPlannedDecisionMakingInterleave() const = 0;
    virtual uint32_t getUnplannedDecisionMakingInterleave() const = 0;
    virtual double getSensingQuotient() const = 0;
    virtual double getMemoryUpdateQuotient() const = 0;
    virtual double getSystemDecisionMakingQuotient() const = 0;
    virtual double getSystemPathfindingQuotient() const = 0;
    // Not stored: what the two system quotients leave.
    virtual double getSystemSensingQuotient() const = 0;

    virtual uint32_t getBotCount() const = 0;
    // The step counts and times go back to 0; the path search fields stay.
    virtual void resetAllBotStatistics() = 0;
    virtual void resetBotStatistics(uint32_t index) = 0;
    // A bot's statistics; an index not below the count answers 0 (false).
    virtual uint32_t getBotActionSteps(uint32_t index) const = 0;
    virtual uint32_t getBotDecisionSteps(uint32_t index) const = 0;
    virtual uint32_t getBotSensingSteps(uint32_t index) const = 0;
    virtual double getBotActionTime(uint32_t index) const = 0;
    virtual double getBotDecisionTime(uint32_t index) const = 0;
    virtual double getBotSensingTime(uint32_t index) const = 0;
    virtual bool isBotPathSearchRunning(uint32_t index) const = 0;
    virtual bool hasBotPathSearchSucceeded(uint32_t index) const = 0;
    virtual bool isBotPathSearchPostponed(uint32_t index) const = 0;
    virtual double getBotPathTime(uint32_t index) const = 0;
    virtual bool reset() = 0;
    // Every bot makes (true) or deletes (false) its plan debugger; bots added later start without one.
    virtual void enableBotScriptDebugger(bool on) = 0;

protected:
    IBotManagerModifier();
    IBotManagerModifier(const IBotManagerModifier&) = delete;
    IBotManagerModifier& operator=(const IBotManagerModifier&) = delete;
};

// Set while a bot manager exists.
inline IBotManager* botManager = nullptr;
inline IBotManagerModifier* botManagerModifier = nullptr;

}  // namespace kesk::vd::ai
