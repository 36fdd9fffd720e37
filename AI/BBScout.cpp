/*
 * Decides which of eight directions a bot should look in and how strongly it bids for that look. A
 * full update starts each sector's danger from its age, then adds fire events, remembered enemies
 * and recent shooters; the highest sector wins, and its strongest source gives the direction
 * handed to the plan generator. Drive, look timer, update time and chosen sector persist per bot
 * row, while the source objects and shooter lists are scratch space shared by all rows. A light
 * update only keeps or drops the previous bid.
 */
#include "AI/BBScout.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIFireEvent.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIRadio.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPScout.h"
#include "AI/BotBehaviourManager.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/ResponseCurve.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/RandomGenerator.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace bbscout {
namespace {

constexpr int32_t c_sectors = BBScout::c_sectorCount;
constexpr float c_diagonal = 0.7071f;
constexpr float c_watchFactor = 0.01f;
constexpr float c_coverWatchFactor = 0.005f;
constexpr float c_leastFireValue = 0.1f;
constexpr float c_unseenShooterFactor = 10.0f;
constexpr float c_plainEmphasis = 0.75f;
constexpr float c_spreadAngle = 0.3926991f;
// Sector ages are kept in a different order from the sectors here: 1 and 2 change places, as do 5
// and 6. Sector 1, along -z, therefore uses age 2.
constexpr uint32_t c_lookTimeIndex[c_sectors] = {0, 2, 1, 3, 4, 6, 5, 7};
// The axis of each sector, and the base vector a random look in it starts from (turned a quarter by the up axis).
const Vec3 c_axes[c_sectors] = {{0, 0, 1},           {0, 0, -1},          {1, 0, 0},
                                {-1, 0, 0},          {0.7071f, 0, 0.7071f}, {-0.7071f, 0, -0.7071f},
                                {0.7071f, 0, -0.7071f}, {-0.7071f, 0, 0.7071f}};
const Vec3 c_bases[c_sectors] = {{-1, 0, 0},           {1, 0, 0},          {0, 0, 1},
                                 {0, 0, -1},           {-0.7071f, 0, 0.7071f}, {0.7071f, 0, -0.7071f},
                                 {0.7071f, 0, 0.7071f}, {-0.7071f, 0, -0.7071f}};
// Check your six, then the spotted messages; 18 has no console name.
constexpr uint32_t c_radioMessages[] = {RMLocalCheckYourSix, RMArmorSpotted, RMInfantrySpotted, RMUnitSpotted, 18,
                                       RMSubmarineSpotted,  RMAirplaneSpotted, RMScoutSpotted};

float now() { return aiTimer ? aiTimer->getTime() : 0.0f; }

// A vector without length gives the default vector instead of a division by zero.
Vec3 unit(const Vec3& v) {
    const float size = orn2::length(v);
    return size > 0.0f ? orn2::scale(v, 1.0f / size) : Vec3();
}

// Makes at least one cell even for a capacity of 0; a failed allocation gives null.
template <typename T>
std::unique_ptr<T[]> cells(uint32_t capacity, T value) {
    const uint32_t count = std::max<uint32_t>(capacity, 1);
    std::unique_ptr<T[]> made(new (std::nothrow) T[count]);
    if (!made) {
        VD_LOG_FATAL << "AI::Allocation failed";
        return made;
    }
    std::fill_n(made.get(), count, value);
    return made;
}

// Null unless the bot's knowledge lists control info and its object is there, so the result is
// tested before each use.
AIObjectControlInfo* controlOf(const Information& own) {
    if (!own.getPlugIn(InformationPlugInType::ControlInfo)) return nullptr;
    AIObject* object = own.getObject();
    return object ? static_cast<AIObjectControlInfo*>(object->getPlugIn(AIObjectPlugInType::ControlInfo)) : nullptr;
}

}  // namespace
}  // namespace bbscout

