#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "AI/BBPPattern.h"

namespace kesk::vd::ai {

class Information;
class Weapon;

// The plan with which a bot heals: it readies the healing weapon `chooseWeapon` picks against the target's type
// (the behaviour's preferred one first), goes within 0.9 of its maximum range plus the target's radius (along a
// path, or to the point behind a target reached without path-finding) and fires at the target while it exists,
// is in that reach and is at 0.95 of its health or below, looking at it between shots. Healing itself, the bot
// only fires while its health is low. The whole is marked as firing at the target; a running plan of the same
// target is kept, with its variables.
//
// No usable healing weapon makes the bot's AI object rebuild its plug-ins (so the armament lists the weapons the
// bot carries now) and builds nothing; so does a bot without unit or mobile knowledge, or a target that is gone.
class BBPMedicAssist final : public BBPPattern {
public:
    static constexpr float c_reachShare = 0.9f;
    static constexpr float c_healthBelow = 0.95f;
    static constexpr float c_lookTolerance = 0.0872665f;
    static constexpr int32_t c_magazineCount = 2;

    explicit BBPMedicAssist(int32_t behaviourId);
    ~BBPMedicAssist() override;

    // The factory's builder: this builder for its own class name, none for any other.
    static PlanGenerator* build(const std::string& generatorClass, uint8_t behaviourId);

    // Stores the target and the preferred weapon index for the bot and raises its request.
    void setTarget(uint32_t target, int32_t preferredWeapon, Bot* bot);
    // c_noHandle and -1 for a row beyond the cells.
    uint32_t getTarget(Bot* bot);
    int32_t getPreferredWeapon(Bot* bot);

protected:
    bool keepsPlan(Bot* bot, BAPStatement* plan) override;
    BAPStatement* build(Bot* bot) override;

private:
    BAPStatement* activation(const Weapon& weapon) const;
    BAPStatement* approach(Bot* bot, uint32_t t, Information& own, Information& target, float reach,
                           float maxRange) const;

    std::unique_ptr<uint32_t[]> m_targets;
    std::unique_ptr<int32_t[]> m_preferred;
};

}  // namespace kesk::vd::ai
