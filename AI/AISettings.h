#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIPlugInTypes.h"
#include "AI/IAISettings.h"

namespace kesk::vd::ai {
class BAPEntry;
class BAPInterpreter;
}  // namespace kesk::vd::ai

namespace kesk::vd::ai {

// The AI settings: counts, sizes, distances and the vehicle types' names, which the AI scripts set through
// "aiSettings.*". One object, built with the AI's start-up set and again by "AI.reset", so scripts configure
// anew after a reset.
//
// A new view distance goes to the player of every bot that is not deactivated and keeps the level-of-detail
// manager's basic distance within it (AILODManager::fitToViewDistance).
//
// Each maximum bot count builds a new AI radio (AI/AIRadio.h) with a row per bot; `clear` empties the radio and
// keeps it.
//
// Later work adds its tables and hand-overs here: the plan-generator table (built on first write, emptied by
// `clear`; nothing writes it yet, so the settings' report shows no generator).
class AISettings final : public IAISettings, public IAISettingsModifier {
public:
    static constexpr float c_defaultViewDistance = 600.0f;
    static constexpr float c_defaultStatsViewDistance = 512.0f;
    static constexpr int32_t c_defaultInformationGridDimension = 32;
    static constexpr float c_defaultBotSkill = 0.75f;
    static constexpr float c_defaultSAIUpdateFrequency = 35.0f;
    // Per-bot tables are sized by the bot count and behaviour ids fit eight bits; vehicle types size tables of
    // their own.
    static constexpr int32_t c_maxBots = 256;
    static constexpr int32_t c_maxBehaviours = 255;
    static constexpr int32_t c_maxVehicleTypes = 1024;

    AISettings();
    ~AISettings();

    int32_t getMaxNBots() const override { return m_maxNBots; }
    int32_t getNVehiclesTypes() const override { return m_nVehicleTypes; }
    int32_t getNBehaviours() const override { return m_nBehaviours; }
    float getWorldMapSizeX() const override { return m_worldMapSizeX; }
    float getWorldMapSizeZ() const override { return m_worldMapSizeZ; }
    float getViewDistance() const override { return m_viewDistance; }
    float getStatsViewDistance() const override { return m_statsViewDistance; }
    int32_t getInformationGridDimension() const override { return m_informationGridDimension; }
    std::string getVehicle(int32_t index) const override;
    int32_t getVehicleType(const std::string& name) const override;
    int32_t getVehicleGroup(int32_t index) const override;
    BotBehaviour* getVehicleBehaviour(uint32_t vehicleKind, uint32_t behaviourId) const override;
    BotBehaviour* getVehicleDefaultBehaviour(uint32_t vehicleKind) const override;
    PlanInterpreter* getInterpreter(uint32_t vehicleKind) const override;
    float getBotSkill() const override { return m_botSkill; }
    const float* getCategoryWeights() const override { return m_categoryWeights; }
    int32_t getNSides() const override { return m_nSides; }
    int32_t getNumberOfVehicleGroups() const override { return int32_t(m_vehicleGroups.size()); }
    std::string getVehicleGroupName(int32_t group) const override;
    int32_t getVehicleGroupId(const std::string& name) const override;
    float getSAIUpdateFrequency() const override { return m_saiUpdateFrequency; }
    bool isRespawnAllowed() const override { return m_respawnAllowed; }

    // A count outside its range is refused with a warning and changes nothing.
    void setNVehiclesTypes(int32_t count) override;
    void setMaxNBots(int32_t count) override;
    void setNBehaviours(int32_t count) override;
    void setWorldMapSize(int32_t x, int32_t z) override;
    void setViewDistance(float distance) override;
    void setStatsViewDistance(float distance) override { m_statsViewDistance = distance; }
    void setInformationGridDimension(int32_t dimension) override { m_informationGridDimension = dimension; }
    // Names vehicle type `index` once the count is set: the name table keeps exactly the entries up to it.
    void setVehicle(int32_t index, const std::string& name) override;
    void setVehicleBehaviour(int32_t vehicleType, int32_t behaviourId, BotBehaviour* behaviour) override;
    void setVehicleDefaultBehaviour(int32_t vehicleType, int32_t behaviourId) override;
    void setInterpreter(int32_t vehicleType, PlanInterpreter* interpreter) override;
    bool addInterpreterEntry(int32_t vehicleType, uint32_t level, BAPEntry* entry) override;
    bool removeInterpreterEntry(int32_t vehicleType, uint32_t level, BAPEntry* entry) override;
    bool activateDefaultInterpreter(int32_t vehicleType, uint32_t type, uint32_t level) override;
    void setNSides(int32_t count) override { m_nSides = count; }
    void setBotSkill(float skill) override { m_botSkill = skill; }
    void createVehicleGroup(const std::string& name) override;
    void addVehicleToVehicleGroup(int32_t vehicleType, const std::string& group) override;
    void setSAIUpdateFrequency(float seconds) override { m_saiUpdateFrequency = seconds; }
    void setRespawnAllowed(bool allowed) override { m_respawnAllowed = allowed; }
    // The behaviours and interpreters go; the radio is emptied.
    void clear() override;

private:
    int32_t m_maxNBots = -1;
    int32_t m_nVehicleTypes = -1;
    int32_t m_nBehaviours = -1;
    float m_worldMapSizeX = 0.0f;
    float m_worldMapSizeZ = 0.0f;
    float m_viewDistance = c_defaultViewDistance;
    float m_statsViewDistance = c_defaultStatsViewDistance;
    int32_t m_informationGridDimension = c_defaultInformationGridDimension;
    std::vector<std::string> m_vehicleNames;
    std::map<std::string, int32_t> m_vehicleTypeByName;
    std::vector<int32_t> m_groupOfVehicleType;
    // [vehicle type][behaviour id], grown as cells are stored; the behaviours are owned by the list below.
    std::vector<std::vector<BotBehaviour*>> m_vehicleBehaviours;
    std::vector<std::unique_ptr<BotBehaviour>> m_ownedBehaviours;
    // -1 for none.
    std::vector<int32_t> m_defaultBehaviourIds;
    // Made on first use, also by a reader.
    mutable std::vector<std::unique_ptr<PlanInterpreter>> m_interpreters;
    float m_botSkill = c_defaultBotSkill;
    float m_categoryWeights[c_combatStrengthTypeCount] = {1.0f, 3.0f, 8.0f, 15.0f, 1.0f, 6.0f};
    int32_t m_nSides = 0;
    std::vector<std::string> m_vehicleGroups;
    std::map<std::string, int32_t> m_vehicleGroupIds;
    float m_saiUpdateFrequency = c_defaultSAIUpdateFrequency;
    bool m_respawnAllowed = true;

    BAPInterpreter* entryTable(int32_t vehicleType);
};

}  // namespace kesk::vd::ai
