#pragma once
// What a side knows of a strategic object (its status) and the types an area may carry, with their console
// texts. The strategies weigh objects by both (a row of type modifiers per status).
// AIStrategicObject names `StrategicObjectType` as its own member type; it lives here so that the strategies,
// which only weigh objects by type, need not know the objects.
#include <cstdint>
#include <string>

#include "Engine/Io/Console/ConsoleValue.h"

namespace kesk::vd::ai {

struct StatusMap {
    enum Status : int32_t { Owned = 0, Hostile = 1, Neutral = 2, Unknown = 3 };
    // The statuses a strategy keeps modifiers for.
    static constexpr int32_t c_knownStatuses = 3;
};

// Values 1..20 are the bits an area may carry; 22..26 index a strategy's status modifiers only. 0, 21 and 25 have
// no name; 27 is what a word naming no type reads as.
enum StrategicObjectType : int32_t {
    SOTFlank = 1,
    SOTCentre = 2,
    SOTBase = 3,
    SOTClose = 4,
    SOTRemote = 5,
    SOTAirSpawner = 6,
    SOTLandSpawner = 7,
    SOTNavalSpawner = 8,
    SOTSoldierSpawner = 9,
    SOTStrongPoint = 10,
    SOTChokePoint = 11,
    SOTBridge = 12,
    SOTAirField = 13,
    SOTSupplyPoint = 14,
    SOTRoute = 15,
    SOTControlPoint = 16,
    SOTNorth = 17,
    SOTWest = 18,
    SOTSouth = 19,
    SOTEast = 20,
    SOTFront = 22,
    SOTSafe = 23,
    SOTEnemy = 24,
    SOTNeutral = 26,
    SOTUnknown = 27,
};
constexpr int32_t c_strategicObjectTypeCount = 27;

inline bool isKnownStatus(int32_t status) { return static_cast<uint32_t>(status) < StatusMap::c_knownStatuses; }
inline bool isStrategicObjectType(int32_t type) {
    return static_cast<uint32_t>(type) < static_cast<uint32_t>(c_strategicObjectTypeCount);
}

// "Owned", "Hostile", "Neutral"; any other word (also "Unknown") reads as Unknown, which writes as "Unknown" as
// does every value past the three.
StatusMap::Status parseStatus(const std::string& word);
const char* statusName(StatusMap::Status status);
// The names of the table above; any other word reads as 27, and a value without a name writes as nothing.
StrategicObjectType parseStrategicObjectType(const std::string& word);
const char* strategicObjectTypeName(StrategicObjectType type);

}  // namespace kesk::vd::ai

namespace kesk::orn2 {

template <>
struct ConsoleTypeName<vd::ai::StatusMap::Status> {
    static constexpr const char* value = "StatusMap::Status";
};
template <>
struct ConsoleValueIo<vd::ai::StatusMap::Status>
    : NamedValueIo<vd::ai::StatusMap::Status, &vd::ai::parseStatus, &vd::ai::statusName> {};

template <>
struct ConsoleTypeName<vd::ai::StrategicObjectType> {
    static constexpr const char* value = "AIStrategicObject::StrategicObjectType";
};
template <>
struct ConsoleValueIo<vd::ai::StrategicObjectType>
    : NamedValueIo<vd::ai::StrategicObjectType, &vd::ai::parseStrategicObjectType,
                   &vd::ai::strategicObjectTypeName> {};

}  // namespace kesk::orn2
