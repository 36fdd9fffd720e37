#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/IEntryPointObject.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/ObjectPredicator.h"

namespace kesk::orn2::world {

class FreeCamera;

constexpr uint32_t CID_FreeCameraNetworkable = 39002;

// The player-input ids the camera reads, numbered as the game's input map numbers them; the world sits below the
// game's input record, so the game hands the camera the record's values and present bits.
enum FreeCameraInput : uint32_t {
    fciStrafe = 0,
    fciForward = 3,
    fciTurn = 4,
    fciPitch = 5,
    fciWalk = 12,
    fciRun = 13,
    fciToggleCameraMode = 26,
};

// The template of every player's spectator camera.
class FreeCameraTemplate : public BundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_FreeCameraTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;

protected:
    FreeCameraTemplate() = default;
    ~FreeCameraTemplate() override = default;
};

// The spectator camera of a player without a living soldier. The player sits in it as in a one-seat vehicle; the
// game server places it where the player died, and from then on it shows the death view, follows living
// team-mates or, with free flight on, flies by the player's input.
class FreeCamera : public Bundle, public ICameraObject, public IEntryPointObject, private IPlayerControlObject {
public:
    // The class-wide settings behind the "Game.*" free-camera properties.
    static inline bool m_enableFreeCamera = false;
    static inline float m_baseSpeed = 1.0f;
    static inline float m_slowSpeed = 0.1f;
    static inline float m_fastSpeed = 10.0f;

    // The death view holds from here on until a team-mate is followed.
    static constexpr float c_followDelay = 10.0f;

    explicit FreeCamera(FreeCameraTemplate* objectTemplate);

    uint32_t addRef() override { return Bundle::addRef(); }
    uint32_t release() override { return Bundle::release(); }
    IBase* queryInterface(uint32_t iid) override;

    void init() override;
    // Counts the death view's time and keeps the camera above the ground; the bundle's own update does not run.
    void update(float dt, uint32_t updateFlags) override;
    // The seated player's input of one simulation step.
    void handleInput(const vd::PlayerInput& input) override;
    bool createNetworkable() override;

    // On: placed at the object's transform (none: no death view and no following), targets cleared. Off: the
    // camera only stops counting and following.
    void setActive(bool on, IObject* object);
    // One simulation step of a dead human player's camera: the death view, or the chase of a team-mate.
    void updateAutoFollow();
    // The next living human team-mate after the followed one, the first when that was the last or is gone;
    // nobody to follow leaves the choice as it is.
    void selectNextTarget();
    // One tick of the player's input: `count` values by input id, an id counting only while its bit in
    // `presentMask` is set. The toggle switches the followed team-mate; with free flight the axes move the camera.
    void handlePlayerInput(IPlayer* player, const float* values, uint32_t count, uint64_t presentMask, float dt);
    // Pulls `to` back in front of the first collidable object on the way from `from`, other than `excluded`'s
    // tree and soldiers.
    void clipToObstacles(const Vec3& from, Vec3& to, IObject* excluded);

    // ICameraObject: the view is the camera's own transform and there is only one view mode.
    bool updateCamera(float dt, Mat4& out) override;
    bool setViewMode(int32_t mode, int32_t unused, bool useHudOffset) override;
    int32_t getViewMode() override { return m_viewMode; }
    bool getUseHudOffset() override { return false; }
    void setUseHudOffset(bool) override {}
    bool getCameraFlag() override { return m_cameraFlag; }
    void setCameraFlag(bool on) override { m_cameraFlag = on; }
    int32_t getCameraId() override { return 0; }
    void restorePreviousViewMode() override {}
    void setTargetObjectId(int32_t id) override { m_targetObjectId = id; }
    int32_t getTargetObjectId() override { return m_targetObjectId; }
    void setCameraMatrix(const Mat4&) override {}
    const Mat4* getCameraMatrix() override { return nullptr; }
    bool isToggleMouseLook() override { return false; }
    bool setSoldierAnimationState(int32_t) override { return false; }
    void applyVehicleFov(RenderView&) override {}
    void startTrace(const Mat4&, float) override {}

