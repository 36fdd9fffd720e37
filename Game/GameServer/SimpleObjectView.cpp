/*
 * Connects the world's objects to the game server: the constructor puts this object in the world's
 * global game pointer, and calls made through that pointer are passed on to the server or to its
 * combat, projectile, rules and round parts. Nearly nothing is decided here. The work that is done
 * is narrowing the world's player pointers to the game's own player type, unpacking vectors, and
 * choosing an answer when there is no combat area or no owner. The only state is the server
 * reference, so the server must outlive this object.
 */
#include "Game/GameServer/SimpleObjectView.h"

#include "Engine/World/FreeCamera.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

// The global pointer is simply overwritten, so the view constructed last is the one that answers.
SimpleObjectView::SimpleObjectView(GameServer& server) : m_server(server) { orn2::world::simpleObjectGame = this; }

SimpleObjectView::~SimpleObjectView() {
    // Cleared only while it still points here: if a second view has registered since, destroying
    // the first must not cut off the second.
    if (orn2::world::simpleObjectGame == this) orn2::world::simpleObjectGame = nullptr;
}

bool SimpleObjectView::isAiLevel() { return m_server.isAiLevel(); }

void SimpleObjectView::destroyObject(orn2::world::IObject* object) { m_server.destroyObject(object); }

// Here the other object's material comes before the object's own, while handleProjectileCollision
// takes the projectile's own material first. Both are plain int32_t, so a swapped pair would
// compile without a word.
void SimpleObjectView::handleCollision(orn2::world::IObject* other, orn2::world::IObject* object,
                                       const orn2::Vec3& speed, const orn2::Vec3& normal,
                                       const orn2::Vec3& relativePosition, int32_t otherMaterial, int32_t material) {
    m_server.getCombat().handleCollision(other, object, speed, normal, relativePosition, otherMaterial, material);
}

void SimpleObjectView::handleProjectileCollision(orn2::world::IObject* projectile, orn2::world::IObject* other,
                                                 const orn2::Vec3& speed, const orn2::Vec3& normal,
                                                 const orn2::Vec3& relativePosition, int32_t material,
                                                 int32_t otherMaterial) {
    m_server.getCombat().handleProjectileCollision(projectile, other, speed, normal, relativePosition, material,
                                                   otherMaterial);
}

void SimpleObjectView::addProjectile(orn2::world::IObject* projectile) {
    m_server.getProjectiles().add(projectile);
}

void SimpleObjectView::removeProjectile(orn2::world::IObject* projectile) {
    m_server.getProjectiles().remove(projectile);
}

// The player is narrowed first and the server is called only if that succeeds, so false can mean
// either an unknown player or a refusal by the server.
bool SimpleObjectView::enterVehicle(orn2::world::IPlayer* player, orn2::IBase* vehicle, bool isDefault, bool isFake) {
    VDPlayer* held = toVDPlayer(player);
    return held && m_server.enterVehicle(held, vehicle, isDefault, isFake);
}

bool SimpleObjectView::exitVehicle(orn2::world::IPlayer* player, bool isFake) {
    VDPlayer* held = toVDPlayer(player);
    return held && m_server.exitVehicle(held, isFake);
}

// Both players go on as the world's interface type without being narrowed, so unlike in
// enterVehicle a player the game does not hold is not filtered out here.
void SimpleObjectView::handleScoreEvent(orn2::world::IPlayer* player, orn2::world::ScoreEventType type,
                                        orn2::world::IPlayer* victim, int32_t weaponId, int32_t extra) {
    m_server.getCombat().handleScoreEvent(player, type, victim, weaponId, extra);
}

void SimpleObjectView::setGameStatus(int32_t status) { m_server.setGameStatus(status); }

float SimpleObjectView::getObjectiveTicketFactor() { return m_server.getRules().objectiveTicketFactor; }

// The simulation runs 30 ticks a second.
double SimpleObjectView::getGameTime() { return m_server.getGameTime(); }

int32_t SimpleObjectView::getInputTick() { return m_server.getInputTick(); }

void SimpleObjectView::sendSpecialGameEvent(int32_t kind, orn2::world::IPlayer* player) {
    m_server.sendSpecialGameEvent(kind, player);
}

// Item and carrier have the same pointer type and stand on either side of the player; keep that
// order, as the compiler cannot catch an exchange.
void SimpleObjectView::handlePickup(orn2::world::IObject* item, orn2::world::IPlayer* player,
                                    orn2::world::IObject* carrier) {
    m_server.handlePickup(item, player, carrier);
}

