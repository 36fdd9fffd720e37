/*
 * Keeps a weapon's projectiles as a ring of object ids and hands them out in turn. sizeFor works
 * out how many a weapon needs, hold fills the ring, and takeNext gives out the entry at m_next and
 * moves on. No pointer is kept between calls: takeNext, lastTaken and held pass each id through
 * lookUp, and the first and last of these drop ids that no longer resolve. Whoever erases an id
 * must keep m_next on the same following entry.
 */
#include "Engine/World/Weapons/ProjectileReserve.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/LogMessage.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/Weapons/FireArmsTemplate.h"
#include "Engine/World/Weapons/ProjectileTemplate.h"

namespace kesk::orn2::world {

namespace projectilereservecpp {

// Placed packs keep two magazines' worth lying about.
bool isPlacedPack(const FireArmsTemplate& weapon) {
    return weapon.getName() == "ExpPack" || weapon.getName() == "Landmine";
}

}  // namespace projectilereservecpp

using namespace projectilereservecpp;

int32_t ProjectileReserve::sizeFor(const FireArmsTemplate& weapon, const ProjectileTemplate& projectile) {
    if (weapon.m_magType == 2) return 1;
    int64_t m = 0;
    if (isPlacedPack(weapon)) {
        m = static_cast<int64_t>(weapon.m_magSize) * 2;
    } else {
        const RandomDistribution& life = projectile.m_timeToLive;
        float flight = 0.0f;
        if (life.type == CRD_NONE)
            flight = life.a;
        else if (life.type == CRD_UNIFORM)
            flight = life.b;
        else
            return -1;
        // With 10 rounds, a reload time of 2 and a flight of 3, shots is 15, m becomes 16 and the
        // result 17, unless the magazines hold fewer rounds. The zero test avoids a division by
        // zero.
        const float shots = weapon.m_reloadTime != 0.0f ? weapon.m_roundOfFire / weapon.m_reloadTime * flight : 0.0f;
        // A rate or flight beyond any count is bounded by the rounds below, or by one; never a wild cast.
        m = std::isfinite(shots) && shots < 1.0e6f ? static_cast<int64_t>(shots + 1.0f) : 1000000;
        const int64_t rounds = static_cast<int64_t>(weapon.m_magSize) * weapon.m_numOfMag;
        // A negative product sets no limit, while zero rounds cut m to 0 and give a result of 1.
        if (rounds >= 0) m = std::min(m, rounds);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(m + 1, 0, 1000001));
}

void ProjectileReserve::hold(const std::vector<IObject*>& objects, int32_t count) {
    m_ids.clear();
    for (IObject* object : objects) {
        // Counting the kept ids rather than the loop steps means that a null object uses up no
        // place.
        if (static_cast<int32_t>(m_ids.size()) >= count) break;
        if (object) m_ids.push_back(object->m_id);
    }
    m_count = count;
    m_next = 0;
    m_hasTaken = false;
}

IObject* ProjectileReserve::lookUp(ObjectId id) {
    if (!objectManager) return nullptr;
    ObjectMap& all = objectManager->getAllObjects();
    auto found = all.find(id);
    // An object still in the map but already killed counts as gone.
    if (found == all.end() || !found->second || found->second->isKilled()) return nullptr;
    return found->second;
}

IObject* ProjectileReserve::takeNext() {
    while (!m_ids.empty()) {
        if (m_next >= static_cast<int32_t>(m_ids.size())) m_next = 0;
        const ObjectId id = m_ids[static_cast<size_t>(m_next)];
        IObject* object = lookUp(id);
        if (!object) {
            // m_next stays put because the erase moves the following entry into its place. Each
            // pass either returns or shortens the ring, so the loop ends.
            m_ids.erase(m_ids.begin() + m_next);
            continue;
        }
        m_lastTaken = id;
        m_hasTaken = true;
        m_next = m_next + 1 >= static_cast<int32_t>(m_ids.size()) ? 0 : m_next + 1;
        return object;
    }
    m_next = 0;
    return nullptr;
}

IObject* ProjectileReserve::lastTaken() { return m_hasTaken ? lookUp(m_lastTaken) : nullptr; }

std::vector<IObject*> ProjectileReserve::held() {
    std::vector<IObject*> objects;
    for (size_t i = 0; i < m_ids.size();) {
        if (IObject* object = lookUp(m_ids[i])) {
            objects.push_back(object);
            ++i;
        } else {
            m_ids.erase(m_ids.begin() + static_cast<std::ptrdiff_t>(i));
            // With ids 7, 8, 9 and m_next at 2, losing 7 moves 9 to index 1, and m_next must
            // follow it.
            if (m_next > static_cast<int32_t>(i)) --m_next;
        }
    }
    if (m_next >= static_cast<int32_t>(m_ids.size())) m_next = 0;
    return objects;
}

void ProjectileReserve::clear() {
    m_ids.clear();
    m_count = 0;
    m_next = 0;
    m_hasTaken = false;
}

}  // namespace kesk::orn2::world
