/*
 * Turns what a bot remembers of fire and manned enemies into one danger, one cover against it and
 * a bid for the right to act. A full update sums the sources by sector, moves the strongest source
 * of the heaviest sector into the bot's own danger slot, searches covers as seen from that danger,
 * then hands the result to the plan builder. Each dead end leaves through nothing(), which
 * withdraws the request. The source objects, candidate list and free-point store are shared by the
 * bots, so the first two mean something only within the update that filled them.
 */
#include "AI/BBTakeCover.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/AIFireEvent.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIRadio.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPTakeCover.h"
#include "AI/BehaviourOrders.h"
#include "AI/BehaviourRecord.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/CoverDestination.h"
#include "AI/DangerObject.h"
#include "AI/FireValuation.h"
#include "AI/IAIEnvironment.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/ResponseCurve.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace bbtakecover {
namespace {

constexpr int32_t c_sectors = BBTakeCover::c_sectorCount;
constexpr float c_diagonal = 0.70710677f;
// Floor for sizes, distances and costs that are divided by, so that a flat shape or a bot standing
// on the cover cannot bring in a zero.
constexpr float c_leastMeasure = 0.01f;

Information* resolve(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

float now() { return aiTimer ? aiTimer->getTime() : 0.0f; }

// The AI object of the building the object is inside; null outside any.
AIObject* interiorOf(Information& information, int32_t side) {
    const IPIMobile* mobile = information.getMobile();
    Information* interior = mobile ? resolve(mobile->getInteriorHandle(side)) : nullptr;
    return interior ? interior->getObject() : nullptr;
}

// Zero stays zero.
Vec3 unit(const Vec3& v) {
    const float size = orn2::length(v);
    return size > 0.0f ? orn2::scale(v, 1.0f / size) : Vec3();
}


}  // namespace
}  // namespace bbtakecover


// The same generator pointer goes to the base, to m_cover for typed calls and to m_ownedGenerator,
// which alone deletes it here; m_cover must not be used after that owner is gone.
BBTakeCover::BBTakeCover(uint8_t id, uint8_t group, BBPTakeCover* generator, const std::list<unsigned char>& kinds,
                         UrgeCurve* curve, const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers), m_cover(generator), m_ownedGenerator(generator) {
    setKinds(kinds);
    makeTargetSlots();
    fillCells(0.0f, false);
    m_dangers.reset(new (std::nothrow) std::unique_ptr<DangerObject>[std::max<uint32_t>(getCapacity(), 1)]);
    if (!m_dangers) VD_LOG_FATAL << "AI::Allocation failed";
}

// Defined here because the header only forward-declares the plan builder and the danger type, and
// unique_ptr needs complete types to delete them.
BBTakeCover::~BBTakeCover() = default;

BotBehaviour* BBTakeCover::build(const BBArguments& arguments) {
    auto* cover = dynamic_cast<BBPTakeCover*>(arguments.plan);
    // A generator of the wrong type is deleted here, since nobody else takes it over; cover is
    // then null and the behaviour is made without a builder, which keeps updateUrge out of
    // fullUpdate.
    if (arguments.plan && !cover) {
        VD_LOG(orn2::c_DTWarning) << "A take-cover behaviour needs a take-cover plan generator: built without one";
        delete arguments.plan;
    }
    auto* made = new (std::nothrow)
        BBTakeCover(arguments.id, arguments.flag, cover, arguments.list, arguments.curve, arguments.modifiers);
    if (!made) {
        // The constructor never ran, so ownership has not passed on and the generator must be
        // freed here.
        delete cover;
        VD_LOG_FATAL << "AI::Allocation failed";
    }
    return made;
}

void BBTakeCover::reset(Bot* bot) {
    BotBehaviour::reset(bot);
    const int32_t row = rowOf(bot);
    if (row >= 0) m_dangers[row].reset();
}

const DangerObject* BBTakeCover::getDanger(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row >= 0 ? m_dangers[row].get() : nullptr;
}

