/*
 * Stores where a bot should hide and from what, and turns that into a plan. The setters fill the
 * bot's row across several parallel tables and raise the request; `keepsPlan` compares the row
 * with the wrapper of the running plan, and `BBPTakeCover::build` reads the row as one `Request`.
 * The danger is either a fixed point or an object followed by handle, and a flag in the row says
 * which, so the setters, the reuse test and the build all branch on it. The 3d build reads none of
 * this and dodges to a random side instead.
 */
#include "AI/BBPTakeCover.h"

#include <algorithm>
#include <new>

#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/CoverDestination.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/RandomGenerator.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace bbptakecover {
namespace {

// A missing handle table and a handle that no longer resolves both give null, so callers have one
// case to test.
Information* resolve(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

uint32_t maskLow(uint64_t mask) { return uint32_t(mask); }
uint32_t maskHigh(uint64_t mask) { return uint32_t(mask >> 32); }

// Left squared to spare the root, so callers compare with squared limits: 9 stands for a distance
// of 3.
float squaredDistance(const Vec3& a, const Vec3& b) {
    const Vec3 d = orn2::sub(a, b);
    return orn2::dot(d, d);
}

}  // namespace
}  // namespace bbptakecover

// Needs both the mobile and the control plug-in; without either it returns false and leaves `out`
// untouched.
bool readTakeCoverVehicle(const Information& own, TakeCoverVehicle& out) {
    const auto* mobile = static_cast<const IPIMobile*>(own.getPlugIn(InformationPlugInType::Mobile));
    const auto* control = static_cast<const IPIControlInfo*>(own.getPlugIn(InformationPlugInType::ControlInfo));
    if (!mobile || !control) return false;
    const AITemplateControlInfo& controls = control->getSource().getTemplate();
    const AITemplateMobile& moves = mobile->getSource().getTemplate();
    // The 32-bit masks widened with their sign, as every statement's resource mask.
    out.driveMask = uint64_t(int64_t(controls.getDriveControls()));
    // Widening with the sign matters once bit 31 is set: 0x80000000 becomes 0xFFFFFFFF80000000, so
    // the upper half handed to the statements is all ones rather than zero.
    out.lookMask = uint64_t(int64_t(controls.getLookControls()));
    out.maxSpeed = moves.m_maxSpeed;
    out.turnRadius = moves.m_turnRadius;
    out.searchType = moves.m_vehicleNumber;
    return true;
}

// For an object this gives its position at the time of the call, not the one stored when the
// request was made. It fails when the object's handle no longer resolves.
bool BBPTakeCoverRequests::dangerNow(const Request& request, Vec3& out) {
    if (!request.dangerIsObject) {
        out = request.dangerPosition;
        return true;
    }
    Information* source = bbptakecover::resolve(request.dangerObject);
    if (!source) return false;
    out = source->getPosition();
    return true;
}


BBPTakeCoverRequests::BBPTakeCoverRequests(int32_t behaviourId, const char* builder)
    : BBPPattern(behaviourId, builder),
      m_coverInformation(makeRows<uint32_t>()),
      m_coverPosition(makeRows<Vec3>()),
      m_dangerPosition(makeRows<Vec3>()),
      m_dangerObject(makeRows<uint32_t>()),
      m_dangerIsObject(makeRows<uint8_t>()) {}

BBPTakeCoverRequests::~BBPTakeCoverRequests() = default;

