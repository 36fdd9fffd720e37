#pragma once
#include <cstdint>
#include <string>

namespace kesk::vd::ai {

class BAPEntry;
class BotBehaviour;
class PlanInterpreter;

// The AI settings as the AI reads them. Counts are -1 until a script sets them.
class IAISettings {
public:
    // The most bots the AI builds and records.
    virtual int32_t getMaxNBots() const = 0;
    virtual int32_t getNVehiclesTypes() const = 0;
    // Behaviour ids run from 0 below it.
    virtual int32_t getNBehaviours() const = 0;
    // The world map's extent along x and along z, in world units; 0 until set.
    virtual float getWorldMapSizeX() const = 0;
    virtual float getWorldMapSizeZ() const = 0;
    // How far a bot sees, and how far its statistics look.
    virtual float getViewDistance() const = 0;
    virtual float getStatsViewDistance() const = 0;
    virtual int32_t getInformationGridDimension() const = 0;
    // The name of a vehicle type; empty for an index without one.
    virtual std::string getVehicle(int32_t index) const = 0;
    // The index of the vehicle type of that name (exact, case included); -1 for none.
    virtual int32_t getVehicleType(const std::string& name) const = 0;
    // The group of a vehicle type; 0 for an index outside the vehicle types.
    virtual int32_t getVehicleGroup(int32_t index) const = 0;
    // The behaviour a vehicle kind has under a behaviour id, and its default behaviour; null for none.
    virtual BotBehaviour* getVehicleBehaviour(uint32_t vehicleKind, uint32_t behaviourId) const = 0;
    virtual BotBehaviour* getVehicleDefaultBehaviour(uint32_t vehicleKind) const = 0;
    // The plan interpreter of a vehicle kind, made on first use (null only for a kind past the table's reach).
    virtual PlanInterpreter* getInterpreter(uint32_t vehicleKind) const = 0;
    // The configured skill of the bots, which sets the inaccuracy of their fire.
    virtual float getBotSkill() const = 0;
    // One weight per combat-strength type, by which the fire behaviours value a target of that type.
    virtual const float* getCategoryWeights() const = 0;
    // The number of sides the scripts configured; 0 until set.
    virtual int32_t getNSides() const = 0;
    // The vehicle groups in creation order; a name made twice counts twice and keeps its first id.
    virtual int32_t getNumberOfVehicleGroups() const = 0;
    // Empty for an id without a group.
    virtual std::string getVehicleGroupName(int32_t group) const = 0;
    // -1 for a name without a group.
    virtual int32_t getVehicleGroupId(const std::string& name) const = 0;
    // The strategic AI's update interval, in seconds of AI time.
    virtual float getSAIUpdateFrequency() const = 0;
    // Whether dead bots may spawn again.
    virtual bool isRespawnAllowed() const = 0;

protected:
    IAISettings();
    ~IAISettings();
};

// The AI settings as the "aiSettings" commands write them.
class IAISettingsModifier {
public:
    virtual void setNVehiclesTypes(int32_t count) = 0;
    virtual void setMaxNBots(int32_t count) = 0;
    virtual void setNBehaviours(int32_t count) = 0;
    virtual void setWorldMapSize(int32_t x, int32_t z) = 0;
    virtual void setViewDistance(float distance) = 0;
    virtual void setStatsViewDistance(float distance) = 0;
    virtual void setInformationGridDimension(int32_t dimension) = 0;
    virtual void setVehicle(int32_t index, const std::string& name) = 0;
    // The settings take the behaviour (null stores none); a negative type or id stores nothing.
    virtual void setVehicleBehaviour(int32_t vehicleType, int32_t behaviourId, BotBehaviour* behaviour) = 0;
    // The behaviour under that id becomes the type's default.
    virtual void setVehicleDefaultBehaviour(int32_t vehicleType, int32_t behaviourId) = 0;
    // The settings take the interpreter.
    virtual void setInterpreter(int32_t vehicleType, PlanInterpreter* interpreter) = 0;
    // The vehicle type's interpreter (made when it has none) takes the entry, loses it, or enables the kind
    // without one, at the level. False when nothing changed: a type outside the table, an interpreter that is
    // no table of entries, or the interpreter's own refusal. The entries stay their owner's.
    virtual bool addInterpreterEntry(int32_t vehicleType, uint32_t level, BAPEntry* entry) = 0;
    virtual bool removeInterpreterEntry(int32_t vehicleType, uint32_t level, BAPEntry* entry) = 0;
    virtual bool activateDefaultInterpreter(int32_t vehicleType, uint32_t type, uint32_t level) = 0;
    virtual void setNSides(int32_t count) = 0;
    virtual void setBotSkill(float skill) = 0;
    virtual void createVehicleGroup(const std::string& name) = 0;
    // A name without a group, or an index outside the vehicle types, changes nothing.
    virtual void addVehicleToVehicleGroup(int32_t vehicleType, const std::string& group) = 0;
    virtual void setSAIUpdateFrequency(float seconds) = 0;
    virtual void setRespawnAllowed(bool allowed) = 0;
    // Empties what the settings own; the values stay.
    virtual void clear() = 0;

protected:
    IAISettingsModifier();
    ~IAISettingsModifier();
};

// Each set by its interface while the settings exist: from the AI's start-up to "AI.kill", and again after
// "AI.reset".
inline IAISettings* aiSettings = nullptr;
inline IAISettingsModifier* aiSettingsModifier = nullptr;

}  // namespace kesk::vd::ai
