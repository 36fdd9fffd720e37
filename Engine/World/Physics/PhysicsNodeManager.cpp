/*
 * Keeps mobile nodes in a doubly linked list whose links live in the nodes themselves, and steps
 * them. addNode puts a node's entry at the front; removeNode and both destructors take entries out
 * through unlink, so the link handling stands in one place. An entry's m_manager says whether it
 * is listed and where, which is why linking sets it and unlinking clears it. update walks the
 * list, or steps one given node instead, and printProperties writes the figures of the parentless
 * nodes as text.
 */
#include "Engine/World/Physics/PhysicsNodeManager.h"

#include <cstdio>

#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/Physics/PhysicsNode.h"

namespace kesk::orn2::world {

namespace {

// Only our own node classes carry a list entry.
PhysicsNodeListEntry* entryOf(IPhysicsNode* node) { return dynamic_cast<PhysicsNodeListEntry*>(node); }

// A node without an owner counts as not enabled, so update passes over it.
bool ownerEnabled(IPhysicsNode* node) {
    IObject* owner = node->getOwner();
    return owner && !(owner->m_flags & disabled);
}

}  // namespace

PhysicsNodeListEntry::~PhysicsNodeListEntry() {
    if (m_manager) m_manager->unlink(this);
}

PhysicsNodeManager::~PhysicsNodeManager() {
    // The nodes outlive the list; none may keep pointing into it.
    while (m_first) unlink(m_first);
}

IBase* PhysicsNodeManager::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IPhysicsNodeManager)
        return interfaceOf<IPhysicsNodeManager>(this);
    return nullptr;
}

void PhysicsNodeManager::addNode(IPhysicsNode* node) {
    if (!node || !node->isMobile()) return;
    PhysicsNodeListEntry* entry = entryOf(node);
    // A node listed twice would be stepped twice a tick, and its second removal would unlink a stale position.
    if (!entry || entry->isListed()) return;
    entry->m_manager = this;
    entry->m_node = node;
    entry->m_previous = nullptr;
    // Adding at the front means that a node added while update walks the list lies behind the walk
    // and gets its first step in the next one.
    entry->m_next = m_first;
    if (m_first) m_first->m_previous = entry;
    m_first = entry;
}

void PhysicsNodeManager::removeNode(IPhysicsNode* node) {
    if (!node || !node->isMobile()) return;
    PhysicsNodeListEntry* entry = entryOf(node);
    // The entry may belong to another manager; unlinking it here would then change the wrong
    // m_first.
    if (entry && entry->m_manager == this) unlink(entry);
}

void PhysicsNodeManager::unlink(PhysicsNodeListEntry* entry) {
    // An entry without a predecessor is the head. With A, B, C listed, unlinking A makes m_first B
    // and clears B's m_previous.
    if (entry->m_previous)
        entry->m_previous->m_next = entry->m_next;
    else
        m_first = entry->m_next;
    if (entry->m_next) entry->m_next->m_previous = entry->m_previous;
    // With m_manager null the node can be listed again, and the entry's destructor leaves the list
    // alone.
    entry->m_manager = nullptr;
    entry->m_previous = entry->m_next = nullptr;
    entry->m_node = nullptr;
}

void PhysicsNodeManager::update(float dt, IPhysicsNode* node) {
    if (node) {
        // The single form steps the node whatever its deactivated flag and sleep state say.
        if (ownerEnabled(node)) node->update(dt);
        return;
    }
    for (PhysicsNodeListEntry* entry = m_first; entry;) {
        // Read before the step: if the node leaves the list during its own update, unlink clears
        // its m_next.
        PhysicsNodeListEntry* next = entry->m_next;
        IPhysicsNode* listed = entry->m_node;
        if (ownerEnabled(listed) && !listed->isDeactivated()) listed->update(dt);
        entry = next;
    }
}

std::string PhysicsNodeManager::printProperties() {
    std::string out;
    char line[1024];
    for (PhysicsNodeListEntry* entry = m_first; entry; entry = entry->m_next) {
        IPhysicsNode* node = entry->m_node;
        IObject* owner = node->getOwner();
        Vec3 size;
        if (!owner || node->getParentNode() || !PhysicsNode::getBodySize(owner, size)) continue;
        const Vec3 area = PhysicsNode::computeFaceAreas(size);
        const Vec3 inertia = PhysicsNode::computeBoxInertia(size);
        const Vec3& modifier = node->getInertiaModifier();
        const float drag = node->getDrag();
        if (owner->m_template) out += owner->m_template->getName();
        out += "\n";
        // snprintf returns the length of the uncut text, or a negative number on failure, in which
        // case only the name line remains for this node.
        const int n = std::snprintf(
            line, sizeof line,
            "size:    X:%-5f Y:%-5f Z:%-5f\n"
            "drag:    X:%-5f Y:%-5f Z:%-5f (modifier but not mass included)\n"
            "inertia: X:%-5f Y:%-5f Z:%-5f (modifier included)\n"
            "mass:  %-7f\n",
            size.x, size.y, size.z, drag * area.x, drag * area.y, drag * area.z, modifier.x * inertia.x,
            modifier.y * inertia.y, modifier.z * inertia.z, node->getMass());
        // A huge value prints long; the tail is cut rather than overrun.
        if (n > 0) out.append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    }
    return out;
}

}  // namespace kesk::orn2::world
