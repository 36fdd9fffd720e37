#pragma once
#include <cstdint>
#include <memory>

#include "AI/BBPFire.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class Information;
class Weapon;
class WeaponTemplate;

// The fire plan builder of a bot driving a vehicle whose gun is its first part, manned by someone else. It presses
// no trigger: it brings the vehicle where the gun reaches the target and holds it there while the gun is manned
// and the target lives, turning the vehicle where the gun cannot traverse onto it, and drives off to a point about
// twice the gun's minimum range from a target that comes strictly nearer than that range + 0.5. The weapon is the
// gun's choice against the target; the mode is 1 for a target in sight, else 2 along an open line of fire, else 0
// (drive closer). The plan, under a fire wrapper naming target, weapon index, mode and the too-close flag, is kept
// while the bot runs it for the same target, mode and flag.
class BBPFire2dDriver final : public BBPFire {
public:
    explicit BBPFire2dDriver(int32_t behaviourId);
    ~BBPFire2dDriver() override;

    BAPStatement* generatePlan(Bot* bot) override;
    void setTarget(Bot* bot, uint32_t target, int32_t weaponIndex, bool firstFlag, bool secondFlag) override {
        setTarget(bot, target, weaponIndex, firstFlag, secondFlag, false);
    }
    // The bot's own byte is stored and read by nobody.
    void setTarget(Bot* bot, uint32_t target, int32_t weaponIndex, bool firstFlag, bool secondFlag, bool ownFlag);
    int32_t getFireType() const override { return 3; }

    // Where the vehicle backs off to: the free point farthest from the target, up to 2 x minRange + 5, on the bot's
    // side if it can (ground plane, height 0); the bot's own ground point when no line to a candidate is free.
    // Answers the number of candidate lines it tried (at most 13).
    static int32_t backOffPoint(const orn2::Vec3& botPosition, const orn2::Vec3& targetPosition,
                                int32_t vehicleNumber, float minRange, orn2::Vec3& point);

protected:
    // Never asked: `generatePlan` runs its own frame, since its reuse test needs the mode and flag it works out.
    BAPStatement* build(Bot*) override { return nullptr; }

private:
    BAPStatement* buildBackOff(Bot* bot, Information& own, Information& target, const WeaponTemplate& ranges);
    BAPStatement* buildFirePosition(Bot* bot, Information& own, Information& target, uint32_t gun, Weapon& weapon,
                                    float dist);

    std::unique_ptr<bool[]> m_ownFlags;
};

}  // namespace kesk::vd::ai
