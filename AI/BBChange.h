#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/BotBehaviour.h"
#include "AI/IAIEnvironment.h"

namespace kesk::vd::ai {

struct BBArguments;
class BBPChange;
class VDEnvironment;

// The behaviour by which a bot gets into another vehicle or seat, moves to another seat of its own, or gets out.
// A full update scores (AI/VehicleChangeHelper.h) the place held (1.25 times), the other seats of its vehicle, its
// soldier on foot and the vehicles and seats within 50 m of it (half at 50 m, whole within 35 m, an aircraft only
// with a clear runway, none lying on its side, none of another side with a seat taken, each reachable and standing on
// passable ground), hands the best to its plan builder and bids fastRiseCurve(0.5 × best / stay) × 4 × weight,
// ramped in over 10 s after entering, times the order weight, doubled for getting out, and 6.0 while a team-mate
// claims the bot's place. A light update only weighs staying against getting out, and otherwise keeps its bid
// while the target is free and the request stands. The best place being the one held withdraws the request.
class BBChange : public BotBehaviour {
public:
    static constexpr float c_tiltLimit = 0.7071f;
    static constexpr float c_claimedUrgency = 6.0f;
    static constexpr float c_nearPath = 144.0f;
    static constexpr float c_groundSeatFactor = 0.77f;
    static constexpr float c_airSeatFactor = 0.5f;

    // The behaviour takes the generator (a change builder or none).
    BBChange(uint8_t id, uint8_t group, BBPChange* generator, UrgeCurve* curve, const float* modifiers);
    ~BBChange() override;

    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;

    bool mayDismount(Bot* bot);
    static float seatFactor(Information* primary, bool skipOccupancy);
    static float radioFactor(Information* option, Bot* bot);
    static bool isTilted(Information* option, VDEnvironment* environment, float cosineLimit);
    bool isRunwayClear(Information* aircraft, int32_t side);
    static bool isForeignAndTaken(uint32_t handle, Information* option, int32_t side);

    BBPChange* getChangeGenerator() const { return m_change; }
    // The work lists' room, which a full update reuses.
    size_t getCandidateCapacity() const { return m_candidates.capacity(); }

private:
    struct Context;
    // The request withdrawn, urgency 0; the decision flag tells whether there was one.
    float drop(Bot* bot, int32_t row);
    float keepOrDrop(Bot* bot, int32_t row);
    float cheapUpdate(Bot* bot, int32_t row, float weight, Context& context);
    float fullUpdate(Bot* bot, int32_t row, float weight, Context& context);
    void handOver(Bot* bot, int32_t row, uint32_t target, bool sameVehicle);

    BBPChange* m_change = nullptr;
    std::unique_ptr<BBPChange> m_ownedGenerator;
    std::vector<uint32_t> m_candidates;
    std::vector<uint32_t> m_runwayHits;
};

}  // namespace kesk::vd::ai
