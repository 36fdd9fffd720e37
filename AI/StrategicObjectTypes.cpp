/*
 * Turns statuses and strategic object types into their console words and back, using tables
 * indexed by value and a linear search for reading.
 */
#include "AI/StrategicObjectTypes.h"

namespace kesk::vd::ai {

namespace {

// Indexed by value; the values without a name hold null.
constexpr const char* c_typeNames[c_strategicObjectTypeCount] = {
    nullptr,        "Flank",       "Centre",       "Base",           "Close",      "Remote",      "AirSpawner",
    "LandSpawner",  "NavalSpawner", "SoldierSpawner", "StrongPoint", "ChokePoint", "Bridge",      "AirField",
    "SupplyPoint",  "Route",       "ControlPoint", "North",          "West",       "South",       "East",
    nullptr,        "Front",       "Safe",         "Enemy",          nullptr,      "Neutral"};

// The order must match the Status enum, since the index is the value.
constexpr const char* c_statusNames[] = {"Owned", "Hostile", "Neutral", "Unknown"};

}  // namespace

StatusMap::Status parseStatus(const std::string& word) {
    // The loop stops before "Unknown", which reaches the same result through the fallback.
    for (int32_t i = 0; i < StatusMap::c_knownStatuses; ++i)
        if (word == c_statusNames[i]) return StatusMap::Status(i);
    return StatusMap::Unknown;
}

// Negative values count as unknown too, so the index stays inside the table.
const char* statusName(StatusMap::Status status) {
    return isKnownStatus(status) ? c_statusNames[status] : c_statusNames[StatusMap::Unknown];
}

StrategicObjectType parseStrategicObjectType(const std::string& word) {
    for (int32_t i = 0; i < c_strategicObjectTypeCount; ++i)
        if (c_typeNames[i] && word == c_typeNames[i]) return StrategicObjectType(i);
    return SOTUnknown;
}

const char* strategicObjectTypeName(StrategicObjectType type) {
    return isStrategicObjectType(type) && c_typeNames[type] ? c_typeNames[type] : "";
}

}  // namespace kesk::vd::ai
