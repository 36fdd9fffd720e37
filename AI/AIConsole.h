#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AIMain;
class Bot;
class BAPEntry;
class PersonalityTableSet;
enum BAPStatementType : uint32_t;
enum BotLodLevel : uint32_t;

// The AI console: the target of most "AI.*" commands and the owner of the AI main object once "AI.init" has
// made it. Built with the AI's start-up set, destroyed by "AI.kill" (and with it the AI main object) and built
// anew by "AI.reset".
//
// It holds one instance of each plan-interpreter control entry for the life of the AI, registered by name at
// construction, which the AI scripts hand to the vehicle types' interpreters. Each kind of entry adds its line to
// the constructor as it comes.
//
// It keeps the named behaviour modifier sets (one float per behaviour id, at most one active) for its whole
// life: behaviours and the bots' basic weights point into them.
//
// It also keeps the personality table sets by name (the bots point to them) and each side's standard
// personality and moral admin, from which the bots added for the players of sides 1 and 2 start.
//
// It adds bots for existing game players, kills their players, and gives single bots orders and waypoint lists
// (AI/AIConsoleBots.cpp), and forwards the path-finding commands to the service while it exists
// (AI/AIConsolePathfinding.cpp): without it they do nothing and the queries answer 0, false or an empty text.
class AIConsole {
public:
    AIConsole();
    ~AIConsole();
    AIConsole(const AIConsole&) = delete;
    AIConsole& operator=(const AIConsole&) = delete;

    // Makes the AI main object and initialises it, once: while one exists nothing changes. The argument is
    // passed on and not used.
    void init(int32_t argument);
    void debug() {}

    AIMain* getMain() const { return m_main.get(); }

    // The developer-mode codes ("aiCheats.code"), which act for the local player: every answer is a reply text.
    // Seam: a dedicated server has no local player, so it answers "Error, could not find local player." and
    // changes nothing; the modes a code switches for a local player come with a host that has one.
    std::string cheat(const std::string& code);

    // "aiStrategy.thresholdSpeed": the speed above which the sides' strategic maps count a unit as a fast attack,
    // set on both sides' maps only when the AI main object and both sides' strategic AIs exist, and read from side
    // 1's map (-1 while it has none).
    float getThresholdSpeed() const;
    void setThresholdSpeed(float speed);
    // The named strategy joins the side's candidates (again, when it is there) while the side has a strategic AI;
    // otherwise nothing happens.
    void addSAIStrategy(int32_t side, const std::string& name);
    // The position, and the yaw, pitch and roll in degrees, of the first game player's own soldier; 0/0/0
    // without one.
    orn2::Vec3 getRendCameraPosition() const;
    orn2::Vec3 getRendCameraRotation() const;

    // The entry registered under the name (exact, case included); null for none.
    BAPEntry* findEntry(const std::string& name) const;
    // The named entry goes to, or leaves, the named vehicle type's interpreter at the level; the kind is enabled
    // there without an entry. An unknown entry or vehicle name, or a level past light, changes nothing.
    void addInterpreterEntry(const std::string& vehicle, const std::string& entry, BotLodLevel level);
    void removeInterpreterEntry(const std::string& vehicle, const std::string& entry, BotLodLevel level);
    void activateDefaultInterpreter(const std::string& vehicle, BAPStatementType type, BotLodLevel level);

    // Behaviour ids and names, through the behaviour manager; nothing while the behaviour count is unset.
    void setBehaviour(int32_t id, const std::string& name);
    std::string getBehaviour(int32_t id) const;
    // Builds the behaviour and enters it under the vehicle type and the name's id ("NULL" enters none). Nothing
    // while the bot count is unset, nor for an unknown vehicle type, modifier set, name or kind.
    void setVehicleBehaviour(const std::string& vehicle, const std::string& name, const std::string& kind,
                             const std::string& pattern, int32_t flag, int32_t mask, const std::string& curve,
                             const std::string& modifierSet);
    void setVehicleDefaultBehaviour(const std::string& vehicle, const std::string& name);
    // The named set becomes every bot's basic weights; an unknown name changes nothing.
    void setBasicBotWeights(const std::string& modifierSet);

    // The modifier sets; nothing (the readers: empty, 0) while the behaviour count is unset. A new set holds a 0
    // for every possible behaviour id (so a count raised later reads no further than the set) and becomes
    // active; a name already made changes nothing.
    void createBehaviourModifiers(const std::string& name);
    std::string getActiveBehaviourModifiers() const;
    void setActiveBehaviourModifiers(const std::string& name);
    void setBehaviourModifier(const std::string& behaviour, float value);
    float getBehaviourModifier(const std::string& behaviour) const;
    // One line a behaviour id: "<name> = <value as %f>".
    std::string listBehaviourModifiers() const;
    // The behaviour manager's curves, made with the AI's start-up set as this console is; its confirmation is not
    // passed on.
    void createUCConstant(const std::string& name, float c);
    void createUCLinear(const std::string& name, float a, float b);
    void createUCXInverse(const std::string& name, float a, float b, float c, float d);

    // The settings' report: the counts, the world size, then each vehicle type's behaviours.
    std::string showAISettings() const;
    // Makes the level-of-detail manager once; its message is the caller's to pass on or not.
    std::string createLODManager(float basicDistance, float distanceFactor);

    // Null for none.
    float* findBehaviourModifiers(const std::string& name);

