/*
 * Rates what threatens a bot on foot, picks one danger and a cover object against it, and returns
 * how strongly the bot wants to run there. A full update pools fire events, perceived enemies and
 * remembered contacts into sector sums, takes the worst sector's strongest source as the danger,
 * lets findCover choose the place and passes both to the plan builder. When the sums come to
 * nothing, areaFallback looks for cover against the contested area instead. All per-bot state is
 * indexed by the row that rowOf gives: the danger pointer, the two danger cells and the base's
 * flag, target slot and urgency. Several steps compare the new choice with that stored state, so
 * the comparison has to come before the store.
 */
#include "AI/BBTakeCoverInfantry.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "AI/AIFireEvent.h"
#include "AI/AIGeometry.h"
#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIRadio.h"
#include "AI/AIStrategicArea.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPTakeCoverInfantry.h"
#include "AI/BehaviourRecord.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/CoverDestination.h"
#include "AI/FireValuation.h"
#include "AI/IAIEnvironment.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/ResponseCurve.h"
#include "AI/SAI.h"
#include "AI/VDEnvironment.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Rend/OrientedBox.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace bbtakecoverinfantry {
namespace {

constexpr int32_t c_sectors = BBTakeCoverInfantry::c_sectorCount;
constexpr float c_diagonal = 0.70710677f;
constexpr float c_entranceLimit = 1.4210855e-14f;
constexpr float c_behindLimit = 1.1920929e-7f;
// Floor for the bot's own width and height and for the distance to a candidate, which are all
// divisors in findCover.
constexpr float c_leastMeasure = 0.01f;
constexpr float c_entranceNear = 0.5f;
constexpr float c_entranceFar = 2.0f;
constexpr float c_behindNear = 0.75f;
constexpr float c_behindFar = 2.0f;
constexpr float c_farthestDanger = 100.0f;
// Both bits must be set in a candidate's plug-in mask before findCover reads its physical and
// cover plug-ins.
constexpr uint32_t c_coverMask =
    (1u << indexOf(InformationPlugInType::Physical)) | (1u << indexOf(InformationPlugInType::Cover));

// Gives null while there is no handle table, so callers treat that case like an object that is no
// longer known.
Information* resolve(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

float now() { return aiTimer ? aiTimer->getTime() : 0.0f; }

// The reach of the armed object's longest-reaching weapon; false without an armament or a weapon.
bool mainWeaponReach(const Information& armed, float& reach) {
    const IPIArmament* armament = armed.getArmament();
    if (!armament) return false;
    bool found = false;
    for (const Weapon* weapon : armament->getWeapons()) {
        if (!weapon) continue;
        const float range = weapon->getTemplate().m_maxRange;
        // The first weapon sets the reach whatever the caller passed in; later ones only raise it.
        if (!found || range > reach) reach = range;
        found = true;
    }
    return found;
}

// The danger of something at `dist` from a weapon of that reach: nothing from the reach on, less towards it.
bool withinReach(const Information& armed, float dist, float& value) {
    float reach = 0.0f;
    // Something without an armament or a weapon keeps its full value at any distance.
    if (!mainWeaponReach(armed, reach)) return true;
    // Callers pass a distance of at least c_leastDistance, so a reach of 0 leaves here and never
    // becomes a divisor below.
    if (dist >= reach) return false;
    value *= 1.0f - sigmoidCurve(dist / reach);
    return true;
}

uint32_t interiorHandle(const Information& information, int32_t side) {
    const IPIMobile* mobile = information.getMobile();
    return mobile ? mobile->getInteriorHandle(side) : c_noHandle;
}

// The rectangles from a to b and from c to d (each corner pair in any order) share a point.
bool intersectRectangles(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d) {
    // On each axis the larger of the two lower ends must not pass the smaller of the two upper
    // ends. Touching edges count: spans 0 to 4 and 4 to 6 give 4 <= 4.
    return std::max(std::min(a.x, b.x), std::min(c.x, d.x)) <= std::min(std::max(a.x, b.x), std::max(c.x, d.x)) &&
           std::max(std::min(a.y, b.y), std::min(c.y, d.y)) <= std::min(std::max(a.y, b.y), std::max(c.y, d.y));
}

// Reflects a through b, so a corner and a centre give the opposite corner: (0, 0) through (5, 3)
// is (10, 6).
Vec2 mirrorPoint(const Vec2& a, const Vec2& b) { return Vec2(b.x + (b.x - a.x), b.y + (b.y - a.y)); }

// The sector's strongest danger this update: a fire event or an information's handle.
struct Representative {
    // Stays false until a value above 0 arrives in the sector. After that, fire tells which of
    // event and handle is meaningful.
    bool set = false;
    bool fire = false;
    const AIFireEvent* event = nullptr;
    uint32_t handle = c_noHandle;
};

}  // namespace
}  // namespace bbtakecoverinfantry

