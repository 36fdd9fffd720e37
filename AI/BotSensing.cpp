// A bot's sight: three distance shells of its view, one per cycle, gathered, sorted and tested nearest first within
// the call's budget, and the look-sector ages that the scout behaviour reads.
#include <algorithm>
#include <cmath>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIDebugRenderer.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/BotMain.h"
#include "AI/IAIEnvironment.h"
#include "AI/IAITimer.h"
#include "AI/IBotManager.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Rend/Frustum.h"

namespace kesk::vd::ai {

using orn2::Frustum;
using orn2::Mat4;
using orn2::Vec3;

namespace botsensing {
namespace {

constexpr float c_pi = 3.14159265358979f;
constexpr float radians(float degrees) { return degrees * c_pi / 180.0f; }

// The field of view of a shell, and the cosine of a quarter of it: turning farther than that between cycles starts
// over at the near shell.
struct ShellView {
    float fieldOfView;
    float threshold;
};

// The allowed turn shrinks with the shell's view: 100 degrees allows 25 (cosine about 0.906),
// while 15 degrees allows only 3.75 (about 0.998).
ShellView shellView(float degrees) { return {radians(degrees), std::cos(radians(degrees * 0.25f))}; }

// By sensing mode (1 for a view obstructed by the bot's own object) and shell.
const ShellView c_viewTable[6] = {shellView(100.0f), shellView(60.0f), shellView(30.0f),
                                  shellView(75.0f),  shellView(45.0f), shellView(15.0f)};
// Fractions of the view distance that meet without a gap: at a distance of 200 the shells end at
// 100, 150 and 200.
constexpr float c_shellNear[3] = {0.0f, 0.5f, 0.75f};
constexpr float c_shellFar[3] = {0.5f, 0.75f, 1.0f};
constexpr float c_nearestPlane = 0.01f;
constexpr float c_sightThreshold = 0.8f;
constexpr uint32_t c_mostRays = 10;

// Sight's steps go to the plans' trace ring, at line 0.
void trace(const char* label) { writeBreadcrumb(label, 0); }

// A nonzero mode selects the second half of the table, and the modulo keeps the index within its
// six entries whatever the shell number.
const ShellView& viewOf(uint32_t mode, uint32_t shell) { return c_viewTable[(mode ? 3 : 0) + shell % 3]; }


bool hasUnitPlugIn(const AIObject& object) {
    return (object.getTemplateFlags() >> indexOf(AIObjectPlugInType::Unit)) & 1u;
}

bool hasExposedSoldier(const AIObject& object) {
    const AIObjectUnit* unit = object.getUnit();
    return unit && unit->getTemplate().m_hasExposedSoldier;
}

// What sight gathers: objects of another side, and neutral units, strictly nearer than the view distance.
class SideFilter final : public AIObjectFilter {
public:
    SideFilter(uint32_t side, const Vec3& position, float rangeSquared)
        : m_side(side), m_position(position), m_rangeSquared(rangeSquared) {}
    // The object's id is compared as its side. Zero counts as neutral and passes only with a unit
    // plug-in. Comparing squared distances spares a square root per object.
    bool accept(AIObject& object) override {
        const int32_t side = object.getId();
        const bool other = side != 0 ? side != static_cast<int32_t>(m_side) : hasUnitPlugIn(object);
        return other && orn2::distanceSquared(m_position, object.getPosition()) < m_rangeSquared;
    }

private:
    uint32_t m_side;
    Vec3 m_position;
    float m_rangeSquared;
};

// The quadrant of a set of four that holds the direction (clockwise from +z, in degrees), and the angle from the
// boundary it shares with its predecessor. Set A's quadrants are centred on the axes, set B's lie between them.
struct Quadrant {
    uint32_t index;
    // In degrees from 0 to 90, so the distance to the following boundary is 90 minus this.
    float theta;
};

// Expects a unit direction. A heading of 30 degrees gives index 0 in both sets, but theta 75 with
// the first boundary at -45 and theta 30 with it at 0.
Quadrant quadrantOf(float x, float z, float firstBoundary) {
    float heading = std::atan2(x, z) * 180.0f / c_pi - firstBoundary;
    while (heading < 0.0f) heading += 360.0f;
    while (heading >= 360.0f) heading -= 360.0f;
    const uint32_t index = std::min(static_cast<uint32_t>(heading / 90.0f), 3u);
    const float boundary = radians(firstBoundary + 90.0f * float(index));
    // Rounding can push the dot product slightly past 1, for which acos would return NaN.
    const float cosine = std::clamp(x * std::sin(boundary) + z * std::cos(boundary), -1.0f, 1.0f);
    return {index, std::acos(cosine) * 180.0f / c_pi};
}

}  // namespace
}  // namespace botsensing

using namespace botsensing;

// Takes a world point into the object's own frame. The inverse used relies on a transform that has
// no scale.
Vec3 BotMain::toLocal(const Vec3& world, const AIObject& object) {
    Mat4 inverse;
    inverse.invertOrthonormal(object.getTransform());
    return orn2::transformPoint(world, inverse);
}

// Only poses 1 to 3 have an aim point of their own; another pose falls back to the object's
// position, and a null target to a default vector.
Vec3 BotMain::soldierSightPoint(AIObject* target) const {
    const int32_t pose = target ? target->getPose() : 0;
    return pose >= 1 && pose <= 3 ? poseAimPoint(target) : target ? target->getPosition() : Vec3();
}

// Runs as a state machine across calls: phase 0 gathers, 1 sorts, 2 tests candidates, 3 marks a
// finished cycle. A call starts at the stored phase and falls through to later ones while time
// remains. The budget is measured from the start of this call, in the timer's units, and is only
// read.
void BotMain::sense(double* budget) {
    const IAITimer* timer = aiTimer;
    if (!timer || !budget) return;
    const double start = timer->getWallClock();
    Information* own = resolveOwn();
    if (!own || !own->getObject()) return;
    m_sensingMode = own->hasType(ITObstructedView) ? 1 : 0;
    const Vec3 ownPosition = own->getPosition();
    const Mat4 view = m_playerRef ? m_playerRef->getViewMatrix() : Mat4::identity();
    if (m_sensingPhase == 3) {
        m_sensingPhase = 0;
        m_sensingShell = (m_sensingShell + 1) % 3;
        // Compares the present view direction with the one the last shell was gathered for, using
        // the threshold of the shell about to start. Going from the near to the middle shell in
        // mode 0 allows a turn of 15 degrees.
        if (orn2::dot(view.row(2), m_shellFrustum->m_transform.row(2)) <= viewOf(m_sensingMode, m_sensingShell).threshold)
            m_sensingShell = 0;
    }
    const float viewDistance = m_playerRef ? m_playerRef->getViewDistance() : 0.0f;
    // Rebuilt on each call with the widest angle and the full depth, because candidates may be
    // tested in a later call than the one that gathered them, when the view has moved.
    m_viewFrustum->setPerspective(viewOf(m_sensingMode, 0).fieldOfView, 1.0f, c_nearestPlane, viewDistance);
    m_viewFrustum->setTransform(view);
    const auto withinBudget = [&] { return timer->getWallClock() - start <= *budget; };

    switch (m_sensingPhase) {
        case 0:
            trace("SSns0");
            // Sets the phase to 1 itself, so running out of time right after it resumes with the
            // sort rather than a second gathering.
            gatherCandidates(ownPosition, view, viewDistance);
            if (!withinBudget()) return;
            [[fallthrough]];
        case 1:
            trace("SSns1");
            std::sort(m_sensingCandidates.begin(), m_sensingCandidates.end(),
                      [](const SensingCandidate& a, const SensingCandidate& b) {
                          return a.distanceSquared < b.distanceSquared;
                      });
            m_sensingPhase = 2;
            if (!withinBudget()) return;
            [[fallthrough]];
        case 2: {
            trace("Sns2");
            const Vec3 eye = view.row(3);
            // Time is checked between candidates, not between rays, so the last one started may
            // overrun the budget. The index is a member, which lets the next call continue where
            // this one stopped.
            while (m_nextCandidate < m_sensingCandidates.size() && timer->getWallClock() - start < *budget) {
                processCandidate(m_sensingCandidates[m_nextCandidate], *own, eye);
                trace("SnsForEnd2");
                ++m_nextCandidate;
            }
            trace("SnsEnd2");
            // An empty list also ends the cycle here, so the next call moves on to another shell.
            if (m_nextCandidate >= m_sensingCandidates.size()) m_sensingPhase = 3;
            break;
        }
        default: break;
    }
}

// Starts a cycle: sets the shell's frustum, refreshes the look sectors for the same view, and
// fills the candidate list from scratch. It must run before the sort and the tests, since it also
// resets the index they share.
void BotMain::gatherCandidates(const Vec3& ownPosition, const Mat4& view, float viewDistance) {
    const uint32_t shell = m_sensingShell % 3;
    // The near shell's fraction is 0, but a perspective frustum needs a near plane in front of the
    // eye, hence the small constant.
    const float nearPlane = shell == 0 ? c_nearestPlane : viewDistance * c_shellNear[shell];
    m_shellFrustum->setPerspective(viewOf(m_sensingMode, shell).fieldOfView, 1.0f, nearPlane,
                                   viewDistance * c_shellFar[shell]);
    m_shellFrustum->setTransform(view);
    updateLookSectors(view.row(2));

    m_sensingCandidates.clear();
    m_gathered.clear();
    const auto side = static_cast<int32_t>(m_side);
    // Handles are stored instead of pointers, because an object may be gone by the time a later
    // call tests it; processCandidate resolves them again.
    const auto add = [&](AIObject* object) {
        m_sensingCandidates.push_back({orn2::distanceSquared(ownPosition, object->getPosition()),
                                       object->getInformationHandle(side)});
    };
    // The driver of a taken vehicle that shows its soldier is looked at as well.
    const auto addDriver = [&](AIObject& vehicle) {
        if (!hasUnitPlugIn(vehicle) || !hasExposedSoldier(vehicle)) return;
        AIObjectUnit* unit = vehicle.getUnit();
        if (!unit->isVehicleTaken()) return;
        if (AIObject* driver = unit->getDriverAIObject()) add(driver);
    };
    if (aiEnvironment) {
        SideFilter filter(m_side, ownPosition, viewDistance * viewDistance);
        aiEnvironment->getObjectsInFrustum(m_gathered, *m_shellFrustum, &filter);
    }
    for (AIObject* object : m_gathered) {
        add(object);
        addDriver(*object);
        int32_t walk = 0;
        // Parts are searched only for their drivers; the parts themselves are not added as
        // candidates here.
        for (AIObject* part = object->getFirstPart(walk); part; part = object->getNextPart(walk)) addDriver(*part);
    }
    m_nextCandidate = 0;
    m_lastSensingTime = senseTime();
    m_sensingPhase = 1;
}

// Finds the object that belongs with the target and could stand in the line of sight: the vehicle
// for a soldier, the driver for a vehicle. Null unless the vehicle shows its soldier, so a closed
// vehicle still hides its crew.
AIObject* BotMain::sightCompanionOf(Information& target) const {
    IPIUnit* unit = target.getUnit();
    if (!unit) return nullptr;
    const auto side = static_cast<int32_t>(m_side);
    if (target.hasType(ITSoldier)) {
        Information* vehicle = resolveHandle(unit->getVehicleHandle(side));
        AIObject* object = vehicle ? vehicle->getObject() : nullptr;
        return object && hasExposedSoldier(*object) ? object : nullptr;
    }
    AIObject* object = target.getObject();
    if (!object || !hasExposedSoldier(*object)) return nullptr;
    Information* driver = resolveHandle(unit->getDriverHandle(side));
    return driver ? driver->getObject() : nullptr;
}

// Casts rays at one candidate until one gets through. Nothing is recorded for a target whose rays
// are all blocked, so a later cycle can try it again.
void BotMain::processCandidate(const SensingCandidate& candidate, Information& own, const Vec3& eye) {
    // What is remembered is re-tested by the memory pass.
    if (m_memory.count(candidate.handle)) return;
    Information* info = resolveHandle(candidate.handle);
    AIObject* target = info ? info->getObject() : nullptr;
    IAIEnvironment* environment = aiEnvironment;
    if (!target || !environment) return;
    const Bot* targetBot = botManager ? botManager->getBotByAIObject(target) : nullptr;
    const bool reduced = targetBot && targetBot->getLodLevel() > BLLFull;
    const Vec3 position = target->getPosition();
    const float radius = target->getRadius();
    // Needed although the candidate came from a frustum query: drivers were added without one, and
    // target or view may have moved since.
    if (!Frustum::intersectsSphere(*m_viewFrustum, position, radius)) return;

    // The bot's own body and the target itself must not count as obstacles on the line.
    m_sightExclusion.assign({own.getObject(), target});
    if (AIObject* companion = sightCompanionOf(*info)) m_sightExclusion.push_back(companion);

    const float distance = orn2::distance(own.getPosition(), position);
    uint32_t rays = c_mostRays;
    // More rays for targets that look bigger: radius 2 at distance 20 gives 3, at distance 5 the
    // 12 is cut to 10, and radius 0.5 at distance 50 is raised from 0.3 to 1. At distance zero the
    // full ten stay.
    if (distance > 0.0f) rays = static_cast<uint32_t>(std::clamp(30.0f * radius / distance, 1.0f, float(c_mostRays)));
    const bool soldier = info->hasType(ITSoldier);
    const bool drawn = botManager && botManager->isShowBotSense() && aiDebugRenderer;
    int32_t bone = -1;
    for (uint32_t ray = 0; ray < rays; ++ray) {
        Vec3 aim, local;
        if (soldier) {
            // Without bones the soldier is aimed at where its pose puts it.
            if (!environment->pickSoldierBonePoint(aim, local, target, bone)) {
                aim = soldierSightPoint(target);
                local = toLocal(aim, *target);
                // No bone goes with this point, so an index left by an earlier ray must not be
                // reported with it.
                bone = -1;
            }
        } else if (ray == 0 && rays > 1) {
            // The centre is tried first only if other rays follow; a single ray goes to a picked
            // point instead.
            aim = position;
            local = toLocal(aim, *target);
        } else {
            environment->pickTargetPoint(aim, local, eye, target);
        }
        trace("SnsBeginCollide2");
        const bool blocked = environment->isLineBlocked(eye, aim, m_sightExclusion, reduced, c_sightThreshold,
                                                        c_senseLineMode);
        if (drawn) aiDebugRenderer->drawLine(eye, aim, blocked ? c_blockedLineColour : c_clearLineColour, c_senseLineSeconds);
        trace("SnsEndCollide2");
        if (!blocked) {
            // The point is passed in the target's own frame, together with the bone it was picked
            // on.
            shareSighting(own, candidate.handle, local, bone, info, false);
            return;
        }
        trace("MoreTests");
    }
}

// Tells the bots that share an object with this one. The walk starts at the primary object and
// goes through its parts, so this bot is reached by the same walk unless skipSelf leaves it out.
// If the primary cannot be resolved, nobody is told.
void BotMain::shareSighting(Information& own, uint32_t handle, const Vec3& localPoint, int32_t boneIndex,
                            Information* info, bool skipSelf) {
    IBotManager* manager = botManager;
    AIObject* mine = own.getObject();
    if (!manager || !mine) return;
    const auto side = static_cast<int32_t>(m_side);
    Information* sensor = &own;
    if (!mine->isPrimary()) {
        AIObject* primary = mine->getPrimary();
        sensor = primary ? resolveHandle(primary->getInformationHandle(side)) : nullptr;
    }
    AIObject* sensorObject = sensor ? sensor->getObject() : nullptr;
    if (!sensorObject) return;
    const auto tell = [&](AIObject* object) {
        Bot* bot = manager->getBotByAIObject(object);
        if (bot && !(skipSelf && bot == this)) bot->reportSighting(handle, localPoint, boneIndex, info);
    };
    tell(sensorObject);
    if (!skipSelf) trace("Sns2Propagate1");
    int32_t walk = 0;
    for (AIObject* part = sensorObject->getFirstPart(walk); part; part = sensorObject->getNextPart(walk)) {
        Information* crew = resolveHandle(part->getInformationHandle(side));
        if (!crew) break;
        tell(crew->getObject());
    }
    if (!skipSelf) trace("Sns2Propagate2");
}

// Keeps eight ages, four for each set of quadrants. Each grows by the time passed, then shrinks by
// the share of its 90 degrees that the present view covers, so a high age marks a direction long
// unseen.
void BotMain::updateLookSectors(const Vec3& forward) {
    const float now = senseTime();
    const float elapsed = now - m_sectorTime;
    for (float& age : m_sectorAges) age += elapsed;
    // Stored before the early return below, so time spent looking straight up or down is still
    // counted exactly once.
    m_sectorTime = now;
    float x = forward.x;
    float z = forward.z;
    const float lengthSquared = x * x + z * z;
    if (std::fabs(lengthSquared - 1.0f) >= 1.1920929e-7f) {
        // Looking straight up or down covers no sector.
        if (lengthSquared < 1.4210855e-14f) return;
        const float inverse = 1.0f / std::sqrt(lengthSquared);
        x *= inverse;
        z *= inverse;
    }
    const float half = viewOf(m_sensingMode, m_sensingShell).fieldOfView * 0.5f * 180.0f / c_pi;
    // Set A's first quadrant begins 45 degrees before +z, set B's at +z.
    for (const auto& [first, boundary] : {std::pair<uint32_t, float>{0u, -45.0f}, std::pair<uint32_t, float>{4u, 0.0f}}) {
        const Quadrant q = quadrantOf(x, z, boundary);
        const uint32_t here = first + q.index;
        const uint32_t before = first + (q.index + 3) % 4;
        const uint32_t after = first + (q.index + 1) % 4;
        // Heading 30 with a half angle of 50 has theta 75 in set A. The view stops short of the
        // previous quadrant but reaches 35 degrees into the next, whose age is multiplied by 1 -
        // 35/90, about 0.61.
        if (half > q.theta) m_sectorAges[before] *= 1.0f - (half - q.theta) / 90.0f;
        if (half > 90.0f - q.theta) m_sectorAges[after] *= 1.0f - (half - (90.0f - q.theta)) / 90.0f;
        // In the same example 50 + 15 = 65 degrees are covered here, leaving about 0.28 of the
        // age. Looking along the quadrant's centre covers 45 + 45 and resets it to zero.
        const float covered = std::min(q.theta, half) + std::min(90.0f - q.theta, half);
        m_sectorAges[here] *= 1.0f - covered / 90.0f;
    }
}

}  // namespace kesk::vd::ai
