#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

class FireArmsTemplate;
class ProjectileTemplate;

// A weapon's networked projectiles, made once by the game and reused as a ring so that a shot creates nothing.
// The ring keeps the objects by id and looks each up before it hands it out: a projectile can end with the carrier
// it stuck to or be taken out of the game by another road, and a missing one leaves the ring instead of dangling.
class ProjectileReserve {
public:
    // How many a weapon asks for: 1 for a marker weapon; else one more than a magazine pair of a placed pack, or the
    // shots of one flight time (cut to the weapon's rounds when those are limited). -1 for a time to live that is
    // neither fixed nor uniform: it gives no bound.
    static int32_t sizeFor(const FireArmsTemplate& weapon, const ProjectileTemplate& projectile);

    // The first `count` of the objects; `count` stays the reserve's count even when fewer came.
    void hold(const std::vector<IObject*>& objects, int32_t count);
    // The entry at the next index, the ring moved on; null when none is held.
    IObject* takeNext();
    // The entry last handed out, null before the first or when it has gone since.
    IObject* lastTaken();
    // The entries still in the game, in ring order; those gone are dropped.
    std::vector<IObject*> held();
    void clear();

    int32_t getCount() const { return m_count; }
    int32_t getNextIndex() const { return m_next; }
    size_t getHeldCount() const { return m_ids.size(); }

private:
    static IObject* lookUp(ObjectId id);

    std::vector<ObjectId> m_ids;
    int32_t m_count = 0;
    int32_t m_next = 0;
    ObjectId m_lastTaken = 0;
    bool m_hasTaken = false;
};

}  // namespace kesk::orn2::world
