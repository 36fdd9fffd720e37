// A bot's path search and path following: requests into its path records, the strategic and then the local
// searches stepped in slices on search resources the path-finding service lends, the points left behind dropped,
// the farthest point ahead the bot can reach in a straight line chosen, a detour start round a vehicle it stands
// against, and the path watch that notices a bot that makes no way near its goal.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlugInTypes.h"
#include "AI/BotMain.h"
#include "AI/BotMainPath.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/AIMapGeometry.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/RandomGenerator.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace botpathsearch {
namespace {

constexpr float c_minBodyRadius = 0.5f;
constexpr float c_bodyRadiusShare = 0.99f;
constexpr float c_strategicTolerance = 0.01f;
// How near the first point of a path being kept must lie, squared.
constexpr float c_keepReachSquared = 64.0f;
// Counts are of calls, not seconds: above 150 the path is flagged Stuck, and above 400
// getNextPathPoint gives it up.
constexpr uint32_t c_stuckCount = 150;
constexpr uint32_t c_failedCount = 400;
constexpr float c_watchSpeed = 1.0f;
constexpr float c_watchYawRate = 0.1f;
constexpr float c_localRadiusBase = 10.0f;
constexpr float c_localRadiusSpread = 14.0f;
constexpr float c_detourMargin = 1.0f;
constexpr float c_shortestAxis = 0.00001f;
constexpr float c_cosine30 = 0.86602f;

MapPos cellOf(const Vec3& p) { return AIMapGeometry::cellAt(p.x, p.z); }
Vec2 ground(const Vec3& p) { return Vec2(p.x, p.z); }
// Cell coordinates serve directly as world coordinates, so distances between path points and the
// bot need no scaling.
Vec2 worldOf(const MapPos& cell) { return Vec2(float(cell.x), float(cell.z)); }
float dot2(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
Vec2 minus(const Vec2& a, const Vec2& b) { return Vec2(a.x - b.x, a.y - b.y); }
float distanceSquared(const Vec2& a, const Vec2& b) { return dot2(minus(a, b), minus(a, b)); }

// The unit vector, or false below the shortest length an axis may have.
bool normalised(Vec2& v) {
    const float length = std::sqrt(dot2(v, v));
    // The vector is left untouched on failure, so a caller that goes on regardless still holds the
    // old value.
    if (length < c_shortestAxis) return false;
    v = Vec2(v.x / length, v.y / length);
    return true;
}

// Whether the circle stands across the segment from a to b: nearer its line than its radius, and beside it rather
// than beyond either end by more than the radius.
bool circleBlocks(const Vec2& a, const Vec2& b, const GroundCircle& circle) {
    Vec2 along = minus(b, a);
    const float length = std::sqrt(dot2(along, along));
    // A segment without length has no direction, so nothing can stand across it; leaving here also
    // avoids dividing by zero.
    if (length <= 0.0f) return false;
    along = Vec2(along.x / length, along.y / length);
    const Vec2 toCentre = minus(Vec2(circle.x, circle.z), a);
    const float projection = dot2(toCentre, along);
    const Vec2 off = minus(toCentre, Vec2(along.x * projection, along.y * projection));
    // For a segment from (0,0) to (10,0) and a circle of radius 3, a centre at (12,1) blocks,
    // being 1 off the line and 12 along it, under 13. A centre at (14,1) does not.
    return std::sqrt(dot2(off, off)) < circle.radius && projection > -circle.radius &&
           projection < length + circle.radius;
}

}  // namespace
}  // namespace botpathsearch

namespace bps = botpathsearch;

// The number tells the path-finding service which vehicle's map to use; it is -1 when the bot has
// no mobile object.
int32_t BotMain::pathVehicle() const {
    const Information* own = resolveOwn();
    const AIObject* object = own ? own->getObject() : nullptr;
    const AIObjectMobile* mobile = object ? object->getMobile() : nullptr;
    return mobile ? mobile->getTemplate().m_vehicleNumber : -1;
}

