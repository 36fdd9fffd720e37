/*
 * Holds the tables the AI is set up with: vehicle types and their groups, world and bot limits,
 * and the behaviours and plan interpreters of each vehicle type. The vehicle type count has to be
 * set before types are named or put into groups, and a group has to exist before it takes types.
 * Some settings are also pushed on at once, to the living bots, the LOD manager, `BotMain` or the
 * radio. Behaviours and interpreters handed in become the property of the settings, and lookups
 * give out plain pointers to them.
 */
#include "AI/AISettings.h"

#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/PlanInterpreter.h"
#include "AI/BotBehaviour.h"
#include "AI/AILODManager.h"
#include "AI/AIRadio.h"
#include "AI/AIPlayerRef.h"
#include "AI/BotMain.h"
#include "AI/IBotManager.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

using orn2::c_DTWarning;

// The newest object takes over the global pointer. It is set while the derived part is still
// unbuilt, so nothing may call through it until construction ends.
IAISettings::IAISettings() { aiSettings = this; }
IAISettings::~IAISettings() {
    // An older object that dies after a newer one registered must leave the newer one's pointer
    // alone.
    if (aiSettings == this) aiSettings = nullptr;
}

IAISettingsModifier::IAISettingsModifier() { aiSettingsModifier = this; }
IAISettingsModifier::~IAISettingsModifier() {
    if (aiSettingsModifier == this) aiSettingsModifier = nullptr;
}

namespace aisettings {
namespace {

// Both ends are allowed. The setters return on false, so a refused count leaves the old value and
// everything sized by it unchanged.
bool inRange(const char* command, int32_t count, int32_t low, int32_t high) {
    if (count >= low && count <= high) return true;
    VD_LOG(c_DTWarning) << "aiSettings." << command << " " << count << " refused: the count runs from " << low
                        << " to " << high;
    return false;
}

}  // namespace
}  // namespace aisettings

using aisettings::inRange;

AISettings::AISettings() = default;
AISettings::~AISettings() = default;

std::string AISettings::getVehicle(int32_t index) const {
    if (m_nVehicleTypes < 0 || index < 0 || index >= m_nVehicleTypes) return std::string();
    // The name list can be shorter than the declared count: with 5 types and 2 names, index 3
    // gives an empty text.
    return size_t(index) < m_vehicleNames.size() ? m_vehicleNames[size_t(index)] : std::string();
}

int32_t AISettings::getVehicleType(const std::string& name) const {
    const auto found = m_vehicleTypeByName.find(name);
    return found == m_vehicleTypeByName.end() ? -1 : found->second;
}

int32_t AISettings::getVehicleGroup(int32_t index) const {
    return index >= 0 && size_t(index) < m_groupOfVehicleType.size() ? m_groupOfVehicleType[size_t(index)] : 0;
}

std::string AISettings::getVehicleGroupName(int32_t group) const {
    return group >= 0 && size_t(group) < m_vehicleGroups.size() ? m_vehicleGroups[size_t(group)] : std::string();
}

int32_t AISettings::getVehicleGroupId(const std::string& name) const {
    const auto found = m_vehicleGroupIds.find(name);
    return found == m_vehicleGroupIds.end() ? -1 : found->second;
}

void AISettings::createVehicleGroup(const std::string& name) {
    // A group's id is its position in the list, so it is taken before the name is appended: the
    // first group gets 0. A repeated name keeps its first id, as `emplace` does not overwrite.
    m_vehicleGroupIds.emplace(name, int32_t(m_vehicleGroups.size()));
    m_vehicleGroups.push_back(name);
}

void AISettings::addVehicleToVehicleGroup(int32_t vehicleType, const std::string& group) {
    const int32_t id = getVehicleGroupId(group);
    if (id < 0 || vehicleType < 0 || size_t(vehicleType) >= m_groupOfVehicleType.size()) return;
    m_groupOfVehicleType[size_t(vehicleType)] = id;
}

void AISettings::setViewDistance(float distance) {
    m_viewDistance = distance;
    if (botManager) {
        for (uint32_t i = 0; i < botManager->getBotCount(); ++i) {
            Bot* bot = botManager->getBot(i);
            // Every index below the bot count has to yield a bot, since only its state and player
            // reference are tested.
            if (!bot->isDeactivated() && bot->getPlayerRef()) bot->getPlayerRef()->setViewDistance(distance);
        }
    }
    if (aiLodManager) aiLodManager->fitToViewDistance(distance);
}

void AISettings::setNVehiclesTypes(int32_t count) {
    if (!inRange("setNVehiclesTypes", count, 0, c_maxVehicleTypes)) return;
    m_nVehicleTypes = count;
    // Types that remain keep their group and new ones start in group 0. Going from 5 types to 3
    // and back to 5 puts types 3 and 4 in group 0 again.
    m_groupOfVehicleType.resize(size_t(count), 0);
}

void AISettings::setMaxNBots(int32_t count) {
    if (!inRange("setMaxNBots", count, 0, c_maxBots)) return;
    m_maxNBots = count;
    // Subscriptions made for the old count are gone with it.
    AIRadio::rebuild(count);
}

void AISettings::setNBehaviours(int32_t count) {
    if (!inRange("setNBehaviours", count, 1, c_maxBehaviours)) return;
    m_nBehaviours = count;
    // The narrowing keeps the value only while `c_maxBehaviours` is at most 255.
    BotMain::setBehaviourCount(static_cast<uint8_t>(count));
}

void AISettings::setWorldMapSize(int32_t x, int32_t z) {
    m_worldMapSizeX = static_cast<float>(x);
    m_worldMapSizeZ = static_cast<float>(z);
}

