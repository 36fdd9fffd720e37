#pragma once
#include <string>

#include "Engine/World/SoldierPeriodTracker.h"

namespace kesk::vd {

class IGameServerOwner;

// The soldiers' medpack and repair entries, written through the owner's event log like the game server's own;
// nothing is written while the owner's log is closed.
class SoldierEventLog : public orn2::world::ISoldierEventLog {
public:
    explicit SoldierEventLog(IGameServerOwner& owner) : m_owner(owner) {}
    virtual ~SoldierEventLog() = default;

    void beginMedPack(const orn2::world::SoldierLogSubject& medic, std::optional<int32_t> healedPlayerId) override;
    void endMedPack(const orn2::world::SoldierLogSubject& medic) override;
    void beginRepair(const orn2::world::SoldierLogSubject& repairer, const std::string& vehicleType,
                     std::optional<int32_t> vehiclePlayerId) override;
    void endRepair(const orn2::world::SoldierLogSubject& repairer) override;

private:
    IGameServerOwner& m_owner;
};

}  // namespace kesk::vd