// Computed once and then cached; updatePathProgress overwrites the cache as the body moves.
// Without a physical part it answers 0 and caches nothing, so a later call tries again.
float BotMain::getBodyRadius() {
    if (m_bodyRadius > 0.0f) return m_bodyRadius;
    const Information* own = resolveOwn();
    const IPIPhysical* physical = own ? own->getPhysical() : nullptr;
    if (!physical) return 0.0f;
    const float offset = orn2::length(orn2::rotateVector(physical->getCenter(), own->getTransform()));
    // The offset is taken off because the bounding sphere sits round the body's centre, not round
    // the bot's position. Radius 2 with offset 0.9 gives 1.1 * 0.99 = 1.089; radius 1 with the
    // same offset falls to the minimum, 0.495.
    m_bodyRadius = std::max(physical->getBoundingRadius() - offset, bps::c_minBodyRadius) * bps::c_bodyRadiusShare;
    return m_bodyRadius;
}

// May be called with nothing held. An index of -1 means no search resource, and the steps read it
// as "the next slice is a first one".
void BotMain::releaseSearchTask() {
    if (m_searchTask >= 0 && aiPathfinding) {
        uint32_t index = uint32_t(m_searchTask);
        aiPathfinding->releaseAStarResource(index);
    }
    m_searchTask = -1;
}

void BotMain::selectPathMode(uint32_t mode) {
    // A held resource carries the search of the path being left; continuing it into another record
    // would mix the two.
    if (mode != m_pathMode && m_searchTask >= 0) releaseSearchTask();
    m_currentPath = m_paths[std::min<uint32_t>(mode, 2)].get();
    m_pathMode = mode;
}

void BotMain::resetPaths() {
    for (auto& path : m_paths) {
        path->m_coarsePoints.clear();
        path->m_points.clear();
        path->m_state = Path::Idle;
        path->m_progress = 0;
        path->m_nextIndex = 0;
        path->m_flags = 0;
    }
    selectPathMode(0);
    if (m_pathWatch) *m_pathWatch = {0, 0};
}

// Kinds 0 and 1 have a path record each, while 2 and 3 share the third. Other kinds are refused
// before anything changes.
bool BotMain::requestPath(const Vec3& destination, int32_t kind, float radius) {
    if (kind < 0 || kind > 3) return false;
    const uint32_t mode = kind >= 2 ? 2 : uint32_t(kind);
    // The vehicle the bot sits in is in its way until it has left it.
    const Information* own = resolveOwn();
    AIObject* object = own ? own->getObject() : nullptr;
    if (AIObject* vehicle = object ? object->getVehicleObject() : nullptr) {
        const uint32_t handle = vehicle->getInformationHandle(int32_t(m_side));
        if (handle != c_noHandle) addPotentialObstacle(handle);
    }
    // The bot's own position goes in first and detour points follow, so the search starts from the
    // end of the detour. startPath refuses an empty list.
    buildDetourStart(m_detourStart);
    return startPath(*m_paths[mode], m_detourStart, destination, mode, radius);
}

// Every check on goal and start comes before the first write, so a refusal leaves the earlier path
// as it was. The goal needs a valid position and a region, the start a region.
bool BotMain::startPath(Path& record, const std::vector<Vec3>& start, const Vec3& destination, uint32_t mode,
                        float radius) {
    IAIPathfinding* service = aiPathfinding;
    if (!service || start.empty()) return false;
    const int32_t vehicle = pathVehicle();
    MapPos goalRegion;
    const MapPos goalCell = bps::cellOf(destination);
    if (!service->isPositionValid(vehicle, bps::ground(destination)) ||
        !service->getRegionOfCell(vehicle, goalCell, goalRegion))
        return false;
    MapPos last = bps::cellOf(start.back());
    if (!service->isCellValid(vehicle, last)) {
        // Off the map's passable cells: where the bot last stood on one, when it is known.
        const Information* own = resolveOwn();
        const IPIMobile* mobile = own ? own->getMobile() : nullptr;
        Vec3 stored;
        if (!mobile || !mobile->getLastPassablePosition(&stored)) return false;
        last = bps::cellOf(stored);
    }
    MapPos startRegion;
    if (!service->getRegionOfCell(vehicle, last, startRegion)) return false;

    // A path laid before the obstacles changed may run through one of them, so it is not kept even
    // for the same goal.
    if (!(record.m_flags & Path::ObstaclesChanged) && canKeepPath(record, goalRegion)) {
        selectPathMode(mode);
    } else {
        m_pathEnd = true;
        // selectPathMode releases only when the mode changes, so a new path in the same mode has
        // to give up the old search here.
        releaseSearchTask();
        (*m_pathWatch)[0] = 0;
        selectPathMode(mode);
        record.m_coarsePoints.clear();
        record.m_points.clear();
        record.m_state = Path::StrategicSearch;
        record.m_nextIndex = 0;
        record.m_progress = 0;
        // All detour points but the last go in as they are; the last is added separately because
        // it may have been replaced by the last passable cell. Three start points give two cells
        // plus that one.
        for (size_t i = 0; i + 1 < start.size(); ++i) record.m_points.push_back(bps::cellOf(start[i]));
        record.m_points.push_back(last);
        record.m_startRegionCell = startRegion;
        record.m_lastCell = last;
        record.m_flags = 0;
    }
    // A kept path takes over the new goal and arrival radius as well.
    record.m_goalCell = goalCell;
    record.m_goalRegionCell = goalRegion;
    record.m_goal = bps::ground(destination);
    record.m_arrivalRadius = radius;
    return true;
}

