// A bot's potential obstacles: objects that stand in its way at run time, which the static path maps do not know.
// Each is kept as a row of ground circles over its footprint that path following steers round; a refresh at every
// path-search step drops those that move off, grow old far away or become the vehicle the bot wants to enter, and
// marks the bot's waypoint blocked when a circle covers it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlugInTypes.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BotMain.h"
#include "AI/BotMainPath.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/WaypointList.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace botobstacles {
namespace {

// Scales the service's obstacle speed limit before a moving object counts as driving off: with the
// default limit of 1.0, an obstacle is dropped above 1.2.
constexpr float c_speedShare = 1.2f;
// Seconds of travel at top speed within which an old obstacle is still kept. A bot with top speed
// 10 and bounding radius 2 gets a reach of 10 * 5 + 2 = 52.
constexpr float c_reachSeconds = 5.0f;
// Both defaults stand in while no path-finding setup service is present.
constexpr float c_defaultMaxSpeed = 1.0f;
constexpr float c_defaultMaxAge = 10.0f;
// More circles than this cover no footprint better.
constexpr int32_t c_maxFootprintCircles = 16;

// Writes its entry label, and its exit label when it goes.
class Breadcrumbs {
public:
    // Only the pointer to the exit label is kept, so the text must outlive the object; the callers
    // here pass string literals.
    Breadcrumbs(const char* entry, const char* exit) : m_exit(exit) { writeBreadcrumb(entry, 0); }
    ~Breadcrumbs() { writeBreadcrumb(m_exit, 0); }
    Breadcrumbs(const Breadcrumbs&) = delete;
    Breadcrumbs& operator=(const Breadcrumbs&) = delete;

private:
    const char* m_exit;
};

float aiNow() { return aiTimer ? aiTimer->getTime() : 0.0f; }

// The ground footprint of the object's box (its own frame): a row of equal circles along its longer side, each
// covering a square-ish stretch of it. Answers their radius.
float footprintCircles(const float* box, std::vector<Vec2>& centres) {
    centres.clear();
    // The box holds its low corner in 0 to 2 and its high corner in 3 to 5; height is ignored. A
    // box whose corners are swapped gets an extent of zero instead of a negative one.
    const float width = std::max(box[3] - box[0], 0.0f), depth = std::max(box[5] - box[2], 0.0f);
    const float midX = (box[0] + box[3]) / 2.0f, midZ = (box[2] + box[5]) / 2.0f;
    const bool alongX = width >= depth;
    const float longSide = alongX ? width : depth, shortSide = alongX ? depth : width;
    // A 6 by 2 box gives three circles with centres at -2, 0 and 2 from the middle. A box with no
    // short side gets one circle, which also avoids a division by zero. A 40 by 2 box would need
    // 20, so it is cut to 16 and each stretch grows to 2.5.
    const int32_t count =
        shortSide > 0.0f ? int32_t(std::clamp(std::ceil(longSide / shortSide), 1.0f, float(c_maxFootprintCircles))) : 1;
    const float stretch = longSide / float(count);
    for (int32_t i = 0; i < count; ++i) {
        const float along = -longSide / 2.0f + stretch * (float(i) + 0.5f);
        centres.push_back(alongX ? Vec2(midX + along, midZ) : Vec2(midX, midZ + along));
    }
    // Half the diagonal of one stretch, so the circle reaches its corners and the row leaves no
    // gap: for a 2 by 2 stretch, about 1.41.
    return std::sqrt((stretch / 2.0f) * (stretch / 2.0f) + (shortSide / 2.0f) * (shortSide / 2.0f));
}

// The world object an AI object stands for: for a seat or part, the object it belongs to.
const orn2::world::IObject* worldObjectOf(AIObject* object) {
    if (!object) return nullptr;
    AIObject* primary = object->isPrimary() ? object : object->getPrimary();
    return primary ? primary->getOwner() : object->getOwner();
}

}  // namespace
}  // namespace botobstacles

namespace bob = botobstacles;