// The base, m_cover and m_ownedGenerator receive the same pointer, and the last one deletes it.
// Members go before the base part, so the base destructor must not use the generator.
BBTakeCoverInfantry::BBTakeCoverInfantry(uint8_t id, uint8_t group, BBPTakeCoverInfantry* generator,
                                         const std::list<unsigned char>& kinds, UrgeCurve* curve,
                                         const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers), m_cover(generator), m_ownedGenerator(generator) {
    setKinds(kinds);
    makeTargetSlots();
    fillCells(0.0f, false);
    // One cell per bot row, and at least one so that the arrays exist at a capacity of 0.
    const uint32_t cells = std::max<uint32_t>(getCapacity(), 1);
    // The trailing parentheses set every pointer to null, which means no danger yet.
    m_current.reset(new (std::nothrow) DangerObject*[cells]());
    m_fireDangers.reset(new (std::nothrow) FireDanger[cells]);
    // m_current stores addresses of these elements, so the vector must not grow or be reassigned
    // once updates have begun.
    m_infoDangers.assign(cells, InfoDanger(c_noHandle));
    if (!m_current || !m_fireDangers) VD_LOG_FATAL << "AI::Allocation failed";
    // Room for the two objects the line test leaves out: the bot's own and the danger's.
    m_exclude.reserve(2);
}

BBTakeCoverInfantry::~BBTakeCoverInfantry() = default;

BotBehaviour* BBTakeCoverInfantry::build(const BBArguments& arguments) {
    return buildWithGenerator<BBTakeCoverInfantry, BBPTakeCoverInfantry>(
        arguments, "An infantry take-cover behaviour needs its own plan generator: built without one");
}

const DangerObject* BBTakeCoverInfantry::getDanger(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row >= 0 ? m_current[row] : nullptr;
}

void BBTakeCoverInfantry::classifyDirection(float dx, float dz, int32_t out[2]) {
    // a and b are the offset along the +x+z and +x-z diagonals, and their signs select the
    // cardinal quarter. Offset (3, 1) gives a = 2.83 and b = 1.41, so sector 2; its plain signs
    // give sector 4 below. Offset (0, 0) lands in 2 and 4.
    const float a = bbtakecoverinfantry::c_diagonal * dx + bbtakecoverinfantry::c_diagonal * dz;
    const float b = bbtakecoverinfantry::c_diagonal * dx - bbtakecoverinfantry::c_diagonal * dz;
    if (a >= 0.0f) out[0] = b < 0.0f ? 0 : 2;
    else out[0] = b >= 0.0f ? 1 : 3;
    if (dx >= 0.0f) out[1] = dz >= 0.0f ? 4 : 6;
    else out[1] = dz < 0.0f ? 5 : 7;
}

void BBTakeCoverInfantry::clearDanger(Bot* bot) {
    const int32_t row = rowOf(bot);
    if (row < 0) return;
    if (m_cover && m_cover->isPlanRequested(bot)) m_cover->clearPlanRequest(bot);
    setFlag(row, false);
    setUrgency(row, 0.0f);
    // The target slot is not reset here: it keeps the last cover handle, which the next choice of
    // cover is compared with.
    m_current[row] = nullptr;
}