// Decides whether a new request can go on with the path already there. An idle path never can, and
// the new goal must share the old goal's region.
bool BotMain::canKeepPath(Path& record, const MapPos& goalRegionCell) {
    const Information* own = resolveOwn();
    IAIPathfinding* service = aiPathfinding;
    if (record.m_state == Path::Idle || !own || !service) return false;
    const int32_t vehicle = pathVehicle();
    const bool sameGoal = goalRegionCell.x == record.m_goalRegionCell.x && goalRegionCell.z == record.m_goalRegionCell.z;
    if (!sameGoal && !service->isSameRegion(vehicle, goalRegionCell, record.m_goalRegionCell)) return false;
    // The strategic search works on regions only, so a goal that moved within its region does not
    // disturb it.
    if (record.m_state == Path::StrategicSearch) return true;
    if (!sameGoal || record.m_points.empty()) return false;
    const Vec2 position = bps::ground(own->getPosition());
    if (!service->isPositionValid(vehicle, position)) return false;
    const Vec2 first = bps::worldOf(record.m_points.front());
    // The limit is 8 units: a first point 6 by 5 away (61) is near enough, one 6 by 6 away (72) is
    // not. The straight line to it must be free as well.
    if (bps::distanceSquared(position, first) > bps::c_keepReachSquared) return false;
    record.m_nextIndex = 0;
    return service->traceLine(vehicle, position, first, nullptr);
}

