/*
 * Passes an item that changes holder through two steps: a flag or kit moved by a player is
 * announced first, then the game's base handling runs for any item. Kit replacement builds on
 * this: findKitTemplate yields a template, makeKit an object or null, and changeKit gives that
 * object to the server's pick-up before the old kit is destroyed. The old kit is found through the
 * id its soldier holds, so it must be looked up while that soldier still exists and names it. Flag
 * drops run from dropFlagsInPlay through dropCarriedFlag to the server's drop.
 */
#include "Game/GameServer/PickupRules.h"

#include <map>
#include <string>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IItemContainerObject.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/ObjectFlagPredicator.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PlayEventLog.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace pickuprules {
namespace {

// Null objects and objects without a template give false, so callers pass unchecked items, and
// after true `m_template` can be dereferenced.
bool isOfClass(world::IObject* object, uint32_t classId) {
    return object && object->m_template && object->m_template->getClassId() == classId;
}

// The event holds the player id in eight bits: 255 is the highest that survives, and 256 would
// arrive as 0.
FlagHolderEvent flagHolder(bool pickedUp, const world::IPlayer& player) {
    FlagHolderEvent event;
    event.m_pickedUp = pickedUp;
    event.m_playerId = static_cast<uint8_t>(player.getId());
    return event;
}

// The id does not tell whether the object collides, so both sets are searched, the colliding one
// first. A negative id means no object.
world::IObject* objectById(int32_t id) {
    if (id < 0 || !world::objectManager) return nullptr;
    const auto objectId = static_cast<world::ObjectId>(id);
    world::IObject* found = world::objectManager->getCollidingObjectById(objectId);
    return found ? found : world::objectManager->getNonCollidingObjectById(objectId);
}

}  // namespace
}  // namespace pickuprules

void PickupRules::handlePickup(world::IObject* item, world::IPlayer* player, world::IObject* carrier) {
    if (player && pickuprules::isOfClass(item, world::CID_FlagTemplate)) {
        if (const VDPlayer* held = toVDPlayer(player)) PlayEventLog(m_server.getOwner()).pickedUpFlag(*held);
        m_server.sendEventToClients(pickuprules::flagHolder(true, *player), true);
    } else if (player && pickuprules::isOfClass(item, world::CID_KitTemplate)) {
        HandlePickupEvent event;
        event.m_playerId = static_cast<uint8_t>(player->getId());
        event.m_itemNetworkId = world::networkIdOf(item);
        if (const VDPlayer* held = toVDPlayer(player))
            PlayEventLog(m_server.getOwner()).pickedUpKit(*held, item->m_template->getName());
        // A kit with no network id is nothing a client could name.
        if (event.m_itemNetworkId != 0) m_server.sendEventToClients(event, true);
    }
    // The qualified name calls the base version directly, without virtual dispatch. It is outside
    // the branches so that items of other classes, and items moved without a player, are still
    // attached.
    m_server.Game::handlePickup(item, player, carrier);
}

void PickupRules::handleDrop(world::IObject* item, world::IPlayer* player, world::IObject* carrier) {
    if (player && pickuprules::isOfClass(item, world::CID_FlagTemplate))
        m_server.sendEventToClients(pickuprules::flagHolder(false, *player), true);
    m_server.Game::handleDrop(item, player, carrier);
    // Steering is cleared for an item dropped without a player too; -1 stands for nobody. Items
    // that have no networkable object are passed over.
    if (world::NetworkableObjectBase* steered = world::networkableObjectOf(item)) steered->setControllingPlayer(-1);
}

world::IObject* PickupRules::findNearestKit(const Vec3& position, float radius) {
    if (!world::objectManager) return nullptr;
    // The vector is shared through the object manager, so its contents hold only until the next
    // use; just the chosen pointer leaves this method.
    world::ObjectVector& found = world::objectManager->getScratchVector();
    world::ObjectFlagPredicator lyingFree(world::deleteWhenKilled);
    world::objectManager->getObjectsInRadius(position, radius, found, &lyingFree);
    world::IObject* best = nullptr;
    float bestDistance = c_farAway;
    for (world::IObject* object : found) {
        if (!pickuprules::isOfClass(object, world::CID_KitTemplate)) continue;
        const Vec3 at = object->getPosition();
        // Squared lengths order the kits as true distances would, without a root. The starting
        // limit is squared as well: 100000 is about 316 units, and a kit farther off is not chosen
        // whatever the radius.
        const float distance = lengthSquared(Vec3(at.x - position.x, at.y - position.y, at.z - position.z));
        if (distance < bestDistance) {
            best = object;
            bestDistance = distance;
        }
    }
    return best;
}

