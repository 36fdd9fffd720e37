#pragma once
#include <cstdint>
#include <memory>

#include "AI/BBPFire.h"

namespace kesk::vd::ai {

class Information;
class Weapon;
template <typename T>
class BAPVariable;

// The fire plan builder of a bot at the guns of a ground vehicle. For the handed-over target it chooses the weapon,
// then how to engage: 1 fire at a target in sight, 2 fire along an open line of fire at one out of sight, 0 drive
// closer first (a mobile unit with the target beyond 0.95 of the weapon's reach, or with no line), 3 give up (a
// fixed gun in the same case: the bot's memory of the target is marked given up). The plan, under a fire wrapper
// naming target, weapon index and mode, is kept while the bot runs it for the same target and mode. Every call
// with a request releases the movement and button inputs first.
//
// The guided builder (AI/BBPFireGuided.h) is this one with its own pointing: a guided weapon is fired from the
// bot's own seat at any target within 0.95 of its reach (mode 2 never comes), the bot looking at the target through
// each fire cycle where a gunner aims, and pulling the trigger without the precision test.
class BBPFire2d : public BBPFire {
public:
    explicit BBPFire2d(int32_t behaviourId);
    ~BBPFire2d() override;

    BAPStatement* generatePlan(Bot* bot) override;
    void setTarget(Bot* bot, uint32_t target, int32_t weaponIndex, bool firstFlag, bool secondFlag) override {
        setTarget(bot, target, weaponIndex, firstFlag, secondFlag, false);
    }
    // The aim-fallback byte lets the aim go to the target's known position without a memory of it, under a looser
    // precision.
    void setTarget(Bot* bot, uint32_t target, int32_t weaponIndex, bool firstFlag, bool secondFlag,
                   bool aimFallback);
    int32_t getFireType() const override { return 2; }
    bool getAimFallback(Bot* bot);

    // The aim's precision at the distance: 0.1 at minRange growing to 5.0 at maxRange (0 over an empty span),
    // times the target's largest box extent scaled and floored by air, fallback or ground.
    static float precision(float distance, float minRange, float maxRange, const float* box, bool air,
                           bool aimFallback);
    // The shooting part of modes 1 and 2: release the drive, change weapon, reload, then fire cycles while the
    // target lives and the magazine is not empty.
    BAPStatement* buildFireTree(Bot* bot, Information& own, Information& target, Weapon& weapon, int32_t index,
                                BAPVariable<Weapon*>* weaponVariable, BAPVariable<uint32_t>* targetVariable);

protected:
    enum class Pointing { Aim, Look };
    BBPFire2d(int32_t behaviourId, const char* builder, Pointing pointing);

    // Never asked: `generatePlan` runs its own frame, since its reuse test needs the fire mode it works out.
    BAPStatement* build(Bot*) override { return nullptr; }

private:
    static uint32_t highHalf(int32_t mask) { return mask < 0 ? ~0u : 0u; }
    BAPStatement* buildApproach(Bot* bot, Information& own, Information& target, const Weapon& weapon, float dist);

    Pointing m_pointing = Pointing::Aim;
    std::unique_ptr<bool[]> m_aimFallback;
};

}  // namespace kesk::vd::ai