// Fills the list with the bot's position and, for a soldier standing against a larger object, the
// points that lead round it. True with a single point means no detour was needed; false means no
// way round was found, though the list may already hold points.
bool BotMain::buildDetourStart(std::vector<Vec3>& out) {
    out.clear();
    const Information* own = resolveOwn();
    if (!own) return false;
    const Vec3 position = own->getPosition();
    out.push_back(position);
    if (!own->hasType(ITSoldier) || m_potentialObstacles.empty()) return true;
    const IPIPhysical* physical = own->getPhysical();
    IAIPathfinding* service = aiPathfinding;
    if (!physical || !service) return true;
    const Vec3 offset = orn2::rotateVector(physical->getCenter(), own->getTransform());
    const Vec3 centre = orn2::add(position, offset);
    const float bodyRadius = physical->getBoundingRadius();

    // The nearest vehicle or object the body stands against.
    const Information* obstacle = nullptr;
    float obstacleRadius = 0.0f, nearest = 0.0f;
    for (const auto& [handle, record] : m_potentialObstacles) {
        const Information* info = resolveHandle(handle);
        if (!info || info->hasType(ITSoldier)) continue;
        const float reach = bodyRadius + record->radius;
        const float d2 = orn2::lengthSquared(orn2::sub(centre, info->getPosition()));
        // The reach is the sum of both bounding radii, so only objects whose spheres overlap the
        // body's count, and the nearest of them wins.
        if (d2 < reach * reach && (!obstacle || d2 < nearest)) {
            obstacle = info;
            obstacleRadius = record->radius;
            nearest = d2;
        }
    }
    if (!obstacle) return true;
    // How far from the obstacle's middle the body must get: radii of 1 and 3 give 5 with the
    // margin.
    const float distance = bodyRadius + obstacleRadius + bps::c_detourMargin;
    Vec3 side, up, forward;
    obstacle->getOrientation(side, up, forward);
    Vec2 u(forward.x, forward.z);
    // An obstacle pointing almost straight up or down has no usable heading on the ground, so no
    // detour can be laid.
    if (!bps::normalised(u)) return false;
    const bool naval = obstacle->hasType(ITNaval);
    const Vec2 at = bps::ground(obstacle->getPosition()), c = bps::ground(centre), shift = bps::ground(offset);
    Vec2 v = u;
    if (!naval) {
        v = Vec2(side.x, side.z);
        if (!bps::normalised(v)) return false;
        // Turns the side axis towards the bot, so that it steps away from the obstacle and not
        // through it.
        if (bps::dot2(v, bps::minus(c, at)) < 0.0f) v = Vec2(-v.x, -v.y);
    }
    // Beside the obstacle at the distance, on the line through the body along v, less the body's offset.
    Vec2 foot, waypoint;
    const auto place = [&](const Vec2& along) {
        const Vec2 s(at.x + distance * along.x, at.y + distance * along.y);
        // With the obstacle at (0,0), distance 5, v (1,0) and the body at (2,3), s is (5,0) and t
        // is 3, so the foot is (5,3). The body moves straight out sideways and keeps its place
        // along the obstacle's length.
        const float t = bps::dot2(bps::minus(s, c), along);
        foot = Vec2(c.x + t * along.x, c.y + t * along.y);
        waypoint = bps::minus(foot, shift);
    };
    place(v);
    const int32_t vehicle = pathVehicle();
    const Vec2 here = bps::ground(position);
    bool ok = false;
    // From an invalid position, or beside a naval object, a line test from where the bot stands is
    // not asked for; the waypoint only has to be valid itself.
    if (!service->isPositionValid(vehicle, here) || naval) {
        ok = service->isPositionValid(vehicle, waypoint);
    } else if (!(ok = service->traceLine(vehicle, here, waypoint, nullptr))) {
        // With the side closed, the same step is tried along the obstacle's forward axis. It
        // overwrites foot and waypoint, and failing here too ends the detour.
        place(u);
        if (!service->traceLine(vehicle, here, waypoint, nullptr)) return false;
        ok = true;
    }
    out.push_back(Vec3(waypoint.x, 0.0f, waypoint.y));
    if (ok) return true;

    // Round the obstacle towards the nearest valid cell.
    MapPos valid;
    // Reached only when the bot stood off valid ground or beside a naval object and the waypoint
    // was not valid either.
    if (!service->findValidCell(vehicle, AIMapGeometry::cellAt(foot.x, foot.y), valid)) return false;
    const Vec2 f = bps::worldOf(valid);
    // A valid cell closer to the obstacle than the needed distance would leave the bot still
    // against it.
    if (bps::distanceSquared(at, f) < distance * distance) return false;
    const Vec2 e = bps::minus(at, foot), toValid = bps::minus(f, foot);
    // A non-negative product means the valid cell lies on the obstacle's side of the foot, so a
    // straight walk there could run into it and a corner is needed first.
    if (bps::dot2(e, toValid) >= 0.0f) {
        Vec2 n(-e.y, e.x);
        if (bps::dot2(n, toValid) < 0.0f) n = Vec2(e.y, -e.x);
        bps::normalised(n);
        // With the obstacle at (0,0), foot (5,0), distance 5 and valid cell (-6,2), n points along
        // (0,1) and the first corner is (5,5), before the body offset is taken off.
        const Vec2 s2(foot.x + distance * n.x, foot.y + distance * n.y);
        const Vec2 around = bps::minus(s2, shift);
        out.push_back(Vec3(around.x, 0.0f, around.y));
        if (service->isPositionValid(vehicle, around)) return true;
        Vec2 eUnit = e, fUnit = toValid;
        // When the valid cell lies within 30 degrees of the direction to the obstacle, it is
        // nearly straight behind it, so a second corner is added on the far side. In the same
        // example that is (-5,5).
        if (bps::normalised(eUnit) && bps::normalised(fUnit) && bps::dot2(eUnit, fUnit) > bps::c_cosine30) {
            const Vec2 further(s2.x + 2.0f * distance * eUnit.x - shift.x, s2.y + 2.0f * distance * eUnit.y - shift.y);
            out.push_back(Vec3(further.x, 0.0f, further.y));
        }
    }
    Vec2 found;
    if (!service->findValidOnLine(vehicle, bps::ground(out.back()), f, found)) return false;
    out.push_back(Vec3(found.x, 0.0f, found.y));
    return true;
}