// Turns the handle of a seat or part into that of its primary object, as the bot's side knows it,
// so that two handles on one vehicle compare equal. An unresolved handle comes back unchanged; a
// part without a primary gives c_noHandle.
uint32_t BotMain::normalisedHandle(uint32_t handle) const {
    const Information* info = resolveHandle(handle);
    AIObject* object = info ? info->getObject() : nullptr;
    if (!object || object->isPrimary()) return handle;
    AIObject* primary = object->getPrimary();
    return primary ? primary->getInformationHandle(int32_t(m_side)) : c_noHandle;
}

bool BotMain::addPotentialObstacle(uint32_t handle) {
    const bob::Breadcrumbs crumbs("->addPotentialObstacle", "<-addPotentialObstacle");
    const uint32_t changeTarget = normalisedHandle(m_changeTarget);
    const Information* obstacle = resolveHandle(handle);
    if (!obstacle) return false;
    AIObject* object = obstacle->getObject();
    // Whatever rides in the bot's own vehicle is no obstacle to it.
    if (AIObject* vehicle = object ? object->getVehicleObject() : nullptr)
        if (vehicle->getInformationHandle(int32_t(m_side)) == m_aiHandle) return false;
    const IPIPhysical* physical = obstacle->getPhysical();
    if (!physical || normalisedHandle(handle) == changeTarget) return false;
    const Information* own = resolveOwn();
    const IPIPhysical* ownPhysical = own ? own->getPhysical() : nullptr;
    const orn2::world::IObject* theirs = bob::worldObjectOf(object);
    const orn2::world::IObject* mine = own ? bob::worldObjectOf(own->getObject()) : nullptr;
    // Seats and parts share the world object of their primary, so equal pointers mean the bot
    // would be avoiding its own body or vehicle.
    if (!ownPhysical || !theirs || !mine || theirs == mine) return false;
    const float botRadius = ownPhysical->getBoundingRadius();

    // An obstacle already listed counts as success but is not refreshed: its circles and its added
    // time stay, and the paths are not marked again.
    const auto [at, added] = m_potentialObstacles.try_emplace(handle);
    if (!added) return true;
    // The pool answers null rather than throwing.
    at->second.reset(new PotentialObstacle());
    if (!at->second) {
        VD_LOG_FATAL << "AI::Allocation failed";
        // An entry must not stay without its record, because the refresh dereferences every entry
        // it walks.
        m_potentialObstacles.erase(at);
        return false;
    }
    PotentialObstacle& record = *at->second;
    const orn2::Mat4& transform = obstacle->getTransform();
    record.addedTime = bob::aiNow();
    record.radius = physical->getBoundingRadius();
    record.centre = orn2::transformPoint(physical->getCenter(), transform);
    std::vector<Vec2> local;
    record.circleRadius = bob::footprintCircles(physical->getBoundingBox(), local);
    for (const Vec2& point : local) {
        // The circle centres are fixed in world space here. The refresh reuses them and does not
        // follow later movement of the object.
        const Vec3 world = orn2::transformPoint(Vec3(point.x, 0.0f, point.y), transform);
        record.points.emplace_back(world.x, world.z);
        // The circle grows by the bot's own radius, so searches can treat the bot as a point: 1.41
        // plus a bot radius of 1 gives 2.41. The record keeps the bare radius, since the refresh
        // adds the bot's again.
        m_obstacleCircles.push_back(GroundCircle{world.x, world.z, botRadius + record.circleRadius});
    }
    m_obstaclesChanged = true;
    for (size_t i = 0; i < 3; ++i) m_paths[i]->m_flags |= Path::ObstaclesChanged;
    return true;
}

// Appends to what the caller's list already holds; it is not cleared first.
void BotMain::getPotentialObstacles(std::vector<uint32_t>& out) const {
    const bob::Breadcrumbs crumbs("->getPotentialObstacles", "<-getPotentialObstacles");
    for (const auto& entry : m_potentialObstacles) out.push_back(entry.first);
}

