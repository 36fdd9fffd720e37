#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Object/SimpleObjectGame.h"

namespace kesk::vd {

class GameServer;

// What the world's objects ask of the game server, the one road up from the world: whether the level has bots,
// taking an object out of the game, seating a player in or out of what it controls (Seats), items changing hands
// (PickupRules), the collision rules of contacts and projectile hits, the armours' damage and blasts and the round
// goals' score events (Combat), round status and objective time, the list of projectiles in play, the spawn
// points' combat area, damaging ground and round time, and the spectator cameras' questions. It answers them
// while it lives, as the game's server part.
class SimpleObjectView final : public orn2::world::ISimpleObjectGame {
public:
    explicit SimpleObjectView(GameServer& server);
    ~SimpleObjectView() override;
    SimpleObjectView(const SimpleObjectView&) = delete;
    SimpleObjectView& operator=(const SimpleObjectView&) = delete;

    bool isAiLevel() override;
    bool isNetworked() override { return true; }
    bool hasServerPart() override { return true; }
    void destroyObject(orn2::world::IObject* object) override;
    void handleCollision(orn2::world::IObject* other, orn2::world::IObject* object, const orn2::Vec3& speed,
                         const orn2::Vec3& normal, const orn2::Vec3& relativePosition, int32_t otherMaterial,
                         int32_t material) override;
    void handleProjectileCollision(orn2::world::IObject* projectile, orn2::world::IObject* other,
                                   const orn2::Vec3& speed, const orn2::Vec3& normal,
                                   const orn2::Vec3& relativePosition, int32_t material,
                                   int32_t otherMaterial) override;
    void addProjectile(orn2::world::IObject* projectile) override;
    void removeProjectile(orn2::world::IObject* projectile) override;
    // A player the game does not hold is refused.
    bool enterVehicle(orn2::world::IPlayer* player, orn2::IBase* vehicle, bool isDefault, bool isFake) override;
    bool exitVehicle(orn2::world::IPlayer* player, bool isFake) override;

    void handleScoreEvent(orn2::world::IPlayer* player, orn2::world::ScoreEventType type,
                          orn2::world::IPlayer* victim, int32_t weaponId, int32_t extra) override;
    void setGameStatus(int32_t status) override;
    float getObjectiveTicketFactor() override;
    double getGameTime() override;
    int32_t getInputTick() override;
    void sendSpecialGameEvent(int32_t kind, orn2::world::IPlayer* player) override;
    const std::map<int32_t, std::string>* getKitTable() override;
    int32_t getMaxNrOfPlayers() override;
    void triggerObjectSpawner(uint32_t spawnerNumber) override;
    const std::string& getGameLevelPath() override;
    std::vector<orn2::world::IObject*> createMultipleObjects(orn2::world::IObjectTemplate* objectTemplate,
                                                             int32_t count) override;
    orn2::world::IObject* createObjectAt(orn2::world::IObjectTemplate* objectTemplate, const orn2::Vec3& position,
                                         const orn2::Vec3& rotation) override;
    // A player the game does not hold counts nothing.
    void countShot(orn2::world::IPlayer* player, int32_t templateId) override;
    void noteVehicleLaunch(orn2::world::IPlayer* player, int32_t rootId) override;
    bool damageObject(orn2::world::IObject* object, float amount, int32_t attacker, int32_t team, int32_t weapon,
                      const orn2::Vec3& position, int32_t scoreDetail, bool kickBack, bool countTeamKill) override;
    void handleExplosion(const orn2::Vec3& position, float radius, int32_t material, float damage, int32_t attacker,
                         int32_t sparedArmour, int32_t team, int32_t weapon, float force, orn2::world::IObject* source,
                         float scale, bool countTeamKill, int32_t flags) override;
    // False while the game uses no combat area.
    bool getActiveCombatArea(float& x, float& z, float& width, float& depth) override;
    int32_t getMaterialToGiveDamage() override;
    double getRoundTime() override;
    int32_t getGameStatus() override;
    // The owner's, 1 and the origin without an owner.
    int32_t getDeathCameraType() override;
    orn2::Vec3 getBeforeSpawnCameraPosition(int32_t team) override;
    // Null for a player the game does not hold.
    orn2::world::FreeCamera* getFreeCamera(orn2::world::IPlayer* player) override;
    void handlePickup(orn2::world::IObject* item, orn2::world::IPlayer* player, orn2::world::IObject* carrier) override;
    void handleDrop(orn2::world::IObject* item, orn2::world::IPlayer* player, orn2::world::IObject* carrier) override;

private:
    GameServer& m_server;
};

}  // namespace kesk::vd
