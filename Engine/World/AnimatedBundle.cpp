/*
 * Animates a bundle whose parts and bones drive each other through a private copy of the
 * template's skeleton. Construction copies the skeleton, binds parts to bones and then sets the
 * initial animation state. Each step goes through animate, which advances the state, steps a
 * grandchild, places the operating soldier's IK targets and ends in updateAnimations. There the
 * state poses the bones, parts acting as bones overwrite them, and bound parts finally read them.
 * The template's bindings, bone parts and IK entries steer all of this by child index, so the
 * order of the children matters.
 */
#include "Engine/World/AnimatedBundle.h"

#include <algorithm>

#include "Engine/Animation/AnimationStateInstance.h"
#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/IAnimatedMesh.h"
#include "Engine/World/AnimatedBundleTemplate.h"
#include "Engine/World/IEngineDrive.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/ISoldierSkeleton.h"
#include "Engine/World/ObjectLookups.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/VehicleParts/IEngineTemplate.h"

namespace kesk::orn2::world {

using animationTools::AnimationStateInstance;
using animationTools::Skeleton;
using animationTools::SkeletonBone;

// The matrix is its own inverse, so the same g converts in both directions: (1, 2, 3) becomes (-1,
// 2, -3) and a second pass restores it.
Mat4 skeletonFrameMatrix() {
    Mat4 g = Mat4::identity();
    g.m[0][0] = -1.0f;
    g.m[2][2] = -1.0f;
    return g;
}

namespace {

// The drive of the engine whose node the object carries, 0 for none.
float engineDriveFactor(IObject* carrier, float side) {
    auto* node = static_cast<IPhysicsNode*>(carrier->m_physicsNode);
    if (!node) return 0.0f;
    IObject* owner = node->getOwner();
    // Only a node owned by an engine counts; a carrier with other physics gives 0 and the texture
    // stands still.
    if (!owner || !owner->m_template || owner->m_template->getClassId() != CID_EngineTemplate) return 0.0f;
    auto* drive = dynamic_cast<IEngineDrive*>(node);
    return drive ? drive->getDriveSpeed() * drive->getSideFactor(side) : 0.0f;
}

geom::IAnimatedMesh* animatedMeshOf(IObject* object) {
    return object ? queryAs<geom::IAnimatedMesh>(object->m_geometry, geom::IID_IAnimatedMesh) : nullptr;
}

}  // namespace

AnimatedBundle::AnimatedBundle(AnimatedBundleTemplate* objectTemplate) : Bundle(objectTemplate) {
    if (!objectTemplate) return;
    if (const Skeleton* source = objectTemplate->getSkeleton()) {
        // A copy, because posing writes into the bones and the template's skeleton must remain the
        // rest pose that animate restores from.
        m_skeleton.reset(new Skeleton(*source));
        if (m_skeleton) setFlags(hasDistanceUpdate, 0);
    }
    // Must follow the skeleton copy, whose pointer it hands to the meshes, and precede the
    // animation state, whose first step already moves the bound parts.
    bindParts();
    if (!objectTemplate->getIKEntries().empty()) setFlags(hasDistanceUpdate, 0);
    if (!objectTemplate->getAnimationStateName().empty())
        setAnimationStateByName(objectTemplate->getAnimationStateName());
}

AnimatedBundle::~AnimatedBundle() = default;

IBase* AnimatedBundle::queryInterface(uint32_t iid) {
    if (iid == IID_IAnimatedBundle) return interfaceOf<IAnimatedBundle>(this);
    return Bundle::queryInterface(iid);
}

AnimatedBundleTemplate* AnimatedBundle::getAnimatedTemplate() const {
    // The constructor takes nothing else.
    return static_cast<AnimatedBundleTemplate*>(getSimpleTemplate());
}

void AnimatedBundle::bindParts() {
    const std::vector<PartBinding>& bindings = getAnimatedTemplate()->getPartBindings();
    // Level 0 is the bundle with its siblings, level 1 its parts, each further level the parts of the first
    // object of the level before.
    IObject* level = this;
    for (int depth = 0; level; ++depth, level = level->getFirstChild()) {
        // Counts the siblings of this level. At depth 1 that is the child index the template's
        // bindings were recorded with.
        int32_t i = 0;
        for (IObject* object = level; object; object = object->m_nextSibling, ++i) {
            handSkeletonToMesh(object);
            if (depth != 1) continue;
            for (const PartBinding& binding : bindings) {
                if (binding.childIndex != i) continue;
                m_boneBindings.push_back({object, binding.boneIndex});
                // One bone per part: the first binding for a child wins, and a second one for the
                // same child shows up as a size mismatch below.
                break;
            }
        }
    }
    if (m_boneBindings.size() != bindings.size())
        VD_LOG_FATAL << "animatedBundle() bindToSkeleton, all parts not found. sz=" << m_boneBindings.size()
                     << " != " << bindings.size();
}

void AnimatedBundle::handSkeletonToMesh(IObject* object) {
    if (geom::IAnimatedMesh* mesh = animatedMeshOf(object)) mesh->setSkeleton(m_skeleton.get());
}

void AnimatedBundle::handTextureMatrixToMesh() {
    if (geom::IAnimatedMesh* mesh = animatedMeshOf(this)) mesh->setTransform(m_textureMatrix);
}

// Walks the sibling list, so the cost grows with the index. An index past the last child gives
// null.
IObject* AnimatedBundle::childAt(int32_t index) {
    IObject* part = getFirstChild();
    for (int32_t i = 0; part && i < index; ++i) part = part->m_nextSibling;
    return part;
}

void AnimatedBundle::setBoneLocalMatrix(int32_t boneIndex, const Mat4& matrix) {
    if (!m_skeleton || boneIndex < 0 || boneIndex >= m_skeleton->getBoneCount()) return;
    m_skeleton->getBones()[boneIndex].local = matrix;
}

void AnimatedBundle::setBoneAdjustMatrix(int32_t boneIndex, const Mat4& matrix) {
    if (!m_skeleton || boneIndex < 0 || boneIndex >= m_skeleton->getBoneCount()) return;
    SkeletonBone& bone = m_skeleton->getBones()[boneIndex];
    // The pointer is aimed at the bone's own storage, so the caller's matrix need not outlive the
    // call.
    bone.extraRotation = &bone.extraRotationStorage;
    bone.extraRotationStorage = matrix;
}

void AnimatedBundle::setAnimationStateByName(const std::string& name) {
    const animationTools::AnimationStateMachine* machine = animationTools::AnimationStateMachine::getInstance();
    if (!machine) return;
    const int32_t index = machine->getStateIndex(name);
    // A negative index means the machine has no such state, and the present one stays.
    if (index >= 0) setAnimationState(index);
}

void AnimatedBundle::setAnimationState(int32_t stateIndex) {
    if (getAnimatedTemplate()->getUseSkeletonPartAsMain()) {
        IObject* first = getFirstChild();
        if (!first || !first->m_template || first->m_template->getClassId() != CID_AnimatedBundleTemplate) return;
        if (auto* part = queryAs<IAnimatedBundle>(first, IID_IAnimatedBundle)) part->setAnimationState(stateIndex);
        return;
    }
    // Made on first use; bundles that never get a state carry none, and animate skips that stage
    // for them.
    if (!m_animationState) {
        m_animationState = std::make_unique<AnimationStateInstance>();
        setFlags(hasDistanceUpdate, 0);
    }
    // A step of zero time shows the new state's pose at once instead of at the next update.
    if (m_animationState->setState(stateIndex)) animate(0.0f, 0.0f);
}

void AnimatedBundle::setGeometry(const std::string& geometryTemplateName) {
    // An empty name hides the bundle by raising disabled and leaves its geometry alone; a later
    // call with a name clears the flag again.
    if (geometryTemplateName.empty()) {
        setFlags(disabled, 0);
        return;
    }
    setFlags(0, disabled);
    setGeometryFromTemplate(this, geometryTemplateName);
    // The geometry may be a new object that has not been given the skeleton yet.
    handSkeletonToMesh(this);
}

void AnimatedBundle::animate(float dt, float second) {
    AnimatedBundleTemplate* t = getAnimatedTemplate();
    if (m_animationState) {
        m_animationState->advanceToNextState();
        // When update answers true, the bones go back to the template's rest pose before
        // updateAnimations applies the state, so nothing of the former pose lingers in bones the
        // state does not write.
        if (m_animationState->update(dt, 0, t->getName()) && m_skeleton && t->getSkeleton()) {
            const Skeleton& rest = *t->getSkeleton();
            const int32_t count = std::min(m_skeleton->getBoneCount(), rest.getBoneCount());
            for (int32_t i = 0; i < count; ++i) m_skeleton->getBones()[i].local = rest.getBones()[i].local;
        }
    }
    IObject* first = getFirstChild();
    if (IObject* grandchild = first ? first->getFirstChild() : nullptr) {
        // This bundle steps the grandchild itself, so the flag comes off before the direct call.
        if (grandchild->m_flags & hasDistanceUpdate) grandchild->setFlags(0, hasDistanceUpdate);
        grandchild->updateAnimation(dt, second);
    }
    placeIKTargets();
    updateAnimations(dt);
}

void AnimatedBundle::placeIKTargets() {
    // Taken by non-const reference because the bone index found is written back into the
    // template's entry.
    std::vector<SkeletonIKEntry>& entries = getAnimatedTemplate()->getIKEntries();
    if (entries.empty()) return;
    IPlayerControlObject* control = findControlObjectAbove(this);
    if (!control || !control->getPlayer()) return;
    IObject* soldier = control->getPlayerObject();
    Skeleton* skeleton = soldierSkeletonOf(soldier);
    if (!skeleton) return;

    Mat4 toSoldier;
    // The inverse holds only for a transform without scale. With row vectors, part->getTransform()
    // * toSoldier then takes a point from the part to the world and on into the soldier's frame.
    toSoldier.invertOrthonormal(soldier->getTransform());
    const int32_t boneCount = skeleton->getBoneCount();
    for (SkeletonIKEntry& entry : entries) {
        if (entry.boneIndexCache == -2) continue;
        // The cache is shared by every bundle of the template, whose soldiers may have other skeletons.
        const bool cached = entry.boneIndexCache >= 0 && entry.boneIndexCache < boneCount &&
                            skeleton->getBones()[entry.boneIndexCache].boneId == entry.boneId;
        if (!cached) {
            const int32_t index = skeleton->findBoneIndex(static_cast<int16_t>(entry.boneId));
            entry.boneIndexCache = index < 0 ? -2 : index;
            if (index < 0) continue;
        }
        // An entry added before the template had a child carries index -1 and is measured from the
        // bundle itself.
        IObject* part = entry.childIndex < 0 ? this : childAt(entry.childIndex);
        if (!part) continue;
        const Mat4 partToSoldier = part->getTransform() * toSoldier;
        skeleton->setIKTarget(entry.boneIndexCache, transformPoint(entry.position, partToSoldier),
                              entry.orientation * partToSoldier);
    }
}

void AnimatedBundle::updateAnimations(float) {
    AnimatedBundleTemplate* t = getAnimatedTemplate();
    const Vec2& speed = t->getAnimatedTextureSpeed();
    if (!(speed == Vec2()) && m_parent) {
        // The bundle's own x offset is passed as the side, so bundles left and right of the engine
        // can scroll at different rates.
        const float factor = engineDriveFactor(m_parent, getRelativePosition().x);
        // Row 3 holds the running offset: a factor of 2 with speed (0.1, 0) adds 0.2 to m[3][0] on
        // each call.
        m_textureMatrix.m[3][0] += factor * speed.x;
        m_textureMatrix.m[3][1] += factor * speed.y;
        handTextureMatrixToMesh();
    }
    if (!m_skeleton) return;
    // The state comes first and the bone parts second, so where both write a bone the part's place
    // wins.
    if (m_animationState) m_animationState->applyToSkeleton(*m_skeleton, 0, -1);
    poseBoneParts();

    const Mat4 g = skeletonFrameMatrix();
    SkeletonBone* bones = m_skeleton->getBones();
    if (!t->getUseSkeletonPartAsMain()) {
        m_skeleton->updateWorldTransforms(nullptr, -1);
    } else if (m_skeleton->getBoneCount() >= 2) {
        // Row vectors apply bone 1 and then bone 0, which is why two bones are required. The
        // bundle itself takes the result.
        setRelativeTransform(g * (bones[1].local * bones[0].local));
        updateGeometryTransform();
    }
    for (const BoneBinding& binding : m_boneBindings) {
        IObject* part = binding.part;
        // Hidden or disabled parts keep their last transform and catch up on the first step after
        // they are shown.
        if (!(part->m_flags & visible) || (part->m_flags & disabled)) continue;
        if (binding.boneIndex < 0 || binding.boneIndex >= m_skeleton->getBoneCount()) continue;
        // The g on both sides restates the bone's transform in the object's frame: a bone offset
        // of (1, 2, 3) puts the part at (-1, 2, -3).
        part->setRelativeTransform(g * bones[binding.boneIndex].local * g);
        part->updateGeometryTransform();
    }
}

// Bone k belongs to bone part k. One walk over the children serves both lists, so the child
// indices must rise: with indices 0 and 2, child 0 sets bone 0, child 1 is passed over and child 2
// sets bone 1.
void AnimatedBundle::poseBoneParts() {
    const std::vector<BonePart>& boneParts = getAnimatedTemplate()->getBoneParts();
    const int32_t count = m_skeleton->getBoneCount();
    // Without exactly one bone for each bone part the pairing means nothing, so the skeleton is
    // left as the state posed it.
    if (count == 0 || static_cast<size_t>(count) != boneParts.size()) return;
    int32_t k = 0;
    int32_t i = 0;
    for (IObject* part = getFirstChild(); part && k < count; part = part->m_nextSibling, ++i) {
        if (i != boneParts[static_cast<size_t>(k)].childIndex) continue;
        // The part's place moves the bone; its turn stays with the part.
        Mat4 local = part->getRelativeTransform();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) local.m[r][c] = r == c ? 1.0f : 0.0f;
        m_skeleton->getBones()[k].local = local;
        ++k;
    }
    // The children ran out before every bone had its part; the bones already reached keep their
    // new places.
    if (k < count) VD_LOG_FATAL << "updateAnimations:" << k << "!=" << count;
}

}  // namespace kesk::orn2::world
