/*
 * Picks how a soldier bot fights a target and follows that decision stage by stage. Each bot has
 * one row in two parallel arrays: the choice a plan is built from, and the fire mode state with
 * its history. Old state is dropped by resetForDecision, chooseMode draws a new mode weighted by
 * that history, and runStage judges the running stage from a snapshot of the fight, writing
 * completed modes back into the history that the next draw reads. The remaining methods work out
 * rounds, precision, pose and ground positions, returning them through references, and
 * needsRebuild compares two choices.
 */
#include "AI/BBPFireInfantery.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/IAIEnvironment.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace {

// Serves both as the squared length below which a vector counts as zero and as the slack within
// which a vector counts as already normalised.
constexpr float c_unitTolerance = 1.1920929e-7f;
// Compared with differences of the time values passed in; a decision exactly this old is still
// kept.
constexpr float c_staleDecision = 5.0f;

// Draws from the one global generator, so each extra or skipped call shifts the numbers every
// later user of it receives.
float uniformDraw() { return orn2::globalRandom.uniform(); }

// Drops the height: the y of the resulting Vec2 holds world z, which is why positions are rebuilt
// below as Vec3(found.x, height, found.y).
Vec2 ground(const Vec3& v) { return Vec2(v.x, v.z); }

int32_t vehicleOf(const IPIMobile& mobile) { return mobile.getSource().getTemplate().m_vehicleNumber; }

// The first free cell from `from` toward `to`; false, `out` untouched, when none is (or no path service exists).
bool findPassable(int32_t vehicle, const Vec2& from, const Vec2& to, Vec2& out) {
    // The null test comes first, so a true result also proves that aiPathfinding exists;
    // findPositionBeforePoint relies on this when it calls traceLine directly.
    return aiPathfinding && aiPathfinding->findValidOnLine(vehicle, from, to, out);
}

// A cover point and its vector in the world.
void coverPointInWorld(Information& shelter, const AIObjectCover& cover, uint32_t point, Vec3& p, Vec3& v) {
    // The point takes the full transform, the vector only the rotation. Moving the shelter
    // therefore shifts the point but leaves the vector's direction alone.
    const orn2::Mat4& transform = shelter.getTransform();
    p = orn2::transformPoint(cover.getCoverPoint(point), transform);
    v = orn2::rotateVector(cover.getCoverPointVector(point), transform);
}

bool isThrowMode(int32_t mode) { return mode == FMThrow || mode == FMThrowIntoShelter || mode == FMThrowShort; }

}  // namespace

// Both arrays are sized by the base's capacity and indexed by the same row, so one row number
// finds a bot's choice and its mode state.
BBPFireInfantery::BBPFireInfantery(int32_t behaviourId)
    : BBPFire(behaviourId, "BBPFireInfantery"),
      m_choices(new (std::nothrow) InfanteryFireChoice[getCapacity()]),
      m_modeStates(new (std::nothrow) FireModeState[getCapacity()]) {
    // The nothrow allocations yield null rather than throwing, so this test is what reports a
    // failure.
    if (!m_choices || !m_modeStates) VD_LOG_FATAL << "AI::Allocation failed";
}

BBPFireInfantery::~BBPFireInfantery() = default;

// Null for a bot without a row. The pointer leads into the shared array, so writes through it
// change the bot's stored choice.
InfanteryFireChoice* BBPFireInfantery::getChoice(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? nullptr : &m_choices[row];
}

FireModeState* BBPFireInfantery::getModeState(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? nullptr : &m_modeStates[row];
}

// Stores the request and ignores both flags. The mode state is wiped only when no plan is
// requested yet; a repeated call during a request leaves the running mode, stage and throw timing
// alone.
void BBPFireInfantery::setTarget(Bot* bot, uint32_t target, int32_t weaponIndex, bool, bool) {
    const int32_t row = rowOf(bot);
    if (row < 0) return;
    if (!isPlanRequested(bot)) {
        FireModeState& state = m_modeStates[row];
        state.mode = FMNone;
        state.stage = 0;
        state.throwTime = 0.0f;
        state.throwPause = 10.0f;
        // No real target should equal this marker, so a resetForDecision that compares against it
        // sees a change of target and clears the history too.
        m_choices[row].target = ~0u;
    }
    store(bot, target, weaponIndex);
}

