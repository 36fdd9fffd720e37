#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/World/GameTemplateEnums.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_IPlayerControlObjectTemplate = 50372;

// What the game asks of a vehicle's template before it places one: land, sea or air, and the kind the tool tip
// names.
class IPlayerControlObjectTemplate : public IBase {
public:
    virtual VehicleCategory getVehicleCategory() = 0;
    virtual ToolTipType getToolTipType() = 0;
    // What share of the vehicle's speed a soldier getting out keeps ("ObjectTemplate.exitSpeedMod").
    virtual float getExitSpeedMod() { return 1.0f; }

protected:
    ~IPlayerControlObjectTemplate() override = default;
};

}  // namespace kesk::orn2::world