    // IEntryPointObject: the one seat takes a player only while it is empty.
    bool enter(IPlayer* player, int32_t* inputId, int32_t extra) override;
    bool exit(IPlayer* player) override;
    IPlayer* getPlayer() override { return m_player; }

    int32_t getFollowedPlayerId() const { return m_followedPlayerId; }
    void setFollowedPlayerId(int32_t id) { m_followedPlayerId = id; }
    float getDeathTime() const { return m_deathTime; }
    bool isActive() const { return m_active; }

protected:
    ~FreeCamera() override = default;

private:
    // IPlayerControlObject: a vehicle without engine, weapons or seats but its own.
    bool isOccupied() override { return true; }
    const std::vector<ICameraObject*>& getCameras() override { return m_cameraList; }
    ICameraObject* getCamera() override { return this; }
    const std::map<int32_t, IPlayerControlObject*>& getControlParts() override { return m_seatMap; }
    const std::vector<int32_t>& getPcoPosIds() override { return m_positionIds; }
    IPlayerControlObject* getControlTarget() override { return this; }
    void clearWeapons() override { m_weapons.clear(); }
    void addWeapon(IObject*) override {}
    int32_t getWeaponCount() override { return static_cast<int32_t>(m_weapons.size()); }
    const std::vector<IObject*>& getWeapons() override { return m_weapons; }
    IObject* getWeapon(int32_t) override { return nullptr; }
    bool enter(IPlayer* player, bool force) override;
    bool exit(bool keepPlayer) override;
    // Lets the player go as exit does, keeping the view mode; there is no soldier to answer.
    IObject* detachPlayer() override;
    int32_t getPcoId() override { return 0; }
    IObject* getPlayerObject() override { return nullptr; }
    Vec3 getCameraOffset() override { return m_cameraOffset; }
    float getCameraDistanceFactor() override { return m_cameraOffset.x; }
    int32_t getSeatPose() override { return -1; }
    float getVehicleFov() override { return 0.0f; }

    // With no team-mate to follow: level at the team's camera position before spawning, no death view.
    void placeAtTeamStart();
    void showDeathView();
    void chase(IPlayer* followed);
    void keepAboveGroundAndWater();

    // Always empty: the camera carries no weapons.
    std::vector<IObject*> m_weapons;
    IPlayer* m_player = nullptr;
    bool m_cameraFlag = false;
    std::vector<ICameraObject*> m_cameraList;
    // Its one seat, itself under input id 0, once it is initialised.
    std::map<int32_t, IPlayerControlObject*> m_seatMap;
    // Always empty: the camera has no positions of its own.
    std::vector<int32_t> m_positionIds;
    int32_t m_viewMode = 3;
    // Seconds since the placement; -1 means no death view and no following.
    float m_deathTime = -1.0f;
    bool m_toggleReleased = true;
    Vec3 m_cameraOffset;
    int32_t m_followedPlayerId = -1;
    Mat4 m_deathTransform = Mat4::identity();
    int32_t m_targetObjectId = -1;
    bool m_active = true;
    // The chase view's smoothed offset from its look-at point.
    Vec3 m_chaseOffset;
};

static_assert(sizeof(FreeCamera) <= c_objectPoolElementSize, "FreeCamera does not fit objectPool");

// The objects that block a following camera's view: those with every required flag, outside the followed tree,
// and no soldiers.
class FreeCameraPredicator final : public ObjectPredicator {
public:
    FreeCameraPredicator(IObject* excludedRoot, uint32_t requiredFlags)
        : m_excludedRoot(excludedRoot), m_requiredFlags(requiredFlags) {}

    bool accept(IObject* object) override;
    uint32_t getFlags() override { return m_requiredFlags; }

private:
    IObject* m_excludedRoot;
    uint32_t m_requiredFlags;
};

}  // namespace kesk::orn2::world
