#pragma once
#include <cstdint>
#include <string>

#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IPhysicsNodeManager.h"

namespace kesk::orn2::world {

class PhysicsNodeManager;

// The place of a mobile node in the manager's list. The node carries it, so adding and removing allocate
// nothing and take constant time; a node that goes away while listed leaves the list itself.
class PhysicsNodeListEntry {
public:
    bool isListed() const { return m_manager != nullptr; }

protected:
    PhysicsNodeListEntry() = default;
    PhysicsNodeListEntry(const PhysicsNodeListEntry&) = delete;
    PhysicsNodeListEntry& operator=(const PhysicsNodeListEntry&) = delete;
    ~PhysicsNodeListEntry();

private:
    friend class PhysicsNodeManager;

    PhysicsNodeManager* m_manager = nullptr;
    PhysicsNodeListEntry* m_previous = nullptr;
    PhysicsNodeListEntry* m_next = nullptr;
    IPhysicsNode* m_node = nullptr;
};

// The world's list of mobile nodes, newest first, stepped once per tick.
class PhysicsNodeManager : public IPhysicsNodeManager {
    VD_IMPLEMENT_REFCOUNT

public:
    PhysicsNodeManager() = default;
    PhysicsNodeManager(const PhysicsNodeManager&) = delete;
    PhysicsNodeManager& operator=(const PhysicsNodeManager&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;
    void addNode(IPhysicsNode* node) override;
    void removeNode(IPhysicsNode* node) override;
    void update(float dt, IPhysicsNode* node) override;
    std::string printProperties() override;

    // The listed nodes, front first; for the tests and the listing.
    template <typename F>
    void forEachNode(F&& visit) const {
        for (PhysicsNodeListEntry* entry = m_first; entry; entry = entry->m_next) visit(entry->m_node);
    }

protected:
    ~PhysicsNodeManager() override;

private:
    friend class PhysicsNodeListEntry;

    void unlink(PhysicsNodeListEntry* entry);

    PhysicsNodeListEntry* m_first = nullptr;
};

}  // namespace kesk::orn2::world