// Advances the current path by one slice and answers whether it is still alive; false means it is
// idle. After a failed search the caller has to request a path again.
bool BotMain::updatePathfinding(double* budget, bool* started, bool* retry) {
    bool running = false;
    if (!started) started = &running;
    *started = false;
    if (retry) *retry = false;
    // Must come before the search steps, which work with the circles it rebuilds.
    updatePotentialObstacles();
    Path& record = *m_currentPath;
    // The caller's budget travels to the search through the record.
    record.m_stepState = budget ? *budget : 0.0;
    IAIPathfinding* service = aiPathfinding;
    const bool searching = record.m_state == Path::StrategicSearch || record.m_state == Path::LocalSearch;
    // Searching needs the service; a path already being followed can go on without it.
    if (searching && !service) {
        record.m_state = Path::Idle;
        return false;
    }
    switch (record.m_state) {
        case Path::StrategicSearch:
            return strategicStep(record, *service, started, retry);
        case Path::LocalSearch:
            return localStep(record, *service, started, retry);
        case Path::Following:
            return true;
        default:
            return false;
    }
}

// When no resource is free, the path's state is left alone and retry is set, so a later step
// simply asks again.
bool BotMain::takeSearchTask(IAIPathfinding& service, bool* retry) {
    uint32_t index = 0;
    if (!service.acquireAStarResource(index)) {
        if (retry) *retry = true;
        return false;
    }
    m_searchTask = int32_t(index);
    return true;
}

bool BotMain::strategicStep(Path& record, IAIPathfinding& service, bool* started, bool* retry) {
    const int32_t vehicle = pathVehicle();
    // Holding a resource means the search is already under way; the search call is told so and
    // continues instead of starting over.
    const bool held = m_searchTask >= 0;
    if (!held) {
        // Within one region no strategic route is needed. The coarse list is still empty from
        // startPath, so the local search heads straight for the goal.
        if (service.isSameRegion(vehicle, record.m_startRegionCell, record.m_goalRegionCell)) {
            record.m_state = Path::LocalSearch;
            return true;
        }
        if (!takeSearchTask(service, retry)) return true;
    }
    if (!service.searchStrategic(uint32_t(m_searchTask), vehicle, record.m_startRegionCell, record.m_goalRegionCell,
                                  bps::c_strategicTolerance, record.m_stepState, record, started, held)) {
        record.m_state = Path::Idle;
        releaseSearchTask();
        return false;
    }
    // The slice ended before the search did, so the resource must stay held for the next step.
    if (*started) return true;
    releaseSearchTask();
    // The start's own region point is behind the bot, and a goal region point alone is the goal's way in.
    if (!record.m_coarsePoints.empty()) record.m_coarsePoints.pop_front();
    // A route of start and goal region only is emptied by the two removals, and the local search
    // then aims at the goal cell itself. With start, A and goal, A and goal remain.
    if (record.m_coarsePoints.size() == 1) record.m_coarsePoints.pop_front();
    record.m_state = Path::LocalSearch;
    return true;
}

