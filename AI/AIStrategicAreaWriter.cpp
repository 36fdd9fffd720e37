/*
 * Turns the live strategic-area registry into script text and saves it in a level's folder. One
 * pass over the areas appends to separate streams, and joining these at the end puts area and
 * landing-zone creation ahead of the settings lines that name them. The registry, the AI settings
 * and the path-finding service are reached through global pointers, so the text shows their state
 * at the moment of the call.
 */
#include "AI/AIStrategicAreaWriter.h"

#include <cmath>
#include <cstdint>
#include <sstream>

#include "AI/AILandingZone.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/IAISettings.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "Engine/Core/StreamHolder.h"

namespace kesk::vd::ai {

namespace strategicareawriter {
namespace {

constexpr const char* c_fileName = "AI/StrategicAreas.con";
// How far the vehicle-search radius may drift from the creation radius before it is written.
constexpr float c_radiusTolerance = 0.25f;

// The range test comes before the shift because shifting a 32-bit value by a negative count, or by
// 32 or more, is undefined. With mask 5, index 2 gives true and index 1 false; index 32 gives
// false without a shift.
bool hasBit(uint32_t mask, int32_t index) { return index >= 0 && index < 32 && ((mask >> index) & 1u) != 0; }

// Each area adds to creation, zones and settings in one visit, yet each stream comes out as one
// block. That lets an area name a neighbour the registry yields after it.
struct Texts {
    std::ostringstream groups, vehicles, categories, creation, zones, settings;
};

void writeSettings(Texts& texts, const AIStrategicObjectManager& registry) {
    const int32_t groups = aiSettings->getNumberOfVehicleGroups();
    if (groups <= 0) return;
    texts.groups << "rem *** Create vehicle groups ***\n\n";
    for (int32_t g = 0; g < groups; ++g)
        texts.groups << "aiSettings.createVehicleGroup " << aiSettings->getVehicleGroupName(g) << "\n";
    texts.groups << "\n";
    texts.vehicles << "rem * add vehicles to the groups *\n\n";
    // The type is written as its index, so the line fits only settings that number their vehicle
    // types in the same order.
    for (int32_t v = 0; v < aiSettings->getNVehiclesTypes(); ++v)
        texts.vehicles << "aiSettings.addVehicleToVehicleGroup " << v << " "
                       << aiSettings->getVehicleGroupName(aiSettings->getVehicleGroup(v)) << "\n";
    texts.vehicles << "\n\n";
    texts.categories << "rem *** Create categories ***\n\n";
    for (int32_t c = 0; c < registry.getNumberOfCategories(); ++c)
        texts.categories << "aiStrategicArea.createNewCategory " << registry.getCategoryName(c) << "\n";
    texts.categories << "\n";
}

void writeArea(Texts& texts, const AIStrategicObjectManager& registry, const AIStrategicArea& area) {
    const std::string& name = area.getName();
    texts.creation << "aiStrategicArea.create " << name << " " << area.getTopLeftCorner() << " "
                   << area.getPosition(1) << " " << double(area.getBasicTemperature());
    if (registry.getNumberOfCategories() > 0) texts.creation << " " << registry.getCategoryName(area.getCategory());
    texts.creation << "\n\n";

    std::ostringstream& out = texts.settings;
    const int32_t vehicleTypes = aiSettings ? aiSettings->getNVehiclesTypes() : 0;
    out << "aiStrategicArea.setActive " << name << "\n";
    // A mask of ~0u is the untouched default that admits every group, and writing no line keeps
    // it. Any other mask is listed bit by bit: 6 writes groups 1 and 2.
    if (area.getAllowedVehicleGroups() != ~0u && aiSettings)
        for (int32_t g = 0; g < aiSettings->getNumberOfVehicleGroups(); ++g)
            if (hasBit(area.getAllowedVehicleGroups(), g))
                out << "AIStrategicArea.addAllowedVehicleGroup " << aiSettings->getVehicleGroupName(g) << "\n";
    for (int32_t v = 0; v < vehicleTypes; ++v)
        if (hasBit(area.getExpelledVehicleTypes(), v))
            out << "AIStrategicArea.addExpelledUnit " << aiSettings->getVehicle(v) << "\n";
    for (int32_t v = 0; v < vehicleTypes; ++v)
        if (area.isLandingZoneUnit(v)) out << "AIStrategicArea.addLandingZoneUnit " << aiSettings->getVehicle(v) << "\n";
    for (const AILandingZone* zone : area.getLandingZones()) {
        out << "AIStrategicArea.attachLandingZone " << zone->getName() << "\n";
        texts.zones << "AILandingZone.createLandingZone " << zone->getName() << " " << zone->getMinCorner() << " "
                    << zone->getMaxCorner() << " " << landingZoneDirectionName(zone->getBeachDirection()) << "\n\n";
    }
    // Without known vehicle types the loop over landing-zone units writes nothing, so an area that
    // has zones gets this one fixed unit name instead.
    if (!area.getLandingZones().empty() && vehicleTypes <= 0) out << "AIStrategicArea.addLandingZoneUnit LandingCraft\n";
    for (const AIStrategicArea* neighbour : area.getNeighbours())
        out << "AIStrategicArea.addNeighbour " << neighbour->getName() << "\n";
    // Counts through the enumerators, so the types to be saved must stay consecutive from SOTFlank
    // to SOTEast.
    for (int32_t type = SOTFlank; type <= SOTEast; ++type)
        if (area.hasObjectTypeFlag(type))
            out << "aiStrategicArea.addObjectTypeFlag " << strategicObjectTypeName(StrategicObjectType(type)) << "\n";
    const int32_t positions = AIStrategicObjectManager::namedOrderPositionCount(area);
    for (int32_t i = 0; i < positions; ++i)
        if (aiPathfinding->isVehicleUsed(i))
            out << "AIStrategicArea.setOrderPosition " << aiPathfinding->getVehicleName(i) << " "
                << area.getOrderPosition(i, 1) << "\n";
    out << "aiStrategicArea.setSide " << area.getSide() << "\n";
    // The difference counts in both directions: with a radius of 100, a search radius of 100.2
    // writes nothing, while 99.5 or 100.5 is written.
    if (std::fabs(area.getVehicleSearchRadius() - area.getRadius(1)) > c_radiusTolerance)
        out << "aiStrategicArea.vehicleSearchRadius " << double(area.getVehicleSearchRadius()) << "\n";
    // Takeable is the default for both sides, so only a refusal needs a line.
    if (!area.isTakeable(1)) out << "aiStrategicArea.setTakeable 1 0\n";
    if (!area.isTakeable(2)) out << "aiStrategicArea.setTakeable 2 0\n";
    out << "\n";
}

}  // namespace
}  // namespace strategicareawriter

using namespace strategicareawriter;

std::string strategicAreaScript() {
    // Without a registry the text is empty even when AI settings exist; without settings the areas
    // are still written.
    if (!aiStrategicObjectManager) return std::string();
    const AIStrategicObjectManager& registry = *aiStrategicObjectManager;
    Texts texts;
    if (aiSettings) writeSettings(texts, registry);
    texts.creation << "rem *** Create strategic areas ***\n";
    for (const auto& [name, area] : registry.getAreaMap()) writeArea(texts, registry, *area);
    return texts.groups.str() + texts.vehicles.str() + texts.categories.str() + texts.creation.str() +
           texts.zones.str() + texts.settings.str();
}

bool saveStrategicAreas(const std::string& levelFolder) {
    orn2::io::StreamHolder file;
    if (!file.open(levelFolder + c_fileName, orn2::io::FDCreateAlways, orn2::io::FAWrite, 0)) return false;
    // The result is that of the write, so false can also come after the file was opened.
    return file.writeText(strategicAreaScript());
}

}  // namespace kesk::vd::ai