// Keeps the mode and history while the target is the same and the last decision is at most five
// time units old. Otherwise it forgets the mode, history, shelter and throw pause; stage and
// lastTime are left as they are, and chooseMode zeroes the stage when it sets a mode.
void BBPFireInfantery::resetForDecision(FireModeState& state, const InfanteryFireChoice& choice, uint32_t target,
                                        float time) {
    if (choice.target == target && !(time - state.lastTime > c_staleDecision)) return;
    state.mode = FMNone;
    state.history.clear();
    state.shelterHandle = ~0u;
    state.coverPointIndex = -1;
    state.throwTime = 0.0f;
    state.throwPause = 0.0f;
}

// Visits the candidates in a fixed order and takes the first eligible one whose draw succeeds, so
// earlier entries have precedence. Returns true when a mode was set and its stage restarted, false
// when the running mode goes on.
bool BBPFireInfantery::chooseMode(FireModeState& state, const FireModeDraw& draw, float time) {
    // The newest entry is at the front, so shortening the list discards the oldest ones.
    if (state.history.size() > FireModeState::c_historyKept) state.history.resize(FireModeState::c_historyKept);
    int32_t count[8] = {};
    for (int32_t mode : state.history)
        if (mode >= 0 && mode < 8) ++count[mode];
    const int32_t throwCount = count[FMThrow] + count[FMThrowIntoShelter] + count[FMThrowShort];
    // The count test must come first: it guarantees that the history is not empty before front()
    // is read.
    const bool lastWasThrow = throwCount > 0 && isThrowMode(state.history.front());
    const bool throwAllowed = throwCount < 2 && !lastWasThrow;

    const bool pauseRunning = time - state.throwTime < state.throwPause;
    const bool throwing = isThrowMode(state.mode);
    const bool moving =
        (state.mode == FMCloseIn || state.mode == FMGotoShelter || state.mode == FMTakeCover) && draw.mobile;
    const bool idle = state.mode == FMNone;
    // A throw can start only from idle or while a mobile bot is moving, and never during the
    // pause. The limit of one recorded throw, not the latest entry, is waived for a bot without a
    // primary weapon, which would otherwise have nothing to use.
    const bool throwGate = !pauseRunning && (moving || idle) && (throwAllowed || !draw.primary);

    // Eligibility and chance of each candidate, in the order they are visited.
    struct Candidate {
        int32_t mode;
        bool eligible;
        float p;
    };
    // With n recorded fires the value is 10/n, so it drops below certainty only after ten: 20
    // fires give 0.5.
    float fire = count[FMFire] == 0 ? 1.0f : 1.0f / (0.1f * float(count[FMFire]));
    if (moving) fire /= 5.0f;
    // Fire is the only candidate that can be eligible during a throw, since the others need an
    // idle or moving bot. A zero chance here lets the throw finish.
    if (throwing && state.stage == 3) fire = 0.0f;
    const float portals = float(draw.targetShelterPortals);
    // Squaring makes good cover count for more: a value of 1 gives a chance of 0.5, a value of 2
    // gives 4/5 = 0.8, before damping.
    const float cover2 = draw.ownCoverValue * draw.ownCoverValue;
    // Divides the chance by the times the mode is in the history: 0.4 becomes 0.2 after two uses.
    // The zero test avoids a division by zero.
    auto damped = [&](float p, int32_t mode) { return count[mode] > 0 ? p / float(count[mode]) : p; };
    // The shelter throw grows likelier with the portals: none gives 0, one gives 1 - 1/3 = 0.67,
    // two give 1 - 1/9 = 0.89. A negative count means no target shelter and fails the eligibility
    // test, so its computed chance is not used.
    const Candidate candidates[] = {
        {FMFire, draw.primary && state.mode != FMFire, fire},
        {FMThrow, draw.thrown && throwGate, draw.lineOfFireFlag || draw.throwPathClear ? 0.5f : 0.05f},
        {FMThrowIntoShelter, draw.thrown && draw.targetShelterPortals >= 0 && throwGate,
         1.0f - 1.0f / (2.0f * portals * portals + 1.0f)},
        {FMThrowShort, draw.thrown && throwGate && (draw.lineOfFireFlag || draw.shortThrowPathClear), 0.5f},
        {FMTakeCover, draw.mobile && draw.ownShelterCover && idle, damped(cover2 / (cover2 + 1.0f), FMTakeCover)},
        {FMGotoShelter, draw.mobile && draw.targetShelterPortals >= 0 && idle, damped(0.4f, FMGotoShelter)},
        {FMCloseIn, draw.mobile && !draw.visible && idle && draw.seenDistance > 1.0f, damped(0.3f, FMCloseIn)},
    };
    int32_t chosen = FMNone;
    int32_t fallback = FMNone;
    for (const Candidate& candidate : candidates) {
        if (!candidate.eligible) continue;
        // Remembers the first eligible mode even if its draw fails, so an idle bot still gets
        // something to do.
        if (fallback == FMNone) fallback = candidate.mode;
        if (uniformDraw() < candidate.p) {
            chosen = candidate.mode;
            break;
        }
    }
    // Failed draws leave a running mode untouched. Only an idle bot goes on to the fallback, which
    // is FMNone when nothing was eligible.
    if (chosen == FMNone && state.mode != FMNone) return false;
    state.mode = chosen != FMNone ? chosen : fallback;
    state.stage = 0;
    return true;
}

