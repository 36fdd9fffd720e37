// The stage set-ups of the soldiers' fire modes: what the plan of each stage does, written into the working copy
// of the choice.
#include <cstdint>

#include "AI/AIObjectPlugIns.h"
#include "AI/BBPFireInfantery.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/RandomGenerator.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace {

// Each call advances the shared global generator, so adding or dropping a draw shifts the numbers
// that other users get afterwards.
float stageDraw() { return orn2::globalRandom.uniform(); }

// Yields -1 when both are -1, which the plan builder takes as no weapon. The argument order sets
// the preference: closing in asks for the primary weapon first, the two shelter walks for the
// thrown one.
int32_t eitherIndex(int32_t preferred, int32_t other) { return preferred != -1 ? preferred : other; }

// Every throw: one throw, no line test, stage 3 from the thrown weapon's counter, and the pause before the next.
void setUpThrow(FireModeState& state, InfanteryFireChoice& choice, const FireStageContext& context) {
    choice.fireCount = 1;
    choice.checkLineOfFire = false;
    choice.weaponIndex = context.thrownIndex;
    // Throws skip stages 1 and 2 in their own set-up. A repeated call in stage 3 changes nothing
    // in the throw modes, so one throw isn't set up twice.
    state.stage = 3;
    state.stageTargetPosition = context.targetPosition;
    state.roundsAtStart = int32_t(context.thrownFireCounter);
    state.throwTime = context.time;
    // A draw of 0.5 gives a pause of 7.5, counted from the throw time stored above.
    state.throwPause = 5.0f + 5.0f * stageDraw();
    state.stageTime = context.time;
}

// A plan that only moves.
void setUpMove(InfanteryFireChoice& choice, int32_t weaponIndex) {
    choice.weaponIndex = weaponIndex;
    // A count of 0 keeps the plan builder from adding a firing block. The move-to-position flag
    // isn't touched here, so each caller has to set it after this call.
    choice.fireCount = 0;
    choice.aimAtPoint = false;
    choice.moveTowardsTarget = false;
    choice.useFiringPosition = false;
    choice.checkLineOfFire = false;
}

// Stage 1 is the walk. The target's place is stored as it was when the walk began.
void startMoving(FireModeState& state, const FireStageContext& context) {
    state.stage = 1;
    state.stageTargetPosition = context.targetPosition;
}

}  // namespace