float BBTakeCoverInfantry::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    // fullUpdate and areaFallback use m_cover without a check and rely on this test.
    return full && m_cover ? fullUpdate(bot, row, weight) : holdWhileRequested(bot, row);
}

float BBTakeCoverInfantry::fullUpdate(Bot* bot, int32_t row, float weight) {
    using namespace bbtakecoverinfantry;
    const int32_t side = int32_t(bot->getSide());
    Information* own = resolve(bot->getAIHandle());
    const IPIPhysical* ownPhysical = own ? own->getPhysical() : nullptr;
    if (!ownPhysical) {
        clearDanger(bot);
        return 0.0f;
    }
    const Vec3 at = own->getPosition();
    // Selects which of a danger's strength values applies, so the same enemy can weigh differently
    // for different kinds of bot.
    const int32_t type = ownPhysical->getStrengthType();
    Information* ownInterior = resolve(interiorHandle(*own, side));
    const float time = now();

    float sum[c_sectors] = {}, strongest[c_sectors] = {};
    Representative representative[c_sectors];
    float total = 0.0f;

    const BehaviourRecord* record = bot->getBehaviourRecord();
    const float orderWeight = record ? record->m_orderWeight : 1.0f;
    const bool ordered = bot->isOrderBehaviour(getId()) && bot->ordersEnabled();
    const std::vector<uint32_t>& targets = bot->getOrderTargets(getId());
    // Counts order boosts over all contacts and their parts. Once it reaches the number of order
    // targets, term below grants no more.
    size_t boosts = 0;
    auto add = [&](const Vec3& from, float value, const Representative& source) {
        int32_t sectors[2];
        classifyDirection(from.x - at.x, from.z - at.z, sectors);
        // A value enters the total once but two sector sums: 4 from offset (3, 1) adds 4 to
        // sectors 2 and 4 and 4 to the total.
        total += value;
        for (const int32_t s : sectors) {
            sum[s] += value;
            // Strictly greater, so the earlier source wins a tie and a value of 0 never represents
            // a sector.
            if (value > strongest[s]) {
                strongest[s] = value;
                representative[s] = source;
            }
        }
    };

    for (const FireEventRef& held : bot->getFireEvents()) {
        const AIFireEvent* event = held.event;
        if (!event) continue;
        const float age = time - event->m_time;
        // Two fades multiply: the event's own decay and a straight line to 0 at c_fireEventLife. A
        // value of 8 with decay rate 2 at age 1.5 gives 8 / 4 × 0.5 = 1. The clamp holds the line
        // at 0 for older events, and a negative strength type reads entry 0.
        float value = event->getValue(uint32_t(std::max(type, 0))) / (1.0f + age * event->m_decayRate) *
                      std::clamp(1.0f - age / c_fireEventLife, 0.0f, 1.0f);
        if (event->m_flag) value *= 2.0f;
        add(event->m_start, value, Representative{true, true, event, c_noHandle});
    }

    for (const PerceptionRecord& perceived : bot->getPerceptions()) {
        Information* seen = resolve(perceived.handle);
        if (!seen || seen->getSide() == side || !seen->getUnit()) continue;
        const Vec3 there = seen->getPosition();
        // The floor bounds the quotient: an enemy on the bot's own spot counts as one 2 m away.
        const float dist = std::max(orn2::length(orn2::sub(at, there)), c_leastDistance);
        float value = seen->getCertainty() * battleStrength(*seen->getUnit(), type) / dist;
        if (!withinReach(*seen, dist, value)) continue;
        add(there, value, Representative{true, false, nullptr, perceived.handle});
    }

    for (const MemoryEntry* contact : bot->getEnemyEntries()) {
        const uint32_t handle = contact ? contact->handle : c_noHandle;
        Information* enemy = resolve(handle);
        if (!enemy || enemy->getSide() == side) continue;
        const IPIUnit* unit = enemy->getUnit();
        if (!unit || !unit->getSource().isVehicleTaken()) continue;
        const Vec3 there = enemy->getPosition();
        const float dist = std::max(orn2::length(orn2::sub(at, there)), c_leastDistance);
        float strength = 0.0f;
        // Rates the contact itself and then each of its parts, all at the contact's distance.
        // Squaring lets strong enemies dominate: at 8 m a strength of 4 gives 2, a strength of 2
        // only 0.5.
        auto term = [&](const Information& known, uint32_t knownHandle) {
            const IPIUnit* part = known.getUnit();
            if (!part) return;
            const float s = battleStrength(*part, type);
            float value = s * s / dist;
            if (ordered && boosts < targets.size() &&
                std::find(targets.begin(), targets.end(), knownHandle) != targets.end()) {
                ++boosts;
                value *= orderWeight;
            }
            strength += value;
        };
        term(*enemy, handle);
        AIObject* object = enemy->getObject();
        // The cursor that getFirstPart and getNextPart share; the walk ends when they return null.
        int32_t walk = -1;
        for (AIObject* part = object ? object->getFirstPart(walk) : nullptr; part; part = object->getNextPart(walk)) {
            const uint32_t partHandle = part->getInformationHandle(side);
            Information* known = resolve(partHandle);
            if (!known) break;
            term(*known, partHandle);
        }
        // At 15 s out of sight the factor is 0.5 + 0.5 × 0.5 = 0.75; from 30 s on it stays at 0.5,
        // so a lost contact is never forgotten here.
        if (contact->lost)
            strength *= 0.5f + 0.5f * (1.0f - std::min(time - contact->lostTime, c_lostSightFade) / c_lostSightFade);
        // The contact's own armament decides the reach for the whole sum, its parts included.
        if (!withinReach(*enemy, dist, strength)) continue;
        if (bot->isOrderTarget(handle, this)) {
            ++boosts;
            strength *= orderWeight;
        }
        add(there, strength, Representative{true, false, nullptr, handle});
    }

    // Written as a negation so that a total that is not a number also takes the fallback.
    if (!(total > 0.0f)) return areaFallback(bot, row, *own);

    int32_t chosen = 0;
    for (int32_t s = 1; s < c_sectors; ++s)
        if (sum[s] > sum[chosen]) chosen = s;
    const Representative& danger = representative[chosen];
    if (!danger.set) {
        clearDanger(bot);
        return 0.0f;
    }
    const FireDanger fireCandidate(danger.event);
    const InfoDanger infoCandidate(danger.handle);
    const DangerObject& candidate = danger.fire ? static_cast<const DangerObject&>(fireCandidate) : infoCandidate;
    // Must be worked out before the cells are written: m_current may point into the very cell that
    // is about to change, and would then be compared with itself. A bot without a danger counts as
    // unchanged, so its first danger is acted on at once.
    const bool same = !m_current[row] || m_current[row]->isSameDanger(candidate);
    if (danger.fire) {
        m_fireDangers[row].setEvent(danger.event);
        m_current[row] = &m_fireDangers[row];
    } else {
        m_infoDangers[size_t(row)].setHandle(danger.handle);
        m_current[row] = &m_infoDangers[size_t(row)];
    }

    Information* dangerInformation = danger.fire ? nullptr : resolve(danger.handle);
    // The building the danger is in, which findCover must not offer as cover.
    Information* dangerInterior = dangerInformation ? resolve(interiorHandle(*dangerInformation, side)) : nullptr;
    Vec3 dangerAt;
    if (!m_current[row]->getPosition(dangerAt)) {
        clearDanger(bot);
        return 0.0f;
    }

    int32_t cover = -1;
    Vec3 coverAt;
    // Without cover the goal is the bot's own position and the handle stays -1.
    if (!findCover(bot, dangerAt, dangerInterior, false, cover, coverAt, false)) coverAt = at;
    // An order that names no targets raises the whole total; one with targets has already raised
    // single contributions above.
    if (ordered && targets.empty()) total *= orderWeight;

    // The slot still holds the previous cover here, so this must come before setTargetSlot.
    const bool decide = same || cover == -1 || cover != getTargetSlot(bot);
    setFlag(row, decide);
    setTargetSlot(row, cover);

    // Only a danger known by handle is tested for sight; a fire event skips this. Both end objects
    // are excluded so that they do not block the line between themselves. By now the flag, slot
    // and danger are already the new ones, and only the urgency drops to 0.
    if (dangerInformation && aiEnvironment) {
        m_exclude.assign({own->getObject(), dangerInformation->getObject()});
        if (aiEnvironment->isLineBlocked(at, dangerInformation->getPosition(), m_exclude,
                                         bot->getLodLevel() != BLLFull, 1.0f, 1)) {
            setUrgency(row, 0.0f);
            return 0.0f;
        }
    }
    if (!decide) return getUrgency(bot);

    // A fire event is passed on as a fixed point, other dangers by handle. A cover of -1 arrives
    // as 0xFFFFFFFF.
    if (danger.fire) m_cover->setCoverPosition(bot, dangerAt, coverAt, uint32_t(cover));
    else m_cover->setCoverObject(bot, danger.handle, coverAt, uint32_t(cover));
    // The limits keep the second curve's argument between 0.02 and 1: a danger at 50 m gives 0.5,
    // and anything from 100 m on gives 1.
    const float dist = std::clamp(orn2::length(orn2::sub(dangerAt, at)), c_leastDistance, c_farthestDanger);
    const float level = aiRadio ? aiRadio->getMessageLevel(RMLocalTakeCover, uint32_t(row)) : 0.0f;
    // With both curves at 0.8, weight 1 and a radio level of 0.5 this is 0.64 × 1.5 = 0.96, and
    // 0.48 inside a building.
    float urgency = fastRiseCurve(total) * fastRiseCurve(0.01f * dist) * weight * (1.0f + level);
    if (ownInterior) urgency *= 0.5f;
    setUrgency(row, urgency);
    return urgency;
}

