#pragma once
#include <cstddef>
#include <cstdint>

#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/IProjectile.h"
#include "Engine/World/IProjectileReplication.h"
#include "Engine/World/Physics/PointResponsePhysics.h"

namespace kesk::orn2::world {

class ProjectileTemplate;

constexpr uint32_t CID_ProjectileNetworkable = 39008;

// Messages a projectile posts to itself: its time to live is over; detonate now.
constexpr uint32_t c_projectileTimeOutMessage = 22;
constexpr uint32_t c_projectileDetonateMessage = 24;

// The pool every projectile lives in, made once by the game's template module; null until then.
extern IAllocator* projectilePool;
constexpr uint32_t c_projectilesPerPoolBlock = 1024;
// Makes projectilePool (1,024 projectiles a block, a full block chaining the next) unless it exists.
void createProjectilePool();

// What a fired round is: taken from its own pool, started by `activate` at its launch, flown by its physics node,
// and ended silently (`detonate`), with its end effect and blast (`explode`), or by being killed. One that carries a
// networkable is never destroyed at its end: it rests inactive for its weapon's next launch.
//
// Its networkable (kind 39008) reads and replays its flights through IProjectileReplication.
class Projectile : public Bundle, public IProjectile, public IProjectileReplication, public IFiredByPlayer {
public:
    explicit Projectile(ProjectileTemplate* objectTemplate);

    // Null, with the fatal "mem err", without a pool.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);

    void init() override;
    void kill() override;
    // A networked projectile destroyed with the carrier it stuck to leaves the carrier and rests for its weapon.
    void destroy() override;
    void update(float dt, uint32_t updateFlags) override;
    using SimpleObject::handleCollision;
    bool handleCollision(IObject* other, const Vec3& velocity, const Vec3& normal, const Vec3& relativePoint,
                         int32_t ownMaterial, int32_t otherMaterial) override;
    void handleMessage(uint32_t message, uint32_t argument) override;
    bool createNetworkable() override;

    // False, changing nothing, when a flight is under way.
    bool activate() override;
    void explode() override;
    void detonate() override;
    void createStartEffect();
    void applyEndEffect();

    float getDamage(int32_t material, const Vec3& hitPoint) const;

    // What the hit rules read.
    int32_t getAttackerId() const override { return m_ownerPlayerId; }
    int32_t getAttackerTeam() const override { return m_ownerTeam; }
    int32_t getWeaponId() const override { return m_firingTemplateId; }
    Vec3 getLaunchPosition() const override { return m_launchPosition; }
    float getDamageAt(int32_t material, const Vec3& point) const override { return getDamage(material, point); }
    float getForceOnExplosion() const override;
    bool countsForTeamKill() const override;
    ProjectileTemplate* getProjectileTemplate() const override { return m_projectileTemplate; }

    // What its networkable reads and sets.
    bool isEnded() const override { return m_hasEnded; }
    bool isExploded() const override { return m_hasExploded; }
    void setLaunchPosition(const Vec3& position) override { m_launchPosition = position; }
    int32_t getActivationCounter() const override { return m_activationSerial; }
    int32_t getShooterId() const override { return m_ownerPlayerId; }
    int32_t getShooterTeam() const override { return m_ownerTeam; }
    void setShooter(int32_t playerId, int32_t team) override {
        m_ownerPlayerId = playerId;
        m_ownerTeam = team;
    }
    int32_t getDamageType() const override;

    // The point sweep skips the shooter's own soldier and sees targets where he saw them.
    int32_t getShooterPlayerId() override { return m_ownerPlayerId; }

    bool isActive() const { return m_isActive; }
    bool hasEnded() const { return m_hasEnded; }
    bool hasExploded() const { return m_hasExploded; }
    bool isStuck() const { return m_isStuck; }
    IObject* getStuckTo() const { return m_stuckTo; }
    int32_t getStartEffectChildId() const { return m_startEffectChildId; }
    int32_t getActivationSerial() const { return m_activationSerial; }
    float getLaunchGameTime() const { return m_launchGameTime; }

    // The clock the tracer grows by (seconds since start); tests replace it.
    static double (*s_clock)();

    // Set by the launcher after `activate`.
    int32_t m_ownerPlayerId = -1;
    int32_t m_ownerTeam = -1;
    Vec3 m_launchPosition;
    int32_t m_firingTemplateId = -1;
    float m_launchSpeed = 0.0f;

protected:
    ~Projectile() override = default;

private:
    bool proximityFuseGoesOff();
    // Off its carrier: not a child of it any more, not stuck, its tree in the global passes again.
    void leaveCarrier();
    void tellAIEnded();

    ProjectileTemplate* m_projectileTemplate;
    bool m_isActive = false;
    bool m_hasEnded = false;
    bool m_hasExploded = false;
    bool m_isStuck = false;
    IObject* m_stuckTo = nullptr;
    int32_t m_startEffectChildId = -1;
    float m_launchSystemTime = 0.0f;
    float m_launchGameTime = 0.0f;
    int32_t m_activationSerial = 0;
};

}  // namespace kesk::orn2::world
