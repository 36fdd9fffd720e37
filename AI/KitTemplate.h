#pragma once
#include <cstdint>
#include <string>

#include "AI/AIPlugInTypes.h"
#include "Engine/World/GameTemplateEnums.h"

namespace kesk::vd::ai {

// The AI's description of one kit: its type, its strength in attack and defence, its strength against each
// combat-strength type and which sides may take it (axis is side 1, allied side 2). The "kitTemplate.*" commands
// fill it; the strategic AI's kit choice reads it.
class KitTemplate {
public:
    KitTemplate(std::string name, KitType type) : m_name(std::move(name)), m_type(type) {}

    const std::string& getName() const { return m_name; }
    KitType getType() const { return m_type; }

    // 0 for an index outside the table; a set outside it changes nothing.
    int32_t getStrategicStrength(int32_t index) const {
        return index >= 0 && uint32_t(index) < c_strategicStrengthCount ? m_strategicStrength[index] : 0;
    }
    void setStrategicStrength(int32_t index, int32_t value) {
        if (index >= 0 && uint32_t(index) < c_strategicStrengthCount) m_strategicStrength[index] = value;
    }
    int32_t getBattleStrength(CombatStrengthType type) const {
        return type >= 0 && uint32_t(type) < c_combatStrengthTypeCount ? m_battleStrength[type] : 0;
    }
    void setBattleStrength(CombatStrengthType type, int32_t value) {
        if (type >= 0 && uint32_t(type) < c_combatStrengthTypeCount) m_battleStrength[type] = value;
    }

    bool m_allowedAllied = true;
    bool m_allowedAxis = true;

private:
    std::string m_name;
    int32_t m_strategicStrength[c_strategicStrengthCount] = {};
    int32_t m_battleStrength[c_combatStrengthTypeCount] = {};
    KitType m_type;
};

}  // namespace kesk::vd::ai