// Returns whether the stage is finished. Separately, keep tells whether the mode survives, and
// counted whether it enters the history. A mode and stage pair with no branch here changes nothing
// and reports unfinished.
bool BBPFireInfantery::runStage(FireModeState& state, const InfanteryFireChoice& choice, const FireStageView& view) {
    bool finished = false;
    bool keep = true;
    bool counted = false;
    const bool inRange =
        view.currentMinRange < view.targetDistance && view.targetDistance < view.currentMaxRange;
    // The rounds or throws of the stage: the fire counter is 16 bits, so a wrapped counter still counts on.
    auto countTest = [&] {
        // A count of -1 means firing until the target's health or the ammunition is gone, with no
        // limit on rounds.
        if (choice.fireCount == -1) {
            finished = view.targetHealth <= 0.0f || view.currentAmmo == 0;
        } else {
            // The mask makes the difference right across a wrap: a start at 65530 and a counter
            // now at 4 give 10 rounds.
            const uint32_t rounds = (view.fireCounter - uint32_t(state.roundsAtStart)) & 0xFFFFu;
            finished = int64_t(rounds) >= int64_t(choice.fireCount) || view.currentAmmo == 0;
        }
        counted = finished;
        keep = !finished;
    };
    // Finishes the stage and drops the mode without recording it, so an abandoned attempt does not
    // weigh on later draws.
    auto end = [&] {
        finished = true;
        keep = false;
    };
    const int32_t mode = state.mode;
    const bool needsPrimary = mode == FMFire;
    const bool needsThrown = mode == FMThrow || mode == FMThrowIntoShelter || mode == FMThrowShort;
    if (mode == FMNone) {
        end();
    } else if ((needsPrimary && !view.primary) || (needsThrown && !view.thrown)) {
        // The weapon the mode depends on is gone: the mode is dropped, but the stage is not
        // reported as finished.
        keep = false;
    } else if (mode == FMFire && state.stage == 2 && view.mobile) {
        if (!view.current)
            finished = true;
        else if (choice.moveTowardsTarget)
            finished = view.targetDistance > view.currentMinRange + 1.0f;
        else
            end();
    } else if (mode == FMFire && state.stage == 3) {
        // A mobile bot may be closer than the minimum range and still go on; one that cannot move
        // needs the target strictly between both limits.
        const bool reach = view.mobile ? view.targetDistance < view.currentMaxRange : inRange;
        if (!view.current || !reach)
            end();
        else if (!view.visible && view.time - view.lostTime > 5.0f + 15.0f * uniformDraw())
            end();
        else
            countTest();
    } else if (mode == FMThrow && state.stage == 3) {
        if (!view.current || (!view.mobile && !inRange))
            end();
        else
            countTest();
    } else if (mode == FMThrowIntoShelter && state.stage == 1 && view.mobile) {
        if (!view.current) {
            finished = true;
        } else if (!view.coverPoint) {
            // The shelter is gone: nothing left to throw into.
            end();
        } else {
            const Vec3 toPoint = orn2::sub(*view.coverPoint, view.botPosition);
            const float length = orn2::length(toPoint);
            // A zero length means the bot is on the point; facing is then 0, which avoids the
            // division and leaves only the distance test to finish the stage.
            const float facing =
                length > 0.0f ? orn2::dot(state.approachDirection, orn2::scale(toPoint, 1.0f / length)) : 0.0f;
            // The bot may stop short of its position if it is within about 20 degrees of the
            // approach direction (cosine 0.94), the target is beyond minimum range, and the point
            // is farther from the planned position than the target is from the bot.
            finished = view.moveDistance < choice.positionRadius ||
                       (facing > 0.94f && view.targetDistance > view.currentMinRange &&
                        orn2::distance(*view.coverPoint, choice.position) > view.targetDistance);
        }
    } else if ((mode == FMThrowIntoShelter || mode == FMThrowShort) && state.stage == 3) {
        if (!view.current)
            end();
        else
            countTest();
    } else if (mode == FMThrowShort && state.stage == 1 && view.mobile) {
        finished = view.moveDistance < choice.positionRadius;
    } else if (mode == FMCloseIn && state.stage == 1) {
        // Out of sight, twice the radius is near enough: with a radius of 3 the move ends within
        // 6, but a visible target demands 3.
        finished = view.moveDistance < (view.visible ? choice.positionRadius : 2.0f * choice.positionRadius);
        counted = finished;
        keep = !finished;
    } else if ((mode == FMGotoShelter || mode == FMTakeCover) && state.stage == 1) {
        finished = view.moveDistance < choice.positionRadius;
        counted = finished;
        keep = !finished;
    }
    // Inserted at the front because chooseMode reads front() as the latest mode. This must precede
    // the reset below only in meaning: the local copy of the mode is what gets recorded.
    if (counted) state.history.insert(state.history.begin(), mode);
    if (!keep) {
        state.mode = FMNone;
        state.stage = 0;
    }
    return finished;
}

