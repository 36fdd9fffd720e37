#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/Vehicles/PlayerControlObjectTemplate.h"

namespace kesk::orn2::world {

class ICameraObject;
class ISeatObject;

// A place a player controls: a whole vehicle, a gunner's or passenger's place inside one, or a stationary weapon.
// A vehicle is a tree of parts; every part made from a player-control object template is one of these, and the
// one at the root is the vehicle itself. The root keeps every position of its tree by position id, counts the
// occupants that give the vehicle its team, and once every half second damages the vehicle when it is abandoned,
// outside the playing area or too deep under water.
class PlayerControlObject : public Bundle, public IPlayerControlObject {
public:
    // Seconds of gathered frame time between two runs of the root's upkeep.
    static constexpr float c_upkeepPeriod = 0.5f;
    // What a refused, undone or destroyed-on-exit position takes: enough to destroy anything.
    static constexpr float c_destroyingDamage = 1e10f;

    explicit PlayerControlObject(PlayerControlObjectTemplate* objectTemplate);

    uint32_t addRef() override { return Bundle::addRef(); }
    uint32_t release() override { return Bundle::release(); }
    IBase* queryInterface(uint32_t iid) override;

    // Position ids, cameras, control parts and spawn points (the root), weapons and steered parts (every one).
    void init() override;
    // Its player is handed back first, so no player keeps pointing at a position that is gone.
    void kill() override;
    void destroy() override;
    void frameUpdate(float dt) override;
    using SimpleObject::handleCollision;
    bool handleCollision(IObject* other, const Vec3& speed, const Vec3& normal, const Vec3& relativePosition,
                         int32_t material, int32_t otherMaterial) override;
    void handleInput(const vd::PlayerInput& input) override;
    void handleMessage(uint32_t message, uint32_t argument) override;
    // A root replicates as a simple object does; a nested position only stands in for itself, since the root and
    // the parts carry the vehicle's state. Neither replicates without its template's networkable info.
    bool createNetworkable() override;

    // IPlayerControlObject.
    IPlayer* getPlayer() override { return m_player; }
    IObject* getPlayerObject() override { return m_playerObject; }
    bool isOccupied() override { return m_occupied; }
    int32_t getLastPlayerId() override { return m_lastPlayerId; }
    double getLastExitTime() override { return m_lastExitTime; }
    // False when nothing changed: no player, taken without force, or the player refused the position.
    bool enter(IPlayer* player, bool force) override;
    bool exit(bool keepPlayer) override;
    IObject* detachPlayer() override;
    int32_t getPcoId() override { return m_pcoId; }
    void setPcoId(int32_t id) override {
        if (m_pcoId == -1) m_pcoId = id;
    }
    const std::vector<ICameraObject*>& getCameras() override { return m_cameras; }
    // Moves the index, with or without a player; the player's view reads it through getCamera.
    void nextCamera() override;
    ICameraObject* getCamera() override;
    const std::map<int32_t, IPlayerControlObject*>& getControlParts() override { return m_controlParts; }
    const std::vector<int32_t>& getPcoPosIds() override;
    IPlayerControlObject* getControlTarget() override;
    void clearWeapons() override { m_weapons.clear(); }
    void addWeapon(IObject* weapon) override { m_weapons.push_back(weapon); }
    int32_t getWeaponCount() override { return static_cast<int32_t>(m_weapons.size()); }
    const std::vector<IObject*>& getWeapons() override { return m_weapons; }
    // Null, with a warning, for an index outside the list.
    IObject* getWeapon(int32_t index) override;
    bool isSubPos() override;
    bool isSonarPos() override;
    bool isArtPos() override;
    void addOccupant(int32_t team) override;
    void removeOccupant() override;
    int32_t getTeam() override { return m_team; }
    void addSteeredPart(IObject* part) override;
    void removeSteeredPart(IObject* part) override;
    void setTimeToLive(float seconds) override { m_timeToLive = m_timeToLiveReset = seconds; }
    void setSpawnerId(int32_t id) override { m_spawnerId = id; }
    int32_t getSpawnerId() override { return m_spawnerId; }
    void setHeldBySpawner(bool held) override { m_heldBySpawner = held; }
    bool isHeldBySpawner() override { return m_heldBySpawner; }
    const Vec3& getNameTagOffset() override;
    const Vec3& getSpareVector() override;
    float getSpareFactor() override;
    float getVehicleCameraShake() override;
    float getVehicleFov() override;
    // Every position of the vehicle that has a player, in position-id order.
    std::vector<IPlayerControlObject*> getOccupiedPositions() override;
    std::vector<ICameraObject*>* getCameraListToBuild() override { return &m_cameras; }