void AISettings::setVehicle(int32_t index, const std::string& name) {
    if (m_nVehicleTypes < 0 || index < 0 || index >= m_nVehicleTypes) return;
    // A name given to two types leads back to the one set later.
    m_vehicleTypeByName[name] = index;
    m_vehicleNames.resize(size_t(index) + 1);
    m_vehicleNames[size_t(index)] = name;
}

BotBehaviour* AISettings::getVehicleBehaviour(uint32_t vehicleKind, uint32_t behaviourId) const {
    if (vehicleKind >= m_vehicleBehaviours.size()) return nullptr;
    const std::vector<BotBehaviour*>& row = m_vehicleBehaviours[vehicleKind];
    return behaviourId < row.size() ? row[behaviourId] : nullptr;
}

BotBehaviour* AISettings::getVehicleDefaultBehaviour(uint32_t vehicleKind) const {
    if (vehicleKind >= m_defaultBehaviourIds.size() || m_defaultBehaviourIds[vehicleKind] < 0) return nullptr;
    // The id is resolved at each call, so a default may be set before its behaviour; until the
    // cell is filled the answer is null.
    return getVehicleBehaviour(vehicleKind, uint32_t(m_defaultBehaviourIds[vehicleKind]));
}

PlanInterpreter* AISettings::getInterpreter(uint32_t vehicleKind) const {
    // The kind comes from template data: a table past the vehicle types' reach is never made.
    if (vehicleKind >= uint32_t(c_maxVehicleTypes)) return nullptr;
    if (vehicleKind >= m_interpreters.size()) m_interpreters.resize(size_t(vehicleKind) + 1);
    std::unique_ptr<PlanInterpreter>& slot = m_interpreters[vehicleKind];
    // A missing interpreter is made on first request, even though the method is const. Later
    // growth of the table moves only the owning pointers, so an interpreter already handed out
    // keeps its address.
    if (!slot) slot = std::make_unique<BAPInterpreter>(int32_t(c_statementTypeCount));
    return slot.get();
}

BAPInterpreter* AISettings::entryTable(int32_t vehicleType) {
    if (vehicleType < 0) return nullptr;
    // `setInterpreter` can have placed another class here; the cast then gives null and the entry
    // methods answer false.
    return dynamic_cast<BAPInterpreter*>(getInterpreter(uint32_t(vehicleType)));
}

bool AISettings::addInterpreterEntry(int32_t vehicleType, uint32_t level, BAPEntry* entry) {
    // A null entry is turned away before the lookup, which would otherwise create a table for
    // nothing.
    BAPInterpreter* table = entry ? entryTable(vehicleType) : nullptr;
    return table && table->addEntry(level, entry);
}

bool AISettings::removeInterpreterEntry(int32_t vehicleType, uint32_t level, BAPEntry* entry) {
    BAPInterpreter* table = entry ? entryTable(vehicleType) : nullptr;
    return table && table->removeEntry(level, entry);
}

bool AISettings::activateDefaultInterpreter(int32_t vehicleType, uint32_t type, uint32_t level) {
    BAPInterpreter* table = entryTable(vehicleType);
    return table && table->activateDefault(type, level);
}

void AISettings::setVehicleBehaviour(int32_t vehicleType, int32_t behaviourId, BotBehaviour* behaviour) {
    // Ownership is taken before the checks, so a refused behaviour is deleted on return and the
    // caller must not touch it again. The same pointer may be handed over only once, or it would
    // be deleted twice.
    std::unique_ptr<BotBehaviour> owned(behaviour);
    if (vehicleType < 0 || behaviourId < 0) return;
    if (size_t(vehicleType) >= m_vehicleBehaviours.size()) m_vehicleBehaviours.resize(size_t(vehicleType) + 1);
    std::vector<BotBehaviour*>& row = m_vehicleBehaviours[size_t(vehicleType)];
    if (size_t(behaviourId) >= row.size()) row.resize(size_t(behaviourId) + 1, nullptr);
    // A behaviour replaced in its cell stays alive: bots may still hold it until they set up again.
    row[size_t(behaviourId)] = behaviour;
    if (owned) m_ownedBehaviours.push_back(std::move(owned));
}

void AISettings::setVehicleDefaultBehaviour(int32_t vehicleType, int32_t behaviourId) {
    if (vehicleType < 0) return;
    // Types skipped by the growth get -1, meaning no default: setting type 2 first leaves types 0
    // and 1 at -1.
    if (size_t(vehicleType) >= m_defaultBehaviourIds.size()) m_defaultBehaviourIds.resize(size_t(vehicleType) + 1, -1);
    m_defaultBehaviourIds[size_t(vehicleType)] = behaviourId;
}

void AISettings::setInterpreter(int32_t vehicleType, PlanInterpreter* interpreter) {
    std::unique_ptr<PlanInterpreter> owned(interpreter);
    if (vehicleType < 0 || vehicleType >= c_maxVehicleTypes) return;
    if (size_t(vehicleType) >= m_interpreters.size()) m_interpreters.resize(size_t(vehicleType) + 1);
    // Unlike a replaced behaviour, the old interpreter dies here, and pointers to it with it.
    // Passing null empties the slot, which `getInterpreter` fills with a new `BAPInterpreter` when
    // next asked.
    m_interpreters[size_t(vehicleType)] = std::move(owned);
}

void AISettings::clear() {
    // The tables of plain pointers go before the owners that delete the behaviours. Bots must have
    // let go of theirs by then. Vehicle names, groups and counts stay.
    m_vehicleBehaviours.clear();
    m_defaultBehaviourIds.clear();
    m_ownedBehaviours.clear();
    m_interpreters.clear();
    // The radio outlives the settings: only its subscriptions and levels go.
    if (aiRadio) aiRadio->clear();
}

}  // namespace kesk::vd::ai
