/*
 * Keeps the strategic objects in a list where an object's index is its id, with a parallel table
 * for each category, and routes script edits to one selected area. `createArea` makes an area,
 * files it through `addObject` and selects it; the editing methods then act on that selection
 * until it changes. The name map owns the areas, while the list, the tables and the selection hold
 * plain pointers that must not outlive it. A game objective reaches its area in two lookups, first
 * by objective name and then by area name.
 */
#include "AI/AIStrategicObjectManager.h"

#include <algorithm>

#include "AI/IAISettings.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "Engine/Io/ConsoleVectors.h"

namespace kesk::vd::ai {

// One object is published under three pointers: as the registry itself, as the area directory and
// as the game's strategic objectives. A second registry would take over all three.
AIStrategicObjectManager::AIStrategicObjectManager() {
    aiStrategicObjectManager = this;
    strategicAreaDirectory = this;
    orn2::world::strategicObjectives = this;
}

AIStrategicObjectManager::~AIStrategicObjectManager() {
    // The areas go while the three pointers are still set. A pointer is then cleared only if it
    // still names this object, so a registry made later keeps its place.
    reset();
    if (orn2::world::strategicObjectives == this) orn2::world::strategicObjectives = nullptr;
    if (strategicAreaDirectory == this) strategicAreaDirectory = nullptr;
    if (aiStrategicObjectManager == this) aiStrategicObjectManager = nullptr;
}

// The category must be set before this call, because it is read here and not looked at again. The
// list takes no ownership: the caller keeps the object alive until `reset`.
int32_t AIStrategicObjectManager::addObject(AIStrategicObject* object) {
    const int32_t id = static_cast<int32_t>(m_objects.size());
    object->setId(id);
    m_objects.push_back(object);
    // Pushing to every table keeps them all as long as the object list, so one id indexes each of
    // them. With three categories, an object of id 5 and category 1 goes into slot 5 of table 1,
    // while tables 0 and 2 get null there. Category -1 matches no table.
    for (size_t c = 0; c < m_categoryTables.size(); ++c)
        m_categoryTables[c].push_back(object->getCategory() == static_cast<int32_t>(c) ? object : nullptr);
    return id;
}

AIStrategicObject* AIStrategicObjectManager::getObject(int32_t id) const {
    // The sign is tested before the cast, since -1 as `size_t` would become a huge index.
    return id >= 0 && static_cast<size_t>(id) < m_objects.size() ? m_objects[static_cast<size_t>(id)] : nullptr;
}

AIStrategicArea* AIStrategicObjectManager::getArea(int32_t id) const {
    AIStrategicObject* object = getObject(id);
    // The list holds base pointers, so the kind is what makes the downcast valid.
    return object && object->getStrategicObjectKind() == AIStrategicObject::c_kindArea
               ? static_cast<AIStrategicArea*>(object)
               : nullptr;
}

AIStrategicArea* AIStrategicObjectManager::findArea(const std::string& name) const {
    const auto found = m_areasByName.find(name);
    return found == m_areasByName.end() ? nullptr : found->second.get();
}

std::string AIStrategicObjectManager::getCategoryName(int32_t index) const {
    return index >= 0 && index < getNumberOfCategories() ? m_categoryNames[static_cast<size_t>(index)] : std::string();
}

int32_t AIStrategicObjectManager::getCategoryFromName(const std::string& name) const {
    const auto found = m_categoriesByName.find(name);
    return found == m_categoriesByName.end() ? -1 : found->second;
}

// The new table starts with a null for each object already filed, so the next `addObject` lands in
// the slot of its id. Earlier objects are not sorted in again, so a category has to exist before
// the areas meant for it. Creating A, B and A again gives indices 0, 1 and 2, and looking up A
// still answers 0.
void AIStrategicObjectManager::createNewCategory(const std::string& name) {
    const int32_t index = getNumberOfCategories();
    m_categoryNames.push_back(name);
    m_categoriesByName.try_emplace(name, index);
    m_categoryTables.emplace_back(m_objects.size(), nullptr);
}

bool AIStrategicObjectManager::createArea(const std::string& name, const orn2::Vec2& topLeftCorner,
                                          const orn2::Vec2& position, float basicTemperature,
                                          const std::string& categoryName) {
    if (findArea(name)) {
        m_activeArea = nullptr;
        return false;
    }
    auto area = std::make_unique<AIStrategicArea>(name, topLeftCorner, position, basicTemperature);
    area->setCategory(getNumberOfCategories() > 0 ? getCategoryFromName(categoryName) : 0);
    addObject(area.get());
    m_activeArea = area.get();
    // Moving the owner into the map leaves the area at its address, so the plain pointers taken
    // above stay valid.
    m_areasByName.emplace(name, std::move(area));
    return true;
}

bool AIStrategicObjectManager::setActiveArea(const std::string& name) {
    // A failed lookup also drops the previous selection, so later edits do nothing instead of
    // changing the area chosen before.
    m_activeArea = findArea(name);
    return m_activeArea != nullptr;
}

std::string AIStrategicObjectManager::getActiveAreaName() const {
    return m_activeArea ? m_activeArea->getName() : std::string();
}

orn2::Vec2 AIStrategicObjectManager::getPosition() const {
    return m_activeArea ? m_activeArea->getPosition(1) : orn2::Vec2();
}

bool AIStrategicObjectManager::addNeighbour(const std::string& name) {
    AIStrategicArea* neighbour = findArea(name);
    if (!m_activeArea || !neighbour) return false;
    // The link has a direction: with A active, adding B lists B as a neighbour of A, and B only
    // records that A points to it. The opposite link needs a second call with B active.
    m_activeArea->addNeighbour(neighbour);
    neighbour->addNeighbourOf(m_activeArea);
    return true;
}

std::string AIStrategicObjectManager::getNeighbours() const {
    std::string out;
    if (m_activeArea)
        for (const AIStrategicArea* neighbour : m_activeArea->getNeighbours()) out += neighbour->getName() + "\n";
    return out;
}

int32_t AIStrategicObjectManager::addObjectTypeFlag(StrategicObjectType type) {
    if (!m_activeArea || type == SOTUnknown) return -1;
    return static_cast<int32_t>(m_activeArea->addObjectTypeFlag(type));
}

int32_t AIStrategicObjectManager::removeObjectTypeFlag(StrategicObjectType type) {
    if (!m_activeArea || type == SOTUnknown) return -1;
    return static_cast<int32_t>(m_activeArea->toggleObjectTypeFlag(type));
}

int32_t AIStrategicObjectManager::setObjectTypeFlags(int32_t mask) {
    if (!m_activeArea) return -1;
    return static_cast<int32_t>(m_activeArea->setObjectTypeFlags(static_cast<uint32_t>(mask)));
}

int32_t AIStrategicObjectManager::getObjectTypeFlags() const {
    return m_activeArea ? static_cast<int32_t>(m_activeArea->getObjectTypeFlags()) : -1;
}

void AIStrategicObjectManager::removeAllObjectTypeFlags() {
    // An empty mask looks no control point up: the one found stays.
    if (m_activeArea) m_activeArea->setObjectTypeFlags(0);
}

std::string AIStrategicObjectManager::listAreas() const {
    std::string out;
    for (const auto& entry : m_areasByName) out += entry.first + "\n";
    return out;
}

// Walks the whole name map, so it needs no active area and leaves the selection as it is.
void AIStrategicObjectManager::removeAllNeighbours() {
    for (const auto& entry : m_areasByName) {
        entry.second->removeNeighbours();
        entry.second->detachLandingZones();
    }
}

std::string AIStrategicObjectManager::getObjectTypeFlagMapping() {
    std::string out;
    // The loop casts every number between the two ends to the type, so these values must stay
    // consecutive.
    for (int32_t type = SOTFlank; type <= SOTEast; ++type)
        out += std::to_string(type) + " " + strategicObjectTypeName(StrategicObjectType(type)) + "\n";
    return out;
}

// The area name is stored unchecked and looked up only when the objective is added or removed, so
// a relation may be set before its area exists.
bool AIStrategicObjectManager::setAreaObjectiveRelation(const std::string& objectiveName, float weight,
                                                        const std::string& areaName) {
    return m_objectiveRelations.try_emplace(objectiveName, ObjectiveRelation{weight, areaName}).second;
}

void AIStrategicObjectManager::addObjective(const std::string& objectiveName) {
    const auto found = m_objectiveRelations.find(objectiveName);
    if (found == m_objectiveRelations.end()) return;
    // An objective whose area does not exist at this moment is ignored, like one without a
    // relation.
    if (AIStrategicArea* area = findArea(found->second.areaName)) area->addObjectiveWeight(found->second.weight);
}

void AIStrategicObjectManager::removeObjective(const std::string& objectiveName) {
    const auto found = m_objectiveRelations.find(objectiveName);
    if (found == m_objectiveRelations.end()) return;
    // A stored relation cannot be replaced, so the weight handed over here is the one
    // `addObjective` used: 2.5 added is 2.5 removed.
    if (AIStrategicArea* area = findArea(found->second.areaName)) area->removeObjectiveWeight(found->second.weight);
}

AIStrategicObject* AIStrategicObjectManager::getMostInfluentialObject(const orn2::Vec3& position,
                                                                      int32_t side) const {
    AIStrategicObject* best = nullptr;
    // Starting at -1 lets an object of influence 0 win, so null means that no influence was above
    // -1 or the list is empty. Influences of 0, 3 and 3 in id order give id 1, because an equal
    // value does not displace the earlier one.
    float bestInfluence = -1.0f;
    for (AIStrategicObject* object : m_objects) {
        const float influence = object->getInfluenceAt(position, side);
        if (influence > bestInfluence) {
            bestInfluence = influence;
            best = object;
        }
    }
    return best;
}

AIStrategicObject* AIStrategicObjectManager::findObjectForUnit(const orn2::Vec3& position, int32_t vehicleType,
                                                               int32_t landingVehicleType, int32_t side) const {
    // Without the settings every vehicle type counts as group 0.
    const int32_t group = aiSettings ? aiSettings->getVehicleGroup(vehicleType) : 0;
    AIStrategicObject* best = nullptr;
    // Starting at 0 demands a positive influence: when all the influences are 0 the answer is
    // null, where `getMostInfluentialObject` would return the first object.
    float bestInfluence = 0.0f;
    for (AIStrategicObject* object : m_objects) {
        if (!object->isVehicleGroupAllowed(group) || object->isUnitExpelled(vehicleType)) continue;
        // Landing zones belong to areas alone, so the kind is checked before the cast. A landing
        // type of -1 skips the whole test.
        if (landingVehicleType != -1 && object->getStrategicObjectKind() == AIStrategicObject::c_kindArea &&
            static_cast<const AIStrategicArea*>(object)->isLandingZoneUnit(landingVehicleType))
            continue;
        const float influence = object->getInfluenceAt(position, side);
        if (influence > bestInfluence) {
            bestInfluence = influence;
            best = object;
        }
    }
    return best;
}

// The plain pointers are dropped before the map destroys the areas behind them. Ids start from 0
// again, so an id or area pointer kept elsewhere must not be used after this call.
bool AIStrategicObjectManager::reset() {
    m_debugEnabled = false;
    m_activeArea = nullptr;
    m_objects.clear();
    m_categoryTables.clear();
    m_categoryNames.clear();
    m_categoriesByName.clear();
    m_areasByName.clear();
    return true;
}

// Unlike `reset`, this keeps the areas, their ids, the categories and the selection, so pointers
// to areas stay valid.
bool AIStrategicObjectManager::restart() {
    m_debugEnabled = false;
    for (const auto& entry : m_areasByName) {
        AIStrategicArea& area = *entry.second;
        area.resetStatus();
        // The sides are numbered 1 and 2, not from 0.
        for (int32_t side = 1; side <= 2; ++side) {
            area.clearAvailableAttackers(side);
            area.clearAvailableDefenders(side);
            area.releaseAssignedUnits(side);
        }
    }
    return true;
}

// Changes the selection as well as answering the id, so a name no area has leaves none active.
int32_t AIStrategicObjectManager::selectArea(const std::string& name) {
    return setActiveArea(name) ? m_activeArea->getId() : -1;
}

bool AIStrategicObjectManager::getAreaStatus(int32_t objectId, int32_t side, StatusMap::Status& status) const {
    const AIStrategicArea* area = getArea(objectId);
    if (!area) return false;
    // `status` is written only on success; for an unknown id or an object that is no area the
    // caller's value stays.
    status = area->getStatus(side);
    return true;
}

int32_t AIStrategicObjectManager::namedOrderPositionCount(const AIStrategicArea& area) {
    if (!aiPathfinding) return 0;
    // An index has to be valid for all three, so the smallest count is the limit. With 4 search
    // maps, 6 vehicles and 5 entries the answer is 4, for indices 0 to 3.
    const uint32_t limit = std::min({aiPathfinding->getNSearchMaps(), aiPathfinding->getNVehicles(),
                                     static_cast<uint32_t>(area.getOrderPositionCount())});
    return static_cast<int32_t>(limit);
}

bool AIStrategicObjectManager::setOrderPosition(const std::string& vehicleName, const orn2::Vec2& position) {
    if (!m_activeArea || !aiPathfinding) return false;
    // The name is resolved first because both the position check and the area's entry go by this
    // index. A negative index means the service does not know the name.
    const int32_t vehicle = aiPathfinding->getVehicleIndex(vehicleName);
    if (vehicle < 0 || !aiPathfinding->checkStrategicPosition(vehicle, position)) return false;
    return m_activeArea->setOrderPosition(vehicle, position);
}

std::string AIStrategicObjectManager::listOrderPositions() const {
    std::string text;
    if (!m_activeArea || !aiPathfinding) return text;
    // This bound keeps `i` valid both as a vehicle index and as an entry of the area.
    const int32_t count = namedOrderPositionCount(*m_activeArea);
    for (int32_t i = 0; i < count; ++i) {
        text += std::to_string(i) + " " + aiPathfinding->getVehicleName(i) + " ";
        orn2::ConsoleValueIo<orn2::Vec2>::write(text, m_activeArea->getOrderPosition(i, 1));
        text += "\n";
    }
    return text;
}

}  // namespace kesk::vd::ai