// Quadrants 0 to 3 are split by the axes; wedges 4 to 7 are turned by 45 degrees and centre on +z,
// +x, -z and -x. A source near the edge of a quadrant thus lies well inside a wedge. Offset (3, 4)
// gives 1 and 4: both parts are non-negative, the sum is positive and 3 - 4 is negative. Offset
// (-3, -4) gives 3 and 6.
void BBTakeCover::sectorsOf(float dx, float dz, int32_t out[2]) {
    out[0] = dz >= 0.0f ? (dx < 0.0f ? 0 : 1) : (dx >= 0.0f ? 2 : 3);
    const bool ahead = bbtakecover::c_diagonal * dx + bbtakecover::c_diagonal * dz >= 0.0f;
    const bool right = bbtakecover::c_diagonal * dx - bbtakecover::c_diagonal * dz >= 0.0f;
    out[1] = ahead ? (right ? 5 : 4) : (right ? 6 : 7);
}

// Needs m_cover, which updateUrge checks before it enters fullUpdate.
float BBTakeCover::nothing(Bot* bot, int32_t row) {
    if (m_cover->isPlanRequested(bot)) m_cover->clearPlanRequest(bot);
    setFlag(row, false);
    setUrgency(row, 0.0f);
    return 0.0f;
}

float BBTakeCover::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    return full && m_cover ? fullUpdate(bot, row, weight) : holdWhileRequested(bot, row);
}

