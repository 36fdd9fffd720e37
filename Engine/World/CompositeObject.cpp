/*
 * Finds and caches the root of an object tree, sets flags down a whole subtree, and answers the
 * interface queries of the two concrete node classes from one shared switch.
 */
#include "Engine/World/CompositeObject.h"

namespace kesk::orn2::world {

IObject* getRootObject(IObject* object) {
    if (!object) return nullptr;
    CompositeNode* node = object->getCompositeNode();
    if (!node) return object;
    // An object flagged as root ends the climb even when it has a parent, and overwrites whatever
    // was cached.
    if (object->m_flags & root) return node->m_cachedRoot = object;
    // The climb recurses, so each unflagged node passed without a cached root stores the answer
    // too.
    if (!node->m_cachedRoot) node->m_cachedRoot = object->m_parent ? getRootObject(object->m_parent) : object;
    return node->m_cachedRoot;
}

void setFlagsRecursive(IObject* object, uint32_t set, uint32_t clear) {
    if (!object) return;
    object->setFlags(set, clear);
    // An object that does not answer as IObject gets the flags, but its children are not visited.
    if (!object->queryInterface(IID_IObject)) return;
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling)
        setFlagsRecursive(child, set, clear);
}

namespace {

template <typename T>
IBase* answerFor(T* object, uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IObject: return interfaceOf<IObject>(object);
        case IID_IConsoleSaveable: return interfaceOf<IConsoleSaveable>(object);
        default: return nullptr;
    }
}

}  // namespace

IBase* CompositeObject::queryInterface(uint32_t interfaceId) { return answerFor(this, interfaceId); }

IBase* PlayerObject::queryInterface(uint32_t interfaceId) { return answerFor(this, interfaceId); }

}  // namespace kesk::orn2::world