bool BotMain::localStep(Path& record, IAIPathfinding& service, bool* started, bool* retry) {
    const int32_t vehicle = pathVehicle();
    const bool held = m_searchTask >= 0;
    if (!held) {
        // Enough points lie ahead for now. The path is worked out piece by piece, and the next
        // piece waits until updatePathProgress has used some up.
        if (record.m_points.size() >= service.getSmoothing(vehicle)) return true;
        if (!takeSearchTask(service, retry)) return true;
        m_obstaclesChanged = false;
        // Cleared as the search begins because it uses the present circles; an obstacle added
        // while it runs sets the flag again.
        record.m_flags &= ~uint32_t(Path::ObstaclesChanged);
        if (record.m_coarsePoints.empty()) {
            // The last piece aims at the goal cell with the arrival radius the caller asked for.
            record.m_localWeight = record.m_arrivalRadius;
            record.m_localTarget = record.m_goalCell;
        } else {
            // A strategic point need only be come near, and outside every obstacle's circle.
            float radius = bps::c_localRadiusBase + bps::c_localRadiusSpread * orn2::globalRandom.uniform();
            for (const GroundCircle& circle : m_obstacleCircles) radius = std::max(radius, circle.radius);
            // One more than the larger of the random radius and the widest circle: a random draw
            // of 0.5 gives 17 and so 18, while a circle of radius 20 raises it to 21.
            record.m_localWeight = radius + 1.0f;
            if (!service.getRegionPoint(vehicle, record.m_coarsePoints.front(), record.m_localTarget))
                record.m_localTarget = record.m_coarsePoints.front();
        }
    }
    // The search goes on from the end of the points already found, or from the last one dropped
    // when none are left.
    MapPos from = record.m_points.empty() ? record.m_lastCell : record.m_points.back();
    if (!service.searchLocal(uint32_t(m_searchTask), vehicle, from, record.m_localTarget, record.m_localWeight,
                              record.m_stepState, record, started, held, m_obstacleCircles)) {
        record.m_state = Path::Idle;
        releaseSearchTask();
        return false;
    }
    if (*started) return true;
    releaseSearchTask();
    // With no strategic point left, the search just finished led to the goal and the path is
    // complete. Otherwise the state stays LocalSearch and the next step aims at the following
    // point.
    if (record.m_coarsePoints.empty()) {
        record.m_state = Path::Following;
    } else {
        // Remembered so that restoreCoarsePoint can aim at it again if the points leading there
        // are thrown away.
        record.m_lastCoarsePoint = record.m_coarsePoints.front();
        record.m_flags |= Path::CoarsePointReached;
        record.m_coarsePoints.pop_front();
    }
    m_pathEnd = true;
    return true;
}

// Drops the path points the body has reached or passed, in all three records, and answers whether
// the current path had made progress before any were dropped.
bool BotMain::updatePathProgress() {
    const Information* own = resolveOwn();
    const IPIPhysical* physical = own ? own->getPhysical() : nullptr;
    if (!physical) return false;
    const Vec3 offset = orn2::rotateVector(physical->getCenter(), own->getTransform());
    const Vec2 centre = bps::ground(orn2::add(own->getPosition(), offset));
    const float radius = physical->getBoundingRadius();
    // Refreshes the cached body radius, since the rotated offset is at hand here anyway.
    m_bodyRadius = std::max(radius - orn2::length(offset), bps::c_minBodyRadius) * bps::c_bodyRadiusShare;
    // 1 within the body of the first point, 2 past it towards the point steered to, else 0.
    const auto progressOf = [&](const Path& record) -> int32_t {
        if (record.m_state == Path::Idle || record.m_points.empty()) return 0;
        const Vec2 first = bps::worldOf(record.m_points.front());
        if (bps::distanceSquared(centre, first) < radius * radius) return 1;
        size_t i = size_t(std::max(record.m_nextIndex, 0));
        // While the bot steers at the first point, the direction ahead is taken towards the
        // second.
        if (i == 0 && record.m_points.size() > 1) i = 1;
        if (i >= record.m_points.size()) return 0;
        const Vec2 ahead = bps::minus(bps::worldOf(record.m_points[i]), first);
        // With the first point at (0,0) and the next at (4,0), a body at (1,3) gives 4 and has
        // passed it; at (-1,3) it gives -4 and has not.
        return bps::dot2(ahead, bps::minus(centre, first)) >= 0.0f ? 2 : 0;
    };
    // Every point reached goes in one call, so that asking again without having moved changes nothing.
    bool progress = false;
    // Repeats until a pass drops nothing. It must end, because each further pass needs a removal
    // and no list shrinks below one point. Only the first pass sets the answer.
    for (bool first = true, dropped = true; dropped; first = false) {
        dropped = false;
        for (auto& record : m_paths) record->m_progress = progressOf(*record);
        if (first) progress = m_currentPath->m_progress != 0;
        for (auto& path : m_paths) {
            Path& record = *path;
            // The last point stays even when reached; hasArrived relies on exactly one being left.
            if (record.m_progress == 0 || record.m_points.size() <= 1) continue;
            // Passing beside the point the bot is steering at is not enough to drop it; the body
            // has to reach it.
            const bool steeringAtFirst =
                record.m_progress == 2 && &record == m_currentPath && record.m_nextIndex == 0;
            if (!steeringAtFirst) {
                // The local search starts from here if the points run out.
                record.m_lastCell = record.m_points.front();
                record.m_points.pop_front();
                dropped = true;
            }
            // Keeps the index on the same cell after the front was removed: 3 becomes 2.
            if (record.m_nextIndex > 0) --record.m_nextIndex;
            record.m_progress = 0;
        }
    }
    return progress;
}