    // Whether the occupant may leave here: not from a submarine under water, and through a restricted exit only
    // where the way out, or its mirror image, is free.
    bool canExit();
    // Submarine state: oxygen 0..1, the depth under the surface and the template's limits.
    float getOxygen() const { return m_oxygen; }
    float getDepth();
    float getMaxDepth();
    void getPeriscopeDepths(float* minDepth, float* maxDepth);

    float getTimeToLive() override { return m_timeToLive; }
    const std::vector<IObject*>& getSteeredParts() const { return m_steeredParts; }
    const std::vector<ObjectId>& getSteeredPartIds() const { return m_steeredPartIds; }
    const std::vector<IObject*>& getSpawnPoints() const { return m_spawnPoints; }
    PlayerControlObjectTemplate* getPcoTemplate() const { return m_pcoTemplate; }
    // The vehicle's root position, null when its root is none.
    IPlayerControlObject* getRootPosition();

protected:
    ~PlayerControlObject() override;

private:
    // The root's half-second upkeep with T seconds gathered.
    void runUpkeep(float t);
    // Kept at home, near a soldier on foot or occupied; else counted down and, once run out, damaged.
    void upkeepAbandonment(float t);
    void upkeepSubmarine(float t);
    bool isNearSoldierOnFoot();
    bool isAnyPositionOccupied();
    // The upkeep's damage through the game; what a frame gathered of the soldiers on foot is gathered again when
    // the damage may have ended or freed one.
    void damageInUpkeep(IObject* object, float amount, const Vec3& position = Vec3());
    // The exit point's transform: the template's exit rotation with the exit offset, in this position's frame.
    Mat4 exitTransform(const Vec3& offset);
    void setSpawnPointsEnabled(bool enabled);
    void zeroFloatingParts();
    void setViewLodCompareValue(float value);
    void setSonarAwake(bool awake);
    void selectCamera(int32_t index);
    void handPlayerBack();
    // Of this position and every position below it.
    void handPlayersBackInTree();

    void assignPcoIds();
    void bindCameras();
    void collectControlParts();
    void collectSpawnPoints();
    void collectWeapons(IObject* first);
    void collectSteeredParts();

    PlayerControlObjectTemplate* m_pcoTemplate;
    bool m_occupied = false;
    int32_t m_lastPlayerId = -1;
    double m_lastExitTime = -1.0;
    int32_t m_pcoId;
    IPlayer* m_player = nullptr;
    IObject* m_playerObject = nullptr;
    std::vector<ICameraObject*> m_cameras;
    int32_t m_cameraIndex = 0;
    std::map<int32_t, IPlayerControlObject*> m_controlParts;
    std::vector<IObject*> m_steeredParts;
    std::vector<ObjectId> m_steeredPartIds;
    std::vector<IObject*> m_weapons;
    std::vector<IObject*> m_spawnPoints;
    int32_t m_team = 0;
    int32_t m_occupantCount = 0;
    float m_oxygen = 1.0f;
    float m_timeToLive = -1.0f;
    float m_timeToLiveReset = -1.0f;
    int32_t m_spawnerId = -1;
    bool m_heldBySpawner = false;
    Vec3 m_altSoldierExitPosition;
    bool m_useAltExit = false;
    float m_frameTimeAccumulator = 0.0f;
    // Its player has been handed back for good: kill and destroy do it once.
    bool m_playerHandedBack = false;
};

static_assert(sizeof(PlayerControlObject) <= c_objectPoolElementSize, "PlayerControlObject does not fit objectPool");

}  // namespace kesk::orn2::world