float BBTakeCoverInfantry::areaFallback(Bot* bot, int32_t row, const Information& own) {
    using namespace bbtakecoverinfantry;
    const AIMain* main = AIMain::getInstance();
    Vec2 area;
    if (!main || !main->isSaiEnabled() || !getContestedAreaPosition(bot, area)) {
        clearDanger(bot);
        return 0.0f;
    }
    // The area's position is flat, its y being the world's z, so the height comes from the
    // environment.
    const float ground = vdEnvironment ? vdEnvironment->getHeight(area.x, area.y) : 0.0f;
    const Vec3 reference(area.x, ground, area.y);
    int32_t cover = -1;
    Vec3 coverAt;
    if (!findCover(bot, reference, nullptr, true, cover, coverAt, true)) {
        clearDanger(bot);
        return 0.0f;
    }
    // Already inside that cover.
    if (uint32_t(cover) == interiorHandle(own, int32_t(bot->getSide()))) {
        setUrgency(row, 0.0f);
        return 0.0f;
    }
    // Raised when the bot comes from a real danger or the cover changes. m_current and the slot
    // are overwritten next, so both must be read first.
    setFlag(row, m_current[row] != nullptr || cover != getTargetSlot(bot));
    m_current[row] = nullptr;
    setTargetSlot(row, cover);
    m_cover->setCoverPosition(bot, reference, coverAt, uint32_t(cover));
    setUrgency(row, c_areaUrgency);
    return c_areaUrgency;
}

