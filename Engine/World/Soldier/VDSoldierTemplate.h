#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IItemContainerObject.h"

namespace kesk::orn2::animationTools {
class Skeleton;
}

namespace kesk::orn2::world {

// What the template keeps of each child entry, grown on demand up to the entry a command marks.
struct SoldierChildPartInfo {
    int32_t isFirstPersonPart = 0;
    float lodValue = 1.0f;
};

// A child entry that follows a bone of the template's skeleton; a soldier uses the first binding of a child.
struct SkeletonPartBinding {
    int32_t childIndex = -1;
    int32_t boneIndex = -1;
    int32_t parameter = 0;
};

// The animation states every soldier of a template addresses by place, resolved by name once.
enum SoldierState : int32_t {
    SSLbStrafeLeft,
    SSLbStrafeRight,
    SSStopClimbing,
    SSLbClimbLadderExit,
    SSLbClimbLadderEnd1,
    SSLbParachuteFall,
    SSUbParachuteFall,
    SSLbExplosionForward,
    SSLbExplosionBackward,
    // The camera shakes, by shake number.
    SSBigExplosion,
    SSFireMachineGunShake,
    SSHitShake,
    SSDieShake,
    // The nine hit reactions, then the twenty deaths.
    SSFirstHit,
    SSFirstDeath = SSFirstHit + 9,
    SSUbStandAim = SSFirstDeath + 20,
    SSUbCrouch,
    SSUbLie,
    SSLbSitInVehicle,
    SSUbSitInVehicle,
    SSLbStandInVehicle,
    SSStateCount,
};
static_assert(SSStateCount == 48);

constexpr int32_t c_soldierDeathStates = 20;
constexpr int32_t c_soldierCameraShakes = 4;

// The names of the states, by place.
const std::array<const char*, SSStateCount>& soldierStateNames();

// The templates whose ids the template keeps, so that soldiers know their items and projectiles by id.
enum SoldierKitTemplate : int32_t {
    SKTExpPackProjectile,
    SKTExpPack,
    SKTDetonator,
    SKTMedPack,
    SKTRepairPack,
    SKTLandmineProjectile,
    SKTCount,
};

// The bones the soldier's pose works on.
enum SoldierBone : int32_t {
    SBSpine,
    SBRightHand,
    SBHead,
    SBCount,
};

// The template every soldier is made from: a bundle template of body parts with a skeleton, bindings of parts to
// bones, first-person and level-of-detail marks per part, and the settings the soldier rules read through it
// every time (a change after soldiers exist reaches them, but for what a soldier copies when it is made: the
// skeleton, the item slot count, the container value and the bindings). It writes itself back with the bundle's
// lines only.
//
// Its data derived from the animation state machine and the skeleton (three bones, the named states, six
// template ids) is built by its first soldier, and again by each further soldier while no template named
// "ExpPackProjectile" exists, since that id marks the derivation done.
class VDSoldierTemplate : public BundleTemplate, public IItemContainerTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t addRef() override { return BundleTemplate::addRef(); }
    uint32_t release() override { return BundleTemplate::release(); }
    IBase* queryInterface(uint32_t iid) override;
    uint32_t getClassId() override { return CID_VDSoldierTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;

    void setContainerValue(int32_t value) override { m_itemContainerValue = value; }
    int32_t getContainerValue() override { return m_itemContainerValue; }

    // A file that does not read leaves the template without a skeleton.
    void createSkeleton(const std::string& fileName);
    // Binds the child entry made last to the bone ('_' stands for a blank); without a skeleton, or for a bone
    // it lacks, nothing.
    void bindToSkeletonPart(const std::string& boneName, int32_t parameter);
    void setSkeletonCollisionBone(const std::string& boneName, float radius, float extent, int32_t material);
    // Mark the child entry made last; nothing before the first entry.
    void setIsFirstPersonPart(int32_t flag);
    void setLodValue(float value);
    // Poses 0 standing, 1 crouching, 2 lying; another pose is ignored.
    void setPoseCameraPos(int32_t pose, const Vec3& position);
    const Vec3& getPoseCameraPos(int32_t pose) const;
    // The default state of channel 0 or 1 by name or index; another channel is ignored, and a state the machine
    // lacks is a fatal report. Nothing without a machine.
    void setDefaultInitState(int32_t channel, const std::string& stateName);
    void setDefaultInitStateById(int32_t channel, int32_t stateIndex);
    int32_t getDefaultInitState(int32_t channel) const;
    void setTurnLeftRightAngle(float left, float right) { m_turnLeftRightAngle = {left, right}; }
    void setPointUpDownAngle(float up, float down) { m_pointUpDownAngle = {up, down}; }
    void setLiePointUpDownAngle(float up, float down) { m_liePointUpDownAngle = {up, down}; }
    void setLodDistance(float distance) { m_lodDistance = distance; }
    void setCharacterHeight(float height) { m_characterHeight = height; }
    void set1pFov(float factor) { m_1pFov = factor; }
    void setParachuteDrag(float drag) { m_parachuteDrag = drag; }
    void setParachuteSpeed(float speed) { m_parachuteSpeed = speed; }
    // The id the template manager gave the template, as the "id" command reads and writes it.
    int32_t getTemplateId() const { return static_cast<int32_t>(getId()); }
    void setTemplateId(int32_t id) { setId(static_cast<uint32_t>(id)); }

    // Builds the derived data unless it is built (see above); the bone and death-state checks are fatal.
    void initAnimationStates();
    bool isDerivationDone() const { return m_kitTemplateIds[SKTExpPackProjectile] != -1; }

    animationTools::Skeleton* getSkeleton() const { return m_skeleton.get(); }
    const std::vector<SoldierChildPartInfo>& getChildPartInfos() const { return m_childPartInfos; }
    const std::vector<SkeletonPartBinding>& getPartBindings() const { return m_partBindings; }
    // -1 for a state the machine lacks and for every state before the table is resolved.
    int32_t getStateIndex(SoldierState state) const { return m_stateIndexes[static_cast<size_t>(state)]; }
    int32_t getBoneIndex(SoldierBone bone) const { return m_boneIndexes[static_cast<size_t>(bone)]; }
    int32_t getKitTemplateId(SoldierKitTemplate kind) const { return m_kitTemplateIds[static_cast<size_t>(kind)]; }

    float m_characterHeight = -0.9f;
    Vec3 m_center1pHands;
    // Left open by the scripts' absence: both values start at 0.
    std::array<float, 2> m_turnLeftRightAngle{};
    std::array<float, 2> m_pointUpDownAngle{};
    std::array<float, 2> m_liePointUpDownAngle{};
    float m_lodDistance = 500.0f;
    float m_1pFov = 0.45f;
    float m_parachuteDrag = 1.0f;
    float m_parachuteSpeed = 1.0f;
    float m_healFactor = 0.1f;
    float m_selfHealFactor = 0.1f;
    float m_repairFactor = 0.1f;
    float m_repairDistance = 3.0f;
    float m_disarmMinesDistance = 2.0f;
    float m_healDistance = 5.0f;
    float m_slowDownMod = 0.4f;
    std::string m_soldierStandingIcon;
    std::string m_soldierCrouchIcon;
    std::string m_soldierProneIcon;
    std::string m_controlPointIcon;
    std::string m_minimapIcon;
    std::string m_ticketIcon;
    std::string m_teamFlagIcon;
    std::string m_radioLanguage;
    // The slots of each soldier, slot 0 unused.
    int32_t m_itemSlotCount = 12;
    int32_t m_itemContainerValue = -1;
    // Set by nothing but their setters; the soldier answers the player-control interface's name-tag offset,
    // spare vector and spare factor with them.
    Vec3 m_firstVector;
    Vec3 m_secondVector;
    float m_factor = 1.0f;

protected:
    VDSoldierTemplate();
    ~VDSoldierTemplate() override;

private:
    // The index of the bone in the template's skeleton; -1 when the name or the bone is not known.
    int32_t boneIndexOf(const std::string& boneName) const;
    // Grows the part records to one per child entry; null without entries, else the last entry's record.
    SoldierChildPartInfo* lastChildPartInfo();
    void storeDefaultInitState(int32_t channel, int32_t stateIndex);

    std::unique_ptr<animationTools::Skeleton> m_skeleton;
    std::vector<SoldierChildPartInfo> m_childPartInfos;
    std::vector<SkeletonPartBinding> m_partBindings;
    std::array<Vec3, 3> m_poseCameraPos{};
    std::array<int32_t, 2> m_defaultInitState{0, 0};
    std::array<int32_t, SBCount> m_boneIndexes{-1, -1, -1};
    std::array<int32_t, SSStateCount> m_stateIndexes;
    std::array<int32_t, SKTCount> m_kitTemplateIds;
};

}  // namespace kesk::orn2::world
