#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/Vec3.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"

namespace kesk::orn2::world {

// The soldier as the game server's rules reach it: spawning, entering and leaving, deaths, hits, blasts and kit
// changes. The game never tests a template class to reach a soldier; it asks `gameSoldierOf`. Each operation keeps
// a neutral answer here until the soldier class gives its own, so the rules that call it skip their step while no
// soldier exists.
class IGameSoldier {
public:
    // 0 standing, 1 crouching, 2 lying.
    virtual int32_t getStance() { return 0; }
    // Where its eye sits in its own frame in a stance (0 standing, 1 crouching, 2 lying), as its template says.
    virtual Vec3 getPoseCameraPos(int32_t /*stance*/) const { return Vec3(); }
    virtual void setParachute(bool /*open*/) {}
    virtual void setFirstPerson(bool /*on*/) {}
    // The kit part the soldier holds connected (a placed or carried part), -1 for none, and letting go of it.
    virtual int32_t getConnectedKitPartId() { return -1; }
    virtual void releaseConnectedKitPart() {}
    // The smallest collision-damage factor of the templates of its attached parts; 1.0 without parts.
    virtual float getCollisionDamageFactor() { return 1.0f; }
    // Notes the round time now as the soldier's last blast push.
    virtual void setExplosionTime() {}
    // A projectile of that team hit the soldier (unless its template suppresses the notice).
    virtual void onFriendlyProjectileHit(int32_t /*team*/) {}
    // False while the soldier is busy; with a hand fire arm held, only when that weapon is ready.
    virtual bool isReadyForAction() { return true; }
    // The id of the kit object it carries; -1 for none.
    virtual int32_t getKitObjectId() { return -1; }
    // The item slot in the hands; -1 for none.
    virtual int32_t getActiveItemSlot() { return -1; }
    // After a kit change: the item selection is made again from the new kit.
    virtual void refreshItemSelection() {}
    // Shows hand sign `sign` (0 to 6) and queues the characters of `text` ("Debug.speak").
    virtual void playHandSign(int32_t /*sign*/, const std::string& /*text*/) {}

protected:
    ~IGameSoldier() = default;
};

// The object as a soldier, null when it is none: its template is a soldier template and it answers the rules.
inline IGameSoldier* gameSoldierOf(IObject* object) {
    if (!object || !object->m_template || object->m_template->getClassId() != CID_VDSoldierTemplate) return nullptr;
    return dynamic_cast<IGameSoldier*>(object);
}

}  // namespace kesk::orn2::world
