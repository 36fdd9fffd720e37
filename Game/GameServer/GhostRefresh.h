#pragma once
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/ScopeCandidates.h"
#include "Game/Ghosts/GhostRecords.h"

namespace kesk::orn2::world {
class IObject;
class IPlayer;
}  // namespace kesk::orn2::world

namespace kesk::vd {

class ClientConnection;
class GameServer;

// The game server's side of the ghosts: once a frame what changed in every replicated object, handed to every
// connection, and which of the replicated objects each client ghosts and how urgently. It is the game's hosting
// interface too (`IGameServer`, and with it `IGameNetworked`): what the network manager asks of every client's
// ghosts and what the clients acknowledge, on the game server's one reference count.
class GhostRefresh final : public IGameServer {
public:
    explicit GhostRefresh(GameServer& server) : m_server(server) {}
    GhostRefresh(const GhostRefresh&) = delete;
    GhostRefresh& operator=(const GhostRefresh&) = delete;
    ~GhostRefresh() override = default;

    // The game server's count and interfaces.
    uint32_t addRef() override;
    uint32_t release() override;
    orn2::IBase* queryInterface(uint32_t interfaceId) override;

    // Permanent ghosts go to every admitted client and removals to all; a scoped descriptor goes at once to
    // every admitted client whose player's view gives it a priority.
    void addGhostForAllClients(orn2::io::NetworkableDescriptor* descriptor) override;
    void addGhostForAllClientsByPriority(orn2::io::NetworkableDescriptor* descriptor) override {
        offerByPriority(descriptor);
    }
    void removeGhostForAllClients(orn2::io::NetworkableDescriptor* descriptor) override { remove(descriptor); }
    // The client holds the object now: its ghost, and those of the tree's parts, may take state.
    void onObjectCreated(int connectionId, int networkId) override;
    void onResetMapDelivered(int connectionId) override;

    // Once a frame, after the ticks: what changed in every replicated object, handed to every connection, and the
    // scoped descriptors a client may ghost. Nothing at all without connections.
    void refresh();
    const std::vector<DescriptorChange>& getChanges() const { return m_changes; }
    // The prioritised descriptors a client's scope weighs, in ascending network id: those of enabled objects (and
    // kits) whose scope flag is set and base priority above 0, as of the last refresh.
    const std::vector<orn2::io::NetworkableDescriptor*>& getScopeCandidates() { return m_scopeCandidates.list(); }

    // Before a due packet of a joined client: its control object, its scope every 0.1 s, its send order.
    void onPacketDue(ClientConnection& connection);
    // The player's controlled object becomes the connection's control object; false without a player or before
    // the first tick.
    bool updateControlledObject(ClientConnection& connection);
    // The connection's ghosts leave scope and those near and in front of its player's camera come back.
    void scopeConnection(ClientConnection& connection);
    // False without a player.
    bool scope(ClientConnection& connection, const orn2::Mat4& camera, float range);
    // 0 for what the player itself controls or what lies out of range; more for what is ahead, near, fast, or a
    // projectile, times the descriptor's own priority.
    static float computePriority(orn2::io::NetworkableDescriptor* descriptor, float viewThreshold,
                                 orn2::world::IPlayer* player, const orn2::Mat4& camera, float range,
                                 float rangeSquared);
    // A scoped descriptor goes at once to every admitted client whose player's view gives it a priority.
    void offerByPriority(orn2::io::NetworkableDescriptor* descriptor);
    // The descriptor leaves the scope candidates and every connection's ghosts.
    void remove(orn2::io::NetworkableDescriptor* descriptor);
    // Marks the ghosts of the object and of all its parts created (or not) for the connection's client.
    static void setGhostsCreated(ClientConnection& connection, orn2::world::IObject* object, bool created);

private:
    GameServer& m_server;
    // Rebuilt by every refresh.
    std::vector<DescriptorChange> m_changes;
    // Kept by every refresh from the descriptors it looks at.
    ScopeCandidates m_scopeCandidates;
};

}  // namespace kesk::vd
