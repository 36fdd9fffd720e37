#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Animation/AnimationStateInstance.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/ICameraSoldier.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IItemContainerObject.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/ISoldierReplication.h"
#include "Engine/World/ISoldierSkeleton.h"
#include "Engine/World/Physics/PointResponsePhysics.h"
#include "Engine/World/Soldier/IFiringSoldier.h"
#include "Engine/World/Soldier/SoldierMotion.h"

namespace kesk::orn2::animationTools {
class AnimationStateMachine;
class Skeleton;
}  // namespace kesk::orn2::animationTools
namespace kesk::orn2::geom {
class ISkeletonCollisionMesh;
}

namespace kesk::orn2::world {

class ActiveKitPart;
class IAIObject;
class IItemObject;
class IPhysicsNode;
class ISoldierWeapon;
class VDSoldierTemplate;

constexpr uint32_t CID_VDSoldierNetworkable = 39003;

// The soldier's animation channels.
enum SoldierChannel : int32_t {
    SCLowerBody,
    SCUpperBody,
    SCCameraShake,
    SCHandSign,
    SCChannelCount,
};

// The state flags of the lower body that the soldier rules read.
constexpr uint32_t c_asmIsClimbing = 0x10;

// The hand signs follow "HandSign_Freeze" in the state table.
constexpr int32_t c_lastHandSign = 6;

// The body a player controls on foot: a bundle of the parts its template lists, posed by a copy of the
// template's skeleton (a second copy drives the hit test), played by the animation state machine on four
// channels, carrying items in slots and weapons in a list, and controlled through the player-control interface
// like a vehicle position with one seat, id 0. While it exists it is in the object manager's registry of
// player-control objects. On this server every player is a network client or a bot, so no soldier is ever seen
// in first person.
//
// Seams left for later work: the kit part connected to the soldier (`getConnectedKitPartId`) keeps the neutral
// answer -1, as no rule of the soldier connects one yet; and `tellAiKitTaken` waits for the AI's kit templates.
class VDSoldier : public Bundle,
                  public IItemContainerObject,
                  public IPlayerControlObject,
                  public IGameSoldier,
                  public ICameraSoldier,
                  public ISoldierSkeleton,
                  public ILagCompensatedTarget,
                  public ISoldierReplication,
                  public IFiringSoldier {
public:
    // A part that follows a bone of the soldier's skeletons.
    struct BoundPart {
        IObject* part;
        int32_t boneIndex;
        int32_t parameter;
    };

    // A template without a skeleton, or a skeleton without bones, is a fatal report.
    explicit VDSoldier(VDSoldierTemplate* objectTemplate);

    uint32_t addRef() override { return Bundle::addRef(); }
    uint32_t release() override { return Bundle::release(); }
    IBase* queryInterface(uint32_t iid) override;

    // The simple object's initialisation, the camera lists of a soldier made as a part, then the registry.
    void init() override;
    void kill() override;
    // Leaves the vehicle it sits in first.
    void destroy() override;
    bool createNetworkable() override;

    // ---- items (VDSoldierItems.cpp)
    // IItemContainerObject: slots 1 to count - 1; a slot outside them takes the item's own. A slot out of range
    // for the item too, or a non-item, is a fatal report (set-up data: no client value reaches a slot number).
    bool isAddItemOk(IObject* item, int32_t slot) override;
    void addItem(IObject* item, int32_t slot) override;
    IObject* getItem(int32_t slot) override;
    // Out of the hands and put away; the weapons list and the active index stay.
    IObject* removeItem(int32_t slot) override;
    IObject* removeItemByObject(IObject* item) override;
    void setContainerValue(int32_t value) override { m_itemContainerValue = value; }
    int32_t getContainerValue() override { return m_itemContainerValue; }
    // The player's selection: the slot's item (or the one its selection link names) raised into the hands. A slot
    // whose id the weapons list has lost is cleared, with a warning.
    virtual void enableItem(int8_t slot);
    // As replicated: no link, no report; an index outside the slots leaves the hands empty.
    virtual void setActiveItem(int8_t slot);
    virtual void disableItem(int8_t slot);
    bool canChangeItem();
    // True for a slot number 1 to count - 1.
    bool isValidSlot(int32_t slot) const { return slot >= 1 && slot < static_cast<int32_t>(m_itemSlots.size()); }
    // Message 21 goes to the bundle; a living soldier's hands take 6 to 9 (VDSoldierHands.cpp), the selection keys
    // 10 to 17, 18 (the parachute, only in the free fall) and 22 (the end of the contact grace).
    void handleMessage(uint32_t message, uint32_t argument) override;
    const Vec3& getWeaponCameraPosition() const;
    float getWeaponCameraFactor() const;

    // IPlayerControlObject: one seat of pco id 0 whose player object is the soldier itself.
    IPlayer* getPlayer() override { return m_player; }
    IObject* getPlayerObject() override { return m_player ? this : nullptr; }
    bool isOccupied() override { return m_occupied; }
    // The flags of a vehicle position mean nothing to a soldier.
    bool enter(IPlayer* player, bool force) override;
    bool exit(bool keepPlayer) override;
    // As exit, but the soldier stays occupied.
    IObject* detachPlayer() override;
    int32_t getPcoId() override { return 0; }
    const std::vector<ICameraObject*>& getCameras() override { return m_cameras; }
    ICameraObject* getCamera() override { return m_cameras.empty() ? nullptr : m_cameras.front(); }
    const std::map<int32_t, IPlayerControlObject*>& getControlParts() override { return m_controlParts; }
    // Empty: the soldier allows every position.
    const std::vector<int32_t>& getPcoPosIds() override { return m_pcoPosIds; }
    void clearWeapons() override { m_weapons.clear(); }
    void addWeapon(IObject* weapon) override { m_weapons.push_back(weapon); }
    const std::vector<IObject*>& getWeapons() override { return m_weapons; }
    // Null, with a warning, for an index outside the list.
    IObject* getWeapon(int32_t index) override;
    void addOccupant(int32_t team) override { m_team = team; }
    int32_t getTeam() override { return m_team; }
    const Vec3& getNameTagOffset() override;
    const Vec3& getSpareVector() override;
    float getSpareFactor() override;
    std::vector<ICameraObject*>* getCameraListToBuild() override { return &m_cameras; }

    // IGameSoldier and ICameraSoldier.
    // Off while the player is missing, a bot or remote: always off on this server.
    void setFirstPerson(bool on) override;
    int32_t getKitObjectId() override { return m_kitObjectId; }
    int32_t getActiveItemSlot() override { return m_activeItemIndex; }
    // The camera-shake channel in shake n of the template (-1 restarts it in state 0).
    void setPoseAnimationState(int32_t shake) override { startCameraShake(shake); }
    bool setPoseChannelState(int32_t animationState) override { return setCameraShakeState(animationState); }
    void updateCameraTransform(float dt) override { buildCameraShakeTransform(dt); }
    const Mat4& getCameraMatrix() override { return m_poseMatrix; }

    animationTools::Skeleton* getSkeleton() override { return m_animatedSkeleton.get(); }
    // Where the shooter saw the soldier: its ping (up to 0.2 s) plus "Admin.collisionLatency" back along the
    // position ring, at most 14 ticks, between two entries. The current position when seated, off the server, for a
    // local shooter or a latency of 0. The answer lives in one vector the next call overwrites.
    const Vec3& lagCompensatedPosition(IPlayer* shooter);
    Vec3 getLagCompensatedPosition(IPlayer* shooter) override { return lagCompensatedPosition(shooter); }
    void playHandSign(int32_t sign, const std::string& text) override { setHandSign(sign, text); }

    // IFiringSoldier: what its zoomed weapon sets, the stance and input its hand weapon's spread follows, and the
    // change to a weapon with rounds left (the recoil and fire animation are in VDSoldierHands.cpp).
    int32_t getWeaponStance() override { return getStance(); }
    const vd::PlayerInput* getWeaponInput() override { return &m_playerInput; }
    void selectWeaponWithAmmo() override { selectNextWeaponWithAmmo(); }
    bool isZoomAllowed() override { return m_zoomAllowed; }
    void setZoomAllowed(bool on) { m_zoomAllowed = on; }
    void setZoomFov(float fov) override { m_zoomFov = fov; }
    float getZoomFov() const { return m_zoomFov; }
    void setZoomCameraOffset(const Vec3& offset) override { m_zoomCameraOffset = offset; }
    const Vec3& getZoomCameraOffset() const { return m_zoomCameraOffset; }

    // The animation states. Every lookup and change is skipped while no state machine exists; channels 0 and 1
    // are addressed by number.
    void setAnimationState(int32_t channel, int32_t stateIndex);
    // Forced, the state the channel plays already starts again.
    void setAnimationStateByName(int32_t channel, const std::string& name, bool force);
    int32_t getAnimationState(int32_t channel) const;
    // A state that arrives by replication: the climbing flag starting or ending starts or ends the climbing.
    void setDefaultAnimationStates();
    // The seated pose: bit 0x01 splits the body at the pelvis, bit 0x10 stands it; empty names take the
    // template's seated states.
    void resetAnimationStates(uint32_t flags, const std::string& lowerState, const std::string& upperState);
    // Signs 0 to 6 after "HandSign_Freeze" (others are held to that range); the text's characters queue.
    void setHandSign(int32_t sign, const std::string& text);
    // The same for a sign 0 to 6 (no sign for another), the text appended to the queue.
    void addHandSign(int32_t sign, const std::string& text);
    void setFaceState(const std::string& name);
    void setFaceStateIndex(int32_t stateIndex);
    static animationTools::AnimationStateMachine* getAnimationStateMachine();
    void startCameraShake(int32_t shake);
    bool setCameraShakeState(int32_t stateIndex);

    // value × set1pFov to every part but kit parts while in first person, -1 otherwise.
    void setFirstPersonViewModifier(float value);
    // The distance to the object manager's camera, scaled by the render view, over setLodDistance, held to 0..1.
    float computeLodFactor();
    // Replaces the items with the kit (or item) of that template; 5 damage for a name no template has.
    void setKit(const std::string& templateName);
    void changeKit(const std::string& templateName);
    void addItemByTemplateName(const std::string& templateName, int32_t slot);
    // "Object.addItem": a slot outside 1 to count - 1 is refused before anything is made, with a warning and a
    // line on the console (as the container has it, adding or enabling there would end the server).
    void addItemFromConsole(const std::string& templateName, int32_t slot);
    // "Object.setAnimationState": forced, channels 0 and 1 only.
    void setAnimationStateFromConsole(int32_t channelNumber, const std::string& name) {
        setAnimationStateByName(channelNumber, name, true);
    }
    // "Object.showAnimationStateInfo": a server shows nothing.
    void showAnimationStateInfo() { getAnimationStateMachine(); }
    // Null, with a warning, for an id no weapon has.
    IObject* getWeaponFromId(ObjectId id);
    // Moves a signed byte toward the sign of the value: by `rise` away from 0, by `fall` back to it.
    static void stepInputByte(float value, int32_t rise, int32_t fall, int8_t& byte);
    void setLadderSoundValue(float value) { m_ladderSoundValue = value; }
    float getLadderSoundValue() const { return m_ladderSoundValue; }

    // ---- kits (VDSoldierItems.cpp)
    // A kit part or active kit part of a kit, hung on its template's bone.
    virtual bool attachKitPart(IObject* part);
    // A bone the animated skeleton lacks is a fatal report.
    virtual bool addKitPart(IObject* part, uint16_t boneId, int32_t parameter);
    virtual bool removeKitPart(IObject* part);
    // Takes the kit apart (dropping the one it has first): items into their slots, kit parts onto their bones; the
    // empty kit is kept disabled at 0/0/0.
    virtual bool addKit(IObject* kit);
    // Puts everything but a carried flag back into the kit and lays it on the ground or roof below.
    virtual bool dropKit();
    int32_t getKitType() const;
    const std::vector<ObjectId>& getKitPartIds() const;
    const std::vector<IObject*>& getActiveKitParts() const;
    // The smallest "damping" of the active kit parts' templates; 1 without any.
    float getKitDamping();
    float getCollisionDamageFactor() override { return getKitDamping(); }
    int32_t getActiveItemIndex() const { return m_activeItemIndex; }
    const vd::PlayerInput& getPlayerInput() const { return m_playerInput; }

    VDSoldierTemplate* getSoldierTemplate() const;
    animationTools::Skeleton* getCollisionSkeleton() const { return m_collisionSkeleton.get(); }
    geom::ISkeletonCollisionMesh* getSkeletonCollisionMesh() const { return m_collisionMesh; }
    IObject* getParachute() const { return m_parachute; }
    const std::vector<BoundPart>& getBoundParts() const { return m_boundParts; }
    const std::vector<int32_t>& getItemSlots() const { return m_itemSlots; }
    animationTools::AnimationStateInstance& channel(SoldierChannel which) const;
    bool isFirstPerson() const { return m_firstPerson; }
    bool isThirdPerson() const { return m_thirdPerson; }
    float getSpeedFactor() const { return m_speedFactor; }
    float getLodDistance() const { return m_lodDistance; }
    const std::string& getHandSignQueue() const { return m_handSignQueue; }
    float getHandSignTimer() const { return m_handSignTimer; }
    // Look pitch, head yaw, head lead pitch and head lead yaw.
    const std::array<float, 4>& getCameraAngles() const { return m_cameraAngles; }

    // ---- motion (VDSoldierMotion.cpp)
    // The tick: the position ring, the body's alignment, landings, the eye camera, the skeleton refresh, the
    // repair hold, the explosion reaction, swimming, the fall push, the period entries and the soldier clock.
    void update(float dt, uint32_t updateFlags) override;
    // ---- ladders and swimming (VDSoldierLadder.cpp)
    // The sideways offset on a ladder before the first snap fixes it.
    static constexpr float c_unsetLadderOffset = -4711.0f;
    // The snap point for a position: its height and (held 0.4 inside the ladder's box) its sideways place, 0.48 in
    // front of the ladder. An unset offset takes the held place and keeps it. 0/0/0 for a ladder without geometry.
    static Vec3 getLadderAttachPoint(const Vec3& position, float& offset, IObject* ladder);
    // The soldier's position in the ladder's frame; 0/0/0 for a ladder without geometry.
    static Vec3 getLadderLocalPosition(IObject* soldier, IObject* ladder);
    // A climbing state arrived by replication: climbs the ladder set without the attach test.
    void startClimbing();
    // The ladder touched or climbed, and the end of the climb that also lets it go.
    virtual IObject* getLadder();
    virtual void stopClimbing();
    void setSwimming(bool on);
    bool isSwimming() const;
    float getLadderOffset() const { return m_motion->ladderOffset; }
    // ---- the frame and the pose (VDSoldierPose.cpp)
    // The camera, the tweak keys, the hand signs, the upper body's return state, the channels, the parts shown and
    // the item in the hands.
    void frameUpdate(float dt) override;
    // The object's pose refresh is the soldier's pose; the second value is not used.
    void updateAnimation(float dt, float) override { updatePose(dt, 0); }
    void updateSkeletonPose(float dt);
    float getLean() const { return m_motion->lean; }
    // ---- the hands (VDSoldierHands.cpp)
    // Opening sets the parachute's drag and shows it; closing plays the landing (alive or dead).
    void setParachute(bool open) override;
    // The upper body's fire state by stance, for each shot.
    void playFireAnimation() override;
    // For a shot of a weapon with recoil: forces drawn from a generator seeded by the input tick, so every machine
    // that simulates the tick draws the same.
    void startRecoil() override;
    float getRecoilUpForce() const { return m_motion->recoilUpForce; }
    float getRecoilSideForce() const { return m_motion->recoilSideForce; }
    int32_t getRecoilCounter() const { return m_motion->recoilCounter; }
    // One healing step: the first wounded comrade of the same template within reach, else oneself.
    bool useMedPack();
    // One step: crouching disarms a placed pack or mine (a round back to its weapon), otherwise repairs the nearest
    // damaged object of the team within reach, the smaller when sizes differ.
    bool useRepairPack();
    float getMedPackStatus() const { return m_motion->medPackStatus; }
    float getRepairStatus() const { return m_motion->repairStatus; }
    // ---- damage and contacts (VDSoldierDamage.cpp)
    // The damage operation with the soldier's hit and death reactions; a dead soldier takes none.
    void addDamage(float amount) override;
    void handleDamage(float amount) { addDamage(amount); }
    // The killing material, obstacles (passed through, damage once while the armour lists them), the vehicle just
    // left, ladders, the best ground normal of the tick for the friction step, the ground bit, the carrier and the
    // landing after a blast.
    using SimpleObject::handleCollision;
    bool handleCollision(IObject* other, const Vec3& speed, const Vec3& normal, const Vec3& relativePosition,
                         int32_t material, int32_t otherMaterial) override;
    // For 2 seconds (message 22) contacts with the object count and cause no reaction of the soldier's.
    void ignoreCollisionsWith(IObject* object);
    void markExplosionPush() { setExplosionTime(); }
    // A projectile of the team hit the soldier: its player exclaims, more than 3 seconds after the last time.
    void onFriendlyProjectileHit(int32_t team) override;
    // Always on the server; elsewhere only the local player's own vehicle.
    static bool isAuthoritative(IObject* object);
    IObject* getCarrier() const;
    IObject* getIgnoredCollisionObject() const;
    IObject* getTouchedLadder() const;
    float getFriendlyHitTime() const;
    // The object's input: the controlling player's record for one tick.
    void handleInput(const vd::PlayerInput& input) override;
    void handleInput(IPlayer* player, const vd::PlayerInput& input, float dt);
    void selectNextWeaponWithAmmo();
    // Refreshes the weapon's bits (zoom, firing, recoil) and answers the word.
    uint16_t getNetworkStateBits() override;
    void setNetworkStateBits(uint16_t word) override;
    // Crouching wins over lying.
    int32_t getStance() override;
    // The camera-shake transform from the channels' shakes; true when the upper body shakes it last.
    bool buildCameraShakeTransform(float dt);
    // The template's camera position of pose 0, 1 or 2.
    Vec3 getPoseCameraPos(int32_t pose) const override;
    bool isInSwimState() const;
    int32_t getSoundTrigger();
    void addTrackedId(uint32_t id) override;
    void removeTrackedId(uint32_t id) override;
    void setExplosionTime() override;
    SoldierMotion& motion() const { return *m_motion; }
    bool isSeated() const { return m_parent != nullptr; }
    // Always on the server: only a client's copy of a soldier follows its networkable.
    bool isAuthoritative() const { return true; }

    // ISoldierReplication: the aim is the look pitch and the head yaw in look units, limited by the template.
    float getPointAngle() override { return m_cameraAngles[0]; }
    void setPointAngle(float angle) override { m_cameraAngles[0] = angle; }
    float getTurnAngle() override { return m_cameraAngles[1]; }
    void setTurnAngle(float angle) override { m_cameraAngles[1] = angle; }
    void getTurnLimits(float& left, float& right) override;
    void getPointLimits(float& up, float& down) override;
    void getMovementInput(int8_t& forward, int8_t& strafe) override;
    void setMovementInput(int8_t forward, int8_t strafe) override;
    animationTools::AnimationStateInstance* getAnimationChannel(int32_t channelNumber) override;
    void setAnimationStateById(int32_t channel, int32_t stateIndex) override;
    uint32_t getActiveItem() override { return static_cast<uint32_t>(m_activeItemIndex); }
    bool isDead() override { return m_motion->dead; }
    void setDead(bool dead) override { m_motion->dead = dead; }
    // Thrown: the lower body plays an explosion flight state.
    bool isExplosionReacting() override { return isExplosionState(); }
    // The first of the active kit parts, as its networkable replicates it (VDSoldierKitParts.cpp).
    bool hasActiveKitPart() override;
    int32_t getActiveKitPartState() override;
    void setActiveKitPartState(int32_t state) override;
    // The part's effect is on.
    bool getActiveKitPartFlag() override;
    // Not while the hands are busy (climbing, say), nor while a held hand fire arm fires, reloads or switches.
    bool isReadyForAction() override;

protected:
    ~VDSoldier() override;

    virtual bool isOnLadder() { return getLadder() != nullptr; }
    virtual void startLadderClimbing() { startClimbing(); }
    virtual void endLadderClimbing() { stopClimbing(); }
    virtual void updatePartVisibility();
    // The motion's calls into the ladder and swimming rules (VDSoldierLadder.cpp) and the recoil
    // (VDSoldierHands.cpp).
    virtual void handleLadderInput(vd::PlayerInput& w, Vec3& axis);
    virtual void handleSwimInput(vd::PlayerInput& w, Vec3& axis);
    virtual void updateSwimming();
    virtual float getRecoilYaw();
    virtual float getRecoilPitch();
    // The active kit parts as the motion, frame update and pose ask them (VDSoldierKitParts.cpp), in the order
    // the parts were taken.
    // Bit 1: a lower-body name, bit 2: an upper-body name, from the first active kit part that offers one.
    virtual uint32_t getKitPartAnims(uint32_t flags, uint16_t stateBits, std::string& lower, std::string& upper);
    // The first upper-body name an active kit part offers as the return state of the frame update for the lower
    // body's flags and the state bits, in list order, that names an existing state.
    virtual bool getKitPartFallbackUpperState(uint32_t flags, uint16_t stateBits, std::string& name);
    // Each part's tick with the input as handed in, the flags the motion tests and the soldier's player.
    virtual void updateActiveKitParts(const vd::PlayerInput& input, uint32_t flags);
    virtual int32_t getActiveKitPartCount();
    // In the soldier's own axes; zero for an index outside the list.
    virtual Vec3 getActiveKitPartAcceleration(int32_t index);
    // Some active kit part lets its soldier move in the air.
    virtual bool overridesAirMovement();
    virtual ISoldierWeapon* getActiveWeapon();
    // The full pose of the animated skeleton (VDSoldierPose.cpp).
    virtual void updatePose(float dt, uint32_t flags);
    // The item indexes of the kit's template, in order; null without a kit.
    virtual const std::vector<int32_t>* getKitItemIndexes();
    // The nearest object a dropped kit may lie on straight below (a root with collision, no player-control object).
    virtual bool findSurfaceBelow(const Vec3& from, Vec3& contact, Vec3& normal);
    // The skeleton collision mesh's last hit: its movement and bone; false without a mesh or a hit.
    virtual bool readLastHit(Vec3& direction, int32_t& bone);

private:
    void handSkeletonsToParts();
    void snapToLadder(const Vec3& from);
    // The pose's steps (VDSoldierPose.cpp).
    void advanceChannels(float dt, uint32_t mode, uint32_t lowerMode, int32_t& faceCandidate);
    void placeHeldAndBoundParts(float dt);
    void playHandSignQueue(float dt);
    void chooseUpperReturnState();
    void showActiveItem();
    // The hands' steps (VDSoldierHands.cpp).
    void handleHandsMessage(uint32_t message, uint32_t argument);
    void fireActiveItem(uint32_t argument, bool& forward);
    void playHandsAnimation(uint32_t message);
    float recoilOf(float force);
    // The player and the rounds of the item in the hands, as the event log names them.
    SoldierLogSubject logSubject();
    // The steps of the tick and of the input (VDSoldierMotion.cpp).
    void alignBody(IPhysicsNode& node, uint32_t flags);
    void offsetDeadCollisionMesh();
    void applyKitPartAnims(uint32_t flags);
    void updateEyeCamera();
    void refreshCollisionSkeleton(float dt);
    void updateLivingBody(float dt, IPhysicsNode& node, bool inFreeFall);
    void updateDeadBody(IPhysicsNode& node);
    bool isExplosionState() const;
    // Faster than 8 units a second: the explosion reaction along or against the flight; a dead body also turns.
    void reactToThrow(IPhysicsNode& node, bool turnBody);
    void enterFreeFall(IPhysicsNode& node, bool seated, bool inFreeFall);
    void restrictWeaponInput(vd::PlayerInput& w, ISoldierWeapon* weapon, float& mx, float& my);
    void changeStance(const vd::PlayerInput& w, uint32_t g, float forwardAxis);
    void pushBody(IPhysicsNode& node, Vec3& velocity, float jump, uint32_t g, bool seated);
    // The root object's AI component, when the AI gave it one: its side, and that the items changed.
    IAIObject* rootAiObject();
    void tellAiTeam(int32_t team);
    void tellAiItemsChanged();
    // Seam: the AI kit template of the kit's type takes its battle strengths once from the soldier's AI component;
    // the AI keeps no kit templates with battle strengths yet.
    void tellAiKitTaken(IObject*) {}
    ActiveKitPart* firstActiveKitPart() const;
    // The raise of the item in the hands: a part of the soldier, its view, the camera it asks for and the raise
    // state by stance and template name.
    void raiseActiveItem(bool force);
    // The slot's item; null for an empty slot, and for a stale id (the slot is then cleared).
    IObject* slotItem(int32_t slot);
    void dieAnimations(int32_t side, int32_t bone, int32_t& lower, int32_t& upper, bool& done);
    void landAfterExplosion(const Vec3& normal);
    void findCarrier(IObject* other, float groundY);
    // The rare contacts, kept out of the common one's way.
    [[gnu::cold]] bool touchKillingSurface();
    [[gnu::cold]] bool touchObstacle(IObject* obstacle);
    // The item in the hands: the weapon of the active slot's object id.
    IItemObject* activeItem();
    // The first bound part that is an animated bundle plays the state.
    template <typename State>
    void setFaceStateOf(const State& state);

    std::vector<IObject*> m_weapons;
    float m_speedFactor = 1.0f;
    geom::ISkeletonCollisionMesh* m_collisionMesh = nullptr;
    std::vector<int32_t> m_pcoPosIds;
    float m_lodDistance = 0.0f;
    int32_t m_kitObjectId = -1;
    bool m_occupied = false;
    bool m_firstPerson = false;
    bool m_thirdPerson = true;
    IObject* m_parachute = nullptr;
    std::unique_ptr<animationTools::Skeleton> m_animatedSkeleton;
    std::unique_ptr<animationTools::Skeleton> m_collisionSkeleton;
    std::vector<BoundPart> m_boundParts;
    std::array<float, 4> m_cameraAngles{};
    // Held apart so that the soldier fits its element of the object pool.
    std::unique_ptr<std::array<animationTools::AnimationStateInstance, SCChannelCount>> m_channels;
    int32_t m_itemContainerValue = -1;
    std::vector<int32_t> m_itemSlots;
    int32_t m_activeItemIndex = -1;
    IPlayer* m_player = nullptr;
    std::vector<ICameraObject*> m_cameras;
    std::map<int32_t, IPlayerControlObject*> m_controlParts;
    vd::PlayerInput m_playerInput;
    Mat4 m_poseMatrix = Mat4::identity();
    std::unique_ptr<SoldierMotion> m_motion;
    int32_t m_team = 0;
    float m_handSignTimer = 0.0f;
    std::string m_handSignQueue;
    float m_ladderSoundValue = 0.0f;
    bool m_zoomAllowed = true;
    float m_zoomFov = 1.0f;
    Vec3 m_zoomCameraOffset;
};

static_assert(sizeof(VDSoldier) <= c_objectPoolElementSize, "VDSoldier does not fit objectPool");

}  // namespace kesk::orn2::world