// Advances the mode by one step and returns whether it is finished; the incoming flag says whether
// the running stage is. Stage 0 is the start, 1 a walk, 2 a step back from a target too close, 3
// firing or throwing. Returning the flag unchanged means that nothing new was set up. New settings
// go into choice, while previous is only read.
bool BBPFireInfantery::setUpStage(FireModeState& state, const InfanteryFireChoice& previous,
                                  InfanteryFireChoice& choice, const FireStageContext& context, bool finished) {
    const bool mobile = context.mobile != nullptr;
    switch (state.mode) {
    case FMFire: {
        if (!context.primary) return finished;
        const WeaponTemplate& weapon = context.primary->getTemplate();
        // Firing starts here and goes straight to stage 3. The distance check below still runs in
        // the same call, so a target already too close turns the new stage into a step back at
        // once.
        if (state.stage == 0) {
            choice.weaponIndex = context.primaryIndex;
            choice.fireCount = roundCount(weapon, context.primaryShotCount, stageDraw());
            choosePose(choice.changePose, choice.pose, *context.bot, *context.target, context.aimPoint,
                       context.lineOfFireFlag);
            choice.moveTowardsTarget = mobile;
            choice.useFiringPosition = context.useFiringPosition;
            choice.moveToPosition = choice.aimAtPoint = choice.fireWrapperFlag = false;
            choice.checkLineOfFire = true;
            state.stage = 3;
            state.stageTargetPosition = context.targetPosition;
            // The counter's value at the start, so that rounds fired since then can be told from
            // those fired before.
            state.roundsAtStart = int32_t(context.primaryFireCounter);
            state.stageTime = context.time;
            finished = false;
        } else if (state.stage == 3) {
            choice.fireWrapperFlag = false;
        }
        // The step back starts within the minimum range plus 1 but asks for a reach of twice that
        // range plus 5. A minimum of 10 gives 11 and 25, and the gap keeps the bot from stopping
        // right at the edge.
        const float close = weapon.m_minRange + 1.0f;
        if (mobile && context.targetDistance * context.targetDistance < close * close) {
            const float reach = 2.0f * weapon.m_minRange + 5.0f;
            if (state.stage == 2 &&
                orn2::distanceSquared(context.targetPosition, previous.aimPoint) > 0.75f * reach) {
                choice.position = previous.position;
                choice.aimPoint = previous.aimPoint;
            } else {
                findFiringPosition(context.botPosition, context.targetPosition,
                                   context.mobile->getSource().getTemplate().m_vehicleNumber, choice.position, reach);
                // The step back keeps its eyes on where the target stood when it began.
                choice.aimPoint = context.targetPosition;
                choice.fireWrapperFlag = true;
                state.stage = 2;
            }
            state.backOffPosition = choice.position;
            choice.aimAtPoint = true;
            // A step back overrides a finished flag from the caller: the mode goes on while the
            // target is too close.
            finished = false;
        } else if (state.stage == 2) {
            // The target is no longer too close, so the step back has done its work. The mode
            // reports itself finished, and its next start begins with a new stage 0 set-up.
            state.stage = 0;
            choice.fireWrapperFlag = false;
            finished = true;
        }
        return finished;
    }
    case FMThrow:
        if (state.stage != 0 || !context.thrown) return finished;
        // Direct throws may close in on the target, but a bot that can't move throws from where it
        // stands.
        choice.moveTowardsTarget = mobile;
        choice.useFiringPosition = context.useFiringPosition;
        choice.moveToPosition = choice.aimAtPoint = false;
        setUpThrow(state, choice, context);
        return false;
    case FMThrowIntoShelter: {
        if (!context.thrown) return finished;
        // The shelter and its point are chosen once and kept in the state. The throw after the
        // walk uses this stored choice, even if the target has moved to another shelter meanwhile.
        if (state.stage == 0) {
            state.shelterHandle = context.targetShelterHandle;
            state.coverPointIndex =
                chooseShelterPoint(*context.bot, *context.thrown, nullptr, nullptr, *context.target,
                                   context.targetShelter, context.targetShelterCover);
            if (mobile) {
                setUpMove(choice, context.thrownIndex);
                choice.moveToPosition = true;
                if (context.targetShelter && context.targetShelterCover &&
                    findPositionBeforePoint(choice.position, state.approachDirection, *context.mobile,
                                            *context.thrown, *context.targetShelter, *context.targetShelterCover,
                                            state.coverPointIndex)) {
                    startMoving(state, context);
                    finished = false;
                } else {
                    state.stage = 0;
                }
                return finished;
            }
        }
        // Two ways lead to the throw: a finished walk, or stage 0 for a bot that can't walk. An
        // unfinished walk returns here and leaves the choice alone.
        if (!((state.stage == 1 && finished) || (state.stage == 0 && !mobile))) return finished;
        // The throw at the cover point; a shelter gone, or one without the point, leaves nothing to throw at.
        Information* shelter = state.stage == 0 ? context.targetShelter : context.chosenShelter;
        const AIObjectCover* cover = state.stage == 0 ? context.targetShelterCover : context.chosenShelterCover;
        // The index is tested for negative values before the unsigned comparison. With three
        // portals 0 to 2 pass, and -1 for no point is turned away.
        if (!shelter || !cover || state.coverPointIndex < 0 ||
            uint32_t(state.coverPointIndex) >= cover->getPortalCount())
            return finished;
        // The cover point is relative to the shelter, so the shelter's current transform is needed
        // to get a point in the world.
        choice.aimPoint = orn2::transformPoint(cover->getCoverPoint(uint32_t(state.coverPointIndex)),
                                               shelter->getTransform());
        // The position of the finished walk stays in force, so the plan goes there first and then
        // throws. For a bot that can't move the plan builder ignores this flag.
        choice.moveToPosition = true;
        choice.aimAtPoint = true;
        choice.useFiringPosition = choice.moveTowardsTarget = false;
        setUpThrow(state, choice, context);
        return false;
    }
    case FMThrowShort:
        if (!context.thrown) return finished;
        if (state.stage == 0 && mobile) {
            setUpMove(choice, context.thrownIndex);
            choice.moveToPosition = findShortThrowPosition(choice.position, choice.aimPoint, *context.bot,
                                                           *context.mobile, *context.thrown, *context.target,
                                                           context.seenPosition);
            startMoving(state, context);
            // A failed search counts as a finished walk. Stage 1 with this flag set passes the
            // next test, so the throw is set up in the same call, without moving.
            finished = !choice.moveToPosition;
        }
        if (!((state.stage == 1 && finished) || (state.stage == 0 && !mobile))) return finished;
        // A bot that cannot move throws at the target itself.
        if (!mobile) choice.aimPoint = context.targetPosition;
        choice.aimAtPoint = true;
        choice.moveTowardsTarget = choice.useFiringPosition = false;
        setUpThrow(state, choice, context);
        return false;
    case FMCloseIn:
        if (state.stage == 0 && mobile) {
            choice.weaponIndex = eitherIndex(context.primaryIndex, context.thrownIndex);
            choice.useFiringPosition = context.useFiringPosition;
            // This mode only approaches. The weapon is still set because the plan takes its ranges
            // from it.
            choice.fireCount = 0;
            choice.aimAtPoint = choice.moveToPosition = false;
            choice.moveTowardsTarget = choice.checkLineOfFire = true;
            startMoving(state, context);
            return false;
        }
        break;
    case FMGotoShelter:
        if (state.stage == 0) {
            // The position is worked out for the primary weapon if there is one, while the index
            // carried along prefers the thrown weapon.
            const Weapon* first = context.primary ? context.primary : context.thrown;
            state.shelterHandle = context.targetShelterHandle;
            state.coverPointIndex = first ? chooseShelterPoint(*context.bot, *first, nullptr, nullptr, *context.target,
                                                               context.targetShelter, context.targetShelterCover)
                                          : -1;
            // The shelter handle and point have been stored by now, even though no walk follows.
            if (!mobile || !first) return finished;
            setUpMove(choice, eitherIndex(context.thrownIndex, context.primaryIndex));
            choice.moveToPosition = true;
            if (context.targetShelter && context.targetShelterCover &&
                findPositionBeforePoint(choice.position, state.approachDirection, *context.mobile, *first,
                                        *context.targetShelter, *context.targetShelterCover, state.coverPointIndex)) {
                startMoving(state, context);
                return false;
            }
            state.stage = 0;
            return finished;
        }
        break;
    case FMTakeCover:
        if (state.stage == 0) {
            state.shelterHandle = context.targetShelterHandle;
            // The own shelter's point 0.
            state.coverPointIndex = 0;
            if (!mobile) return finished;
            setUpMove(choice, eitherIndex(context.thrownIndex, context.primaryIndex));
            // The pointer tests come first in the chain, so the search isn't called without a
            // shelter and its cover.
            choice.moveToPosition = context.ownShelter && context.ownShelterCover &&
                                    findOwnCoverPosition(choice.position, *context.mobile, *context.ownShelter,
                                                         *context.ownShelterCover, state.coverPointIndex);
            startMoving(state, context);
            finished = !choice.moveToPosition;
            // Without a position the mode ends at once and goes back to stage 0. Left in stage 1,
            // it would look like a walk under way.
            if (finished) state.stage = 0;
            return finished;
        }
        break;
    default:
        return finished;
    }
    // The shared end of the three modes that only move: a finished walk puts the state back to the
    // start and still reports finished.
    if (state.stage == 1 && finished) state.stage = 0;
    return finished;
}

}  // namespace kesk::vd::ai