float BBTakeCover::fullUpdate(Bot* bot, int32_t row, float weight) {
    const int32_t side = int32_t(bot->getSide());
    Information* own = bbtakecover::resolve(bot->getAIHandle());
    IPIPhysical* ownPhysical = own ? own->getPhysical() : nullptr;
    // Without its own shape, moves and controls the bot has no plan to take cover by.
    if (!ownPhysical || !own->getMobile() || !own->getPlugIn(InformationPlugInType::ControlInfo))
        return nothing(bot, row);
    const int32_t type = ownPhysical->getStrengthType();
    const std::vector<MemoryEntry*>& contacts = bot->getEnemyEntries();
    const std::vector<FireEventRef>& events = bot->getFireEvents();
    if (contacts.empty() && events.empty()) return nothing(bot, row);
    const Vec3 at = own->getPosition();
    const float time = bbtakecover::now();

    // The sum decides which sector wins; the strongest single value decides which source stands
    // for that sector.
    float sum[bbtakecover::c_sectors] = {}, strongest[bbtakecover::c_sectors] = {};
    // Each sector's source this update; the objects behind them are kept from update to update.
    bool sourced[bbtakecover::c_sectors] = {};
    float total = 0.0f;

    BehaviourOrders orders(*bot, getId());
    // A source counts once in the total but in two sector sums. The comparison is strict, so the
    // first of two equal sources stays and a value of zero never becomes a source. The callback
    // runs only for a new strongest source, which spares the others any work on the kept objects.
    auto weigh = [&](const Vec3& from, float value, auto&& becomeSource) {
        int32_t sectors[2];
        sectorsOf(from.x - at.x, from.z - at.z, sectors);
        total += value;
        for (const int32_t s : sectors) {
            sum[s] += value;
            if (value > strongest[s]) {
                strongest[s] = value;
                becomeSource(m_sources[s]);
                sourced[s] = true;
            }
        }
    };

    for (const FireEventRef& held : events) {
        const AIFireEvent* event = held.event;
        if (!event) continue;
        // Age fades the value hyperbolically: at 4 s and a decay rate of 0.5 the divisor is 3. A
        // negative type is raised to 0, as the cast would otherwise make it a huge index.
        float value =
            event->getValue(uint32_t(std::max(type, 0))) / ((time - event->m_time) * event->m_decayRate + 1.0f);
        if (!event->m_flag) value *= c_nearPassShare;
        weigh(event->m_start, value, [&](std::unique_ptr<DangerObject>& slot) {
            // The kind is checked before the cast because the slot may still hold a danger of the
            // other kind from an earlier update; only then is a new object made.
            if (slot && slot->isFireDanger()) static_cast<FireDanger&>(*slot).setEvent(event);
            else slot = std::make_unique<FireDanger>(event);
        });
    }

    AIObject* ownInterior = bbtakecover::interiorOf(*own, side);
    for (const MemoryEntry* contact : contacts) {
        const uint32_t handle = contact ? contact->handle : c_noHandle;
        Information* enemy = bbtakecover::resolve(handle);
        if (!enemy || enemy->getSide() == side || !planworld::isVehicleTaken(handle)) continue;
        if (!(enemy->getPlugInMask() & (1u << indexOf(InformationPlugInType::Unit)))) continue;
        const Vec3 there = enemy->getPosition();
        // The floor comes before the halving, so 4 m apart inside one building counts as 5 and
        // then 2.5, which doubles the threat.
        float dist = std::max(c_leastDistance, orn2::length(orn2::sub(at, there)));
        if (ownInterior && bbtakecover::interiorOf(*enemy, side) == ownInterior) dist *= 0.5f;
        float threat = 0.0f;
        // Parts use the distance of the whole enemy but their own handle for the order factor; a
        // record without a unit adds nothing.
        auto add = [&](const Information& known, uint32_t knownHandle) {
            if (const IPIUnit* unit = known.getUnit())
                threat += battleStrength(*unit, type) / dist * orders.factor(knownHandle);
        };
        add(*enemy, handle);
        AIObject* object = enemy->getObject();
        int32_t walk = -1;
        // The walk index carries the position between the calls. The first part without a record
        // for this side ends the walk.
        for (AIObject* part = object ? object->getFirstPart(walk) : nullptr; part; part = object->getNextPart(walk)) {
            const uint32_t partHandle = part->getInformationHandle(side);
            Information* known = bbtakecover::resolve(partHandle);
            if (!known) break;
            add(*known, partHandle);
        }
        weigh(there, threat, [&](std::unique_ptr<DangerObject>& slot) {
            if (slot && slot->isInfoDanger()) static_cast<InfoDanger&>(*slot).setHandle(handle);
            else slot = std::make_unique<InfoDanger>(handle);
        });
    }

    std::unique_ptr<DangerObject> previous;
    Vec3 danger;
    Vec3 chosenCover;
    if (total > 0.0f) {
        float best = 0.0f;
        int32_t chosen = -1;
        // The sourced flag matters because a slot can be filled with an object left from another
        // update, aimed at something this bot may not know. Equal sums go to the lower sector
        // number.
        for (int32_t s = 0; s < bbtakecover::c_sectors; ++s)
            if (sum[s] > best && sourced[s]) {
                best = sum[s];
                chosen = s;
            }
        // The bot's last danger takes the chosen one's place among the kept objects.
        previous = std::move(m_dangers[row]);
        // A swap: the bot takes the fresh source and the slot receives the old danger, possibly
        // null. That object is stale until weigh points it anew.
        if (chosen >= 0) m_dangers[row] = std::exchange(m_sources[chosen], std::move(previous));
        if (!m_dangers[row] || !m_dangers[row]->getPosition(danger)) return nothing(bot, row);
        AIObject* dangerInterior = nullptr;
        // Only a unit can be inside a building; its building is then refused as cover below, since
        // the danger would share it.
        if (m_dangers[row]->isInfoDanger())
            if (Information* known = static_cast<InfoDanger&>(*m_dangers[row]).getInformation())
                dangerInterior = bbtakecover::interiorOf(*known, side);

        // The cover search.
        float bestScore = 0.0f, gain = 1.0f;
        float ownWidth, ownHeight;
        coverExtents(*ownPhysical, ownWidth, ownHeight);
        ownWidth = std::max(ownWidth, bbtakecover::c_leastMeasure);
        ownHeight = std::max(ownHeight, bbtakecover::c_leastMeasure);
        const int32_t searchType = own->getMobile()->getSource().getTemplate().m_vehicleNumber;
        const uint64_t revision = aiPathfinding ? aiPathfinding->getValidityRevision(searchType) : 0;
        // The list is shared by the bots, so it must be emptied first. Without an environment it
        // stays empty and the search ends with no cover.
        m_candidates.clear();
        if (aiEnvironment) aiEnvironment->findCoverCandidates(bot, m_candidates, danger);
        constexpr uint32_t c_coverMask =
            (1u << indexOf(InformationPlugInType::Physical)) | (1u << indexOf(InformationPlugInType::Cover));
        for (const uint32_t candidate : m_candidates) {
            Information* cover = bbtakecover::resolve(candidate);
            if (!cover || (cover->getPlugInMask() & c_coverMask) != c_coverMask) continue;
            IPIPhysical* physical = cover->getPhysical();
            const auto* coverPlugIn = static_cast<const IPICover*>(cover->getPlugIn(InformationPlugInType::Cover));
            if (!physical || !coverPlugIn || cover->getObject() == dangerInterior || !aiPathfinding) continue;
            const Vec3 place = cover->getPosition();
            const float r = physical->getRadius();
            Vec2 free;
            // The stretch behind the cover, on the line from the danger through its centre. With
            // the danger at the origin, the cover at x = 10 and r = 4 it runs from x = 13 to x =
            // 22. The direction is taken in space and flattened afterwards, so a height difference
            // shortens the stretch on the ground.
            const auto line = [&](Vec2& nearPoint, Vec2& farPoint) {
                const Vec3 dir = bbtakecover::unit(orn2::sub(place, danger));
                const Vec3 from = orn2::add(place, orn2::scale(dir, 0.75f * r));
                const Vec3 to = orn2::add(place, orn2::scale(dir, 3.0f * r));
                nearPoint = Vec2(from.x, from.z);
                farPoint = Vec2(to.x, to.z);
            };
            if (!m_freePoints.find(*aiPathfinding, revision, {candidate, searchType, place, r, danger}, line, free))
                continue;
            float width, height;
            coverExtents(*physical, width, height);
            // Width gives up to a quarter, reached at five times the bot's width; height gives up
            // to three quarters, reached at twice its height. Widths 10 against 4 and heights 6
            // against 2 give 0.25 × 0.5 + 0.75 × 1 = 0.875.
            const float coverage = 0.25f * std::clamp(0.2f * width / ownWidth, 0.0f, 1.0f) +
                                   0.75f * std::clamp(0.5f * height / ownHeight, 0.0f, 1.0f);
            // A cover without a shape would cost nothing and make every later gain not a number.
            float cost = std::max(std::max(orn2::length(orn2::sub(place, at)), bbtakecover::c_leastMeasure) * coverage,
                                  bbtakecover::c_leastMeasure);
            if (coverPlugIn->getSource().getPortalCount() != 0) cost *= c_portalCostShare;
            float score = coverPlugIn->getSource().getTemplate().m_coverValue / cost;
            if (std::isnan(score)) continue;
            score *= orders.factor(candidate);
            // More usable covers raise the bid, and their order counts: scores 2, 4, 1 give 1.3 ×
            // 1.3 × 1.075, about 1.82, while 4, 2, 1 give 1.3 × 1.15 × 1.075, about 1.61. The
            // second branch cannot divide by zero, as a positive score that is not better implies
            // a positive best.
            if (score > bestScore) {
                bestScore = score;
                gain *= 1.3f;
                setTargetSlot(row, int32_t(candidate));
                chosenCover = Vec3(free.x, 0.0f, free.y);
            } else if (score > 0.0f) {
                gain *= 1.0f + 0.3f * score / bestScore;
            }
        }
        total = bestScore <= 0.0f ? 0.0f : total * gain;
        total *= orders.untargeted();
    }
    // Written as a negation so that a total that is not a number also ends here. The target slot
    // is read only after this point, so a handle from an earlier search is not passed on.
    if (!(total > 0.0f)) return nothing(bot, row);
    if (!m_dangers[row]) return nothing(bot, row);

    setFlag(row, true);
    previous.reset();
    const uint32_t coverHandle = uint32_t(getTargetSlot(bot));
    m_dangers[row]->getPosition(danger);
    // A fire danger is handed over as a fixed position, a unit as its handle.
    if (m_dangers[row]->isFireDanger())
        m_cover->setCoverPosition(bot, danger, chosenCover, coverHandle);
    else
        m_cover->setCoverObject(bot, static_cast<InfoDanger&>(*m_dangers[row]).getHandle(), chosenCover, coverHandle);
    const float radio = aiRadio ? aiRadio->getMessageLevel(RMLocalTakeCover, uint32_t(row)) : 0.0f;
    // If the curve gives 0.5, a radio level of 1 and a weight of 0.8 make (0.5 - 0.19) × 2 × 0.8 =
    // 0.496. Below 0.19 the bid is negative and the radio level drives it further down, yet the
    // request stays.
    const float urgency = (fastRiseCurve(total) - c_urgencyOffset) * (1.0f + radio) * weight;
    setUrgency(row, urgency);
    return urgency;
}

}  // namespace kesk::vd::ai
