#include "AI/BBChange.h"

#include <algorithm>
#include <new>

#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIRadio.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPChange.h"
#include "AI/BehaviourRecord.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/ResponseCurve.h"
#include "AI/VDEnvironment.h"
#include "AI/VehicleChangeHelper.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Rend/Frustum.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;
using H = VehicleChangeHelper;

namespace bbchange {
namespace {

constexpr float c_urgencyScale = 4.0f;
constexpr float c_settlingRate = 0.1f;
constexpr float c_runwayWidth = 1.5f;
constexpr float c_runwayHeight = 1.3f;
constexpr float c_runwayBehind = -0.6f;
constexpr float c_runwayAhead = 12.0f;

Information* resolve(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

float now() { return aiTimer ? aiTimer->getTime() : 0.0f; }

Vec2 ground(const Vec3& v) { return Vec2(v.x, v.z); }

int32_t searchTypeOf(const Information* place) { return VehicleChangeHelper::searchTypeOf(place); }

bool isPositionPassable(int32_t searchType, const Vec2& at) {
    return VehicleChangeHelper::isPassable(searchType, at.x, at.y);
}

bool takesNoPathFinding(const Information* place) {
    const IPIUnit* unit = place ? place->getUnit() : nullptr;
    return unit && unit->getSource().getTemplate().m_useNoPathfindingToGetToObject;
}

// Another vehicle standing in an aircraft's take-off box: a mobile object that is neither a soldier nor a boat.
class RunwayObstructedPredicate final : public InformationFilter {
public:
    explicit RunwayObstructedPredicate(const Information* aircraft) : m_aircraft(aircraft) {}
    bool accept(Information& information) override {
        return &information != m_aircraft && information.hasType(ITMobile) && !information.hasType(ITSoldier) &&
               !information.hasType(ITNaval);
    }

private:
    const Information* m_aircraft;
};

}  // namespace
}  // namespace bbchange


// The shared reading, with the bot's soldier on foot.
struct BBChange::Context : ChangeContext {
    explicit Context(Bot* forBot) : ChangeContext(forBot) { soldier = H::soldierOf(forBot, side, &soldierHandle); }

    uint32_t soldierHandle = c_noHandle;
    Information* soldier = nullptr;
};

BBChange::BBChange(uint8_t id, uint8_t group, BBPChange* generator, UrgeCurve* curve, const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers), m_change(generator), m_ownedGenerator(generator) {
    makeTargetSlots();
    fillCells(0.0f, false);
}

BBChange::~BBChange() = default;

BotBehaviour* BBChange::build(const BBArguments& arguments) {
    return buildWithGenerator<BBChange, BBPChange>(
        arguments, "The change behaviour needs a change plan generator: built without one");
}

float BBChange::seatFactor(Information* primary, bool skipOccupancy) {
    if (!primary) return 1.0f;
    if (!skipOccupancy && H::isOccupied(primary)) return 1.0f;
    if (!primary->getMobile() || primary->hasType(ITNaval)) return 1.0f;
    if (primary->hasType(ITGround)) return c_groundSeatFactor;
    if (primary->hasType(ITAir)) return c_airSeatFactor;
    return 1.0f;
}

float BBChange::radioFactor(Information* option, Bot* bot) {
    if (!option || option->hasType(ITSoldier) || !aiRadio || !bot) return 1.0f;
    const uint32_t row = bot->getBotIndex();
    const float getIn = aiRadio->getMessageLevel(RMLocalGetIn, row);
    const float leave = aiRadio->getMessageLevel(option->hasType(ITNaval) ? RMLocalAbandonShip : RMLocalBailOut, row);
    return (1.0f - leave) * (getIn + 1.0f);
}

bool BBChange::isTilted(Information* option, VDEnvironment* environment, float cosineLimit) {
    if (!option) return false;
    const Vec3 at = option->getPosition();
    Vec3 normal(0.0f, 1.0f, 0.0f);
    if (environment) environment->getNormal(at.x, at.z, normal);
    return orn2::dot(normal, option->getTransform().row(1)) < cosineLimit;
}

bool BBChange::isForeignAndTaken(uint32_t handle, Information* option, int32_t side) {
    return option && option->getSide() != side && isVehicleTakenByHandle(handle, side);
}

bool BBChange::isRunwayClear(Information* aircraft, int32_t side) {
    const IPIPhysical* physical = aircraft ? aircraft->getPhysical() : nullptr;
    if (!physical || !aiEnvironment) return true;
    const float* box = physical->getBoundingBox();
    const float ex = box[3] - box[0], ey = box[4] - box[1], ez = box[5] - box[2];

    // A level frame along the aircraft's heading.
    const orn2::Mat4& transform = aircraft->getTransform();
    orn2::Mat4 frame = transform;
    Vec3 forward = transform.row(2);
    forward.y = 0.0f;
    if (forward.normalize() == orn2::c_mathOk) {
        Vec3 across = orn2::cross(transform.row(1), forward);
        across.normalize();
        Vec3 up = orn2::cross(forward, across);
        up.normalize();
        frame.setRow(0, across);
        frame.setRow(1, up);
        frame.setRow(2, forward);
    }
    orn2::Frustum volume;
    volume.setOrthographic(bbchange::c_runwayWidth * ez, bbchange::c_runwayHeight * ey, bbchange::c_runwayBehind * ex, bbchange::c_runwayAhead * ex);
    volume.setTransform(frame);
    volume.computeCorners();

    m_runwayHits.clear();
    bbchange::RunwayObstructedPredicate obstructed(aircraft);
    aiEnvironment->findInVolume(m_runwayHits, volume, side, true, &obstructed);
    return m_runwayHits.empty();
}

bool BBChange::mayDismount(Bot* bot) {
    const int32_t side = int32_t(bot->getSide());
    Information* soldier = H::soldierOf(bot, side);
    if (!soldier) return false;
    Information* current = bbchange::resolve(bot->getAIHandle());
    if (!current) return false;
    const Vec3 at = current->getPosition();
    if (IPIMobile* mobile = soldier->getMobile()) {
        if (bbchange::isPositionPassable(bbchange::searchTypeOf(soldier), bbchange::ground(at))) {
            mobile->getSource().setLastValidPosition(at);
        } else if (!bbchange::takesNoPathFinding(current) && (current->getMobile() || !current->getObject()->isPrimary())) {
            return false;
        }
    }
    if (!current->getMobile() && current->getObject()->isPrimary()) return true;
    for (uint32_t below : bot->getObjectsBelow()) {
        const Information* under = bbchange::resolve(below);
        if (under && under->hasType(ITScaleRender)) return false;
    }
    return true;
}

float BBChange::drop(Bot* bot, int32_t row) {
    setFlag(row, m_change && m_change->isPlanRequested(bot));
    if (m_change) m_change->clearPlanRequest(bot);
    setUrgency(row, 0.0f);
    return 0.0f;
}

float BBChange::keepOrDrop(Bot* bot, int32_t row) {
    Information* target = bbchange::resolve(uint32_t(getTargetSlot(bot)));
    if (target && !H::isOccupied(target) && m_change && m_change->isPlanRequested(bot)) {
        setFlag(row, false);
        return getUrgency(bot);
    }
    return drop(bot, row);
}

void BBChange::handOver(Bot* bot, int32_t row, uint32_t target, bool sameVehicle) {
    setFlag(row, uint32_t(getTargetSlot(bot)) != target);
    setTargetSlot(row, int32_t(target));
    if (m_change) m_change->setTarget(target, sameVehicle, bot);
}

float BBChange::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    Context context(bot);
    if (!context.current) return drop(bot, row);
    return full ? fullUpdate(bot, row, weight, context) : cheapUpdate(bot, row, weight, context);
}

