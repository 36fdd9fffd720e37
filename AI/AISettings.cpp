#include "AI/AISettings.h"

#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

using orn2::c_DTWarning;

IAISettings::IAISettings() { aiSettings = this; }
IAISettings::~IAISettings() {
    if (aiSettings == this) aiSettings = nullptr;
}

IAISettingsModifier::IAISettingsModifier() { aiSettingsModifier = this; }
IAISettingsModifier::~IAISettingsModifier() {
    if (aiSettingsModifier == this) aiSettingsModifier = nullptr;
}

namespace {

bool inRange(const char* command, int32_t count, int32_t low, int32_t high) {
    if (count >= low && count <= high) return true;
    VD_LOG(c_DTWarning) << "aiSettings." << command << " " << count << " refused: the count runs from " << low
                        << " to " << high;
    return false;
}

}  // namespace

std::string AISettings::getVehicle(int32_t index) const {
    if (m_nVehicleTypes < 0 || index < 0 || index >= m_nVehicleTypes) return std::string();
    return size_t(index) < m_vehicleNames.size() ? m_vehicleNames[size_t(index)] : std::string();
}

int32_t AISettings::getVehicleType(const std::string& name) const {
    const auto found = m_vehicleTypeByName.find(name);
    return found == m_vehicleTypeByName.end() ? -1 : found->second;
}

int32_t AISettings::getVehicleGroup(int32_t index) const {
    return index >= 0 && size_t(index) < m_groupOfVehicleType.size() ? m_groupOfVehicleType[size_t(index)] : 0;
}

void AISettings::setNVehiclesTypes(int32_t count) {
    if (!inRange("setNVehiclesTypes", count, 0, c_maxVehicleTypes)) return;
    m_nVehicleTypes = count;
    m_groupOfVehicleType.resize(size_t(count), 0);
}

void AISettings::setMaxNBots(int32_t count) {
    if (!inRange("setMaxNBots", count, 0, c_maxBots)) return;
    m_maxNBots = count;
}

void AISettings::setNBehaviours(int32_t count) {
    if (!inRange("setNBehaviours", count, 1, c_maxBehaviours)) return;
    m_nBehaviours = count;
}

void AISettings::setWorldMapSize(int32_t x, int32_t z) {
    m_worldMapSizeX = static_cast<float>(x);
    m_worldMapSizeZ = static_cast<float>(z);
}

void AISettings::setVehicle(int32_t index, const std::string& name) {
    if (m_nVehicleTypes < 0 || index < 0 || index >= m_nVehicleTypes) return;
    m_vehicleTypeByName[name] = index;
    m_vehicleNames.resize(size_t(index) + 1);
    m_vehicleNames[size_t(index)] = name;
}

}  // namespace kesk::vd::ai
