#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "AI/BotBehaviour.h"
#include "AI/FireValuation.h"

namespace kesk::vd::ai {

class AIObject;
class BBPFire;
class IPIMobile;
struct BBArguments;

// The fire behaviour of bots at large-bore guns: tank and ship cannon and guns on fixed mounts. A full update
// values, in a first pass, the enemies the bot remembers (a remembered one fading with the time since it was
// sensed, none beyond two thirds of the reach) and, in a second, unless the armament is anti-aircraft, the
// manned enemy units within 850 m (up to 1.5 times the reach). Only a unit of the second pass whose strength
// against the gun passes the bot's threshold is a threat: the best threat is the target, and the one fired at
// before stays until another is worth 1.2 times as much; the bid is fastRiseCurve(2 × threat) × radio × weight.
// Without a threat the best other target is handed over and bids fastRiseCurve(2v) × radio × v, the weight
// left out. Either bid goes to the bot's fire urgency. No target withdraws the request. A short update keeps
// the bid while the request is up and the target resolves.
//
// The evaluation can be run for another object than the bot's own (`updateUrgeWith`): the artillery driver runs it
// for the gun its vehicle carries, with the vehicle's mobility. A target stamped in its cell within 20 s is left
// alone (only the soldiers' fire plan stamps). Without a fire plan builder (a pattern key of no fire builder) the
// behaviour bids 0 and hands nothing over; without physical, unit and armament knowledge of the gun there is no
// target.
class BBFireLargeBore : public BotBehaviour {
public:
    static constexpr float c_stampHold = 20.0f;
    static constexpr float c_nearbyRadius = 850.0f;

    // The behaviour takes the generator unless it is told it shares it with an owner that keeps it; either way
    // it tells the generator its owner.
    BBFireLargeBore(uint8_t id, uint8_t group, BBPFire* generator, const std::list<unsigned char>& kinds,
                    UrgeCurve* curve, const float* modifiers, bool ownsGenerator = true);
    ~BBFireLargeBore() override;

    // The factory's builder: a 2-D or soldiers' fire builder the key names, or none.
    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;
    // The update for the gun `own`, movable when `ownMobile` is given.
    float updateUrgeWith(Bot* bot, bool full, float weight, Information* own, IPIMobile* ownMobile);
    // The bot's target goes to the bot and, with the slot and flags, to the plan builder; the third flag (the
    // aim fallback) only to a 2-D vehicle fire builder.
    virtual void setFireTarget(Bot* bot, int32_t weaponSlot, bool firstFlag, bool secondFlag, bool aimFallback);
    float* findOrCreateValue(uint32_t handle) { return m_stamps.findOrCreateValue(handle); }

    BBPFire* getFireGenerator() const { return m_fire; }
    // -1 as made: no update stores a chosen slot.
    int32_t getWeaponSlot(Bot* bot);
    size_t getStampCount() const { return m_stamps.size(); }

protected:
    // The guided fire's valuation is the nearby pass alone, whatever the armament, with no mount's yaw test, and
    // there a heat target is a threat by what it is.
    enum class Valuation { LargeBore, Guided };
    BBFireLargeBore(uint8_t id, uint8_t group, BBPFire* generator, const std::list<unsigned char>& kinds,
                    UrgeCurve* curve, const float* modifiers, Valuation valuation, bool ownsGenerator = true);

private:
    struct Gun;
    // Decision flag set, the bot's target dropped, the request withdrawn, urgency 0, target -1.
    float noTarget(Bot* bot, int32_t row, bool flag);
    float fullUpdate(Bot* bot, int32_t row, float weight, Information* own, IPIMobile* ownMobile);
    bool clearLineOfFire(Bot* bot, const Gun& gun, Information& target, const orn2::Vec3& aimPoint);

    Valuation m_valuation = Valuation::LargeBore;
    BBPFire* m_fire = nullptr;
    std::unique_ptr<BBPFire> m_ownedGenerator;
    std::unique_ptr<int32_t[]> m_weaponSlots;
    FireStamps m_stamps;
    // Kept between calls: the line test's exclusions and the nearby enemies.
    std::vector<AIObject*> m_exclude;
    std::vector<uint32_t> m_nearby;
};

}  // namespace kesk::vd::ai
