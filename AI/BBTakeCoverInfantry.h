#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "AI/BotBehaviour.h"
#include "AI/DangerObject.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AIObject;
struct BBArguments;
class BBPTakeCoverInfantry;
class Information;

// The take-cover behaviour of bots on foot. A full update sums the danger around the bot in eight overlapping
// ground-plane sectors (`classifyDirection`): the fire events of the last 3 s (a hit twice), the enemy units the
// bot perceives (certainty × strength over the distance) and the manned enemy contacts it keeps (strength² over
// the distance, fading to half over 30 s out of sight); each at least 2 m off, nothing at or beyond the reach of
// its main weapon (the one of longest reach) and less towards it. The strongest danger of the worst sector (the
// lower sector on a tie) is the bot's danger; `findCover` chooses cover away from it. A danger it cannot see
// (terrain or an object in the way) gives 0; otherwise it bids fastRiseCurve(total) × fastRiseCurve(distance /
// 100) × weight × (1 + the radio's take-cover level), half of it inside a building. With no danger and the
// strategic AI running it takes cover near its contested area at a bid of 0.2. The choice goes to its plan builder
// (AI/BBPTakeCoverInfantry.h) only when the decision flag is raised: the same danger, no cover or a new cover;
// a new danger behind the same cover keeps the last bid.
//
// Per bot it keeps its danger (pointing into its own fire- or information-danger cell) and, in the base's target
// slot, the cover's handle. Seam: the bot's perception records (`Bot::getPerceptions`) are read but nothing fills
// them yet.
class BBTakeCoverInfantry final : public BotBehaviour {
public:
    static constexpr int32_t c_sectorCount = 8;
    static constexpr float c_fireEventLife = 3.0f;
    static constexpr float c_leastDistance = 2.0f;
    static constexpr float c_lostSightFade = 30.0f;
    static constexpr float c_areaUrgency = 0.2f;

    // The behaviour takes the generator.
    BBTakeCoverInfantry(uint8_t id, uint8_t group, BBPTakeCoverInfantry* generator,
                        const std::list<unsigned char>& kinds, UrgeCurve* curve, const float* modifiers);
    ~BBTakeCoverInfantry() override;

    // The factory's builder: the infantry take-cover plan builder the key names, or none.
    static BotBehaviour* build(const BBArguments& arguments);

    float updateUrge(Bot* bot, bool full, float weight) override;
    // The request withdrawn, flag and urgency 0, no danger.
    void clearDanger(Bot* bot);
    // The position of the bot's assigned strategic area when it is contested for the bot's side: hostile or
    // neutral, or owned with a hostile or neutral neighbour.
    bool getContestedAreaPosition(Bot* bot, orn2::Vec2& out);

    // The cover object to run to and the ground point (height 0) to reach there, from the candidates in the
    // bot's cover search radius: a building by the first entrance the path map reaches (0.5 to 2 m outside it),
    // anything else by a free point 0.75 to 2 radii behind it as seen from the reference. Danger mode (both flags
    // false) leaves out candidates within 60 degrees of the reference as seen from the bot; area mode leaves out
    // those not entered whose footprint misses the bot's assigned area. The best of size factor × cover value /
    // distance wins, the earlier on a tie; false (handle -1) when none scores above 0.
    bool findCover(Bot* bot, const orn2::Vec3& reference, Information* excluded, bool skipAngleTest,
                   int32_t& coverHandle, orn2::Vec3& coverPosition, bool areaTest);

    // The cardinal sector (0 +z, 1 -z, 2 +x, 3 -x) and the diagonal one (4 +x+z, 5 -x-z, 6 +x-z, 7 -x+z) of a
    // ground-plane offset; a zero counts as non-negative.
    static void classifyDirection(float dx, float dz, int32_t out[2]);

    // Null for none, or for a row beyond the cells.
    const DangerObject* getDanger(Bot* bot);
    // -1 for none.
    int32_t getCoverHandle(Bot* bot) const { return getTargetSlot(bot); }

private:
    float fullUpdate(Bot* bot, int32_t row, float weight);
    float areaFallback(Bot* bot, int32_t row, const Information& own);

    BBPTakeCoverInfantry* m_cover;
    std::unique_ptr<BBPTakeCoverInfantry> m_ownedGenerator;
    std::unique_ptr<DangerObject*[]> m_current;
    std::unique_ptr<FireDanger[]> m_fireDangers;
    std::vector<InfoDanger> m_infoDangers;
    // Reused by every search and visibility test.
    std::vector<uint32_t> m_candidates;
    std::vector<AIObject*> m_exclude;
};

}  // namespace kesk::vd::ai
