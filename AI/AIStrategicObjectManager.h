#pragma once
// The one registry of the strategic objects, made with the AI module: it owns the areas the level's AI script
// creates, numbers them in creation order (the id), files them by name (byte order) and by category, keeps the
// active area the "AIStrategicArea" commands edit, and holds which game objective weighs on which area. The
// strategy conditions and the strategies' specific-object modifiers find areas by name through it.
//
// `reset` ("AI.kill", "AI.reset") destroys every area and category and keeps the objective relations; `restart`
// (a restarted map) puts every area's status back to the level's and empties its available units. The game's
// objectives reach it as the strategic objectives it registers.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIStrategicArea.h"
#include "AI/StrategyCondition.h"
#include "Engine/World/Objectives/IStrategicObjectives.h"

namespace kesk::vd::ai {

class AIStrategicObjectManager final : public IStrategicAreaDirectory, public orn2::world::IStrategicObjectives {
public:
    AIStrategicObjectManager();
    virtual ~AIStrategicObjectManager();
    AIStrategicObjectManager(const AIStrategicObjectManager&) = delete;
    AIStrategicObjectManager& operator=(const AIStrategicObjectManager&) = delete;

    // Sets the object's id to its index and files it in every category table.
    int32_t addObject(AIStrategicObject* object);
    AIStrategicObject* getObject(int32_t id) const;
    // The object of the id when it is an area.
    AIStrategicArea* getArea(int32_t id) const;
    const std::vector<AIStrategicObject*>& getObjects() const { return m_objects; }
    // One entry per object id: the object when it is of the category, else null. The index is the caller's to
    // keep in range.
    const std::vector<AIStrategicObject*>& getCategoryObjects(int32_t category) const {
        return m_categoryTables[static_cast<size_t>(category)];
    }
    const std::map<std::string, std::unique_ptr<AIStrategicArea>>& getAreaMap() const { return m_areasByName; }
    AIStrategicArea* findArea(const std::string& name) const;

    int32_t getNumberOfCategories() const { return static_cast<int32_t>(m_categoryNames.size()); }
    // Empty for an index outside the categories.
    std::string getCategoryName(int32_t index) const;
    // -1 for a name no category has.
    int32_t getCategoryFromName(const std::string& name) const;
    // A repeated name gets a new index, and the name keeps its first one.
    void createNewCategory(const std::string& name);

    // A name already held leaves none active and answers false. The category is the named one's while any
    // category exists (-1 for a name none has), 0 while none does.
    bool createArea(const std::string& name, const orn2::Vec2& topLeftCorner, const orn2::Vec2& position,
                    float basicTemperature, const std::string& categoryName);
    // None active for a name no area has.
    bool setActiveArea(const std::string& name);
    AIStrategicArea* getActiveArea() const { return m_activeArea; }
    // Empty while none is active.
    std::string getActiveAreaName() const;
    // The active area's position, 0/0 while none is active.
    orn2::Vec2 getPosition() const;

    // These work on the active area and, with none, do nothing and answer false, -1 or the empty text.
    bool addNeighbour(const std::string& name);
    std::string getNeighbours() const;
    // A type that names none (27) answers -1 and changes nothing.
    int32_t addObjectTypeFlag(StrategicObjectType type);
    int32_t removeObjectTypeFlag(StrategicObjectType type);
    int32_t setObjectTypeFlags(int32_t mask);
    int32_t getObjectTypeFlags() const;
    void removeAllObjectTypeFlags();

    // Every name and a line feed, in byte order.
    std::string listAreas() const;
    // Every area's neighbours and landing zones go; the links into each area stay.
    void removeAllNeighbours();
    // "1 Flank" to "20 East", a line each.
    static std::string getObjectTypeFlagMapping();

    // The first relation of an objective stays.
    bool setAreaObjectiveRelation(const std::string& objectiveName, float weight, const std::string& areaName);
    void addObjective(const std::string& objectiveName) override;
    void removeObjective(const std::string& objectiveName) override;

    // In id order the first of strictly greatest influence: from -1 for the first, from 0 for a unit's, which
    // also needs the object to take the unit's vehicle group, not to expel its type and, for an area and a
    // landing type other than -1, not to land that type.
    AIStrategicObject* getMostInfluentialObject(const orn2::Vec3& position, int32_t side) const;
    AIStrategicObject* findObjectForUnit(const orn2::Vec3& position, int32_t vehicleType,
                                         int32_t landingVehicleType, int32_t side) const;

    // The active area's order position for the path-finding vehicle of that name, when the service knows the
    // vehicle, accepts the position for it and the area has an entry for its index.
    bool setOrderPosition(const std::string& vehicleName, const orn2::Vec2& position);
    // "<index> <vehicle name> <x>/<z>" a line for each order position of the active area that has a vehicle;
    // empty without an active area or a path-finding service.
    std::string listOrderPositions() const;
    // How many order positions an area has that name a vehicle: the search maps, the area's entries and the
    // vehicles, whichever is fewest; 0 without the service.
    static int32_t namedOrderPositionCount(const AIStrategicArea& area);

    bool isDebugEnabled() const { return m_debugEnabled; }
    void setDebugEnabled(bool on) { m_debugEnabled = on; }
    bool getDrawVehicleSearchRadii() const { return m_drawVehicleSearchRadii; }
    void setDrawVehicleSearchRadii(bool on) { m_drawVehicleSearchRadii = on; }

    virtual bool reset();
    virtual bool restart();

    int32_t selectArea(const std::string& name) override;
    bool getAreaStatus(int32_t objectId, int32_t side, StatusMap::Status& status) const override;

private:
    struct ObjectiveRelation {
        float weight;
        std::string areaName;
    };

    std::vector<AIStrategicObject*> m_objects;
    std::vector<std::vector<AIStrategicObject*>> m_categoryTables;
    bool m_debugEnabled = false;
    std::map<std::string, std::unique_ptr<AIStrategicArea>> m_areasByName;
    AIStrategicArea* m_activeArea = nullptr;
    std::map<std::string, int32_t> m_categoriesByName;
    std::vector<std::string> m_categoryNames;
    bool m_drawVehicleSearchRadii = false;
    std::map<std::string, ObjectiveRelation> m_objectiveRelations;
};

// Set while the registry exists.
inline AIStrategicObjectManager* aiStrategicObjectManager = nullptr;

}  // namespace kesk::vd::ai
