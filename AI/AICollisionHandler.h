#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/World/IAICollisionHandler.h"

namespace kesk::orn2::world {
class IObject;
class IPlayer;
}  // namespace kesk::orn2::world

namespace kesk::vd::ai {

class AIObject;
class Bot;

// What the AI hears of the game's shots. For each bot index it follows at most one projectile the bot fired, so
// the bot learns where its shot went: how high it climbed, and where it was last before and first after it
// travelled as far as from its start to the tracking point the bot named. The shooting bot is told of its
// projectile's launch, its contact with an object or the ground, and its end. Every active bot of another team
// within 10.0 of a shot's line, from where it was fired to where it came down, is handed a fire event
// (`AIFireEvent`: not flagged, the AI time, decay 1.0, the shooter's unit strengths when it has any) under no
// shooter handle. The AI main object owns it and feeds it the followed projectiles' positions each frame.
//
// Of an impact the bots are also to learn which objects lie near it, by a rule given nowhere yet: only the bots near
// the shot's line are told. A damage notice changes nothing here.
//
// A bot's shot at its fire target is tallied in the bot's memory entry of the target, per weapon slot (the first
// eight of its armament; the slot is the weapon that fired last): the weapon's strength against the target's
// combat-strength type goes to the fired sum at the launch, and to the hit sum when that projectile strikes the
// target or a part of it, never past the fired sum. The fire behaviours read the two sums.
class AICollisionHandler final : public orn2::world::IAICollisionHandler {
public:
    // Bot indexes run below this (the most bots the AI builds); a record beyond it is never kept.
    static constexpr uint32_t c_recordCount = 256;
    // How near a shot's line a bot must be to take it as fire at it.
    static constexpr float c_warnDistance = 10.0f;

    AICollisionHandler();

    // IAICollisionHandler. A projectile whose shooter is a bot is followed when the bot wants it.
    void onProjectileFired(orn2::world::IObject* projectile) override;
    void onProjectileEnded(orn2::world::IObject* projectile) override;
    void onProjectileHit(orn2::world::IObject* projectile, orn2::world::IObject* other,
                         const orn2::Vec3& point) override;
    void onProjectileImpact(int32_t attackerId, uint32_t projectileId, const orn2::Vec3& point) override;

    // Each followed projectile's position goes to its records; one that is gone is ended for its bot.
    void updateProjectiles();
    // The bots of other teams than the shooter's near the line from the shooter's object to the target take a
    // fire event. Nothing without the shooter's object. The plans' simulated fire calls it; the game's real shots
    // come through the world's handler above.
    void warnBotsNearShot(orn2::world::IPlayer* shooter, AIObject* shooterObject, const orn2::Vec3& target,
                          int32_t shooterId);
    size_t getFollowedProjectileCount() const { return m_followed.size(); }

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
    struct Followed {
        uint32_t projectile;
        int32_t shooter;
    };
    // The bots of other teams than `team` near the segment take a fire event of the values.
    void warnAlong(const orn2::Vec3& start, const orn2::Vec3& end, int32_t team, const float* values);
    void forgetProjectile(uint32_t projectileId);
    // The bot's shot at its fire target goes to the fired sum, and is remembered for its hit.
    void tallyShot(Bot& bot, uint32_t projectileId, int32_t shooter);
    void tallyHit(uint32_t projectileId, orn2::world::IObject* other);
    // The shooter's bot, or null; the AI object of what the shooter controls, or null.
    static Bot* botOf(int32_t playerId);
    static AIObject* shooterObjectOf(int32_t playerId);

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
    std::vector<Followed> m_followed;
    std::vector<Followed> m_walked;
    // A tallied shot on its way.
    struct Tally {
        uint32_t projectile;
        int32_t shooter;
        uint32_t target;
        uint32_t slot;
        float strength;
    };
    std::vector<Tally> m_tallies;
};

// Set while the AI main object has one (and the world's holder with it).
inline AICollisionHandler* aiCollisionHandler = nullptr;

}  // namespace kesk::vd::ai