// Any single difference is enough to rebuild. Aim point and position movements count only if the
// new choice uses them, and both are squared distances, so the 0.25 limit stands for half a unit.
bool BBPFireInfantery::needsRebuild(const InfanteryFireChoice& running, const InfanteryFireChoice& chosen,
                                    bool ownPlan, bool primary, float primaryMinRange) {
    const float aimMoved = orn2::distanceSquared(running.aimPoint, chosen.aimPoint);
    const float positionMoved = orn2::distanceSquared(running.position, chosen.position);
    return !ownPlan || running.target != chosen.target || running.weaponIndex != chosen.weaponIndex ||
           (running.fireCount == 0 && chosen.fireCount != 0) ||
           running.useFiringPosition != chosen.useFiringPosition ||
           (chosen.aimAtPoint && (!running.aimAtPoint || aimMoved > 0.25f)) ||
           (chosen.moveToPosition && (!running.moveToPosition || positionMoved > 0.25f)) ||
           running.fireWrapperFlag != chosen.fireWrapperFlag ||
           // A squared distance against a plain length, as the plans have always been rebuilt.
           (primary && positionMoved < 1.55f * primaryMinRange + 1.0f);
}

// Maps u from 0 up to 1 to a number of rounds, rounding down. Without burst that is 2 to 4. With
// burst and a shot count of 5, u = 0.5 gives 1 + 4 * 0.5 = 3; counts below 1 or from 10 up are
// treated as 10.
int32_t BBPFireInfantery::roundCount(const WeaponTemplate& weapon, int32_t shotCount, float u) {
    if (!weapon.m_burst) return int32_t(2.0f + 3.0f * u);
    float shots = float(shotCount);
    if (shots < 1.0f || !(shots < 10.0f)) shots = 10.0f;
    return int32_t(1.0f + (shots - 1.0f) * u);
}

float BBPFireInfantery::precisionRadius(const float* box, bool air) {
    const float ex = box[3] - box[0], ey = box[4] - box[1], ez = box[5] - box[2];
    const float radius = air ? std::max({ex, ey, ez}) : (ex + ey + ez) * 0.25f;
    const float floor = air ? 1.0f : 0.4f;
    return radius > floor ? radius : floor;
}

// Tries the poses in the order 3, 2, 1 and takes the first whose eye point has an unblocked line
// to the aim point. If none has, or the bot is no soldier, changePose is false and pose keeps its
// old value.
void BBPFireInfantery::choosePose(bool& changePose, int32_t& pose, Information& bot, Information& target,
                                  const Vec3& aimPoint, bool lineOfFireFlag) {
    changePose = false;
    if (!bot.hasType(ITSoldier)) return;
    AIObject* own = bot.getObject();
    // Kept from call to call: a pose is chosen in every fire plan's build.
    static std::vector<AIObject*> ignore;
    // Replaced on each call, so only this bot and this target are passed as objects for the line
    // test to ignore.
    ignore.assign({own, target.getObject()});
    for (int32_t tried : {3, 2, 1}) {
        // With the flag set no line is tested, and the first pose tried, 3, is taken.
        bool clear = lineOfFireFlag;
        if (!clear && own && aiEnvironment) {
            const Vec3 eye = orn2::transformPoint(own->getPoseOffset(tried), bot.getTransform());
            clear = !aiEnvironment->isLineBlocked(eye, aimPoint, ignore, false, 0.75f, 1);
        }
        if (clear) {
            changePose = true;
            pose = tried;
            return;
        }
    }
}