PlanGenerator* BBPTakeCover::build(const std::string& generatorClass, uint8_t behaviourId) {
    PlanGenerator* made = nullptr;
    if (generatorClass == "BBPTakeCover")
        made = new (std::nothrow) BBPTakeCover(behaviourId);
    else if (generatorClass == "BBPTakeCover3d")
        made = new (std::nothrow) BBPTakeCover3d(behaviourId);
    else {
        VD_LOG(orn2::c_DTWarning) << "Plan generator '" << generatorClass << "' cannot be built yet";
        return nullptr;
    }
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

// Writes the part of the row both setters share and returns the row, negative when the bot has
// none. It raises no request, because the caller still has to store the danger.
int32_t BBPTakeCoverRequests::recordCover(Bot* bot, const Vec3& coverPosition, uint32_t coverInformation, bool dangerIsObject) {
    const int32_t row = rowOf(bot);
    if (row < 0) return row;
    m_coverPosition[row] = coverPosition;
    m_coverInformation[row] = coverInformation;
    m_dangerIsObject[row] = dangerIsObject ? 1 : 0;
    return row;
}

// The row's danger object keeps its earlier value; the cleared flag stops the reuse test and the
// build from using it.
void BBPTakeCoverRequests::setCoverPosition(Bot* bot, const Vec3& dangerPosition, const Vec3& coverPosition,
                                    uint32_t coverInformation) {
    const int32_t row = recordCover(bot, coverPosition, coverInformation, false);
    if (row < 0) return;
    m_dangerPosition[row] = dangerPosition;
    requestPlan(bot);
}

void BBPTakeCoverRequests::setCoverObject(Bot* bot, uint32_t dangerObject, const Vec3& coverPosition,
                                  uint32_t coverInformation) {
    const int32_t row = recordCover(bot, coverPosition, coverInformation, true);
    if (row < 0) return;
    m_dangerObject[row] = dangerObject;
    Information* danger = bbptakecover::resolve(dangerObject);
    if (!danger) {
        // The row has been overwritten by now, so an earlier request must not survive: it would
        // pair the new cover with a danger that does not resolve.
        clearPlanRequest(bot);
        return;
    }
    m_dangerPosition[row] = danger->getPosition();
    requestPlan(bot);
}

// True means only that the bot has a row. It does not tell whether a request is raised or whether
// the handles still resolve.
bool BBPTakeCoverRequests::getRequest(Bot* bot, Request& out) {
    const int32_t row = rowOf(bot);
    if (row < 0) return false;
    out = Request{m_coverInformation[row], m_coverPosition[row], m_dangerPosition[row], m_dangerObject[row],
                  m_dangerIsObject[row] != 0};
    return true;
}

bool BBPTakeCoverRequests::keepsPlan(Bot* bot, BAPStatement* plan) {
    const int32_t row = rowOf(bot);
    if (row < 0 || plan->getType() != BAPSTInfoWrapper) return false;
    const auto* wrapper = static_cast<const BAPInfoWrapper*>(plan);
    if (wrapper->getInfoKind() != BAPInfoWrapper::c_takeCover) return false;
    const auto* cover = static_cast<const BAPIWTakeCover*>(wrapper);
    // A plan made against an object does not serve a danger given as a point, and the other way
    // round. For points the limit is strict: a danger that moved 2 units gives 4 and keeps the
    // plan, one that moved exactly 3 gives 9 and does not.
    if (!m_dangerIsObject[row])
        return !cover->hasObject() && bbptakecover::squaredDistance(cover->getPosition(), m_dangerPosition[row]) < 9.0f;
    if (!cover->hasObject()) return false;
    Information* danger = bbptakecover::resolve(m_dangerObject[row]);
    Information* recorded = bbptakecover::resolve(cover->getObject());
    // The objects behind the handles are compared, not the handles, so two handles to one object
    // count as the same danger. The wrapper's position must also lie within 1 unit of where its
    // object is now, or the plan is rebuilt.
    return danger && recorded && danger->getObject() == recorded->getObject() &&
           bbptakecover::squaredDistance(cover->getPosition(), recorded->getPosition()) < 1.0f;
}

// Each test that can answer null comes before the first `make`, so a refused build leaves no
// statements behind. A new early return belongs above that point too.
BAPStatement* BBPTakeCover::build(Bot* bot) {
    Request request;
    Information* own = bbptakecover::resolve(bot->getAIHandle());
    TakeCoverVehicle vehicle;
    if (!getRequest(bot, request) || !own || !readTakeCoverVehicle(*own, vehicle)) return nullptr;
    Information* cover = bbptakecover::resolve(request.coverInformation);
    if (!cover || !cover->getPlugIn(InformationPlugInType::Physical)) return nullptr;
    const bool dangerIsObject = request.dangerIsObject;
    Vec3 danger;
    if (!dangerNow(request, danger)) return nullptr;
    // A new point of the cover's surface each build, so the vehicle shifts along the hidden side.
    Vec3 surface, local;
    if (vdEnvironment) vdEnvironment->getRandomSurfacePoint(surface, local, cover->getObject());
    else surface = cover->getPosition();
    // The requested cover position is the starting point and the surface point only the direction
    // to shift it. Without path finding the requested position is used unshifted.
    const Vec3& from = request.coverPosition;
    const Vec2 spot = aiPathfinding ? coverSpotTowards(*aiPathfinding, vehicle.searchType, from, surface)
                                    : Vec2(from.x, from.z);
    const float radius = coverArrivalRadius(vehicle.maxSpeed);
    const int32_t id = getBehaviourId();
    const Vec3 origin = own->getPosition();

    // Both parts must hold, so passing close to the spot in the middle of the path does not count
    // as arrival.
    auto* arrived =
        make<BAPConAnd>(std::vector<BAPCondition*>{make<BAPConEndOfPath>(), make<BAPConPosition>(spot, radius)});
    // `spot` is a ground-plane point whose y holds the world z: a cover position of (12, 5, 30)
    // taken unshifted becomes (12, 30) and is handed on here as (12, 0, 30).
    auto* move = make<BAPAMoveToFinding>(bot, Vec3(spot.x, 0.0f, spot.y), vehicle.maxSpeed, vehicle.maxSpeed, arrived,
                                         bbptakecover::maskLow(vehicle.driveMask),
                                         bbptakecover::maskHigh(vehicle.driveMask), id, false, 0.0f);
    BAPStatement* look = nullptr;
    // An object is looked at through its handle. For a point the direction is worked out once,
    // from where the bot stands at build time, and is not recomputed here as the bot drives.
    if (dangerIsObject)
        look = make<BAPALookAtObject>(bot, request.dangerObject, c_lookTolerance, make<BAPConFalse>(),
                                      bbptakecover::maskLow(vehicle.lookMask), bbptakecover::maskHigh(vehicle.lookMask),
                                      id);
    else
        look =
            make<BAPALookInDir>(orn2::sub(danger, origin), c_lookTolerance, make<BAPConFalse>(),
                                bbptakecover::maskLow(vehicle.lookMask), bbptakecover::maskHigh(vehicle.lookMask), id);
    // The look never ends: the move's arrival ends the block.
    BAPStatement* moving = move;
    BAPStatement* both = make<BAPCombinerParallel>(std::vector<BAPStatement*>{moving, look}, id, false);
    BAPStatement* release = make<BAPAResetControls>(true, false, false, id);
    // Serial, so the release comes before the drive and look start and cannot undo their input.
    BAPStatement* root = make<BAPCombinerSerial>(std::vector<BAPStatement*>{release, both}, id);
    // The wrapper records the handle or the point, and by that choice `hasObject` tells
    // `keepsPlan` which kind of danger the plan was built for.
    if (dangerIsObject) return make<BAPIWTakeCover>(request.dangerObject, root, id);
    return make<BAPIWTakeCover>(danger, root, id);
}

// Neither the cover nor the danger is read: the aircraft rolls and flies to a point beside it. The
// root is a plain serial statement without the info wrapper that the `keepsPlan` above looks for.
BAPStatement* BBPTakeCover3d::build(Bot* bot) {
    Information* own = bbptakecover::resolve(bot->getAIHandle());
    TakeCoverVehicle vehicle;
    if (!own || !readTakeCoverVehicle(*own, vehicle)) return nullptr;
    const Vec3 forward = own->getForward();
    // The forward vector turned by 90 degrees on the ground plane: forward (0, 0, 1) gives (1, 0),
    // which is towards +x, and the other side gives (-1, 0).
    Vec2 aside(forward.z, -forward.x);
    int32_t roll = 0;
    if (orn2::globalRandom.uniform() > 0.5f) {
        aside = Vec2(-forward.z, forward.x);
        // The roll value has to change together with the side, or the aircraft would roll one way
        // and fly the other.
        roll = 1;
    }
    const Vec3 at = own->getPosition();
    const float reach = 2.0f * vehicle.turnRadius;
    // The target keeps the aircraft's height. With a turn radius of 40 the reach is 80, so from
    // (100, 60, 200) facing (0, 0, 1) it is (180, 60, 200). A pitched aircraft goes less far,
    // since `aside` is not normalised: forward (0, 0.6, 0.8) gives (0.8, 0) and an offset of 64.
    const Vec3 target(at.x + reach * aside.x, at.y, at.z + reach * aside.y);
    const int32_t id = getBehaviourId();
    const uint32_t low = bbptakecover::maskLow(vehicle.driveMask), high = bbptakecover::maskHigh(vehicle.driveMask);
    BAPStatement* release = make<BAPAResetControls>(false, true, true, id);
    BAPStatement* rolling = make<BAPARoll3d>(bot, roll, c_rollAngle, vehicle.maxSpeed, make<BAPConFalse>(), low, high,
                                             c_minimumClearance, id);
    // Arrival is a distance of a quarter of the top speed's value, so a top speed of 80 ends the
    // flight within 20 units of the target.
    BAPStatement* flying = make<BAPAMoveTo3d>(bot, target, vehicle.maxSpeed, vehicle.maxSpeed,
                                              make<BAPConPosition>(target, 0.25f * vehicle.maxSpeed), low, high,
                                              c_minimumAltitude, id);
    return make<BAPCombinerSerial>(std::vector<BAPStatement*>{release, rolling, flying}, id);
}

}  // namespace kesk::vd::ai