bool BBTakeCoverInfantry::getContestedAreaPosition(Bot* bot, Vec2& out) {
    const AIMain* main = AIMain::getInstance();
    const int32_t side = int32_t(bot->getSide());
    const SAI* sai = main ? main->getSAI(side) : nullptr;
    if (!sai || !aiStrategicObjectManager) return false;
    const AIStrategicObject* object = aiStrategicObjectManager->getObject(sai->getBotArea(int32_t(bot->getBotIndex())));
    // This check of the kind is what makes the cast below valid.
    if (!object || object->getStrategicObjectKind() != AIStrategicObject::c_kindArea) return false;
    const auto& area = static_cast<const AIStrategicArea&>(*object);
    auto contested = [](StatusMap::Status status) {
        return status == StatusMap::Hostile || status == StatusMap::Neutral;
    };
    const StatusMap::Status status = area.getStatus(side);
    bool found = contested(status);
    // Neighbours matter only to an area the side owns; a hostile or neutral area has already
    // qualified by itself. When nothing qualifies, out is left untouched.
    if (status == StatusMap::Owned)
        for (const AIStrategicArea* neighbour : area.getNeighbours())
            if (neighbour && contested(neighbour->getStatus(side))) found = true;
    if (found) out = area.getPosition(side);
    return found;
}