// Returns the index of the point with the lowest score, or -1 without a shelter, cover data or
// points. A bot that has its own shelter gets point 0 without any scoring.
int32_t BBPFireInfantery::chooseShelterPoint(Information& bot, const Weapon& weapon, Information* ownShelter,
                                             const AIObjectCover*, Information& target, Information* shelter,
                                             const AIObjectCover* cover) {
    if (ownShelter) return 0;
    if (!cover || !shelter) return -1;
    const uint32_t points = cover->getPortalCount();
    const WeaponTemplate& ranges = weapon.getTemplate();
    const float mid = (ranges.m_minRange + ranges.m_maxRange) * 0.5f;
    const Vec3 botPosition = bot.getPosition();
    const Vec3 targetPosition = target.getPosition();
    int32_t best = -1;
    float bestScore = 0.0f;
    for (uint32_t i = 0; i < points; ++i) {
        Vec3 p, v;
        coverPointInWorld(*shelter, *cover, i, p, v);
        // Adds 0.3 of the bot's distance to the spot at middle weapon range in front of the point,
        // the target's full distance to a spot 5 behind it, and the point's two values. A point
        // near the target thus outweighs a short walk.
        const float score = 0.3f * orn2::distance(orn2::add(p, orn2::scale(v, mid)), botPosition) +
                            orn2::distance(targetPosition, orn2::sub(p, orn2::scale(v, 5.0f))) +
                            cover->getCoverPointValueA(i) + cover->getCoverPointValueB(i);
        // Strictly lower only: of equal scores the first point stays.
        if (best < 0 || score < bestScore) {
            best = int32_t(i);
            bestScore = score;
        }
    }
    return best;
}

// Picks a random spot on the free stretch in front of the point, between the weapon's minimum and
// maximum range, and the level unit direction from there to the point. On false both outputs are
// untouched.
bool BBPFireInfantery::findPositionBeforePoint(Vec3& position, Vec3& direction, const IPIMobile& mobile,
                                               const Weapon& weapon, Information& shelter,
                                               const AIObjectCover& cover, int32_t point) {
    if (point < 0) return false;
    Vec3 p, v;
    coverPointInWorld(shelter, cover, uint32_t(point), p, v);
    const WeaponTemplate& ranges = weapon.getTemplate();
    const Vec3 nearEnd = orn2::add(p, orn2::scale(v, ranges.m_minRange));
    const Vec3 farEnd = orn2::add(p, orn2::scale(v, ranges.m_maxRange));
    const int32_t vehicle = vehicleOf(mobile);
    Vec2 first;
    if (!findPassable(vehicle, ground(nearEnd), ground(farEnd), first)) return false;
    // Starting at the first free cell leaves a stretch of zero length if the trace does not write
    // a result.
    Vec2 last = first;
    aiPathfinding->traceLine(vehicle, first, ground(farEnd), &last);
    const float u = uniformDraw();
    // Blends the two ends by the draw: with x running from 2 to 10, u = 0.25 gives 4. The height
    // is taken from the cover point, not from the terrain.
    position = Vec3(first.x * (1.0f - u) + last.x * u, p.y, first.y * (1.0f - u) + last.y * u);
    direction = Vec3(p.x - position.x, 0.0f, p.z - position.z);
    const float squared = orn2::lengthSquared(direction);
    // A spot practically on the point has no usable direction, so it becomes zero instead of being
    // divided by a tiny length.
    if (squared < c_unitTolerance)
        direction = Vec3();
    else if (std::fabs(squared - 1.0f) > c_unitTolerance)
        direction = orn2::scale(direction, 1.0f / std::sqrt(squared));
    return true;
}

// Searches from the point against its vector for up to 100 units and takes the first free cell. An
// index out of range or no free cell returns false with position unchanged.
bool BBPFireInfantery::findOwnCoverPosition(Vec3& position, const IPIMobile& mobile, Information& shelter,
                                            const AIObjectCover& cover, int32_t point) {
    if (point < 0 || uint32_t(point) >= cover.getPortalCount()) return false;
    Vec3 p, v;
    coverPointInWorld(shelter, cover, uint32_t(point), p, v);
    Vec2 found;
    if (!findPassable(vehicleOf(mobile), ground(p), ground(orn2::sub(p, orn2::scale(v, 100.0f))), found))
        return false;
    position = Vec3(found.x, 0.0f, found.y);
    return true;
}

