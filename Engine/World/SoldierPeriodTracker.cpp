/*
 * Tracks medpack and repair periods by stamping a mark with the soldier's clock and comparing the
 * two at the next update. Because beginUpdate() compares before it advances the clock, a mark set
 * during one update survives the start of the next.
 */
#include "Engine/World/SoldierPeriodTracker.h"

namespace kesk::orn2::world {

void SoldierPeriodTracker::heal(const SoldierLogSubject& medic, std::optional<int32_t> healedPlayerId,
                                ISoldierEventLog* log) {
    if (medic.playerId < 0) return;
    // Only a negative mark means closed, so a period opened at clock 0.0 counts as open and is not
    // logged twice.
    if (m_medPackMark < 0.0 && log) log->beginMedPack(medic, healedPlayerId);
    m_medPackMark = m_clock;
}

void SoldierPeriodTracker::repair(const SoldierLogSubject& repairer, const std::string& vehicleType,
                                  std::optional<int32_t> vehiclePlayerId, ISoldierEventLog* log) {
    if (repairer.playerId < 0) return;
    if (m_repairMark < 0.0 && log) log->beginRepair(repairer, vehicleType, vehiclePlayerId);
    m_repairMark = m_clock;
}

void SoldierPeriodTracker::beginUpdate(float timeStep, const SoldierLogSubject& soldier, ISoldierEventLog* log) {
    // A soldier that lost its player meanwhile still closes its periods; the log only hears of them with one.
    const bool logged = log && soldier.playerId >= 0;
    // Marked at 10.0, the period passes this test while the clock is 10.0; after a step of 0.5
    // without another heal, 10.5 > 10.0 ends it.
    if (m_medPackMark >= 0.0 && m_clock > m_medPackMark) {
        if (logged) log->endMedPack(soldier);
        m_medPackMark = -1.0;
    }
    if (m_repairMark >= 0.0 && m_clock > m_repairMark) {
        if (logged) log->endRepair(soldier);
        m_repairMark = -1.0;
    }
    m_clock += static_cast<double>(timeStep);
}

}  // namespace kesk::orn2::world
