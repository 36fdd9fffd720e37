/*
 * Chains game holders through one global pointer, `simpleObjectGame`. Constructing a layer saves
 * the pointer's current value and installs the layer in its place; destroying it puts the saved
 * value back. A call made through the global reaches the newest layer first and moves down one
 * holder at a time until an override answers it without passing it on. Where nothing lies below, a
 * fixed neutral value or an empty action ends the call.
 */
#pragma once
// A game holder that a test's fake of one concern (the damage road, the spawn points' questions, the cameras')
// derives from: it holds itself as the world's game while it lives and answers every call it does not override as
// the holder it replaced would, or as no game would when there was none, so fakes of two concerns stack.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Object/IObject.h"
#include "Engine/Object/SimpleObjectGame.h"

namespace testsupport {

// A derived fake overrides just the calls of its own concern. An override that should add to the
// behaviour underneath, not replace it, has to pass the call on itself through `below()`.
class LayeredSimpleObjectGame : public kesk::orn2::world::ISimpleObjectGame {
public:
    using IBase = kesk::orn2::IBase;
    using IObject = kesk::orn2::world::IObject;
    using IObjectTemplate = kesk::orn2::world::IObjectTemplate;
    using IPlayer = kesk::orn2::world::IPlayer;
    using FreeCamera = kesk::orn2::world::FreeCamera;
    using ScoreEventType = kesk::orn2::world::ScoreEventType;
    using Vec3 = kesk::orn2::Vec3;

    // The initializer reads the global before the body overwrites it; the other way round the
    // layer would save itself and every forwarded call would recurse without end. The layer is
    // installed before a derived class's members are constructed.
    LayeredSimpleObjectGame() : m_below(kesk::orn2::world::simpleObjectGame) {
        kesk::orn2::world::simpleObjectGame = this;
    }
    // Puts back the saved holder without checking that this layer is still the installed one, so
    // layers must end in the reverse order of their making. With A made before B, ending A first
    // would uninstall B while it lives, and B's end would then reinstall the dead A.
    ~LayeredSimpleObjectGame() override { kesk::orn2::world::simpleObjectGame = m_below; }
    // A copy would not be installed itself, yet its destructor would still reset the global to the
    // saved holder.
    LayeredSimpleObjectGame(const LayeredSimpleObjectGame&) = delete;
    LayeredSimpleObjectGame& operator=(const LayeredSimpleObjectGame&) = delete;