// Prepares a path for a new local search after its points are discarded. The strategic point they
// led to goes back to the front, unless it is there already, and a finished path returns to
// searching for its goal.
void BotMain::restoreCoarsePoint(Path& record) {
    if (record.m_state == Path::LocalSearch && (record.m_flags & Path::CoarsePointReached) &&
        (record.m_coarsePoints.empty() || !(record.m_coarsePoints.front() == record.m_lastCoarsePoint)))
        record.m_coarsePoints.push_front(record.m_lastCoarsePoint);
    if (record.m_state == Path::Following) record.m_state = Path::LocalSearch;
}

bool BotMain::getNextPathPoint(bool* arrived, MapPos* cell) {
    if (arrived) *arrived = false;
    Path& record = *m_currentPath;
    IAIPathfinding* service = aiPathfinding;
    const Information* own = resolveOwn();
    if (record.m_state == Path::Idle || !service || !own) return false;
    // At lower detail the bot simply heads for the first point, without line tests, obstacle
    // circles or the path watch.
    if (m_lodLevel != BLLFull) {
        if (record.m_points.empty()) return false;
        record.m_nextIndex = 0;
        if (arrived) *arrived = hasArrived();
        if (cell) *cell = record.m_points.front();
        return true;
    }
    const bool detour = (record.m_state == Path::LocalSearch || record.m_state == Path::Following) &&
                        !m_potentialObstacles.empty() && (record.m_flags & Path::ObstaclesChanged);
    // Obstacles changed while the path had local points, so those are replaced by a fresh start
    // from where the bot stands, and localStep searches on from its last point.
    if (detour) {
        std::vector<Vec3> start;
        if (!buildDetourStart(start)) {
            record.m_state = Path::Idle;
            return false;
        }
        restoreCoarsePoint(record);
        record.m_points.clear();
        for (const Vec3& point : start) record.m_points.push_back(bps::cellOf(point));
        m_obstaclesChanged = false;
        // Left set, the flag would rebuild the path on every call, and the bot would never get
        // past its start points.
        record.m_flags &= ~uint32_t(Path::ObstaclesChanged);
        // The running search started from points that are now gone.
        releaseSearchTask();
    }
    if (record.m_points.empty()) return false;

    const Vec3 position = own->getPosition();
    const Vec2 here = bps::ground(position);
    // Two origins are used below: map lines start at the bot's position, obstacle tests at the
    // centre of its body.
    Vec2 centre = here;
    if (const IPIPhysical* physical = own->getPhysical())
        centre = bps::ground(orn2::add(position, orn2::rotateVector(physical->getCenter(), own->getTransform())));
    m_pathEnd = false;
    record.m_nextIndex = 0;
    const int32_t vehicle = pathVehicle();
    bool stuck = false;
    if (service->isCellValid(vehicle, bps::cellOf(position))) {
        // The farthest of the points ahead that a straight line reaches past every obstacle's circle.
        const uint32_t level = service->getSmoothingLevel(vehicle);
        // Looks no farther than the smoothing count. With a count of 8 and 5 points, indices 4
        // down to 0 are tried, and the first that is free wins.
        const int32_t ahead = int32_t(std::min<size_t>(service->getSmoothing(vehicle), record.m_points.size()));
        bool found = false;
        for (int32_t i = ahead - 1; i >= 0 && !found; --i) {
            const Vec2 point = bps::worldOf(record.m_points[size_t(i)]);
            if (!service->traceLine(vehicle, here, point, level, nullptr)) continue;
            // A point less than one unit from the body's centre is accepted even inside a circle,
            // as the bot is practically there.
            if (!m_potentialObstacles.empty() && bps::distanceSquared(point, centre) >= 1.0f &&
                std::any_of(m_obstacleCircles.begin(), m_obstacleCircles.end(),
                            [&](const GroundCircle& c) { return bps::circleBlocks(centre, point, c); }))
                continue;
            record.m_nextIndex = i;
            found = true;
        }
        // Nothing ahead can be reached. While a search still runs this is not counted, as it may
        // yet bring new points.
        if (!found && m_searchTask < 0) {
            ++(*m_pathWatch)[0];
            ++(*m_pathWatch)[1];
            stuck = true;
        }
    }
    m_lastCellX = AIMapGeometry::truncated(position.x);
    m_lastCellZ = AIMapGeometry::truncated(position.z);
    if (size_t(record.m_nextIndex) >= record.m_points.size()) {
        record.m_nextIndex = 0;
        m_pathEnd = true;
    }
    if (cell) *cell = record.m_points[size_t(record.m_nextIndex)];
    if (!stuck && m_searchTask < 0) {
        // With a point to steer to, the watch decides by the distance to the goal and the bot's
        // movement whether the count rises or returns to zero.
        updatePathWatch(bps::distanceSquared(here, record.m_goal));
        stuck = (*m_pathWatch)[0] > bps::c_stuckCount;
    }
    // The flag also keeps hasArrived from reporting a stuck bot as arrived.
    record.m_flags = stuck ? record.m_flags | Path::Stuck : record.m_flags & ~uint32_t(Path::Stuck);
    // At 401 the path is given up: it goes idle, and the caller gets false until a new one is
    // requested.
    if ((*m_pathWatch)[0] > bps::c_failedCount) {
        record.m_state = Path::Idle;
        releaseSearchTask();
        return false;
    }
    if (arrived) *arrived = hasArrived();
    return true;
}

