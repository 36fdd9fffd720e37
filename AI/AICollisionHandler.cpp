/*
 * Turns the game's projectile events into what bots learn of shots. A launch drops old entries
 * under the same id, tallies the shot and may start a record; updateProjectiles() then moves the
 * followed shots' records on until they pass the tracking distance. Hits and impacts are reported
 * to the shooting bot, and warnAlong() hands fire events to bots of other teams near the line.
 * Shots are tied together by projectile id across the followed list, the tallies and the per-bot
 * records, while bots and objects are looked up anew by id each time.
 */
#include "AI/AICollisionHandler.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "AI/AIFireEvent.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/IAITimer.h"
#include "AI/IBotManager.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Geom/Collision/CollisionPrimitives.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/IProjectile.h"

namespace kesk::vd::ai {

namespace collisionhandler {
namespace {

// The record getters return this one's address for an index beyond the records, so their callers
// never get a null pointer.
const orn2::Vec3 c_zero;
// The shooter handle of a fire event whose shooter is not told.
constexpr uint32_t c_noShooterKey = 0xFFFFFFFFu;

// Tries the colliding objects first and then the map of all objects, so a projectile absent from
// the first lookup can still be found.
orn2::world::IObject* findObject(uint32_t id) {
    if (!orn2::world::objectManager) return nullptr;
    if (orn2::world::IObject* colliding = orn2::world::objectManager->getCollidingObjectById(id)) return colliding;
    orn2::world::ObjectMap& all = orn2::world::objectManager->getAllObjects();
    const auto found = all.find(id);
    return found == all.end() ? nullptr : found->second;
}

// Distance to the segment, not to the endless line: for a shot from (0,0,0) to (10,0,0), a point
// at (5,3,0) is 3 away, and one at (14,3,0) is 5 away, measured to the end point.
float distanceToShot(const orn2::Vec3& p, const orn2::Vec3& start, const orn2::Vec3& end) {
    // A shot of no length is its point.
    if (start == end) return orn2::distance(p, start);
    float along = 0.0f;
    return orn2::geom::pointSegmentDistance(p, start, end, along);
}

// The shooter's strength against each combat strength type, or none.
bool unitValues(const AIObject* shooter, std::array<float, c_combatStrengthTypeCount>& out) {
    // A null shooter is treated like one without a Unit plug-in. On false, `out` is left as the
    // caller filled it, so the callers pass null instead of its zeros.
    const AIObjectPlugIn* plugIn = shooter ? shooter->getPlugIn(AIObjectPlugInType::Unit) : nullptr;
    if (!plugIn) return false;
    const auto* unit = static_cast<const AIObjectUnit*>(plugIn);
    const auto& strengths = unit->getTemplate().m_battleStrength;
    std::transform(strengths.begin(), strengths.end(), out.begin(), [](int32_t v) { return float(v); });
    return true;
}

}  // namespace
}  // namespace collisionhandler

using namespace collisionhandler;

// All records are made at once and the vector is not resized afterwards, so the pointers given out
// by the record getters stay valid as long as the handler.
AICollisionHandler::AICollisionHandler() : m_records(c_recordCount) {}

Bot* AICollisionHandler::botOf(int32_t playerId) {
    return playerId >= 0 && botManager ? botManager->getBotByPlayerId(playerId) : nullptr;
}

// A bot's own player reference decides, even when it gives null. Human players, and bots without a
// reference, go through the player manager.
AIObject* AICollisionHandler::shooterObjectOf(int32_t playerId) {
    if (Bot* bot = botOf(playerId))
        if (const AIPlayerRef* ref = bot->getPlayerRef()) return ref->getVehicleAIObject();
    orn2::world::IPlayer* player =
        playerId >= 0 && orn2::world::playerManager ? orn2::world::playerManager->getPlayer(playerId) : nullptr;
    return player ? aiObjectOf(player->getVehicle()) : nullptr;
}

void AICollisionHandler::onProjectileFired(orn2::world::IObject* projectile) {
    const auto* shot = dynamic_cast<const orn2::world::IProjectile*>(projectile);
    if (!shot) return;
    const uint32_t id = projectile->m_id;
    // A recycled projectile is a new shot.
    forgetProjectile(id);
    Bot* bot = botOf(shot->getAttackerId());
    if (!bot) return;
    // Tallied before the bot is asked about following, so a shot nobody follows still counts in
    // the memory entry.
    tallyShot(*bot, id, shot->getAttackerId());
    bool follow = false;
    const orn2::Vec3 launch = shot->getLaunchPosition();
    const orn2::Vec3* trackingPoint = bot->reportShot(&follow, id, launch);
    // Following needs the bot's wish, a tracking point and an index that has a record; otherwise
    // the shot is tallied only.
    if (!follow || !trackingPoint || bot->getBotIndex() >= c_recordCount) return;
    this->follow(bot->getBotIndex(), id, launch, *trackingPoint);
    // The shooter's id is stored too, because the projectile can't be asked for it once it has
    // left the world.
    m_followed.push_back({id, shot->getAttackerId()});
}

void AICollisionHandler::onProjectileEnded(orn2::world::IObject* projectile) {
    const auto* shot = dynamic_cast<const orn2::world::IProjectile*>(projectile);
    if (!shot) return;
    // Our own entries go before the bot is told, so a call back into the handler no longer finds
    // this shot.
    forgetProjectile(projectile->m_id);
    if (Bot* bot = botOf(shot->getAttackerId())) bot->acknowledgeCollision(projectile->m_id);
}

void AICollisionHandler::onProjectileHit(orn2::world::IObject* projectile, orn2::world::IObject* other,
                                         const orn2::Vec3& point) {
    const auto* shot = dynamic_cast<const orn2::world::IProjectile*>(projectile);
    if (!shot) return;
    // Runs before the bot hears of the contact, so the hit sum is already up to date when
    // reportContact() is called.
    tallyHit(projectile->m_id, other);
    if (Bot* bot = botOf(shot->getAttackerId())) bot->reportContact(projectile->m_id, other, point);
    std::array<float, c_combatStrengthTypeCount> values{};
    const bool known = unitValues(shooterObjectOf(shot->getAttackerId()), values);
    warnAlong(shot->getLaunchPosition(), point, shot->getAttackerTeam(), known ? values.data() : nullptr);
}

void AICollisionHandler::onProjectileImpact(int32_t attackerId, uint32_t projectileId, const orn2::Vec3& point) {
    // The bot is told even when the projectile can't be found any more; only the warning needs the
    // object, for its launch position and team.
    if (Bot* bot = botOf(attackerId)) bot->onCollision(projectileId, point);
    // A dynamic_cast of null gives null, so a missing object and one that is no projectile leave
    // by the same return.
    const auto* shot = dynamic_cast<const orn2::world::IProjectile*>(findObject(projectileId));
    if (!shot) return;
    std::array<float, c_combatStrengthTypeCount> values{};
    const bool known = unitValues(shooterObjectOf(attackerId), values);
    warnAlong(shot->getLaunchPosition(), point, shot->getAttackerTeam(), known ? values.data() : nullptr);
}

void AICollisionHandler::warnBotsNearShot(orn2::world::IPlayer* shooter, AIObject* shooterObject,
                                          const orn2::Vec3& target, int32_t) {
    if (!shooter || !shooterObject) return;
    std::array<float, c_combatStrengthTypeCount> values{};
    const bool known = unitValues(shooterObject, values);
    warnAlong(shooterObject->getPosition(), target, orn2::world::teamOf(shooter), known ? values.data() : nullptr);
}

// `values` may be null, in which case the events carry a strength count of 0.
void AICollisionHandler::warnAlong(const orn2::Vec3& start, const orn2::Vec3& end, int32_t team,
                                   const float* values) {
    if (!botManager) return;
    const float now = aiTimer ? aiTimer->getTime() : 0.0f;
    for (uint32_t i = 0, n = botManager->getBotCount(); i < n; ++i) {
        Bot* bot = botManager->getBotChecked(i);
        // Both numbers are widened to 64 bits, so a team of -1 is compared as -1 and not as a
        // wrapped unsigned value.
        if (!bot || bot->isDead() || bot->isDeactivated() || int64_t(bot->getSide()) == int64_t(team)) continue;
        const AIPlayerRef* ref = bot->getPlayerRef();
        const AIObject* body = ref ? ref->getVehicleAIObject() : nullptr;
        // The limit is inclusive: a bot at exactly 10.0 is still warned. One that controls no
        // object has no position to measure and is skipped.
        if (!body || distanceToShot(body->getPosition(), start, end) > c_warnDistance) continue;
        // Each bot gets an event of its own; when none can be created, that bot is passed over and
        // the loop goes on.
        if (AIFireEvent* event = AIFireEvent::create(start, end, values, values ? c_combatStrengthTypeCount : 0,
                                                     false, now, 1.0f))
            bot->addFireEvent(event, c_noShooterKey);
    }
}

// The bots' records are left alone, so a bot can still read where its shot went after the
// projectile has ended.
void AICollisionHandler::forgetProjectile(uint32_t projectileId) {
    m_followed.erase(std::remove_if(m_followed.begin(), m_followed.end(),
                                    [&](const Followed& f) { return f.projectile == projectileId; }),
                     m_followed.end());
    m_tallies.erase(std::remove_if(m_tallies.begin(), m_tallies.end(),
                                   [&](const Tally& t) { return t.projectile == projectileId; }),
                    m_tallies.end());
}

// Needs a fire target with a memory entry, physical information on that target and a weapon that
// has fired; if one is absent, the shot leaves no trace in the sums.
void AICollisionHandler::tallyShot(Bot& bot, uint32_t projectileId, int32_t shooter) {
    const int32_t target = bot.getFireTarget();
    MemoryEntry* entry = target < 0 ? nullptr : bot.getMemoryEntry(uint32_t(target));
    const AIPlayerRef* ref = bot.getPlayerRef();
    const AIObject* body = ref ? ref->getVehicleAIObject() : nullptr;
    const AIObjectArmament* armament = body ? body->getArmament() : nullptr;
    Information* seen = entry && aiHandleTable ? aiHandleTable->resolve(uint32_t(target)) : nullptr;
    const IPIPhysical* physical = seen ? seen->getPhysical() : nullptr;
    // The shot itself does not name its weapon, so this must run at the launch, before another
    // weapon of the same armament fires.
    Weapon* weapon = armament ? armament->getLastFiredWeapon() : nullptr;
    if (!physical || !weapon) return;
    const std::vector<Weapon*>& weapons = armament->getWeapons();
    const size_t slot = size_t(std::find(weapons.begin(), weapons.end(), weapon) - weapons.begin());
    if (slot >= std::size(entry->fired)) return;
    const float strength = float(weapon->getTemplate().getStrength(CombatStrengthType(physical->getStrengthType())));
    // A weapon with no strength against this target adds nothing and gets no tally, so its later
    // hit is ignored as well.
    if (!(strength > 0.0f)) return;
    entry->fired[slot] += strength;
    // Slot and strength are stored with the shot, so its hit is credited as it was fired even if
    // the bot has switched weapon or target by then.
    m_tallies.push_back({projectileId, shooter, uint32_t(target), uint32_t(slot), strength});
}

void AICollisionHandler::tallyHit(uint32_t projectileId, orn2::world::IObject* other) {
    const auto tally = std::find_if(m_tallies.begin(), m_tallies.end(),
                                    [&](const Tally& t) { return t.projectile == projectileId; });
    if (tally == m_tallies.end()) return;
    // Copied first, because erasing the tally invalidates the iterator. The tally is used up by
    // the first hit, even when something other than the target was struck.
    const Tally shot = *tally;
    // One hit a projectile.
    m_tallies.erase(tally);
    Bot* bot = botOf(shot.shooter);
    AIObject* struck = aiObjectOf(other);
    if (!bot || !struck) return;
    const int32_t side = int32_t(bot->getSide());
    AIObject* primary = struck->getPrimary();
    // Handles are compared for the bot's own side, the one its target handle belongs to. The
    // struck object may be a part, so its primary is tried as well.
    const bool onTarget = struck->getInformationHandle(side) == shot.target ||
                          (primary && primary->getInformationHandle(side) == shot.target);
    MemoryEntry* entry = onTarget ? bot->getMemoryEntry(shot.target) : nullptr;
    // The entry is looked up again, since the bot may have forgotten the target during the flight.
    // With fired 30, hit 20 and a strength of 15, the sum would be 35 and is held at 30.
    if (entry) entry->hit[shot.slot] = std::min(entry->fired[shot.slot], entry->hit[shot.slot] + shot.strength);
}

void AICollisionHandler::updateProjectiles() {
    // A copy: a projectile gone ends its shot, which may reach back here. The copy keeps its storage from frame to
    // frame.
    m_walked.assign(m_followed.begin(), m_followed.end());
    for (const Followed& f : m_walked) {
        // Looked up by id each frame instead of keeping a pointer, which would dangle once the
        // object is deleted.
        orn2::world::IObject* projectile = findObject(f.projectile);
        if (projectile && dynamic_cast<const orn2::world::IProjectile*>(projectile)) {
            update(f.projectile, projectile->getPosition());
            continue;
        }
        // Taken out of the world without an end (its level went): its bot lets it go.
        forgetProjectile(f.projectile);
        if (Bot* bot = botOf(f.shooter)) bot->acknowledgeCollision(f.projectile);
    }
}

// A bot has one record, so a new shot replaces the one followed before, flags and positions
// included.
void AICollisionHandler::follow(uint32_t botIndex, uint32_t projectileId, const orn2::Vec3& start,
                                const orn2::Vec3& trackingPoint) {
    if (botIndex >= m_records.size()) return;
    Record& r = m_records[botIndex];
    r = Record{};
    r.projectile = projectileId;
    r.following = true;
    r.start = start;
    // Set to the start so that a shot which passes on its very first update still has a position
    // before the pass.
    r.lastPosition = start;
    r.trackingPoint = trackingPoint;
    r.trackingDistance = orn2::distance(start, trackingPoint);
    r.peakHeight = start.y;
}

void AICollisionHandler::update(uint32_t projectileId, const orn2::Vec3& position) {
    for (Record& r : m_records) {
        // A passed record is frozen: later positions change neither its points nor its peak
        // height.
        if (!r.following || r.passed || r.projectile != projectileId) continue;
        // Done before the distance test, so the position that passes the tracking distance still
        // counts for the peak.
        if (position.y > r.peakHeight) r.peakHeight = position.y;
        // With a tracking distance of 50 and positions 30, 48 and 53 away from the start, 48 stays
        // as the last position and 53 becomes the pass position. Exactly 50 is not yet a pass.
        if (orn2::distance(r.start, position) > r.trackingDistance) {
            r.passed = true;
            r.passPosition = position;
        } else {
            r.lastPosition = position;
        }
    }
}

bool AICollisionHandler::getBotRecordFlag(uint32_t botIndex) const {
    const Record* r = record(botIndex);
    return r && r->passed;
}

// The pointer leads into the live record, so its value changes with the next update() or follow();
// copy it to keep it.
const orn2::Vec3* AICollisionHandler::getBotRecordVec1(uint32_t botIndex) const {
    const Record* r = record(botIndex);
    return r ? &r->lastPosition : &collisionhandler::c_zero;
}

// Meaningful only once getBotRecordFlag() is true; until then it is the default vector set by
// follow().
const orn2::Vec3* AICollisionHandler::getBotRecordVec2(uint32_t botIndex) const {
    const Record* r = record(botIndex);
    return r ? &r->passPosition : &collisionhandler::c_zero;
}

const orn2::Vec3* AICollisionHandler::getBotRecordVec3(uint32_t botIndex) const {
    const Record* r = record(botIndex);
    return r ? &r->trackingPoint : &collisionhandler::c_zero;
}

float AICollisionHandler::getBotRecordValue(uint32_t botIndex) const {
    const Record* r = record(botIndex);
    return r ? r->peakHeight : 0.0f;
}

// Only the flags are reset; points and peak stay readable until the next follow(). The projectile
// remains in the followed list until it ends, but update() now skips this record.
void AICollisionHandler::clearBotRecord(uint32_t botIndex) {
    if (botIndex >= m_records.size()) return;
    m_records[botIndex].following = false;
    m_records[botIndex].passed = false;
}

// Stays true after the pass as well, until clearBotRecord() is called for the bot.
bool AICollisionHandler::isFollowing(uint32_t botIndex) const {
    const Record* r = record(botIndex);
    return r && r->following;
}

}  // namespace kesk::vd::ai