    // For the yes/no questions the `&&` both guards the null pointer and supplies the answer false
    // when there is no holder below.
    bool isAiLevel() override { return m_below && m_below->isAiLevel(); }
    bool hasServerPart() override { return m_below && m_below->hasServerPart(); }
    bool isNetworked() override { return m_below && m_below->isNetworked(); }
    // Unlike the other void calls, this one still acts without a holder below: the object is
    // destroyed directly, so callers can count on the request being carried out.
    void destroyObject(IObject* object) override {
        if (m_below)
            m_below->destroyObject(object);
        else
            object->destroy();
    }
    // The material of `other` comes before that of `object` here, while
    // `handleProjectileCollision` takes them the other way round. Both are plain `int32_t`, so a
    // swap would compile unnoticed.
    void handleCollision(IObject* other, IObject* object, const Vec3& speed, const Vec3& normal,
                         const Vec3& relativePosition, int32_t otherMaterial, int32_t material) override {
        if (m_below)
            m_below->handleCollision(other, object, speed, normal, relativePosition, otherMaterial, material);
    }
    void handleProjectileCollision(IObject* projectile, IObject* other, const Vec3& speed, const Vec3& normal,
                                   const Vec3& relativePosition, int32_t material, int32_t otherMaterial) override {
        if (m_below)
            m_below->handleProjectileCollision(projectile, other, speed, normal, relativePosition, material,
                                               otherMaterial);
    }
    bool enterVehicle(IPlayer* player, IBase* vehicle, bool isDefault, bool isFake) override {
        return m_below && m_below->enterVehicle(player, vehicle, isDefault, isFake);
    }
    bool exitVehicle(IPlayer* player, bool isFake) override { return m_below && m_below->exitVehicle(player, isFake); }
    void handleScoreEvent(IPlayer* player, ScoreEventType type, IPlayer* victim, int32_t weaponId,
                          int32_t extra) override {
        if (m_below) m_below->handleScoreEvent(player, type, victim, weaponId, extra);
    }
    void setGameStatus(int32_t status) override {
        if (m_below) m_below->setGameStatus(status);
    }
    // The fallback is 1, not 0, so that a ticket amount multiplied by it stays unchanged.
    float getObjectiveTicketFactor() override { return m_below ? m_below->getObjectiveTicketFactor() : 1.0f; }
    double getGameTime() override { return m_below ? m_below->getGameTime() : 0.0; }
    int32_t getInputTick() override { return m_below ? m_below->getInputTick() : 0; }
    void addProjectile(IObject* projectile) override {
        if (m_below) m_below->addProjectile(projectile);
    }
    void removeProjectile(IObject* projectile) override {
        if (m_below) m_below->removeProjectile(projectile);
    }
    void createEffectAt(const Vec3& position, IObjectTemplate* effect, const Vec3& direction) override {
        if (m_below) m_below->createEffectAt(position, effect, direction);
    }
    bool showsLocalEffects() override { return m_below && m_below->showsLocalEffects(); }
    void sendSpecialGameEvent(int32_t kind, IPlayer* player) override {
        if (m_below) m_below->sendSpecialGameEvent(kind, player);
    }
    void handlePickup(IObject* item, IPlayer* player, IObject* carrier) override {
        if (m_below) m_below->handlePickup(item, player, carrier);
    }
    void handleDrop(IObject* item, IPlayer* player, IObject* carrier) override {
        if (m_below) m_below->handleDrop(item, player, carrier);
    }
    std::vector<IObject*> createMultipleObjects(IObjectTemplate* objectTemplate, int32_t count) override {
        return m_below ? m_below->createMultipleObjects(objectTemplate, count) : std::vector<IObject*>{};
    }
    // Callers must be ready for null, which is the answer whenever no holder below can create the
    // object.
    IObject* createObjectAt(IObjectTemplate* objectTemplate, const Vec3& position, const Vec3& rotation) override {
        return m_below ? m_below->createObjectAt(objectTemplate, position, rotation) : nullptr;
    }
    void countShot(IPlayer* player, int32_t templateId) override {
        if (m_below) m_below->countShot(player, templateId);
    }
    void noteVehicleLaunch(IPlayer* player, int32_t rootId) override {
        if (m_below) m_below->noteVehicleLaunch(player, rootId);
    }
    const std::map<int32_t, std::string>* getKitTable() override { return m_below ? m_below->getKitTable() : nullptr; }
    int32_t getMaxNrOfPlayers() override { return m_below ? m_below->getMaxNrOfPlayers() : 0; }
    void triggerObjectSpawner(uint32_t spawnerNumber) override {
        if (m_below) m_below->triggerObjectSpawner(spawnerNumber);
    }
    // False without a holder below, and the object is left untouched: this layer applies no damage
    // of its own.
    bool damageObject(IObject* object, float amount, int32_t attacker, int32_t team, int32_t weapon,
                      const Vec3& position, int32_t scoreDetail, bool kickBack, bool countTeamKill) override {
        return m_below && m_below->damageObject(object, amount, attacker, team, weapon, position, scoreDetail,
                                                kickBack, countTeamKill);
    }
    void handleExplosion(const Vec3& position, float radius, int32_t material, float damage, int32_t attacker,
                         int32_t sparedArmour, int32_t team, int32_t weapon, float force, IObject* source, float scale,
                         bool countTeamKill, int32_t flags) override {
        if (m_below)
            m_below->handleExplosion(position, radius, material, damage, attacker, sparedArmour, team, weapon, force,
                                     source, scale, countTeamKill, flags);
    }
    // Without a holder below, the result is false and the four output references keep whatever the
    // caller put in them, so they may be read only after true.
    bool getActiveCombatArea(float& x, float& z, float& width, float& depth) override {
        return m_below && m_below->getActiveCombatArea(x, z, width, depth);
    }
    int32_t getMaterialToGiveDamage() override { return m_below ? m_below->getMaterialToGiveDamage() : 0; }
    double getRoundTime() override { return m_below ? m_below->getRoundTime() : 0.0; }
    int32_t getGameStatus() override { return m_below ? m_below->getGameStatus() : 0; }
    int32_t getDeathCameraType() override { return m_below ? m_below->getDeathCameraType() : 1; }
    Vec3 getBeforeSpawnCameraPosition(int32_t team) override {
        return m_below ? m_below->getBeforeSpawnCameraPosition(team) : Vec3();
    }
    FreeCamera* getFreeCamera(IPlayer* player) override { return m_below ? m_below->getFreeCamera(player) : nullptr; }
    // Returns a reference, so the fallback cannot be a temporary string. The qualified name calls
    // the interface's own version directly; an unqualified call would dispatch back to this
    // override and recurse.
    const std::string& getGameLevelPath() override {
        return m_below ? m_below->getGameLevelPath() : ISimpleObjectGame::getGameLevelPath();
    }

protected:
    // Null when the layer was built with no game installed, so an override must check it before
    // forwarding.
    kesk::orn2::world::ISimpleObjectGame* below() const { return m_below; }

private:
    // Not owned: the holder below must outlive this layer, which calls it and finally reinstalls
    // it. It is set once, at construction.
    kesk::orn2::world::ISimpleObjectGame* m_below;
};

}  // namespace testsupport