void BotMain::updatePathWatch(float distanceSquared) {
    const float radius = getBodyRadius();
    std::array<uint32_t, 2>& watch = *m_pathWatch;
    // Only standing within the body radius of the goal is counted. With no known body radius the
    // value is 0, so this test always holds and the watch stays at zero.
    if (distanceSquared >= radius * radius) {
        watch = {0, 0};
        return;
    }
    const Information* own = resolveOwn();
    const IPIMobile* mobile = own ? own->getMobile() : nullptr;
    // A bot without a mobile part counts as standing still.
    const float speed = mobile ? mobile->getSpeed() : 0.0f;
    const float yawRate = mobile ? mobile->getAngularVelocity().y : 0.0f;
    // Kept as the rules have it: a signed yaw rate, so any turn to one side counts as standing.
    if (speed < bps::c_watchSpeed || yawRate < bps::c_watchYawRate) {
        ++watch[0];
        ++watch[1];
    } else {
        watch = {0, 0};
    }
}

// Needs the finished state as well as a single remaining point, because a path still being
// searched can also be down to one point on the way.
bool BotMain::hasArrived() const {
    const Path& record = *m_currentPath;
    return record.m_state == Path::Following && record.m_points.size() == 1 && !(record.m_flags & Path::Stuck);
}

uint32_t BotMain::getWaypointCount() const { return uint32_t(m_currentPath->m_coarsePoints.size()); }

// The index is a position counted from the front, so the first waypoint is 0 whenever there is
// one; -1 means none.
int32_t BotMain::getFirstWaypointIndex() const { return m_currentPath->m_coarsePoints.empty() ? -1 : 0; }

// An index out of range gives a default cell instead of failing. Indices shift when the front
// point is dropped, so they should not be kept across updates.
MapPos BotMain::getWaypoint(int32_t index) const {
    const auto& points = m_currentPath->m_coarsePoints;
    return index >= 0 && size_t(index) < points.size() ? points[size_t(index)] : MapPos{};
}

uint32_t BotMain::getPathPointCount() const { return uint32_t(m_currentPath->m_points.size()); }

// -1 tells a path without points from one steering at its first point.
int32_t BotMain::getNextPathIndex() const { return m_currentPath->m_points.empty() ? -1 : m_currentPath->m_nextIndex; }

MapPos BotMain::getPathPoint(int32_t index) const {
    const auto& points = m_currentPath->m_points;
    return index >= 0 && size_t(index) < points.size() ? points[size_t(index)] : MapPos{};
}

// Points into the record current at the time of the call; after a change of mode, an earlier
// pointer still shows the former path's goal.
const Vec2* BotMain::getPathEnd() const { return &m_currentPath->m_goal; }

// Ignores its arguments, leaves the flag untouched and answers the address of one shared default
// cell, so the result is never null.
const MapPos* BotMain::getDirectionStartCell(const Vec3&, bool*) const {
    static const MapPos none{};
    return &none;
}

const MapPos* BotMain::getNextDirectionCell(const Vec3&, const Vec2*, const Vec2*, bool*, bool*) const {
    return getDirectionStartCell(Vec3(), nullptr);
}

}  // namespace kesk::vd::ai
