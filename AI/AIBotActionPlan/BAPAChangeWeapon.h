#pragma once
#include <cstdint>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPool.h"

namespace kesk::vd::ai {

class Weapon;

// Switches the bot's vehicle or soldier to one weapon of its armament (kind BAPSTChangeWeapon) by pressing that
// weapon's activation input, and runs until the weapon is current and ready (reloading an empty one meanwhile).
// Its resource mask is the activation input's bit. It runs itself. A weapon index the armament does not hold, or a
// bot without its own information, gives an empty mask and a failed step; the weapon it looked up going away
// fails it too.
class BAPAChangeWeapon final : public BAPAction, public AIPooled<BAPAChangeWeapon, 10> {
public:
    BAPAChangeWeapon(Bot* bot, int32_t weaponIndex, int32_t behaviourId);

    bool execute(Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTChangeWeapon; }
    bool executesItself() const override { return true; }

    int32_t getWeaponIndex() const { return m_weaponIndex; }
    Weapon* getWeapon() const { return m_weapon; }

private:
    Bot* m_bot;
    int32_t m_weaponIndex;
    Weapon* m_weapon = nullptr;
};

}  // namespace kesk::vd::ai
