/*
 * Collects what a soldier template's commands set and derives from it the numbers a soldier works
 * with. The commands load the skeleton, then tie child entries to its bones, mark the last child
 * entry and pick default animation states. Names are turned into indexes or ids through shared
 * tables: the bone name table, the animation state machine and the template manager. The final
 * derivation goes through bones, kit templates and states in that order, and -1 stands for
 * whatever was not found.
 */
#include "Engine/World/Soldier/VDSoldierTemplate.h"

#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/Soldier/VDSoldier.h"

namespace kesk::orn2::world {

using animationTools::AnimationStateMachine;
using animationTools::BoneNameTable;
using animationTools::Skeleton;

namespace {

// Ordered as SoldierState, since a state's value is the place of its name. SSFirstHit is 13, so
// the hits take places 13 to 21 and the deaths 22 to 41, which puts "Ub_StandAim" at 42. A name
// moved here without its enumerator makes a soldier play the wrong state; one left out leaves a
// null pointer at the end, which strings() cannot convert.
constexpr std::array<const char*, SSStateCount> c_stateNames = {
    "Lb_StrafeLeft",
    "Lb_StrafeRight",
    "StopClimbing",
    "Lb_ClimbLadderExit",
    "Lb_ClimbLadderEnd1",
    "Lb_ParachuteFall",
    "Ub_ParachuteFall",
    "Lb_ExplosionForward",
    "Lb_ExplosionBackward",
    "BigExplosion",
    "FireMachineGunShake",
    "HitShake",
    "DieShake",
    "Ub_HitLie",
    "Lb_HitChestCrouch",
    "Lb_HitBackCrouch",
    "Ub_HitChestCrouch",
    "Ub_HitBackCrouch",
    "Lb_HitChestStand",
    "Lb_HitBackStand",
    "Ub_HitChestStand",
    "Ub_HitBackStand",
    "Lb_DieLie",
    "Ub_DieLie",
    "Lb_DieChestCrouch",
    "Lb_DieBackCrouch",
    "Ub_DieChestCrouch",
    "Ub_DieBackCrouch",
    "Lb_DieChestStand",
    "Lb_DieBackStand",
    "Ub_DieChestStand",
    "Ub_DieBackStand",
    "Lb_ParachuteDie",
    "Ub_ParachuteDie",
    "Lb_DieSwim",
    "Ub_DieSwim",
    "Lb_DieSlow",
    "Ub_DieSlow",
    "Lb_DieHead",
    "Ub_DieHead",
    "Lb_DieByVehicle",
    "Ub_DieByVehicle",
    "Ub_StandAim",
    "Ub_Crouch",
    "Ub_Lie",
    "Lb_SitInVehicle",
    "Ub_SitInVehicle",
    "Lb_StandInVehicle",
};

// Ordered as SoldierKitTemplate, whose values index both this table and the ids kept in the
// template.
constexpr std::array<const char*, SKTCount> c_kitTemplateNames = {
    "ExpPackProjectile", "ExpPack", "Detonator", "MedPack", "RepairPack", "LandmineProjectile",
};

struct BoneCheck {
    SoldierBone bone;
    const char* name;
    const char* missing;
};

// The spine's report names another bone than the one looked for.
constexpr BoneCheck c_boneChecks[] = {
    {SBSpine, "Bip01 Spine", "Bip01 Spine1 not found"},
    {SBHead, "Bip01 Head", "Bip01 Head not found"},
    {SBRightHand, "Bip01 R Hand", "Bip01 R Hand not found"},
};

// The names as strings, made once: the lookups of every soldier's derivation take them as they are.
template <size_t N>
std::array<std::string, N> strings(const std::array<const char*, N>& names) {
    std::array<std::string, N> made;
    for (size_t i = 0; i < N; ++i) made[i] = names[i];
    return made;
}

// The place is not checked, so callers pass 0 to SSStateCount - 1.
const std::string& stateName(int32_t state) {
    static const std::array<std::string, SSStateCount> names = strings(c_stateNames);
    return names[static_cast<size_t>(state)];
}

const std::string& kitTemplateName(int32_t kind) {
    static const std::array<std::string, SKTCount> names = strings(c_kitTemplateNames);
    return names[static_cast<size_t>(kind)];
}

}  // namespace

const std::array<const char*, SSStateCount>& soldierStateNames() { return c_stateNames; }

VDSoldierTemplate::VDSoldierTemplate() {
    // Neither array has an initializer in the class. The -1 in the kit ids is also what
    // isDerivationDone() tests, so without this fill the derivation could be skipped on a garbage
    // value.
    m_stateIndexes.fill(-1);
    m_kitTemplateIds.fill(-1);
}

// Defined here because the header only forward-declares Skeleton, and destroying the unique_ptr
// needs the complete type.
VDSoldierTemplate::~VDSoldierTemplate() = default;

IBase* VDSoldierTemplate::queryInterface(uint32_t iid) {
    if (iid == IID_IItemContainerTemplate) return interfaceOf<IItemContainerTemplate>(this);
    return BundleTemplate::queryInterface(iid);
}

IObjectTemplate* VDSoldierTemplate::queryClass(uint32_t classId) {
    if (classId == CID_VDSoldierTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* VDSoldierTemplate::createObject() { return new VDSoldier(this); }

void VDSoldierTemplate::createSkeleton(const std::string& fileName) {
    // Dropped before the load, so a failed read does not leave the former skeleton in place.
    // Bindings already made are not resolved again: they keep bone indexes of the earlier
    // skeleton, hence the skeleton has to come before them.
    m_skeleton.reset();
    bool ok = false;
    std::unique_ptr<Skeleton> skeleton(new Skeleton(fileName, ok));
    if (skeleton && ok) m_skeleton = std::move(skeleton);
}

int32_t VDSoldierTemplate::boneIndexOf(const std::string& boneName) const {
    if (!m_skeleton) return -1;
    // Two steps: the shared table turns the name into an id common to all skeletons, then this
    // skeleton turns the id into its own bone index. Either step can fail, and both failures come
    // out negative.
    const int32_t id = BoneNameTable::getInstance()->findBone(animationTools::boneNameFromCommand(boneName));
    return id < 0 ? -1 : m_skeleton->findBoneIndex(static_cast<int16_t>(id));
}

void VDSoldierTemplate::bindToSkeletonPart(const std::string& boneName, int32_t parameter) {
    const int32_t bone = boneIndexOf(boneName);
    if (bone < 0) return;
    // The child is stored by position: with three entries made so far, the binding names child 2.
    // The command therefore has to follow the entry it belongs to.
    m_partBindings.push_back({getNumberOfChilds() - 1, bone, parameter});
}

void VDSoldierTemplate::setSkeletonCollisionBone(const std::string& boneName, float radius, float extent,
                                                 int32_t material) {
    if (!m_skeleton) return;
    // Unlike a part binding, this hands the skeleton the table's id and not a bone index, so
    // boneIndexOf() would give the wrong number here.
    const int32_t id = BoneNameTable::getInstance()->findBone(animationTools::boneNameFromCommand(boneName));
    // The skeleton passes over an id it lacks and a bone without a parent.
    if (id >= 0) m_skeleton->setCollisionBone(static_cast<int16_t>(id), radius, extent, material);
}

SoldierChildPartInfo* VDSoldierTemplate::lastChildPartInfo() {
    const int32_t children = getNumberOfChilds();
    if (children <= 0) return nullptr;
    // Records are made only when a mark needs one. With five children and two records the vector
    // grows to five, the unmarked ones in between keep their defaults, and the fifth is returned.
    // Growing may move the records, so the pointer is for immediate use only.
    if (m_childPartInfos.size() < static_cast<size_t>(children)) m_childPartInfos.resize(static_cast<size_t>(children));
    return &m_childPartInfos[static_cast<size_t>(children - 1)];
}

void VDSoldierTemplate::setIsFirstPersonPart(int32_t flag) {
    if (SoldierChildPartInfo* info = lastChildPartInfo()) info->isFirstPersonPart = flag;
}

void VDSoldierTemplate::setLodValue(float value) {
    if (SoldierChildPartInfo* info = lastChildPartInfo()) info->lodValue = value;
}

void VDSoldierTemplate::setPoseCameraPos(int32_t pose, const Vec3& position) {
    if (pose < 0 || pose >= static_cast<int32_t>(m_poseCameraPos.size())) return;
    m_poseCameraPos[static_cast<size_t>(pose)] = position;
}

const Vec3& VDSoldierTemplate::getPoseCameraPos(int32_t pose) const {
    // Static because the function returns a reference, which has to outlive the call for a pose
    // out of range too.
    static const Vec3 none;
    if (pose < 0 || pose >= static_cast<int32_t>(m_poseCameraPos.size())) return none;
    return m_poseCameraPos[static_cast<size_t>(pose)];
}

void VDSoldierTemplate::storeDefaultInitState(int32_t channel, int32_t stateIndex) {
    if (channel == 0 || channel == 1) m_defaultInitState[static_cast<size_t>(channel)] = stateIndex;
}

void VDSoldierTemplate::setDefaultInitState(int32_t channel, const std::string& stateName) {
    const AnimationStateMachine* machine = AnimationStateMachine::getInstance();
    if (!machine) return;
    // The state is looked up before storeDefaultInitState() looks at the channel, so an unknown
    // state is reported even for a channel that would be ignored.
    const int32_t index = machine->getStateIndex(stateName);
    if (index < 0) {
        VD_LOG_FATAL << "default init state not found: " << stateName;
        return;
    }
    storeDefaultInitState(channel, index);
}

void VDSoldierTemplate::setDefaultInitStateById(int32_t channel, int32_t stateIndex) {
    const AnimationStateMachine* machine = AnimationStateMachine::getInstance();
    if (!machine) return;
    if (!machine->getState(stateIndex)) {
        VD_LOG_FATAL << "default init state not found: " << stateIndex;
        return;
    }
    storeDefaultInitState(channel, stateIndex);
}

int32_t VDSoldierTemplate::getDefaultInitState(int32_t channel) const {
    if (channel == 0 || channel == 1) return m_defaultInitState[static_cast<size_t>(channel)];
    return -1;
}

void VDSoldierTemplate::initAnimationStates() {
    if (isDerivationDone()) return;
    for (const BoneCheck& check : c_boneChecks) {
        const int32_t index = boneIndexOf(check.name);
        m_boneIndexes[static_cast<size_t>(check.bone)] = index;
        // The first missing bone ends the derivation. The "ExpPackProjectile" id is still -1 at
        // this point, so the next call starts again from the first bone.
        if (index < 0) {
            VD_LOG_FATAL << check.missing;
            return;
        }
    }
    for (int32_t kind = 0; kind < SKTCount; ++kind) {
        // Without a manager, or for a name it does not know, the id becomes -1 and no report is
        // made.
        IObjectTemplate* named = objectTemplateManager ? objectTemplateManager->getTemplate(kitTemplateName(kind))
                                                       : nullptr;
        m_kitTemplateIds[static_cast<size_t>(kind)] = named ? static_cast<int32_t>(named->getId()) : -1;
    }
    const AnimationStateMachine* machine = AnimationStateMachine::getInstance();
    if (!machine) return;
    // The three aim states are resolved after the check of the deaths; lookups have no other order to keep.
    for (int32_t state = 0; state < SSStateCount; ++state) {
        if (state == SSUbStandAim || state == SSUbCrouch || state == SSUbLie) continue;
        // A missing state is stored as -1 without a report; only the deaths are checked below.
        m_stateIndexes[static_cast<size_t>(state)] = machine->getStateIndex(stateName(state));
    }
    for (int32_t death = 0; death < c_soldierDeathStates; ++death) {
        if (m_stateIndexes[static_cast<size_t>(SSFirstDeath + death)] != -1) continue;
        // The number counts from SSFirstDeath, not from the start of the table: a missing
        // "Lb_DieSwim", at place 34, is reported as 12.
        VD_LOG_FATAL << "die state not found nr:" << death;
        return;
    }
    for (SoldierState aim : {SSUbCrouch, SSUbStandAim, SSUbLie})
        m_stateIndexes[static_cast<size_t>(aim)] = machine->getStateIndex(stateName(aim));
}

}  // namespace kesk::orn2::world