bool BBPFireInfantery::findShortThrowPosition(Vec3& position, Vec3& aimPoint, Information& bot,
                                              const IPIMobile& mobile, const Weapon& thrown, Information& target,
                                              const Vec3& seenPosition) {
    const Vec3 botPosition = bot.getPosition();
    const Vec3 d = orn2::sub(seenPosition, botPosition);
    const float length = orn2::length(d);
    // Seen where the bot stands: no direction to step along, so the steps stay at the bot.
    const Vec3 s = length > 0.0f ? orn2::scale(d, 1.0f / length) : Vec3();
    // The aim point lies 10 short of where the target was seen. It is written before the range
    // tests, so it is valid even when the method returns false.
    aimPoint = orn2::sub(seenPosition, orn2::scale(s, 10.0f));
    const float toAim = length - 10.0f;
    const WeaponTemplate& ranges = thrown.getTemplate();
    Vec3 start, toward;
    if (toAim < ranges.m_minRange) {
        // Too close: the start is behind the bot, 3 beyond minimum range from the aim point. With
        // a minimum of 10 and the target seen at 15, toAim is 5, the step back is 8 and the
        // distance becomes 13.
        start = orn2::sub(botPosition, orn2::scale(s, ranges.m_minRange + 3.0f - toAim));
        toward = botPosition;
    } else if (toAim <= ranges.m_maxRange) {
        // The aim point is already within range, so no move is needed and position is left unset.
        return false;
    } else {
        start = orn2::add(botPosition, orn2::scale(s, toAim + 3.0f - ranges.m_minRange));
        toward = target.getPosition();
    }
    // Nothing free on the way: the bot throws from where it stands.
    Vec2 found = ground(botPosition);
    findPassable(vehicleOf(mobile), ground(start), ground(toward), found);
    position = Vec3(found.x, 0.0f, found.y);
    return true;
}

// Tries spots on a circle around the target, starting on the bot's side, and keeps the reached
// point farthest from the target. Returns the number of spots tried; if no trace succeeds,
// position is the bot's own spot at height 0.
int32_t BBPFireInfantery::findFiringPosition(const Vec3& botPosition, const Vec3& targetPosition,
                                             int32_t vehicleNumber, Vec3& position, float distance) {
    const Vec2 b = ground(botPosition);
    const Vec2 t = ground(targetPosition);
    Vec2 dir(b.x - t.x, b.y - t.y);
    const float squared = dir.x * dir.x + dir.y * dir.y;
    // Bot and target nearly coincide, so their direction is meaningless and a fixed axis is used.
    if (squared <= 0.1f) {
        dir = Vec2(1.0f, 0.0f);
    } else if (std::fabs(squared - 1.0f) > c_unitTolerance) {
        const float inverse = 1.0f / std::sqrt(squared);
        dir = Vec2(dir.x * inverse, dir.y * inverse);
    }
    Vec2 best = b;
    float bestD2 = 0.0f;
    // Coming within 1 of the wanted distance ends the search: for 50 the squared distance must
    // exceed 49 * 49 = 2401.
    const float limit = (distance - 1.0f) * (distance - 1.0f);
    float angle = 0.0f;
    int32_t tried = 0;
    do {
        ++tried;
        const float c = std::cos(angle), s = std::sin(angle);
        const Vec2 candidate(t.x + distance * (dir.x * c - dir.y * s), t.y + distance * (dir.x * s + dir.y * c));
        Vec2 reached;
        if (aiPathfinding && aiPathfinding->traceLine(vehicleNumber, b, candidate, &reached)) {
            const float dx = t.x - reached.x, dz = t.y - reached.y;
            if (dx * dx + dz * dz > bestD2) {
                best = reached;
                bestD2 = dx * dx + dz * dz;
            }
        }
        // Flipping the sign and adding 15 degrees only when the result is not negative gives 0,
        // 15, -15, 30, -30 and so on, so spots needing the smallest swing come first, out to about
        // 90 degrees on each side.
        angle = -angle;
        if (!(angle < 0.0f)) angle += 0.2617994f;
    } while (bestD2 <= limit && angle <= 1.5707964f);
    position = Vec3(best.x, 0.0f, best.y);
    return tried;
}

}  // namespace kesk::vd::ai