    // The named set; "default" is made on first use (one band 0.0 to 1.0, every behaviour 1.0, orders on) once
    // the behaviour count is set. Null for none.
    PersonalityTableSet* getPersonalityTableSet(const std::string& name);
    // For sides 1 and 2; an unknown name or another side changes nothing.
    void setStandardPersonality(const std::string& modifierSet, int32_t side);
    void setStandardMoralAdmin(const std::string& tableSet, int32_t side);
    // Null for none, and for a side other than 1 or 2.
    const float* getStandardPersonality(int32_t side) const;
    PersonalityTableSet* getStandardMoralAdmin(int32_t side) const;

    // The bot of the index; null without a bot manager and for an index (unsigned) not below the count.
    Bot* getBot(int32_t index) const;
    // The existing player of the name becomes a bot of the team (0 to 2) with the named moral table set and
    // behaviour modifier set, put into the named object unless it is "NoEquipment"; the new bot's index, or -1
    // when the AI is not running, the behaviour count is unset or a name finds nothing, or the add is refused.
    int32_t addBot(const std::string& player, int32_t team, const std::string& tableSet,
                   const std::string& modifierSet, const std::string& vehicle);
    int32_t addUnspawnedBot(const std::string& player, int32_t team, const std::string& tableSet,
                            const std::string& modifierSet);
    // The bot reads its vehicle again and rebuilds its behaviours for its kind.
    void updateBot(int32_t index);
    // The bot's player is killed in the game; the bot stays. The report texts.
    std::string killBotId(int32_t index);
    std::string killBotName(const std::string& name);
    void killAllBots();
    // The bot follows the named behaviour with the named set's weights (when the bot takes orders).
    void botGiveOrder(int32_t index, const std::string& behaviour, const std::string& modifierSet);
    // A patrol over the first `count` points (at most three), its radius at least 5.0; the flying patrol keeps
    // the radius and takes the next point within 10.0 of its height.
    void botSetWaypoints_Patrol(int32_t index, float radius, int32_t count, const orn2::Vec3& first,
                                const orn2::Vec3& second, const orn2::Vec3& third);
    void botSetWaypoints_Patrol3d(int32_t index, float radius, int32_t count, const orn2::Vec3& first,
                                  const orn2::Vec3& second, const orn2::Vec3& third);
    // One goal: a flying move for a bot in an aircraft (all three distances the radius), else a ground move.
    void botMoveTo(float radius, const orn2::Vec3& goal, int32_t index);
    // Only for a bot in an aircraft.
    void botFlyTo(int32_t index, float horizontal, float vertical, float extra, const orn2::Vec3& goal);

    // The path-finding service's lists and resources. A vehicle index is valid below the vehicle count when the
    // vehicle has a search type; the per-vehicle commands do nothing (the getters answer 0) for any other.
    int32_t getNumAStarResources() const;
    void setNumAStarResources(int32_t count);
    int32_t getNSearchMaps() const;
    int32_t getNSearchTypes() const;
    int32_t getNVehicles() const;
    // The name, with " (Not used)" for a vehicle without a search type; "Invalid vehicle id" beyond the vehicles.
    std::string getVehicleName(int32_t vehicle) const;
    // "Vehicle is not used" for a vehicle without a search type, "Invalid vehicle id" beyond the vehicles.
    std::string getVehicleLocalMapName(int32_t vehicle) const;
    std::string getVehicleStrategicMapName(int32_t vehicle) const;
    // A map index of -1 adds a vehicle without a search type; a level of -1 (not given) is the map's first.
    bool addSearchType(const std::string& name, int32_t searchMap, int32_t level);
    // Only once the AI main object exists.
    void addSearchMap(const std::string& name, bool waterMap, float waterDepth, float maxSlopeDegrees, float brush,
                      float sliceHeightA, float sliceHeightB, bool objectFlag, int32_t firstLevel, int32_t lastLevel);
    void clearMaps();
    // The builds and loads; their report texts and results are not shown.
    void createAllMaps();
    void createAllSearchMaps();
    void createAllSearchTypes();
    void createMaps(uint32_t vehicle);
    void createSearchMaps(uint32_t vehicle);
    void createSearchTypes(uint32_t vehicle);
    void validateMaps();
    void loadMaps();
    void loadSearchMaps();
    void loadSearchTypes();
    void setSmoothing(uint32_t vehicle, uint32_t smoothing);
    uint32_t getSmoothing(uint32_t vehicle) const;
    // Only a level from the vehicle's level to its map's last level.
    void setSmoothingLevel(uint32_t vehicle, uint32_t level);
    uint32_t getSmoothingLevel(uint32_t vehicle) const;
    void setLocalLevelCost(uint32_t vehicle, const std::vector<uint32_t>& costs);
    void setMapSpawnPoints(int32_t searchMap, const std::vector<orn2::Vec2>& points);

private:
    float* activeModifierAt(const std::string& behaviour) const;
    void registerEntry(const char* name, std::unique_ptr<BAPEntry> entry);

    std::unique_ptr<AIMain> m_main;
    std::map<std::string, std::unique_ptr<BAPEntry>> m_entries;
    std::map<std::string, std::vector<float>> m_modifierSets;
    // Null for none.
    std::map<std::string, std::vector<float>>::value_type* m_activeModifiers = nullptr;
    bool m_gaveBasicWeights = false;
    std::map<std::string, std::unique_ptr<PersonalityTableSet>> m_personalityTableSets;
    // Index 0 for side 1.
    const float* m_standardPersonality[2] = {};
    PersonalityTableSet* m_standardMoralAdmin[2] = {};
};

// Set while the AI console exists.
inline AIConsole* aiConsole = nullptr;

// The AI console for the developer-mode codes: only while the running game is an AI level in a mode other than
// cooperative; null otherwise.
AIConsole* getCheatAIConsole();

}  // namespace kesk::vd::ai