bool BBTakeCoverInfantry::findCover(Bot* bot, const Vec3& reference, Information* excluded, bool skipAngleTest,
                                    int32_t& coverHandle, Vec3& coverPosition, bool areaTest) {
    using namespace bbtakecoverinfantry;
    coverHandle = -1;
    // Starting at 0 with a strict comparison below means that a candidate must score above 0 to be
    // chosen.
    float best = 0.0f;
    Information* own = resolve(bot->getAIHandle());
    const IPIPhysical* ownPhysical = own ? own->getPhysical() : nullptr;
    const IPIMobile* ownMobile = own ? own->getMobile() : nullptr;
    if (!ownPhysical || !ownMobile || !aiEnvironment || !aiPathfinding) return false;
    const Vec3 at = own->getPosition();
    float ownWidth, ownHeight;
    coverExtents(*ownPhysical, ownWidth, ownHeight);
    ownWidth = std::max(ownWidth, c_leastMeasure);
    ownHeight = std::max(ownHeight, c_leastMeasure);
    const int32_t searchType = ownMobile->getSource().getTemplate().m_vehicleNumber;
    const int32_t side = int32_t(bot->getSide());

    // Stays null outside area mode or without an assigned area, and then no candidate is judged by
    // its place.
    const AIStrategicArea* area = nullptr;
    if (areaTest) {
        const AIMain* main = AIMain::getInstance();
        const SAI* sai = main ? main->getSAI(side) : nullptr;
        const AIStrategicObject* object =
            sai && aiStrategicObjectManager
                ? aiStrategicObjectManager->getObject(sai->getAssignedObjectId(int32_t(bot->getBotIndex())))
                : nullptr;
        if (object && object->getStrategicObjectKind() == AIStrategicObject::c_kindArea)
            area = static_cast<const AIStrategicArea*>(object);
    }
    const BehaviourRecord* record = bot->getBehaviourRecord();
    const float orderWeight = record ? record->m_orderWeight : 1.0f;

    // The list is shared by all bots of this behaviour, so it is emptied before each query.
    m_candidates.clear();
    aiEnvironment->findCoverCandidates(bot, m_candidates, reference);
    const Vec3 toReference = orn2::sub(reference, at);
    const float referenceDistance = orn2::length(toReference);
    for (const uint32_t handle : m_candidates) {
        Information* candidate = resolve(handle);
        if (!candidate || (candidate->getPlugInMask() & c_coverMask) != c_coverMask) continue;
        const IPIPhysical* physical = candidate->getPhysical();
        const auto* cover = static_cast<const IPICover*>(candidate->getPlugIn(InformationPlugInType::Cover));
        if (!physical || !cover) continue;
        if (excluded && excluded->getObject() == candidate->getObject()) continue;
        const Vec3 place = candidate->getPosition();
        const Vec3 toCandidate = orn2::sub(place, at);
        const float candidateDistance = orn2::length(toCandidate);
        // Within 60 degrees of the danger as the bot sees it; a candidate where the bot stands has no direction.
        if (!skipAngleTest && orn2::dot(toReference, toCandidate) / std::max(candidateDistance, c_leastMeasure) >
                                  0.5f * referenceDistance)
            continue;

        const AIObjectCover& data = cover->getSource();
        const orn2::Mat4& frame = candidate->getTransform();
        const uint32_t entrances = data.getPortalCount();
        bool entered = false;
        Vec2 free;
        for (uint32_t k = 0; k < entrances && !entered; ++k) {
            const Vec3 door = orn2::transformPoint(data.getCoverPoint(k), frame);
            const Vec3 inward = orn2::rotateVector(data.getCoverPointVector(k), frame);
            // The cover point's vector points inwards; reversed and flattened it leads away from
            // the door along the ground.
            const Vec3 out = coverNormalised(Vec3(-inward.x, 0.0f, -inward.z), c_entranceLimit);
            entered = aiPathfinding->findValidOnLine(
                searchType, Vec2(door.x + c_entranceNear * out.x, door.z + c_entranceNear * out.z),
                Vec2(door.x + c_entranceFar * out.x, door.z + c_entranceFar * out.z), free);
        }
        // A building with no reachable entrance is treated like solid cover. With a radius of 4,
        // the search runs from 3 to 8 beyond the centre, on the side away from the reference.
        if (!entered) {
            const Vec3 away = coverNormalised(orn2::sub(place, reference), c_behindLimit);
            const float r = physical->getRadius();
            const Vec3 nearPoint = orn2::add(place, orn2::scale(away, c_behindNear * r));
            const Vec3 farPoint = orn2::add(place, orn2::scale(away, c_behindFar * r));
            if (!aiPathfinding->findValidOnLine(searchType, Vec2(nearPoint.x, nearPoint.z),
                                                Vec2(farPoint.x, farPoint.z), free))
                continue;
        }

        // An entered building gets its entrances plus 1, so at least 2, while anything else stays
        // within 0 to 1. Width counts fully from 5 times the bot's own and height from twice. An
        // object twice as wide and equally high gets 0.25 × 0.4 + 0.75 × 0.5 = 0.475.
        float size = float(entrances) + 1.0f;
        if (!entered) {
            float width, height;
            coverExtents(*physical, width, height);
            size = 0.25f * std::clamp(0.2f * width / ownWidth, 0.0f, 1.0f) +
                   0.75f * std::clamp(0.5f * height / ownHeight, 0.0f, 1.0f);
        }
        float inArea = 1.0f;
        if (area && !entered) {
            const Vec2& corner = area->getTopLeftCorner();
            // The area's position serves as its centre, so mirroring one corner through it gives
            // the other.
            const Vec2 opposite = mirrorPoint(corner, area->getPosition(side));
            const float* box = physical->getBoundingBox();
            orn2::OrientedBox footprint;
            footprint.setFromMinMax(Vec3(box[0], box[1], box[2]), Vec3(box[3], box[4], box[5]));
            footprint.transform(frame);
            // The turned box is reduced to its axis-aligned bounds, so the overlap test can accept
            // an object slightly outside the area.
            const Vec3 low = footprint.getMin(), high = footprint.getMax();
            if (!intersectRectangles(corner, opposite, Vec2(low.x, low.z), Vec2(high.x, high.z))) inArea = 0.0f;
        }
        // A size of 0.475 with cover value 2 at distance 10 scores 0.095; an inArea of 0 makes the
        // score 0, which can never win.
        float score =
            size * data.getTemplate().m_coverValue / std::max(candidateDistance, c_leastMeasure) * inArea;
        if (std::isnan(score)) continue;
        if (bot->isOrderTarget(handle, this)) score *= orderWeight;
        if (score > best) {
            best = score;
            // -1 stands for no cover, so a handle is stored in signed form and turned back by the
            // callers.
            coverHandle = int32_t(handle);
            coverPosition = Vec3(free.x, 0.0f, free.y);
        }
    }
    return coverHandle != -1;
}

}  // namespace kesk::vd::ai