void SimpleObjectView::handleDrop(orn2::world::IObject* item, orn2::world::IPlayer* player,
                                  orn2::world::IObject* carrier) {
    m_server.handleDrop(item, player, carrier);
}

std::vector<orn2::world::IObject*> SimpleObjectView::createMultipleObjects(orn2::world::IObjectTemplate* objectTemplate,
                                                                           int32_t count) {
    return m_server.createMultipleObjects(objectTemplate, count);
}

// The server takes six separate floats, so the vectors are spread out as position x, y, z and then
// rotation x, y, z.
orn2::world::IObject* SimpleObjectView::createObjectAt(orn2::world::IObjectTemplate* objectTemplate,
                                                       const orn2::Vec3& position, const orn2::Vec3& rotation) {
    return m_server.createObjectAt(objectTemplate, position.x, position.y, position.z, rotation.x, rotation.y,
                                   rotation.z);
}

void SimpleObjectView::countShot(orn2::world::IPlayer* player, int32_t templateId) {
    if (VDPlayer* held = toVDPlayer(player)) held->countShot(templateId);
}

// The launch is stamped with this view's getGameTime, not the round time, so any later comparison
// has to use the same clock.
void SimpleObjectView::noteVehicleLaunch(orn2::world::IPlayer* player, int32_t rootId) {
    if (VDPlayer* held = toVDPlayer(player)) held->noteVehicleLaunch(getGameTime(), rootId);
}

// The address of the server's own table, not a copy, so it is not null and shows the table as it
// stands when read.
const std::map<int32_t, std::string>* SimpleObjectView::getKitTable() { return &m_server.getKitTemplates(); }

int32_t SimpleObjectView::getMaxNrOfPlayers() { return m_server.getMaxNrOfPlayers(); }

void SimpleObjectView::triggerObjectSpawner(uint32_t spawnerNumber) { m_server.triggerObjectSpawner(spawnerNumber); }

// The result is the combat part's own. Attacker, team and weapon are neighbouring integers, told
// apart by their order alone.
bool SimpleObjectView::damageObject(orn2::world::IObject* object, float amount, int32_t attacker, int32_t team,
                                    int32_t weapon, const orn2::Vec3& position, int32_t scoreDetail, bool kickBack,
                                    bool countTeamKill) {
    return m_server.getCombat().damageObject(object, amount, attacker, team, weapon, position, scoreDetail, kickBack,
                                             countTeamKill);
}

// The spared armour sits between attacker and team, so the integer order differs from
// damageObject's and arguments cannot be carried over from one call to the other by position.
void SimpleObjectView::handleExplosion(const orn2::Vec3& position, float radius, int32_t material, float damage,
                                       int32_t attacker, int32_t sparedArmour, int32_t team, int32_t weapon,
                                       float force, orn2::world::IObject* source, float scale, bool countTeamKill,
                                       int32_t flags) {
    m_server.getCombat().handleExplosion(position, radius, material, damage, attacker, sparedArmour, team, weapon,
                                         force, source, scale, countTeamKill, flags);
}

// On false the four outputs are left untouched, so a caller must test the result before it reads
// them.
bool SimpleObjectView::getActiveCombatArea(float& x, float& z, float& width, float& depth) {
    if (!m_server.getUseActiveCombatArea()) return false;
    m_server.getActiveCombatArea(x, z, width, depth);
    return true;
}

int32_t SimpleObjectView::getMaterialToGiveDamage() { return m_server.getRules().materialToGiveDamage; }

double SimpleObjectView::getRoundTime() { return m_server.getRoundFlow().getRoundTime(); }

int32_t SimpleObjectView::getGameStatus() { return m_server.getGameStatus(); }

// The owner is asked afresh on each call, so the answer follows an owner that is set or removed
// later.
int32_t SimpleObjectView::getDeathCameraType() {
    return m_server.getOwner() ? m_server.getOwner()->getDeathCameraType() : 1;
}

orn2::Vec3 SimpleObjectView::getBeforeSpawnCameraPosition(int32_t team) {
    return m_server.getOwner() ? m_server.getOwner()->getBeforeSpawnCameraPosition(team) : orn2::Vec3();
}

orn2::world::FreeCamera* SimpleObjectView::getFreeCamera(orn2::world::IPlayer* player) {
    VDPlayer* held = toVDPlayer(player);
    // Null also comes back for a held player whose camera is missing or is of another type, since
    // the dynamic_cast then fails.
    return held ? dynamic_cast<orn2::world::FreeCamera*>(held->getFreeCamera()) : nullptr;
}

const std::string& SimpleObjectView::getGameLevelPath() { return m_server.getGameLevelPath(); }

}  // namespace kesk::vd
