#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "AI/AIPlugInTypes.h"
#include "AI/AITemplatePlugIn.h"

namespace kesk::vd::ai {

// The AI's description of one weapon: how a bot fires it, how its aim settles, how far it reaches and how strong
// it is against each combat-strength type. The "weaponTemplate.*" commands fill it; the bots' weapon model reads
// it.
class WeaponTemplate {
public:
    static constexpr float c_defaultDeviation = 5.0f;
    static constexpr float c_defaultDeviationCorrectionTime = 10.0f;

    WeaponTemplate(std::string name, uint32_t strengthTypes) : m_name(std::move(name)), m_strength(strengthTypes, 0) {}

    const std::string& getName() const { return m_name; }

    bool isThrown() const { return m_thrown; }
    void setThrown(bool thrown) { m_thrown = thrown; }
    bool isHealing() const { return m_healing; }
    void setHealing(bool healing) { m_healing = healing; }

    float getDeviationCorrectionTime() const { return m_deviationCorrectionTime; }
    // The rate follows as the time's reciprocal; a time of 0 gives a rate of 0, never a division by it.
    void setDeviationCorrectionTime(float seconds) {
        m_deviationCorrectionTime = seconds;
        m_deviationCorrectionRate = seconds == 0.0f ? 0.0f : 1.0f / seconds;
    }
    float getDeviationCorrectionRate() const { return m_deviationCorrectionRate; }

    // 0 for a type outside the table; a set outside it changes nothing.
    int32_t getStrength(CombatStrengthType type) const {
        return inTable(type) ? m_strength[size_t(type)] : 0;
    }
    void setStrength(CombatStrengthType type, int32_t value) {
        if (inTable(type)) m_strength[size_t(type)] = value;
    }

    bool m_burst = false;
    bool m_indirect = false;
    bool m_useAimerOnly = false;
    float m_drag = 0.0f;
    float m_minRange = 0.0f;
    float m_maxRange = 0.0f;
    float m_soundSphereRadius = 0.0f;
    float m_exitVelocity = 0.0f;
    float m_deviation = c_defaultDeviation;
    // No input until a script names one: the plans build no trigger for it.
    PlayerInputBinding m_weaponActivate{PlayerInputBinding::c_none};
    PlayerInputBinding m_weaponFire{PlayerInputBinding::c_none};

private:
    bool inTable(CombatStrengthType type) const { return type >= 0 && size_t(type) < m_strength.size(); }

    std::string m_name;
    bool m_thrown = false;
    bool m_healing = false;
    float m_deviationCorrectionTime = c_defaultDeviationCorrectionTime;
    float m_deviationCorrectionRate = 1.0f / c_defaultDeviationCorrectionTime;
    std::vector<int32_t> m_strength;
};

}  // namespace kesk::vd::ai
