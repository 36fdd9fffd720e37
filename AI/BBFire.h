#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "AI/BotBehaviour.h"
#include "AI/FireValuation.h"
#include "AI/ResponseCurve.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AIObject;
struct BBArguments;
class BBPFire;

// The fire behaviour of bots on the ground (soldiers, ground vehicles, fixed guns). A full update looks through
// the enemies the bot remembers, values each it could engage with its own weapons (their scores from the shots it
// fired and hit, the range, the target's threat and worth, a preference drawn from the two handles alone), keeps
// its current target unless another is worth 1.2 times as much, hands the target and a preferred weapon slot to
// its fire plan builder and bids fastRiseCurve(2 × value) times the radio's say and the weight, which it also adds
// to the bot's fire urgency. No target withdraws the request. A light update keeps the bid while the request is
// up and the target resolves. Without its own physical, unit and armament knowledge a bot has no target; without a
// fire plan builder (a pattern key of no fire builder) the behaviour bids 0 and hands nothing over.
//
// A time-stamp cell per target handle (-10000.0 when made) holds when the infantry fire plan last engaged it; a
// target stamped within 20 s is left alone unless bot and target together move at 2.0 or more. Cells of handles
// that no longer resolve are freed at most once a minute of AI time. The strategic area the side's strategic AI
// assigned the bot to weighs targets outside it by 0.75.
class BBFire : public BotBehaviour {
public:
    static constexpr float c_freshStamp = FireStamps::c_freshStamp;
    static constexpr float c_stampHold = 20.0f;
    static constexpr float c_keepFactor = c_fireKeepFactor;
    static constexpr uint32_t c_scoredSlots = 8;

    // The behaviour takes the generator; it tells the generator its owner.
    BBFire(uint8_t id, uint8_t group, BBPFire* generator, const std::list<unsigned char>& kinds, UrgeCurve* curve,
           const float* modifiers);
    ~BBFire() override;

    // The factory's builders: a fire builder the key names, or none when the key names another kind.
    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;
    // The bot's target goes to the bot and, with the slot and flags, to the plan builder.
    virtual void setFireTarget(Bot* bot, int32_t weaponSlot, bool firstFlag, bool secondFlag);
    // The time-stamp cell of the handle, made at -10000.0 when missing.
    float* findOrCreateValue(uint32_t handle) { return m_stamps.findOrCreateValue(handle); }

    BBPFire* getFireGenerator() const { return m_fire; }
    size_t getStampCount() const { return m_stamps.size(); }
    float getLastPurgeTime() const { return m_stamps.getLastPurgeTime(); }
    const CustomCurve& getPreferenceCurve() const { return m_preference; }
    // 1 + 1.012 (2x − 0.95)^21, sampled over [0, 1] in steps of 0.03.
    static float preferenceFunction(float x);
    // A value in (0, 1] that only the two handles decide.
    float drawPreference(uint32_t ownHandle, uint32_t contactHandle);

protected:
    // Decision flag set, the bot's target dropped, the request withdrawn, urgency 0.
    float noTarget(Bot* bot, int32_t row);
    // The evaluation of a full update; the light update and a missing builder are `updateUrge`'s.
    virtual float fullUpdate(Bot* bot, int32_t row, float weight);
    // The end of a full update whose best candidate is worth `best` (above 0): the previous target stays, preferring
    // the best candidate's slot, while it was seen worth more than best / 1.2, else the new one stands with no
    // slot preferred; then the hand-over, the order weight of an order without targets, the decision flag and the
    // urgency fastRiseCurve(2 × best) × radio × weight, added to the bot's fire urgency and returned.
    float keepOrSwitch(Bot* bot, int32_t row, float best, int32_t bestSlot, int32_t previous, bool previousSeen,
                       float previousValue, float untargeted, float radio, float weight);

private:
    BBPFire* m_fire = nullptr;
    std::unique_ptr<BBPFire> m_ownedGenerator;
    FireStamps m_stamps;
    orn2::RandomGenerator m_random;
    CustomCurve m_preference;
    // The line test's exclusions, kept between calls.
    std::vector<AIObject*> m_exclude;
};

// The same behaviour under the soldiers' class name, whose only builder is the infantry fire plan's.
class BBFireInfantery final : public BBFire {
public:
    using BBFire::BBFire;
    static BotBehaviour* build(const BBArguments& arguments);
    void setFireTarget(Bot* bot, int32_t weaponSlot, bool firstFlag, bool secondFlag) override;
};


}  // namespace kesk::vd::ai