world::IObjectTemplate* PickupRules::findKitTemplate(int32_t team, uint8_t kitType) {
    const std::map<int32_t, std::string>& kits = m_server.getKitTemplates();
    // Team and kit type share one key: team 2 with kit type 3 gives 2 * 256 + 3 = 515. The type is
    // at most 255, so two different pairs cannot meet in one key.
    const auto entry = kits.find(team * 256 + kitType);
    if (entry == kits.end()) return nullptr;
    world::IObjectTemplate* kitTemplate =
        world::objectTemplateManager ? world::objectTemplateManager->getTemplate(entry->second) : nullptr;
    // The client picks the kit, so a level naming a missing template must not end the server.
    if (!kitTemplate) VD_LOG(c_DTWarning) << "Unable to create the requested kit! " << entry->second;
    return kitTemplate;
}

world::IObject* PickupRules::makeKit(world::IObjectTemplate* kitTemplate, const Vec3& position, const Vec3& rotation,
                                     const VDPlayer* forPlayer) {
    world::IObject* made = m_server.createNetworkedObject(kitTemplate, position.x, position.y, position.z, rotation.x,
                                                          rotation.y, rotation.z, true, 0);
    // If nothing was made, the cast gives null and `broken` stays false; the class test below then
    // turns the null away.
    auto* kit = dynamic_cast<world::Kit*>(made);
    const bool broken = kit && kit->isBroken();
    if (!broken && pickuprules::isOfClass(made, world::CID_KitTemplate)) return made;
    // A full pool or no network id left is one cause, and a client's kit changes can ask for it at their pace.
    if (!forPlayer || m_server.getEventBudget().mayTellFailureOf(forPlayer->getId(), forPlayer->isNetwork())) {
        // The fault report is read from the kit itself, so it has to come before the kit is
        // destroyed below.
        if (broken) VD_LOG(c_DTWarning) << kit->getFaultReport();
        VD_LOG(c_DTWarning) << "Unable to create the requested kit!";
    }
    // Whatever was made, broken or of another class, is removed; an object the server does not
    // destroy is killed directly.
    if (made && !m_server.destroyObject(made)) made->kill();
    return nullptr;
}

bool PickupRules::changeKit(VDPlayer& player, world::IObject* soldier, world::IObjectTemplate* kitTemplate,
                            uint8_t kitType) {
    // The new kit is made before anything of the player changes, so a failure returns with the
    // present kit and kit type untouched.
    world::IObject* kit = makeKit(kitTemplate, Vec3(), Vec3(), &player);
    if (!kit) return false;
    world::IGameSoldier* asSoldier = world::gameSoldierOf(soldier);
    // Looked up before the hand-over: the soldier names the new kit afterwards.
    world::IObject* present = asSoldier ? pickuprules::objectById(asSoldier->getKitObjectId()) : nullptr;
    m_server.handlePickup(kit, &player, soldier);
    player.setKit(kitType);
    // The comparison keeps the kit just handed over from being destroyed if the soldier's earlier
    // id already led to it.
    if (present && present != kit) m_server.destroyObject(present);
    if (asSoldier) asSoldier->refreshItemSelection();
    return true;
}

void PickupRules::removeCarriedKit(world::IObject* soldier) {
    world::IGameSoldier* asSoldier = world::gameSoldierOf(soldier);
    world::IObject* kit = asSoldier ? pickuprules::objectById(asSoldier->getKitObjectId()) : nullptr;
    // An id that leads back to the soldier itself must not destroy it here.
    if (kit && kit != soldier) m_server.destroyObject(kit);
}

// The carrier is a parameter because a dying player's flag is looked for on its default vehicle,
// while a restart uses the vehicle controlled at that moment. The slot's item is not checked for
// being a flag: handleDrop announces it only if its class is.
void PickupRules::dropCarriedFlag(VDPlayer& player, world::IObject* carrier) {
    auto* container = carrier ? queryAs<world::IItemContainerObject>(carrier, world::IID_IItemContainerObject) : nullptr;
    world::IObject* flag = container ? container->getItem(c_flagSlot) : nullptr;
    if (flag) m_server.handleDrop(flag, &player, carrier);
}

void PickupRules::dropFlagsInPlay() {
    for (world::IPlayer* listed : world::listPlayers()) {
        VDPlayer* player = toVDPlayer(listed);
        if (!player || !player->isFlagCarrier()) continue;
        // The exit comes first because the next line reads the vehicle again, and the flag is then
        // looked for on what the player controls after leaving.
        if (player->getVehicle() != player->getDefaultVehicle()) m_server.exitVehicle(player, false);
        dropCarriedFlag(*player, player->getVehicle());
    }
}

}  // namespace kesk::vd
