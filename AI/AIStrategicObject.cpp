/*
 * Holds the two-sided state of a strategic object and guards each access to it, leaving
 * assessment, ordering and recruiting to derived classes. Accessors test the side first and then
 * index small arrays through slot, falling back to a neutral value for any other side. Start and
 * current status are stored apart, so a restart can undo what happened in play. Entry rules are
 * two bit masks, one by vehicle group and one by vehicle type, which are filled and tested
 * separately.
 */
#include "AI/AIStrategicObject.h"

#include "AI/AIMain.h"
#include "AI/IAISettings.h"
#include "AI/SAI.h"
#include "Engine/Core/RandomGenerator.h"

namespace kesk::vd::ai {

namespace {

// Getters that return references hand these out for an invalid side, so they must outlive every
// call.
const AIStrategicObject::UnitSet c_noUnits;
const orn2::Vec2 c_origin;

}  // namespace

// The corner must be the low one on both axes, otherwise the mirrored corner falls below it and no
// point fits. Corner (10, 20) with centre (30, 50) reaches to (50, 80): the point (50, 80) is
// inside, (51, 80) is not.
bool cornerRectangleHolds(const orn2::Vec2& corner, const orn2::Vec2& centre, const orn2::Vec2& point) {
    const float farX = 2.0f * centre.x - corner.x;
    const float farZ = 2.0f * centre.y - corner.y;
    return corner.x <= point.x && corner.y <= point.y && point.x <= farX && point.y <= farZ;
}

AIStrategicObject::AIStrategicObject(float basicTemperature)
    : m_basicTemperature(basicTemperature), m_temperature{basicTemperature, basicTemperature} {
    for (int32_t i = 0; i < 2; ++i) {
        // Both estimates exist from construction on, so the strength getters return null only for
        // an invalid side. The object keeps ownership of what they return.
        m_combatStrength[i] = std::make_unique<StrategicStrength>(1.0f);
        m_strategicStrength[i] = std::make_unique<StrategicStrength>(1.0f);
    }
}

AIStrategicObject::~AIStrategicObject() = default;

// On failure the output bit is left as it was, so callers must test the result before using it.
// Index 5 gives 32; index 32 is refused, since the shift would be undefined.
bool AIStrategicObject::bitOf(int32_t index, uint32_t& bit) {
    if (index < 0 || index > 31) return false;
    bit = 1u << index;
    return true;
}

const orn2::Vec2& AIStrategicObject::getPosition(int32_t side) const {
    // The side test has to come before the index, because slot gives -1 for any other side. The
    // accessors below follow the same pattern.
    return isSide(side) ? m_position[slot(side)] : c_origin;
}

void AIStrategicObject::setPositionForSide(int32_t side, const orn2::Vec2& position) {
    if (isSide(side)) m_position[slot(side)] = position;
}

// By default the extent is a square around the position: a radius of 40 gives 80 both ways. Both
// extent methods are virtual, and getRandomPosition works from whatever they return.
float AIStrategicObject::getWidth(int32_t side) const { return 2.0f * getRadius(side); }

float AIStrategicObject::getDepth(int32_t side) const { return 2.0f * getRadius(side); }

void AIStrategicObject::setSide(int32_t side) {
    if (side == 1 || side == 2) {
        const StatusMap::Status first = side == 1 ? StatusMap::Owned : StatusMap::Hostile;
        const StatusMap::Status second = side == 1 ? StatusMap::Hostile : StatusMap::Owned;
        m_status[0] = m_initialStatus[0] = first;
        m_status[1] = m_initialStatus[1] = second;
        return;
    }
    // The current status turns neutral only when resetStatus copies the start status over it.
    m_initialStatus[0] = m_initialStatus[1] = StatusMap::Neutral;
}

// Reads the start status, so a capture recorded through setCurrentStatus does not change the
// answer. Should setStatus have made both sides Owned, side 1 is returned.
int32_t AIStrategicObject::getSide() const {
    if (m_initialStatus[0] == StatusMap::Owned) return 1;
    if (m_initialStatus[1] == StatusMap::Owned) return 2;
    return 0;
}

void AIStrategicObject::resetStatus() {
    m_status[0] = m_initialStatus[0];
    m_status[1] = m_initialStatus[1];
}

StatusMap::Status AIStrategicObject::getStatus(int32_t side) const {
    return isSide(side) ? m_status[slot(side)] : StatusMap::Unknown;
}

// Writing the start status as well makes the change survive resetStatus, unlike setCurrentStatus.
void AIStrategicObject::setStatus(int32_t side, StatusMap::Status status) {
    if (!isSide(side)) return;
    m_status[slot(side)] = status;
    m_initialStatus[slot(side)] = status;
}

void AIStrategicObject::setCurrentStatus(int32_t side, StatusMap::Status status) {
    if (isSide(side)) m_status[slot(side)] = status;
}

StatusMap::Status AIStrategicObject::getInitialStatus(int32_t side) const {
    return isSide(side) ? m_initialStatus[slot(side)] : StatusMap::Unknown;
}

float AIStrategicObject::getTemperature(int32_t side) const {
    return isSide(side) ? m_temperature[slot(side)] : 0.0f;
}

void AIStrategicObject::setTemperature(int32_t side, float temperature) {
    if (isSide(side)) m_temperature[slot(side)] = temperature;
}

float AIStrategicObject::getFriendlyRatio(int32_t side) const {
    return isSide(side) ? m_friendlyRatio[slot(side)] : 0.0f;
}

float AIStrategicObject::getHostileStrength(int32_t side) const {
    return isSide(side) ? m_hostileStrength[slot(side)] : 0.0f;
}

void AIStrategicObject::setAssessment(int32_t side, float friendlyRatio, float hostileStrength) {
    if (!isSide(side)) return;
    m_friendlyRatio[slot(side)] = friendlyRatio;
    m_hostileStrength[slot(side)] = hostileStrength;
}

float AIStrategicObject::getRadius(int32_t side) const { return isSide(side) ? m_radius[slot(side)] : 0.0f; }

float AIStrategicObject::getPressure(int32_t side) const { return isSide(side) ? m_pressure[slot(side)] : 0.0f; }

bool AIStrategicObject::getAttackMode(int32_t side) const { return isSide(side) && m_attackMode[slot(side)]; }

void AIStrategicObject::setAttackMode(bool attack, int32_t side) {
    if (isSide(side)) m_attackMode[slot(side)] = attack;
}

bool AIStrategicObject::isTakeable(int32_t side) const { return isSide(side) && m_takeable[slot(side)]; }

void AIStrategicObject::setTakeable(int32_t side, bool takeable) {
    if (isSide(side)) m_takeable[slot(side)] = takeable;
}

StrategicStrength* AIStrategicObject::getCombatStrength(int32_t side) const {
    return isSide(side) ? m_combatStrength[slot(side)].get() : nullptr;
}

StrategicStrength* AIStrategicObject::getStrategicStrength(int32_t side) const {
    return isSide(side) ? m_strategicStrength[slot(side)].get() : nullptr;
}

// True means the side was valid, not that the bot was new: adding it twice returns true both
// times. addAssignedUnit and addPresentUnit report false for a duplicate.
bool AIStrategicObject::addAvailableAttacker(uint32_t bot, int32_t side) {
    if (!isSide(side)) return false;
    m_availableAttackers[slot(side)].insert(bot);
    return true;
}

bool AIStrategicObject::addAvailableDefender(uint32_t bot, int32_t side) {
    if (!isSide(side)) return false;
    m_availableDefenders[slot(side)].insert(bot);
    return true;
}

bool AIStrategicObject::removeAvailableAttacker(uint32_t bot, int32_t side) {
    return isSide(side) && m_availableAttackers[slot(side)].erase(bot) != 0;
}

bool AIStrategicObject::removeAvailableDefender(uint32_t bot, int32_t side) {
    return isSide(side) && m_availableDefenders[slot(side)].erase(bot) != 0;
}

size_t AIStrategicObject::clearAvailableAttackers(int32_t side) {
    if (!isSide(side)) return 0;
    const size_t had = m_availableAttackers[slot(side)].size();
    m_availableAttackers[slot(side)].clear();
    return had;
}

size_t AIStrategicObject::clearAvailableDefenders(int32_t side) {
    if (!isSide(side)) return 0;
    const size_t had = m_availableDefenders[slot(side)].size();
    m_availableDefenders[slot(side)].clear();
    return had;
}

// The reference is to the live set. Removing a bot while walking it invalidates the iterator at
// that bot, so step past it or walk a copy.
const AIStrategicObject::UnitSet& AIStrategicObject::getAvailableUnits(bool attackers, int32_t side) const {
    if (!isSide(side)) return c_noUnits;
    return attackers ? m_availableAttackers[slot(side)] : m_availableDefenders[slot(side)];
}

const AIStrategicObject::UnitSet& AIStrategicObject::getAssignedUnits(int32_t side) const {
    return isSide(side) ? m_assignedUnits[slot(side)] : c_noUnits;
}

const AIStrategicObject::UnitSet& AIStrategicObject::getPresentUnits(int32_t side) const {
    return isSide(side) ? m_presentUnits[slot(side)] : c_noUnits;
}

bool AIStrategicObject::addAssignedUnit(uint32_t bot, int32_t side) {
    return isSide(side) && m_assignedUnits[slot(side)].insert(bot).second;
}

bool AIStrategicObject::addPresentUnit(uint32_t bot, int32_t side) {
    return isSide(side) && m_presentUnits[slot(side)].insert(bot).second;
}

bool AIStrategicObject::isPresentUnit(uint32_t bot, int32_t side) const {
    return isSide(side) && m_presentUnits[slot(side)].count(bot) != 0;
}

void AIStrategicObject::removePresentUnit(uint32_t bot, int32_t side) {
    if (isSide(side)) m_presentUnits[slot(side)].erase(bot);
}

void AIStrategicObject::removeAssignedUnit(uint32_t bot, int32_t side) {
    if (isSide(side)) m_assignedUnits[slot(side)].erase(bot);
}

// The set here is not touched directly; the side's strategic AI is asked to release by object id,
// so setId must have run before. Without a main AI or an AI for the side, nothing happens.
void AIStrategicObject::releaseAssignedUnits(int32_t side) {
    AIMain* main = AIMain::getInstance();
    if (ISAI* sai = main ? main->getSAI(side) : nullptr) sai->releaseAssignedUnits(m_id);
}

int32_t AIStrategicObject::getRequiredStrength(int32_t side) const {
    return isSide(side) ? m_requiredStrength[slot(side)] : 0;
}

void AIStrategicObject::setRequiredStrength(int32_t side, int32_t strength) {
    if (isSide(side)) m_requiredStrength[slot(side)] = strength;
}

int32_t AIStrategicObject::getAssignedStrength(int32_t side) const {
    return isSide(side) ? m_assignedStrength[slot(side)] : 0;
}

void AIStrategicObject::setAssignedStrength(int32_t side, int32_t strength) {
    if (isSide(side)) m_assignedStrength[slot(side)] = strength;
}

float AIStrategicObject::getAssignmentRatio(int32_t side) const {
    const int32_t required = getRequiredStrength(side);
    // Avoids a division by zero. An invalid side also reads as 0 required and so gets 1.0.
    if (required == 0) return 1.0f;
    // The division is done in integers before the cast, so the fraction is dropped: 99 of 100
    // gives 0.0, 150 of 100 gives 1.0 and 250 of 100 gives 2.0.
    return static_cast<float>(getAssignedStrength(side) / required);
}

// Each offset starts at minus half the extent and grows with the draw. With width 80 around x =
// 100, scale 1 spans 60 to 140 and scale 0.5 spans 60 to 100. The draws are separate statements so
// that x takes the first and y the second; both are used up even for an invalid side.
void AIStrategicObject::getRandomPosition(int32_t side, float scale, orn2::Vec2& out) const {
    const float w = getWidth(side);
    const float d = getDepth(side);
    const orn2::Vec2& p = getPosition(side);
    const float u1 = orn2::globalRandom.uniform();
    out.x = p.x + (w * u1 * scale - w * 0.5f);
    const float u2 = orn2::globalRandom.uniform();
    out.y = p.y + (d * u2 * scale - d * 0.5f);
}

// Opens the type's whole group, not just the type. If type 7 belongs to group 2, the first call
// turns the mask from ~0u into 4, and every other type of group 2 is admitted too.
void AIStrategicObject::addAllowedUnit(int32_t vehicleType) {
    // The settings file an unknown type (-1) under group 0; it allows nothing.
    if (!aiSettings || vehicleType < 0) return;
    uint32_t bit = 0;
    if (!bitOf(aiSettings->getVehicleGroup(vehicleType), bit)) return;
    // The first permitted group replaces the default that admits all. This comes after the bit
    // check, so a group outside the mask's range leaves the default standing.
    if (m_allowedVehicleGroups == ~0u) m_allowedVehicleGroups = 0;
    m_allowedVehicleGroups |= bit;
}

void AIStrategicObject::addAllowedVehicleGroup(const std::string& groupName) {
    if (!aiSettings) return;
    uint32_t bit = 0;
    if (!bitOf(aiSettings->getVehicleGroupId(groupName), bit)) return;
    if (m_allowedVehicleGroups == ~0u) m_allowedVehicleGroups = 0;
    m_allowedVehicleGroups |= bit;
}

// Under the default mask every group from 0 to 31 passes, but one outside that range fails even
// then. Expelled types are not considered here; ask isUnitExpelled as well.
bool AIStrategicObject::isVehicleGroupAllowed(int32_t group) const {
    uint32_t bit = 0;
    return bitOf(group, bit) && (m_allowedVehicleGroups & bit) != 0;
}

// This mask starts empty and is indexed by vehicle type, not by group, so it needs no AI settings.
// Expelling type 3 sets bit 8 and leaves the rest of its group alone.
void AIStrategicObject::addExpelledUnit(int32_t vehicleType) {
    uint32_t bit = 0;
    if (bitOf(vehicleType, bit)) m_expelledVehicleTypes |= bit;
}

bool AIStrategicObject::isUnitExpelled(int32_t vehicleType) const {
    uint32_t bit = 0;
    return bitOf(vehicleType, bit) && (m_expelledVehicleTypes & bit) != 0;
}

}  // namespace kesk::vd::ai
