#include "AI/BBPFire.h"

#include <new>

#include "AI/AIHandleTable.h"
#include "AI/BBPFire2d.h"
#include "AI/BBPFire3d.h"
#include "AI/BBPFireGuided.h"
#include "AI/BBPFireInfantery.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

BBPFire::BBPFire(int32_t behaviourId, const char* builder)
    : BBPPattern(behaviourId, builder),
      m_targets(new (std::nothrow) uint32_t[getCapacity()]),
      m_weaponIndexes(new (std::nothrow) int32_t[getCapacity()]) {
    if (!m_targets || !m_weaponIndexes) VD_LOG_FATAL << "AI::Allocation failed";
}

BBPFire::~BBPFire() = default;

uint32_t BBPFire::getTarget(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? c_noHandle : m_targets[row];
}

int32_t BBPFire::getWeaponIndex(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? -1 : m_weaponIndexes[row];
}

void BBPFire::store(Bot* bot, uint32_t target, int32_t weaponIndex) {
    const int32_t row = rowOf(bot);
    if (row < 0) return;
    m_targets[row] = target;
    m_weaponIndexes[row] = weaponIndex;
    requestPlan(bot);
}

PlanGenerator* BBPFire::build(const std::string& generatorClass, uint8_t behaviourId) {
    BBPFire* made = nullptr;
    if (generatorClass == "BBPFireInfantery")
        made = new (std::nothrow) BBPFireInfantery(behaviourId);
    else if (generatorClass == "BBPFire2d")
        made = new (std::nothrow) BBPFire2d(behaviourId);
    else if (generatorClass == "BBPFire3d")
        made = new (std::nothrow) BBPFire3d(behaviourId);
    else if (generatorClass == "BBPFireGuided")
        made = new (std::nothrow) BBPFireGuided(behaviourId);
    else {
        VD_LOG(orn2::c_DTWarning) << "Plan generator '" << generatorClass << "' cannot be built yet";
        return nullptr;
    }
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

}  // namespace kesk::vd::ai
