#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// Follows, for each bot index, at most one projectile the bot fired, so the bot learns where its shot went: how
// high it climbed, and where it was last before and first after it travelled as far as from its start to the
// tracking point the bot named. The AI main object owns it.
//
// Seam: the projectile feed (a launch, each frame's position, a contact) comes with the projectiles and the game
// server's collision hand-over; until then the tests drive the records through `follow` and `update`. With it come
// the fire events the handler makes of a shot passing near or hitting a bot (`AIFireEvent`, handed to the bot with
// `Bot::addFireEvent` under the shooter's handle); tests make them directly until then.
class AICollisionHandler {
public:
    // Bot indexes run below this (the most bots the AI builds); a record beyond it is never kept.
    static constexpr uint32_t c_recordCount = 256;

    AICollisionHandler();

    // Starts following the projectile for the bot from `start`, measuring against the distance to `trackingPoint`.
    void follow(uint32_t botIndex, uint32_t projectileId, const orn2::Vec3& start, const orn2::Vec3& trackingPoint);
    // The projectile is at `position` now: every record following it that has not yet passed takes the position.
    void update(uint32_t projectileId, const orn2::Vec3& position);

    // The record's pass flag; false beyond the records.
    bool getBotRecordFlag(uint32_t botIndex) const;
    // The last position before the pass, the first beyond the tracking distance, and the tracking point; a zero
    // vector beyond the records.
    const orn2::Vec3* getBotRecordVec1(uint32_t botIndex) const;
    const orn2::Vec3* getBotRecordVec2(uint32_t botIndex) const;
    const orn2::Vec3* getBotRecordVec3(uint32_t botIndex) const;
    // The greatest height reached.
    float getBotRecordValue(uint32_t botIndex) const;
    // Stops following for the bot: the following and pass flags go.
    void clearBotRecord(uint32_t botIndex);
    bool isFollowing(uint32_t botIndex) const;

private:
    struct Record {
        uint32_t projectile = 0;
        bool following = false;
        bool passed = false;
        orn2::Vec3 lastPosition;
        orn2::Vec3 passPosition;
        orn2::Vec3 start;
        orn2::Vec3 trackingPoint;
        float trackingDistance = 0.0f;
        float peakHeight = 0.0f;
    };

    const Record* record(uint32_t botIndex) const { return botIndex < m_records.size() ? &m_records[botIndex] : nullptr; }

    std::vector<Record> m_records;
};

// Set while the AI main object has one.
inline AICollisionHandler* aiCollisionHandler = nullptr;

}  // namespace kesk::vd::ai
