#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "AI/BotBehaviour.h"
#include "AI/CoverFreePoints.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

struct BBArguments;
class BBPTakeCover;
class DangerObject;

// The take-cover behaviour of vehicle bots. A full update weighs the fire events the bot holds (their value
// against its own type, faded by age, 0.8 of it for a near pass) and the manned enemy units it remembers (their
// battle strength against its type over the distance, at least 5 m, halved inside the same building), in eight
// overlapping compass sectors; the strongest sector's strongest source is the danger. Among the cover objects
// in the bot's search radius, each with a free point from 0.75 to 3 of its radius behind it as seen from the
// danger, it takes the one of best worth over distance × coverage and hands danger, spot and cover to its plan
// builder. It bids (fastRiseCurve(total × gain) − 0.19) × (1 + the radio's take-cover level) × weight, negative
// for a small danger. No cover with a free point means urgency 0 and no request. A light update keeps the bid
// while the request stands.
//
// Per bot it keeps the danger it last took cover from and, in the base's target slot, the chosen cover's handle;
// for all bots, the free points behind the covers, asked again only when a cover, its danger or the path map
// changed (AI/CoverFreePoints.h).
class BBTakeCover final : public BotBehaviour {
public:
    static constexpr float c_nearPassShare = 0.8f;
    static constexpr float c_leastDistance = 5.0f;
    static constexpr float c_urgencyOffset = 0.19f;
    static constexpr float c_portalCostShare = 0.1f;
    static constexpr int32_t c_sectorCount = 8;

    // The behaviour takes the generator.
    BBTakeCover(uint8_t id, uint8_t group, BBPTakeCover* generator, const std::list<unsigned char>& kinds,
                UrgeCurve* curve, const float* modifiers);
    ~BBTakeCover() override;

    // The factory's builder: the take-cover plan builder the key names, or none.
    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;
    // The base's reset; the bot's danger goes.
    void reset(Bot* bot) override;

    // Null for none, or for a row beyond the cells.
    const DangerObject* getDanger(Bot* bot);
    // -1 for none.
    int32_t getCoverHandle(Bot* bot) const { return getTargetSlot(bot); }

    // The two sectors (a quadrant, then a wedge) of a ground-plane offset; a zero counts as non-negative.
    static void sectorsOf(float dx, float dz, int32_t out[2]);

private:
    // Request cleared, flag cleared, urgency 0.
    float nothing(Bot* bot, int32_t row);
    float fullUpdate(Bot* bot, int32_t row, float weight);

    BBPTakeCover* m_cover;
    std::unique_ptr<BBPTakeCover> m_ownedGenerator;
    std::unique_ptr<std::unique_ptr<DangerObject>[]> m_dangers;
    // Reused by every full update, so a steady danger costs no allocation.
    std::unique_ptr<DangerObject> m_sources[c_sectorCount];
    std::vector<uint32_t> m_candidates;
    // The free points behind the covers, kept for every bot while covers, dangers and path map stay.
    CoverFreePoints m_freePoints;
};

}  // namespace kesk::vd::ai
