#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace kesk::orn2::world {

// Who a soldier's period entry names: the soldier's player and, while its active item is a hand weapon, the
// rounds in that weapon's first magazine.
struct SoldierLogSubject {
    int32_t playerId = -1;
    std::optional<int32_t> itemRounds;
};

// The event log's entries of a soldier's medpack and repair periods. The set-up fills the holder below while its
// event log is open; the world sits below it and cannot reach the log otherwise.
class ISoldierEventLog {
public:
    // `healedPlayerId`: the healed soldier's player (the medic's own when he healed himself), none when that
    // soldier has no player.
    virtual void beginMedPack(const SoldierLogSubject& medic, std::optional<int32_t> healedPlayerId) = 0;
    virtual void endMedPack(const SoldierLogSubject& medic) = 0;
    // `vehiclePlayerId`: the player of an occupied player-control object that was repaired.
    virtual void beginRepair(const SoldierLogSubject& repairer, const std::string& vehicleType,
                             std::optional<int32_t> vehiclePlayerId) = 0;
    virtual void endRepair(const SoldierLogSubject& repairer) = 0;

protected:
    ~ISoldierEventLog() = default;
};

// Null while no event log is open.
inline ISoldierEventLog* soldierEventLog = nullptr;

// A soldier's running clock and its two period marks. A period opens at its first heal (repair), stays open while
// each update heals (repairs) again, and ends at the start of the first update that finds its mark behind the
// clock. The marks move the same way with a null log; only the entries are skipped.
//
// The soldier owns one (`SoldierMotion::periods`): its medic and repair packs' steps (`VDSoldier::useMedPack`,
// `VDSoldier::useRepairPack`) call `heal` and `repair`, and its update calls `beginUpdate`.
class SoldierPeriodTracker {
public:
    // Only a soldier with a player (`playerId` not negative) opens a period.
    void heal(const SoldierLogSubject& medic, std::optional<int32_t> healedPlayerId, ISoldierEventLog* log);
    void repair(const SoldierLogSubject& repairer, const std::string& vehicleType,
                std::optional<int32_t> vehiclePlayerId, ISoldierEventLog* log);
    // Before the update's work: ends the periods the last updates did not renew, then adds the time step.
    void beginUpdate(float timeStep, const SoldierLogSubject& soldier, ISoldierEventLog* log);

    double getClock() const { return m_clock; }
    // -1 while no period is open.
    double getMedPackMark() const { return m_medPackMark; }
    double getRepairMark() const { return m_repairMark; }

private:
    double m_clock = 0.0;
    double m_medPackMark = -1.0;
    double m_repairMark = -1.0;
};

}  // namespace kesk::orn2::world