void BotMain::updatePotentialObstacles() {
    const bob::Breadcrumbs crumbs("->updatePotentialObstacles", "<-updatePotentialObstacles");
    if (m_potentialObstacles.empty()) {
        // Circles left over from the last obstacle would otherwise go on bending local searches.
        m_obstacleCircles.clear();
        return;
    }
    const Information* own = resolveOwn();
    const IPIPhysical* physical = own ? own->getPhysical() : nullptr;
    const IPIMobile* mobile = own ? own->getMobile() : nullptr;
    if (!physical || !mobile) return;
    uint32_t vehicleHandle = c_noHandle;
    if (AIObject* vehicle = own->getObject() ? own->getObject()->getVehicleObject() : nullptr)
        vehicleHandle = vehicle->getInformationHandle(int32_t(m_side));
    // The flag is worked out afresh in each refresh; once a circle sets it below, the remaining
    // circles skip the test.
    if (m_waypoints) m_waypoints->setBlocked(false);
    const uint32_t changeTarget = normalisedHandle(m_changeTarget);
    const Vec3 centre = orn2::add(own->getPosition(), orn2::rotateVector(physical->getCenter(), own->getTransform()));
    const float botRadius = physical->getBoundingRadius();
    const IAIPathfindingSetup* service = aiPathfindingSetup;
    const float speedLimit = bob::c_speedShare * (service ? service->getObstacleMaxSpeed() : bob::c_defaultMaxSpeed);
    const float ageLimit = service ? service->getObstacleMaxAge() : bob::c_defaultMaxAge;
    const float reach = mobile->getSource().getTemplate().m_maxSpeed * bob::c_reachSeconds + botRadius;
    const float now = bob::aiNow();
    const bool mayBlock = !own->hasType(ITAir);

    // Counts the circles written back over the old list in place; whatever lies beyond it at the
    // end belongs to dropped obstacles.
    size_t written = 0;
    for (auto at = m_potentialObstacles.begin(); at != m_potentialObstacles.end();) {
        const uint32_t handle = at->first;
        PotentialObstacle& record = *at->second;
        const Information* info = resolveHandle(handle);
        const IPIMobile* moving = info ? info->getMobile() : nullptr;
        const float speed = moving ? moving->getSpeed() : 0.0f;
        bool stays = true;
        // The vehicle the bot sits in stays listed whatever its speed or age, since the bot must
        // walk round it after getting out.
        if (handle != c_noHandle && handle == vehicleHandle) {
            stays = true;
        } else if (!info || handle == changeTarget || speed > speedLimit) {
            stays = false;
        } else if (now - record.addedTime > ageLimit) {
            // Age alone removes nothing: past the limit, an obstacle goes only if its centre is
            // also out of reach. With a reach of 52, one 60 away goes and one 40 away stays.
            stays = orn2::lengthSquared(orn2::sub(record.centre, centre)) <= reach * reach;
        }
        if (!stays) {
            // Losing the change target marks all three paths for rebuilding; other drops leave the
            // paths as they are.
            if (handle == m_changeTarget) {
                m_obstaclesChanged = true;
                for (size_t i = 0; i < 3; ++i) m_paths[i]->m_flags |= Path::ObstaclesChanged;
            }
            at = m_potentialObstacles.erase(at);
            continue;
        }
        for (const Vec2& point : record.points) {
            const GroundCircle circle{point.x, point.y, botRadius + record.circleRadius};
            if (written < m_obstacleCircles.size()) m_obstacleCircles[written] = circle;
            else m_obstacleCircles.push_back(circle);
            ++written;
            if (!mayBlock || !m_waypoints || m_waypoints->isBlocked()) continue;
            Vec3 waypoint;
            // With obstacles about and no current waypoint to test, the list is reported as
            // blocked.
            if (!m_waypoints->getCurrentWaypoint(waypoint)) {
                m_waypoints->setBlocked(true);
                continue;
            }
            // The waypoint is blocked only when it lies deeper inside the circle than the distance
            // at which it counts as reached. With radius 5 and minimum distance 2, a waypoint 2.5
            // from the centre is blocked and one 4 away is not. The sign test is needed because
            // squaring would hide a negative depth.
            const float d = circle.radius - m_waypoints->getMinDist();
            const float dx = waypoint.x - circle.x, dz = waypoint.z - circle.z;
            if (d >= 0.0f && d * d > dx * dx + dz * dz) m_waypoints->setBlocked(true);
        }
        ++at;
    }
    m_obstacleCircles.resize(written);
}

}  // namespace kesk::vd::ai