BBScout::BBScout(uint8_t id, uint8_t group, BBPScout* generator, const std::list<unsigned char>& kinds,
                 UrgeCurve* curve, const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers),
      m_scout(generator),
      m_ownedGenerator(generator),
      m_dummyHandles(bbscout::cells<uint32_t>(getCapacity(), 0)),
      m_drive(bbscout::cells(getCapacity(), c_initialDrive)),
      m_lastUpdate(bbscout::cells(getCapacity(), 0.0f)),
      m_lookTimer(bbscout::cells(getCapacity(), 0.0f)),
      m_lookDirection(bbscout::cells<int32_t>(getCapacity(), -1)) {
    setKinds(kinds);
    const uint32_t rows = std::max<uint32_t>(getCapacity(), 1);
    m_dummies.reset(new (std::nothrow) std::unique_ptr<InformationDummy>[rows]);
    if (!m_dummies) {
        VD_LOG_FATAL << "AI::Allocation failed";
        return;
    }
    for (uint32_t row = 0; row < getCapacity(); ++row) {
        m_dummies[row].reset(new InformationDummy(Vec3()));
        if (!m_dummies[row]) {
            VD_LOG_FATAL << "AI::Allocation failed";
            return;
        }
        // A handle of 0 marks a row without one; updateUrge checks for it before moving the dummy.
        m_dummyHandles[row] = aiHandleTable ? aiHandleTable->allocate(m_dummies[row].get()) : 0;
    }
}

BBScout::~BBScout() {
    // Without the array no handle was ever allocated, so there is nothing to release.
    if (!m_dummies) return;
    for (uint32_t row = 0; row < getCapacity(); ++row) {
        // Only while the handle is still the dummy's: a table made anew since may have given it to another.
        if (aiHandleTable && m_dummies[row] && aiHandleTable->resolve(m_dummyHandles[row]) == m_dummies[row].get())
            aiHandleTable->release(m_dummyHandles[row]);
    }
}

BotBehaviour* BBScout::build(const BBArguments& arguments) {
    return buildWithGenerator<BBScout, BBPScout>(arguments,
                                                 "A scout behaviour needs a scout plan generator: built without one");
}

float BBScout::getDrive(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? 0.0f : m_drive[row];
}

float BBScout::getLookTimer(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? 0.0f : m_lookTimer[row];
}

// -1 stands both for a bot beyond the rows and for one with no sector chosen.
int32_t BBScout::getLookDirection(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? -1 : m_lookDirection[row];
}

uint32_t BBScout::getDummyHandle(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? 0 : m_dummyHandles[row];
}

// The signs of x+z and x-z cut the plane along its diagonals into sectors 0 to 3; the signs of x
// and z alone give 4 to 7. An offset of dx 3, dz 1 makes both sums positive and lands in 2 and 4.
// A zero offset passes every test and lands there too.
void BBScout::classifyDirection(float dx, float dz, int32_t out[2]) {
    const bool c = bbscout::c_diagonal * dx + bbscout::c_diagonal * dz >= 0.0f;
    const bool e = bbscout::c_diagonal * dx - bbscout::c_diagonal * dz >= 0.0f;
    out[0] = c ? (e ? 2 : 0) : (e ? 1 : 3);
    out[1] = dz >= 0.0f ? (dx >= 0.0f ? 4 : 7) : (dx >= 0.0f ? 6 : 5);
}

// 0.9063 is the cosine of 25 degrees while neighbouring axes are 45 apart, so the cones overlap
// and the lower index wins: 23 degrees from +z towards +x gives 0, not 4. A direction with no
// horizontal part gives -1.
int32_t BBScout::sectorOfDirection(const Vec3& direction) {
    const Vec3 flat = bbscout::unit(Vec3(direction.x, 0.0f, direction.z));
    for (int32_t k = 0; k < c_sectorCount; ++k)
        if (orn2::dot(flat, bbscout::unit(bbscout::c_axes[k])) >= 0.9063f) return k;
    return -1;
}

// An invalid sector falls back to 0, which is also the true index of sector 0.
uint32_t BBScout::lookTimeIndex(int32_t sector) {
    return sector >= 0 && sector < c_sectorCount ? bbscout::c_lookTimeIndex[sector] : 0;
}

