// What a side's bot spawns as and where: a kit drawn by how well each allowed kit answers the enemies the side has
// seen, and a spawn group near the object the bot was last sent to or drawn by how much the side's objects there
// matter. Every chosen group counts one pending spawn, which weighs it down in the next draws. The three tables
// are the strategic AI's own and keep their room between calls.
#include <cmath>

#include "AI/AIPlayerRef.h"
#include "AI/AIStrategicArea.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/Bot.h"
#include "AI/IAIEnvironment.h"
#include "AI/IAISettings.h"
#include "AI/KitTemplate.h"
#include "AI/KitTemplateManager.h"
#include "AI/SAI.h"
#include "Engine/Core/RandomGenerator.h"

namespace kesk::vd::ai {

namespace saispawn {
namespace {

// Marks a table entry that may not be drawn. It can be told by its sign because computeKitWeight
// starts at 1 and adds squares.
constexpr float c_noKitWeight = -1.0f;
constexpr float c_objectDrawShare = 0.5f;
// Squared ground distance past which a group is not "near" the drawn object.
constexpr float c_nearGroupBound = 1000000000.0f;
// Every candidate group gets this share of the highest temperature on top of its weight, so that a
// cold group can still be drawn.
constexpr float c_baseShare = 0.1f;
// One free vehicle weighs this many base shares: with a highest temperature of 10 the base is 1
// and a vehicle adds 5.
constexpr float c_unitWeight = 5.0f;

float categoryWeight(size_t k) {
    const float* weights = aiSettings ? aiSettings->getCategoryWeights() : nullptr;
    return weights ? weights[k] : 1.0f;
}

// Side 1 reads the Axis flag, any other number the Allied one.
bool allowedFor(const KitTemplate& kit, int32_t side) { return side == 1 ? kit.m_allowedAxis : kit.m_allowedAllied; }

// The ground plane is x and z, so the second component of the 2D point is compared with z. The
// square is enough for comparing distances.
float squaredGroundDistance(const orn2::Vec3& at, const orn2::Vec2& to) {
    const float dx = at.x - to.x;
    const float dz = at.z - to.y;
    return dx * dx + dz * dz;
}

}  // namespace
}  // namespace saispawn

using namespace saispawn;

// Strength 2 against 3 enemies in a category of weight 1 adds 6 * 6 = 36, giving 37. The starting
// 1 keeps a kit that answers nothing seen in the draw.
float SAI::computeKitWeight(const float* enemyCounts, const int32_t* battleStrengths) {
    float weight = 1.0f;
    for (size_t k = 0; k < c_combatStrengthTypeCount; ++k) {
        const float x = float(float(battleStrengths[k]) * enemyCounts[k]) * categoryWeight(k);
        weight += x * x;
    }
    return weight;
}

// Draws in proportion to weight by walking the table. With weights 1 and 3 and a random 0.5, t
// starts at 2, falls to 1 after the first kit and to -2 at the second, which is taken.
int32_t SAI::drawKit(const float* enemyCounts, int32_t keep) {
    m_kitTable.clear();
    float total = 0.0f;
    if (kitTemplateManager)
        for (const KitTemplate* kit : kitTemplateManager->getTemplateList()) {
            if (!kit) {
                m_kitTable.push_back({c_noKitWeight, KTNumTypes});
                continue;
            }
            if (!allowedFor(*kit, m_side)) {
                m_kitTable.push_back({c_noKitWeight, kit->getType()});
                continue;
            }
            int32_t strengths[c_combatStrengthTypeCount];
            for (size_t k = 0; k < c_combatStrengthTypeCount; ++k)
                strengths[k] = kit->getBattleStrength(CombatStrengthType(k));
            const float weight = computeKitWeight(enemyCounts, strengths);
            m_kitTable.push_back({weight, kit->getType()});
            total += weight;
        }
    float t = orn2::globalRandom.uniform() * total;
    for (const KitChoice& choice : m_kitTable) {
        // Barred entries were left out of the total, so they must not use up any of t either.
        if (choice.weight < 0.0f) continue;
        t -= choice.weight;
        if (t <= 0.0f) return choice.kitType;
    }
    // Rounding can leave t just above zero after the last kit; the last allowed one is then taken.
    for (auto at = m_kitTable.rbegin(); at != m_kitTable.rend(); ++at)
        if (at->weight >= 0.0f) return at->kitType;
    // No kit the side may take: the bot keeps the one it has.
    return keep;
}

// A bot that already has a group above 0 is left as it is. False means that the side has no spawn
// group at all; the bot then gets group -1 but still its drawn kit.
bool SAI::chooseKitAndSpawnGroup(const float* enemyCounts, int32_t objectId, Bot& bot) {
    int32_t group = 0;
    int32_t kit = -1;
    bot.getSpawnGroupAndKit(&group, &kit);
    if (group > 0) return true;
    AIStrategicObject* drawn = nullptr;
    if (orn2::globalRandom.uniform() > c_objectDrawShare && aiStrategicObjectManager)
        drawn = aiStrategicObjectManager->getObject(objectId);
    const int32_t chosenKit = drawKit(enemyCounts, kit);

    IAIEnvironment* environment = aiEnvironment;
    if (environment && environment->canSideSpawnAt(m_side, group)) {
        addPendingSpawn(group);
        return true;
    }
    if (environment) environment->getSpawnGroupsOfSide(m_side, m_sideGroups);
    else m_sideGroups.clear();
    // Past this check the environment cannot be null, because a null one clears the list.
    if (m_sideGroups.empty()) {
        bot.setSpawnGroupAndKit(-1, chosenKit);
        return false;
    }
    int32_t chosen = 0;
    if (drawn) {
        const orn2::Vec2 target = drawn->getPosition(m_side);
        // The comparison is strict: a group exactly at the bound is not near, and of two equally
        // distant groups the first stays.
        float best = c_nearGroupBound;
        for (int32_t candidate : m_sideGroups) {
            if (!environment->canSideSpawnAt(m_side, candidate)) continue;
            const float distance = squaredGroundDistance(environment->getSpawnGroupPosition(candidate), target);
            if (distance < best) {
                best = distance;
                chosen = candidate;
            }
        }
        // Counted here because chooseSpawnGroup counts its own choice; doing it after both
        // branches would book that one twice.
        if (chosen != 0) addPendingSpawn(chosen);
    }
    // No usable group near the object: the side's draw decides.
    if (chosen == 0) chosen = chooseSpawnGroup();
    bot.setSpawnGroupAndKit(chosen, chosenKit);
    return true;
}

// Weighs each usable group by temperature and free vehicles, draws one and counts the pending
// spawn. Returns 0, with nothing counted, when there is no candidate.
int32_t SAI::chooseSpawnGroup() {
    IAIEnvironment* environment = aiEnvironment;
    if (!environment) return 0;
    // Refills the same table that chooseKitAndSpawnGroup walks, so this must not be called from
    // inside a loop over it.
    environment->getSpawnGroupsOfSide(m_side, m_sideGroups);
    if (m_sideGroups.empty()) return 0;
    m_spawnCandidates.clear();
    float highest = 0.0f;
    float temperatureSum = 0.0f;
    int32_t countSum = 0;
    for (int32_t group : m_sideGroups) {
        if (!environment->canSideSpawnAt(m_side, group) || !aiStrategicObjectManager) continue;
        AIStrategicObject* object =
            aiStrategicObjectManager->getMostInfluentialObject(environment->getSpawnGroupPosition(group), m_side);
        if (!object) continue;
        const float temperature = object->getTemperature(m_side);
        int32_t count = 0;
        // The kind check is what makes the cast below valid; other objects go in with a count of
        // 0.
        if (object->getStrategicObjectKind() == AIStrategicObject::c_kindArea) {
            m_freeVehicles.clear();
            static_cast<AIStrategicArea*>(object)->findFreeVehicles(m_freeVehicles, m_side);
            // Can go negative: 2 free vehicles with 3 spawns pending give -1, which then pulls the
            // group's weight down.
            count = int32_t(m_freeVehicles.size()) - getPendingSpawns(group);
            countSum += count;
        }
        m_spawnCandidates.push_back({group, temperature, count});
        temperatureSum += temperature;
        highest = std::fmax(highest, temperature);
    }
    if (m_spawnCandidates.empty()) return 0;
    const float base = highest * c_baseShare;
    float total = float(countSum) * c_unitWeight * base + temperatureSum;
    if (!(total > 0.0f)) total = 0.0f;
    // For temperatures 10 and 5 with 1 and 0 vehicles, the base is 1, the total 5 + 15 = 20 and
    // the range 22, matching the shares 16 and 6 taken off below.
    const float range = float(m_spawnCandidates.size()) * base + total;
    float t = orn2::globalRandom.uniform() * range;
    int32_t chosen = m_spawnCandidates.back().spawnGroup;
    for (const SpawnCandidate& candidate : m_spawnCandidates) {
        float weight = float(candidate.unitCount) * c_unitWeight * base + candidate.temperature;
        if (!(weight > 0.0f)) weight = 0.0f;
        t -= weight + base;
        // If no group has any warmth the range is 0, and the first candidate is taken at once.
        if (t <= 0.0f) {
            chosen = candidate.spawnGroup;
            break;
        }
    }
    addPendingSpawn(chosen);
    return chosen;
}

}  // namespace kesk::vd::ai
