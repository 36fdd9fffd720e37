#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "AI/Bot.h"
#include "AI/BotBehaviour.h"
#include "AI/DangerObject.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

struct BBArguments;
class BBPScout;
class Information;
class InformationDummy;

// The scout behaviour: a bot looks around. A full update rates eight overlapping ground sectors (numbered +z, -z,
// +x, -x, then +x +z, -x -z, +x -z, -x +z) by the time each went unwatched (not at all while the bot fires, half
// while it takes cover) and by the danger it knows there: fire events, remembered enemy units (an unseen one by
// how long it has been lost), lost contacts by distance and the shooters it does not see, at ten times their
// fire's value. The current direction stays chosen among the most dangerous; otherwise the global generator draws
// among them. The bot looks at the strongest source of the sector, where its placeholder record moves, or along
// a random direction within the sector. It bids fastRiseCurve((0.2 × drive + 0.1 × total) × R × emphasis), R the
// product of (1 + level) of the check-your-six and spotted radio messages, emphasis 1 where an unseen shooter
// was strongest and 0.75 elsewhere; a direction within 5 degrees of the camera's axis means it looks there already:
// no bid and the direction is forgotten. The drive starts at 100, is multiplied by the bot's scout factor (which a
// sense statement sets to 0, and the behaviour back to 1) and drops to 0 after a look held over 5 s.
//
// Per bot it keeps a placeholder record under a handle of its own (none, 0, when the handle table is full), the
// drive, the last update's time, the look timer and the sector last looked into.
class BBScout final : public BotBehaviour {
public:
    static constexpr int32_t c_sectorCount = 8;
    static constexpr float c_initialDrive = 100.0f;
    static constexpr float c_lookHold = 5.0f;
    static constexpr float c_cameraBand = 0.087f;

    // The behaviour takes the generator.
    BBScout(uint8_t id, uint8_t group, BBPScout* generator, const std::list<unsigned char>& kinds, UrgeCurve* curve,
            const float* modifiers);
    ~BBScout() override;

    // The factory's builder: the scout plan builder the key names, or none.
    static BotBehaviour* build(const BBArguments& arguments);

    // The weight is not used. The base's reset leaves the placeholder alone.
    float updateUrge(Bot* bot, bool full, float weight) override;

    // Per bot; the defaults for a row beyond the cells.
    float getDrive(Bot* bot);
    float getLookTimer(Bot* bot);
    int32_t getLookDirection(Bot* bot);
    uint32_t getDummyHandle(Bot* bot);

    // The cardinal (0 to 3) and the diagonal (4 to 7) sector of a ground-plane offset; a zero counts as
    // non-negative.
    static void classifyDirection(float dx, float dz, int32_t out[2]);
    // The sector whose axis lies within 25 degrees of the horizontal direction; -1 for none.
    static int32_t sectorOfDirection(const orn2::Vec3& direction);
    // The index of the bot's unwatched times for the sector.
    static uint32_t lookTimeIndex(int32_t sector);
    // A direction in the sector turned by up to ±spread × 22.5 degrees at random, perpendicular to the record's up
    // axis; (0, 0, 0) for a sector outside 0 to 7.
    static orn2::Vec3 randomLookDirection(const Information& own, int32_t sector, float spread);

private:
    float quiet(int32_t row, bool flag);

    BBPScout* m_scout;
    std::unique_ptr<BBPScout> m_ownedGenerator;
    std::unique_ptr<std::unique_ptr<InformationDummy>[]> m_dummies;
    std::unique_ptr<uint32_t[]> m_dummyHandles;
    std::unique_ptr<float[]> m_drive;
    std::unique_ptr<float[]> m_lastUpdate;
    std::unique_ptr<float[]> m_lookTimer;
    std::unique_ptr<int32_t[]> m_lookDirection;
    // Each sector's source in an update: one of its two dangers, pointed at what is strongest there. Reused, so an
    // update allocates nothing once the lists have grown.
    FireDanger m_fireSources[c_sectorCount];
    InfoDanger m_infoSources[c_sectorCount] = {InfoDanger(c_noHandle), InfoDanger(c_noHandle), InfoDanger(c_noHandle),
                                               InfoDanger(c_noHandle), InfoDanger(c_noHandle), InfoDanger(c_noHandle),
                                               InfoDanger(c_noHandle), InfoDanger(c_noHandle)};
    std::vector<uint32_t> m_seenShooters;
    std::vector<FireEventRef> m_shooters;
};

}  // namespace kesk::vd::ai