float BBChange::cheapUpdate(Bot* bot, int32_t row, float weight, Context& context) {
    if (!mayDismount(bot)) return drop(bot, row);
    if (context.currentHandle == context.soldierHandle) return keepOrDrop(bot, row);
    float stay = context.score(context.current, false) * H::c_ownSeatBonus;
    if (!context.current->getObject()->isPrimary()) stay *= seatFactor(H::primaryOf(context.current, context.side), false);
    const float out = context.score(context.soldier, false);
    if (stay > out) return keepOrDrop(bot, row);
    handOver(bot, row, context.soldierHandle, false);
    const float x = stay != 0.0f ? 0.5f * out / stay : 0.5f * out;
    const float urgency = fastRiseCurve(x) * (bbchange::c_urgencyScale * weight);
    setUrgency(row, urgency);
    return urgency;
}

float BBChange::fullUpdate(Bot* bot, int32_t row, float weight, Context& context) {
    const int32_t side = context.side;
    Information* current = context.current;
    const bool onFoot = current->hasType(ITSoldier);
    if (!onFoot && !mayDismount(bot)) return drop(bot, row);

    // The vehicle of the place held, and its seats.
    const uint32_t currentPrimaryHandle = H::primaryHandleOf(current, side);
    Information* primary = bbchange::resolve(currentPrimaryHandle);
    uint32_t bestHandle = currentPrimaryHandle;
    Information* bestInfo = primary;
    int32_t vehicleNumber = -1;
    float stay = 0.0f;
    float s = 0.0f;
    const bool inPart = currentPrimaryHandle != context.currentHandle;
    if (inPart) {
        s = context.score(primary, true);
    } else {
        s = context.score(primary, false) * H::c_ownSeatBonus;
        stay = s;
        if (primary && primary->getMobile()) vehicleNumber = bbchange::searchTypeOf(primary);
    }
    float best = 0.0f;
    float radio = 1.0f;
    if ((primary && primary->hasType(ITAir)) || onFoot || !isTilted(primary, vdEnvironment, c_tiltLimit)) {
        radio = radioFactor(primary, bot);
        best = s * radio;
        const float f = seatFactor(primary, !inPart);
        AIObject* vehicle = primary ? primary->getObject() : nullptr;
        int32_t walk = -1;
        for (AIObject* part = vehicle ? vehicle->getFirstPart(walk) : nullptr; part; part = vehicle->getNextPart(walk)) {
            const uint32_t handle = part->getInformationHandle(side);
            Information* seat = bbchange::resolve(handle);
            if (!seat) break;
            float v = 0.0f;
            if (handle == context.currentHandle) {
                v = context.score(seat, false) * H::c_ownSeatBonus * f * radio;
                stay = v;
            } else {
                v = context.score(seat, true) * f * radio;
            }
            if (v > best) {
                best = v;
                bestHandle = handle;
                bestInfo = seat;
            }
        }
    }

    // Getting out, or whether the soldier can stand where it is.
    bool leaving = false;
    int32_t soldierNumber = bbchange::searchTypeOf(context.soldier);
    if (onFoot) {
        if (vehicleNumber != -1 && current->getMobile() && !current->hasType(ITAir) &&
            !bbchange::isPositionPassable(vehicleNumber, bbchange::ground(current->getPosition())))
            best = 0.0f;
    } else {
        const float v = context.score(context.soldier, false);
        if (v > best) {
            best = v;
            bestHandle = context.soldierHandle;
            bestInfo = context.soldier;
            leaving = true;
        }
    }

    const float order = orderFactor(bot, true);

    if (!leaving && aiEnvironment) {
        const Vec3 at = current->getPosition();
        const float reach = aiEnvironment->findVehicleCandidates(m_candidates, at, bot);
        const float reachSquared = reach * reach;
        for (const uint32_t handle : m_candidates) {
            Information* x = bbchange::resolve(handle);
            if (!x || isForeignAndTaken(handle, x, side)) continue;
            const bool groundMobile = x->getMobile() && !x->hasType(ITAir);
            if (groundMobile && !x->hasType(ITSoldier) && isTilted(x, vdEnvironment, c_tiltLimit)) continue;
            const Vec3 p = x->getPosition();
            const float d2 = orn2::distanceSquared(p, at);
            const float proximity = reachSquared > 0.0f ? std::min((reachSquared - d2) / reachSquared, 0.5f) + 0.5f : 0.5f;
            bool reachable = false;
            if (vehicleNumber == -1) {
                reachable = bbchange::isPositionPassable(soldierNumber, bbchange::ground(p));
            } else if (bbchange::takesNoPathFinding(x)) {
                const Vec3 forward = x->getTransform().row(2);
                const Vec2 a = bbchange::ground(p);
                const Vec2 b(a.x - BBPChange::c_behindDistance * forward.x, a.y - BBPChange::c_behindDistance * forward.z);
                Vec2 free;
                reachable = aiPathfinding ? aiPathfinding->findValidOnLine(vehicleNumber, a, b, free) : true;
            } else {
                reachable = d2 <= c_nearPath || bbchange::isPositionPassable(vehicleNumber, bbchange::ground(p));
            }
            const bool standing = !groundMobile || bbchange::isPositionPassable(bbchange::searchTypeOf(x), bbchange::ground(p));
            if (!reachable || !standing) continue;

            const float radioX = radioFactor(x, bot);
            const float v = context.score(x, true) * proximity * radioX;
            if (v > best && (!x->hasType(ITAir) || isRunwayClear(x, side))) {
                best = v;
                bestHandle = handle;
                bestInfo = x;
            }
            const float f = seatFactor(x, false);
            AIObject* vehicle = x->getObject();
            int32_t walk = -1;
            for (AIObject* part = vehicle->getFirstPart(walk); part; part = vehicle->getNextPart(walk)) {
                const uint32_t seatHandle = part->getInformationHandle(side);
                Information* seat = bbchange::resolve(seatHandle);
                if (!seat) break;
                const float sv = context.score(seat, true) * radioX * proximity * f;
                if (sv > best) {
                    best = sv;
                    bestHandle = seatHandle;
                    bestInfo = seat;
                }
            }
        }
    }

    if (bestHandle == context.currentHandle || !bestInfo) return drop(bot, row);
    handOver(bot, row, bestHandle, H::primaryHandleOf(bestInfo, side) == currentPrimaryHandle);

    const float settling =
        bot->skipsChangeRamp() ? 1.0f : std::min(1.0f, (bbchange::now() - bot->getVehicleChangeTime()) * bbchange::c_settlingRate);
    float urgency = 0.0f;
    if (uint32_t(bot->getAddressedHandle()) == context.currentHandle) {
        urgency = c_claimedUrgency;
    } else {
        const float x = stay != 0.0f ? 0.5f * best / stay : 0.5f * best;
        urgency = fastRiseCurve(x) * (settling * weight * bbchange::c_urgencyScale) * order;
    }
    if (leaving) urgency *= 2.0f;
    setUrgency(row, urgency);
    return urgency;
}

}  // namespace kesk::vd::ai
