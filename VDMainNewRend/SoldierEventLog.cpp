/*
 * Turns the start and end of a soldier's medpack use and repair work into named log entries. Each
 * method first asks the owner whether its log is open, then collects the parameters and passes
 * them on with the acting soldier's player id. Nothing is kept here between a begin and its end.
 */
#include "VDMainNewRend/SoldierEventLog.h"

#include <vector>

#include "Game/GameServer/IGameServerOwner.h"

namespace kesk::vd {

namespace {

using orn2::world::SoldierLogSubject;

// The item's rounds lead the entry's parameters, and only a hand weapon has them.
std::vector<GameLogParam> statusParams(const char* name, const SoldierLogSubject& soldier) {
    std::vector<GameLogParam> params;
    // The closing flag is false where the number carries the value and true where the text does.
    if (soldier.itemRounds) params.emplace_back(name, *soldier.itemRounds, std::string(), false);
    return params;
}

}  // namespace

void SoldierEventLog::beginMedPack(const SoldierLogSubject& medic, std::optional<int32_t> healedPlayerId) {
    if (!m_owner.isEventLogOpen()) return;
    std::vector<GameLogParam> params = statusParams("medpack_status", medic);
    // The healed player's parameter is written in either case: without an id, the text "(unknown)"
    // stands in for it.
    if (healedPlayerId)
        params.emplace_back("healed_player", *healedPlayerId, std::string(), false);
    else
        params.emplace_back("healed_player", 0, "(unknown)", true);
    m_owner.logEvent("beginMedPack", medic.playerId, params);
}

void SoldierEventLog::endMedPack(const SoldierLogSubject& medic) {
    if (!m_owner.isEventLogOpen()) return;
    m_owner.logEvent("endMedPack", medic.playerId, statusParams("medpack_status", medic));
}

void SoldierEventLog::beginRepair(const SoldierLogSubject& repairer, const std::string& vehicleType,
                                  std::optional<int32_t> vehiclePlayerId) {
    if (!m_owner.isEventLogOpen()) return;
    std::vector<GameLogParam> params = statusParams("repair_status", repairer);
    params.emplace_back("vehicle_type", 0, vehicleType, true);
    // Unlike the healed player, a missing vehicle player leaves its parameter out altogether.
    if (vehiclePlayerId) params.emplace_back("vehicle_player", *vehiclePlayerId, std::string(), false);
    m_owner.logEvent("beginRepair", repairer.playerId, params);
}

void SoldierEventLog::endRepair(const SoldierLogSubject& repairer) {
    if (!m_owner.isEventLogOpen()) return;
    m_owner.logEvent("endRepair", repairer.playerId, statusParams("repair_status", repairer));
}

}  // namespace kesk::vd
