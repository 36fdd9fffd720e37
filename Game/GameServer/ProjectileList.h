#pragma once
#include <list>

namespace kesk::orn2::world {
class IObject;
}

namespace kesk::vd {

// The projectiles in play, in the order they joined; the projectiles belong to the world, not to the list.
class ProjectileList {
public:
    // Adding one already listed moves it to the end, so none is listed twice.
    void add(orn2::world::IObject* projectile);
    // True when it was listed. (A camera following it would stop here, but a dedicated server has no local
    // player whose camera could follow one.)
    bool remove(orn2::world::IObject* projectile);
    const std::list<orn2::world::IObject*>& get() const { return m_projectiles; }
    void clear() { m_projectiles.clear(); }

private:
    std::list<orn2::world::IObject*> m_projectiles;
};

}  // namespace kesk::vd
