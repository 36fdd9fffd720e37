/*
 * Moves object trees between the global passes and a player's control, and shows or hides single
 * objects. Activation, deactivation and the physics reset share one recursive walk and differ only
 * in the visit they hand it. The ghost functions do not walk: they touch the object given and
 * nothing below it.
 */
#include "Engine/World/ObjectTreeWalkers.h"

#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IResponsePhysics.h"

namespace kesk::orn2::world {

namespace {

constexpr uint32_t c_globalUpdateCategory = 0;

bool answersPlayerControl(IObject* object) { return object->queryInterface(IID_IPlayerControlObject) != nullptr; }

// The object first, then its children in sibling order, each with the same filter.
template <typename Visit>
void walkTree(IObject* object, bool includeControlObjects, Visit visit) {
    if (!object) return;
    visit(object);
    // The next sibling is read only after the child's whole subtree has been visited, so a visit
    // must not unlink the object it is given.
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling) {
        auto* part = queryAs<IObject>(child, IID_IObject);
        // The filter applies to children only: the root is visited even if it answers as a
        // player-control object. A child turned away takes its whole subtree with it.
        if (!part || (!includeControlObjects && answersPlayerControl(part))) continue;
        walkTree(part, includeControlObjects, visit);
    }
}

IPhysicsNode* walkedNodeOf(IObject* object) {
    return queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode);
}

void setTreeActive(IObject* object, bool includeControlObjects, bool active) {
    walkTree(object, includeControlObjects, [active](IObject* at) {
        if (IPhysicsNode* node = walkedNodeOf(at)) node->setDeactivated(!active);
        at->setUpdateCategory(active ? c_globalUpdateCategory : c_controlledUpdateCategory);
    });
}

}  // namespace

void activateObjectTree(IObject* object, bool includeControlObjects) {
    setTreeActive(object, includeControlObjects, true);
}

void deactivateObjectTree(IObject* object, bool includeControlObjects) {
    setTreeActive(object, includeControlObjects, false);
}

void resetObjectTreePhysics(IObject* object, bool includeControlObjects) {
    walkTree(object, includeControlObjects, [](IObject* at) {
        if (IPhysicsNode* node = walkedNodeOf(at)) node->resetMotion();
        if (auto* response = queryAs<IResponsePhysics>(at->m_responsePhysics, IID_IResponsePhysics)) response->reset();
    });
}

bool isObjectDeactivated(IObject* object) {
    return object && object->getUpdateCategory() == c_controlledUpdateCategory;
}

void enableGhostObject(IObject* object) {
    // The first argument of setFlags() sets bits and the second clears them, so this clears
    // `disabled` and disableGhostObject() sets it.
    if (object && (!object->m_parent || answersPlayerControl(object))) object->setFlags(0, disabled);
}

void disableGhostObject(IObject* object) {
    if (object && (!object->m_parent || answersPlayerControl(object))) object->setFlags(disabled, 0);
}

}  // namespace kesk::orn2::world
