#pragma once
// The strategic-area file of a level ("AI/StrategicAreas.con" in its folder): a script of "aiSettings",
// "AIStrategicArea" and "AILandingZone" lines that, run once the AI is initialised and the AI settings hold their
// vehicle types, makes again the vehicle groups, categories, areas and the landing zones the areas hold. It keeps
// no temperatures, statuses other than the side, unit sets or objective relations, and writes names as they are
// (a name with a blank does not come back whole).
//
// Six texts in this order: vehicle groups, the vehicles' groups, categories (these three only while a vehicle
// group exists), area creation, landing zones (one creation for each attachment), area settings. An area's
// vehicle-search radius is written when it differs by more than 0.25 from the half diagonal it had at creation.
#include <string>

namespace kesk::vd::ai {

// The file's text from the registry, the AI settings and the path-finding service as they are now; the parts
// that are missing contribute nothing.
std::string strategicAreaScript();

// Writes the script under the level's folder (ending in a separator, as the game gives it) through the file
// manager, the folders made when missing; false, with nothing written, when the file cannot be opened.
bool saveStrategicAreas(const std::string& levelFolder);

}  // namespace kesk::vd::ai