Vec3 BBScout::randomLookDirection(const Information& own, int32_t sector, float spread) {
    if (sector < 0 || sector >= c_sectorCount) return Vec3();
    const Vec3& b = bbscout::c_bases[sector];
    const float u = orn2::globalRandom.uniform();
    // The draw becomes an angle within spread times 22.5 degrees to either side, so a full spread
    // covers one 45 degree sector. Spread 0.5 and a draw of 1 give 11.25 degrees.
    const float a = std::clamp((2.0f * spread * u - spread) * bbscout::c_spreadAngle, -1000.0f, 1000.0f);
    const Vec3 turned(b.x * std::cos(a) - b.z * std::sin(a), 0.0f, b.z * std::cos(a) + b.x * std::sin(a));
    // The cross product brings the base onto its sector's axis: up (0,1,0) with the unturned base
    // (-1,0,0) of sector 0 gives (0,0,1).
    return orn2::cross(own.getTransform().row(1), turned);
}

float BBScout::quiet(int32_t row, bool flag) {
    setFlag(row, flag);
    setUrgency(row, 0.0f);
    return 0.0f;
}

float BBScout::updateUrge(Bot* bot, bool full, float) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!m_scout) return quiet(row, false);
    // While a request is pending the last bid stands. Once it is gone the bid drops to 0, and the
    // flag is raised only if the bid was not 0 already, so repeated light updates raise it once.
    if (!full) {
        setFlag(row, false);
        if (m_scout->isPlanRequested(bot)) return getUrgency(bot);
        return quiet(row, getUrgency(bot) != 0.0f);
    }

    Information* own = resolveInformation(bot->getAIHandle());
    if (!own) {
        // Read before the request is cleared, because the flag tells whether one was dropped.
        const bool pending = m_scout->isPlanRequested(bot);
        m_scout->clearPlanRequest(bot);
        return quiet(row, pending);
    }
    const IPIPhysical* physical = own->getPhysical();
    // The type selects a strength entry, so it is forced into the valid range; missing physical
    // knowledge counts as type 0.
    const auto type = uint32_t(std::clamp(physical ? physical->getStrengthType() : 0, 0,
                                          int32_t(c_combatStrengthTypeCount) - 1));
    const Vec3 at = own->getPosition();
    const IPIMobile* mobile = own->getMobile();
    const bool turnable = mobile && mobile->getSource().getTemplate().m_isTurnable;
    const IPIArmament* armament = own->getArmament();
    const bool seesAir = own->hasType(ITAir) || (armament && armament->isAntiAircraft());
    AIObjectControlInfo* control = bbscout::controlOf(*own);

    // This scales what a sector's age alone is worth. An age of 20 adds 0.2 normally, 0.1 during a
    // take-cover plan and 0 during a fire plan, where only actual sources count.
    float watch = bbscout::c_watchFactor;
    if (const BAPStatement* plan = bot->getCurrentPlan(); plan && plan->getType() == BAPSTInfoWrapper) {
        const int32_t kind = static_cast<const BAPInfoWrapper*>(plan)->getInfoKind();
        if (kind == BAPInfoWrapper::c_fire) watch = 0.0f;
        else if (kind == BAPInfoWrapper::c_takeCover) watch = bbscout::c_coverWatchFactor;
    }

    const float time = bbscout::now();
    // A flag still raised from the previous update restarts the timer at the time passed since
    // then; otherwise the time adds up. This has to run before the flag is set again below.
    if (getFlag(bot)) m_lookTimer[row] = time - m_lastUpdate[row];
    else m_lookTimer[row] += time - m_lastUpdate[row];
    m_lastUpdate[row] = time;

    // A reference into the bot's row, so what is written to it lasts until later updates.
    int32_t& looked = m_lookDirection[row];
    // Once a sector has been held for longer than c_lookHold it counts as watched, and its age
    // starts again.
    if (bot->isScouting() && looked != -1 && m_lookTimer[row] > c_lookHold) {
        bot->clearSectorAge(lookTimeIndex(looked));
        m_drive[row] = 0.0f;
        m_lookTimer[row] = 0.0f;
    } else {
        m_drive[row] *= bot->getScoutFactor();
    }
    // A zero factor has left the drive at 0 on either path above, so only now may it go back to 1.
    if (bot->getScoutFactor() == 0.0f) {
        bot->setScoutFactor(1.0f);
        m_lookTimer[row] = 0.0f;
    }

    float danger[c_sectorCount], strongest[c_sectorCount], emphasis[c_sectorCount];
    DangerObject* source[c_sectorCount];
    for (int32_t k = 0; k < c_sectorCount; ++k) {
        danger[k] = watch * bot->getSectorAge(lookTimeIndex(k));
        strongest[k] = 0.0f;
        emphasis[k] = bbscout::c_plainEmphasis;
        // Events of another bot's update may still be set here. A sector that keeps its emptied
        // fire source had nothing of value weighed on it, which later leads to the random look.
        m_fireSources[k].setEvent(nullptr);
        source[k] = &m_fireSources[k];
    }
    // A source counts in both its quadrant and its wedge. The strict comparison leaves the earlier
    // of two equal sources in place.
    auto weigh = [&](const Vec3& from, float value, auto&& point) {
        int32_t sectors[2];
        classifyDirection(from.x - at.x, from.z - at.z, sectors);
        for (const int32_t s : sectors) {
            danger[s] += value;
            if (value > strongest[s]) {
                strongest[s] = value;
                point(s);
            }
        }
    };
    auto atFire = [&](const AIFireEvent* event) {
        return [&, event](int32_t s) {
            m_fireSources[s].setEvent(event);
            source[s] = &m_fireSources[s];
        };
    };
    auto atInformation = [&](uint32_t handle) {
        return [&, handle](int32_t s) {
            m_infoSources[s].setHandle(handle);
            source[s] = &m_infoSources[s];
        };
    };
    // An enemy unit the bot may weigh, or null.
    auto enemyUnit = [&](uint32_t handle) -> Information* {
        Information* enemy = resolveInformation(handle);
        if (!enemy || !enemy->getUnit() || (enemy->hasType(ITAir) && !seesAir)) return nullptr;
        return enemy;
    };

    for (const FireEventRef& held : bot->getFireEvents()) {
        const AIFireEvent* event = held.event;
        if (!event) continue;
        // Fire fades with age but not below 0.1: value 2 at decay rate 1 weighs 0.5 after 3
        // seconds and 0.1 from 19 seconds on.
        const float value = std::max(bbscout::c_leastFireValue,
                                     event->getValue(type) / ((time - event->m_time) * event->m_decayRate + 1.0f));
        weigh(event->m_start, value, atFire(event));
    }
    const std::vector<MemoryEntry*>& remembered = bot->getEnemyEntries();
    for (const MemoryEntry* entry : remembered) {
        Information* enemy = entry ? enemyUnit(entry->handle) : nullptr;
        if (!enemy) continue;
        float value = enemy->getUnit()->getCombatStrength(int32_t(type));
        // A lost enemy starts from 0 and regains weight with time: half its strength after 15
        // seconds, all of it after 30, and more beyond that.
        if (entry->lost) value *= (time - entry->lostTime) / 30.0f;
        weigh(entry->worldPoint, value, atInformation(entry->handle));
    }
    // Lost enemies are weighed a second time, at the position their information holds instead of
    // the remembered point. Strength 1 at 100 m, lost for 10 seconds, adds 1 / 2 * 10 = 5. Their
    // handles are collected so that the shooter loop skips them.
    m_seenShooters.clear();
    for (const MemoryEntry* entry : remembered) {
        Information* enemy = entry && entry->lost ? enemyUnit(entry->handle) : nullptr;
        if (!enemy) continue;
        m_seenShooters.push_back(entry->handle);
        const Vec3 there = enemy->getPosition();
        const float value = enemy->getUnit()->getCombatStrength(int32_t(type)) /
                            (0.01f * orn2::distance(there, at) + 1.0f) * (time - entry->lostTime);
        weigh(there, value, atInformation(entry->handle));
    }
    m_shooters.clear();
    bot->getRecentShooters(m_shooters);
    // This loop must stay the last one that weighs: it raises the emphasis of a sector it takes
    // over and nothing lowers it again, so a source weighed afterwards could inherit it.
    for (const FireEventRef& shooter : m_shooters) {
        const AIFireEvent* event = shooter.event;
        if (!event ||
            std::find(m_seenShooters.begin(), m_seenShooters.end(), shooter.key) != m_seenShooters.end())
            continue;
        const float value = bbscout::c_unseenShooterFactor * event->getValue(type) /
                            ((time - event->m_time) * event->m_decayRate + 1.0f);
        weigh(event->m_start, value, [&](int32_t s) {
            emphasis[s] = 1.0f;
            atFire(event)(s);
        });
    }

    float total = 0.0f, most = danger[0];
    for (int32_t k = 0; k < c_sectorCount; ++k) {
        total += danger[k];
        most = std::max(most, danger[k]);
    }
    int32_t best[c_sectorCount];
    int32_t count = 0;
    bool keeps = false;
    for (int32_t k = 0; k < c_sectorCount; ++k) {
        if (danger[k] != most) continue;
        best[count++] = k;
        keeps = keeps || k == looked;
    }
    int32_t chosen = best[0];
    // On a tie the current sector is kept, so equal dangers do not turn the bot. Otherwise one is
    // drawn: with three candidates the product stays at or below 2.99, giving index 0 to 2 even
    // for a draw of 1.
    if (keeps) chosen = looked;
    else if (count > 1) chosen = best[int32_t(orn2::globalRandom.uniform() * (float(count) - 0.01f))];

    Vec3 d;
    Vec3 there;
    if (!source[chosen]->getSource()) {
        // The longer a sector went unwatched, the closer the look stays to its axis: age 0 gives
        // spread 1, age 15 gives 0.5, and the cap at 25 leaves about 0.17.
        const float age = std::clamp(bot->getSectorAge(lookTimeIndex(chosen)), 0.0f, 25.0f);
        d = randomLookDirection(*own, chosen, 1.0f - age / 30.0f);
    } else if (source[chosen]->getPosition(there)) {
        if (m_dummyHandles[row] != 0) m_dummies[row]->setPosition(there);
        d = bbscout::unit(orn2::sub(there, at));
        if (!turnable && control && !control->isValidAiming(d)) {
            const Vec3 up = own->getTransform().row(1);
            // Removes the part of d along the bot's up axis: with up (0,1,0), (0,0.6,0.8) becomes
            // (0,0,1). The levelled direction is tested again before it is used.
            d = orn2::cross(bbscout::unit(orn2::cross(up, d)), up);
        }
    }

    orn2::Mat4 camera;
    // d has almost no part along the camera's first two rows, so the view already lies on its line
    // and no look is requested. Forgetting the sector keeps the hold test from passing until one
    // is chosen again.
    if (control && control->getCameraMatrix(camera) && std::fabs(orn2::dot(camera.row(1), d)) < c_cameraBand &&
        std::fabs(orn2::dot(camera.row(0), d)) < c_cameraBand) {
        looked = -1;
        return quiet(row, true);
    }
    // Compared before the next line overwrites looked; the other way round the flag could never be
    // raised.
    setFlag(row, chosen != looked);
    looked = chosen;
    // quiet is not called here because it would overwrite the flag just set.
    if (!turnable && control && !control->isValidAiming(d)) {
        setUrgency(row, 0.0f);
        return 0.0f;
    }
    m_scout->setScoutDirection(d, bot);
    float radio = 1.0f;
    // Levels of 0, or having no radio, leave the factor at 1; levels 0.5 and 1 multiply to 1.5 * 2
    // = 3.
    for (const uint32_t message : bbscout::c_radioMessages)
        radio *= 1.0f + (aiRadio ? aiRadio->getMessageLevel(message, uint32_t(row)) : 0.0f);
    // The total covers all sectors, so each source is in it twice. Drive 1, total 4, radio 1 and
    // emphasis 0.75 give (0.2 + 0.4) * 0.75 = 0.45 before the curve.
    const float urgency = fastRiseCurve((0.2f * m_drive[row] + 0.1f * total) * radio * emphasis[chosen]);
    setUrgency(row, urgency);
    return urgency;
}

}  // namespace kesk::vd::ai
