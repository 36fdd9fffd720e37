// The game server's side of the ghosts: what changed in the replicated objects, which of them each client
// ghosts and how urgently, and the ghost operations on every connection at once (the hosting interface's, which need
// no scope, stay at the end).
#include "Game/GameServer/GhostRefresh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PacketPump.h"
#include "Game/Ghosts/GhostManager.h"

namespace kesk::vd {

using namespace kesk::orn2;
using io::NetworkableDescriptor;
using world::IObject;
using world::NetworkableBase;
using world::NetworkableObjectBase;

namespace {

// The object a descriptor replicates: the owner of its first networkable; null for a replicated manager.
IObject* ownerOf(NetworkableDescriptor* descriptor) {
    NetworkableObjectBase* part = world::networkableObjectPartOf(descriptor->first());
    return part ? part->getObject() : nullptr;
}


bool hasTemplateClass(IObject* object, uint32_t classId) {
    return object && object->m_template && object->m_template->getClassId() == classId;
}

// A disabled object is not scoped: clients drop it. A kit lying unused is disabled, yet what happens to it must
// still reach its holder's team.
bool isOutOfPlay(IObject* object) {
    return object && (object->m_flags & world::disabled) && !hasTemplateClass(object, world::CID_KitTemplate);
}

// Nor is it snapshotted, its changes waiting until it is enabled again; but a projectile's networkable takes the end
// of its flight as it is disabled.
bool isSetAside(IObject* object) {
    return isOutOfPlay(object) && !hasTemplateClass(object, world::CID_ProjectileTemplate);
}

// Scope flag set and a priority above 0: a client ghosts it by its view.
bool isScoped(NetworkableBase* first) { return first && first->getGhostFlag() && first->getBasePriority() > 0.0f; }

GhostManager* ghostsOf(ClientConnection& connection) {
    return dynamic_cast<GhostManager*>(&connection.getGhostManager());
}

// A client's player carries the client's connection id.
world::IPlayer* playerWithConnectionId(const ClientConnection& connection) {
    return world::playerManager ? world::playerManager->getPlayer(connection.getConnectionId()) : nullptr;
}

bool cameraTransform(world::IPlayer* player, Mat4& out) {
    world::ICameraObject* camera = player ? player->getCamera() : nullptr;
    return camera && camera->updateCamera(0.0f, out);
}

// The cosine an object's direction must reach to count as in view.
float viewThresholdOf(world::IPlayer* player) {
    world::IPlayerGameState* state = player->getGameState();
    const RenderView* view = state ? state->getRenderView() : nullptr;
    const float fov = view ? view->getFov() : RenderView::c_defaultFov;
    const float aspect = view ? view->getAspect() : RenderView::c_defaultAspect;
    return fov * 0.5f / aspect;
}

}  // namespace

void GhostRefresh::refresh() {
    if (!m_server.getPacketPump() || m_server.getPacketPump()->getConnectionCount() == 0) return;
    m_changes.clear();
    io::NetworkManager* net = io::networkManager;
    if (!net) return;
    const auto collect = [this, net](NetworkableDescriptor* descriptor) {
        // The network manager cuts every descriptor it makes to the slots a ghost has masks for.
        if (descriptor->slots.size() > c_maxDescriptorSlots) {
            VD_LOG(c_DTError) << "To many statemasks";
            return;
        }
        DescriptorChange change;
        change.m_descriptor = descriptor;
        change.m_slotCount = static_cast<int32_t>(descriptor->slots.size());
        net->snapshotDescriptor(descriptor, change.m_masks);
        if (anyMaskSet(change.m_masks)) m_changes.push_back(change);
    };
    // Only the descriptors that may have changed: one whose every change marks it (a round resting in its reserve,
    // an object standing still) costs nothing here until it is marked, and the scope candidates take what the
    // prioritised ones are now.
    for (NetworkableDescriptor* descriptor : net->takeSnapshotsDue()) {
        if (!descriptor) continue;
        if (!descriptor->prioritised) {
            collect(descriptor);
            if (!io::NetworkManager::snapshotsOnlyWhenMarked(descriptor)) net->queueSnapshot(descriptor);
            continue;
        }
        IObject* object = ownerOf(descriptor);
        IObject* root = object;
        while (root && root->m_parent) root = root->m_parent;
        const bool scoped =
            object && !isOutOfPlay(object) && isScoped(world::networkableBaseOf(descriptor->first()));
        const bool entered =
            m_scopeCandidates.update(descriptor, scoped, root ? root->getPosition() : Vec3(), root != object);
        // A round's flight is short: fired, it is offered at once, as a made object is, not at the next scope pass.
        if (entered && hasTemplateClass(object, world::CID_ProjectileTemplate)) offerByPriority(descriptor);
        // Its changes wait until it is enabled again.
        if (isSetAside(object)) {
            net->queueSnapshot(descriptor);
            continue;
        }
        collect(descriptor);
        if (!io::NetworkManager::snapshotsOnlyWhenMarked(descriptor)) net->queueSnapshot(descriptor);
    }
    m_server.forEachGhostManager(false, [this](GhostManager& ghosts) { ghosts.applyChangeMasks(m_changes); });
}

void GhostRefresh::onPacketDue(ClientConnection& connection) {
    if (!connection.getGameServerFlag(GameServer::c_joinedFlag) ||
        !connection.getGameServerFlag(GameServer::c_mapResetAcknowledgedFlag))
        return;
    GhostManager* ghosts = ghostsOf(connection);
    if (!ghosts) return;
    updateControlledObject(connection);
    if (connection.serviceTimer() <= 0.0f) {
        scopeConnection(connection);
        connection.serviceTimer() = GameServer::c_ghostScopePeriod;
    }
    ghosts->refresh(m_server.getRoundFlow().getRoundTickCount());
}

bool GhostRefresh::updateControlledObject(ClientConnection& connection) {
    GhostManager* ghosts = ghostsOf(connection);
    world::IPlayer* player = playerWithConnectionId(connection);
    if (!ghosts || !player || m_server.getTickCounter() < 1) return false;
    ghosts->setControlObject(player, m_server.getTickCounter());
    return true;
}

void GhostRefresh::scopeConnection(ClientConnection& connection) {
    GhostManager* ghosts = ghostsOf(connection);
    if (!m_server.getNetServer() || !ghosts) return;
    ghosts->markAllOutOfScope();
    Mat4 camera;
    if (!cameraTransform(playerWithConnectionId(connection), camera)) return;
    const float viewDistance = m_server.getOwner() ? m_server.getOwner()->getViewDistance() : 0.0f;
    scope(connection, camera, viewDistance + GameServer::c_scopeRangeMargin);
}

bool GhostRefresh::scope(ClientConnection& connection, const Mat4& camera, float range) {
    world::IPlayer* player = playerWithConnectionId(connection);
    GhostManager* ghosts = ghostsOf(connection);
    if (!player || !ghosts) return false;
    const float threshold = viewThresholdOf(player);
    const float rangeSquared = range * range;
    io::NetworkManager* net = io::networkManager;
    if (!net) return true;
    // Only those in range can have a priority above 0.
    m_scopeCandidates.forEachWithin(camera.row(3), rangeSquared, *net, [&](NetworkableDescriptor* candidate) {
        const float priority = computePriority(candidate, threshold, player, camera, range, rangeSquared);
        if (priority > 0.0f) ghosts->addGhost(candidate, priority, false);
    });
    if (!world::playerManager) return true;
    // Team-mates and flag carriers are always in scope, wherever they are.
    const int32_t team = world::teamOf(player);
    for (world::IPlayer* other : world::playerManager->getPlayers()) {
        if (!other || other == player) continue;
        world::IPlayerGameState* state = other->getGameState();
        if (!state || !state->isAlive()) continue;
        if (state->getTeam() != team && !state->isFlagCarrier()) continue;
        NetworkableBase* networkable = world::networkableOf(other->getVehicle());
        if (!isScoped(networkable)) continue;
        if (NetworkableDescriptor* descriptor = net->getDescriptor(networkable->getNetworkId()))
            ghosts->addGhost(descriptor, GameServer::c_teamVehiclePriority, true);
    }
    return true;
}

float GhostRefresh::computePriority(NetworkableDescriptor* descriptor, float viewThreshold, world::IPlayer* player,
                                    const Mat4& camera, float range, float rangeSquared) {
    // A view distance set at or below the margin leaves nothing in range.
    if (!descriptor || !player || !(range > 0.0f)) return 0.0f;
    NetworkableObjectBase* part = world::networkableObjectPartOf(descriptor->first());
    IObject* object = part ? part->getObject() : nullptr;
    if (!object || part->getControllingPlayer() == player->getId()) return 0.0f;
    IObject* root = object;
    while (root->m_parent) root = root->m_parent;
    const Vec3 position = root->getPosition();
    const Vec3 eye = camera.row(3);
    const Vec3 offset(position.x - eye.x, position.y - eye.y, position.z - eye.z);
    const float squared = dot(offset, offset);
    if (squared > rangeSquared) return 0.0f;
    float d = std::sqrt(squared);
    if (d < c_mathEpsilon) d = 0.001f;
    const Vec3 direction(offset.x / d, offset.y / d, offset.z / d);
    const float inView = dot(direction, camera.row(2)) >= viewThreshold ? 1.0f : 0.0f;
    float speed = 0.0f;
    IBase* node = object->m_physicsNode ? object->m_physicsNode->queryInterface(world::IID_IPhysicsNode) : nullptr;
    if (node) {
        const Vec3& velocity = static_cast<world::IPhysicsNode*>(node)->getVelocity();
        speed = std::min(dot(velocity, velocity) / 1600.0f, 1.0f);
    }
    const float bonus = hasTemplateClass(object, world::CID_ProjectileTemplate) ? 0.3f : 0.0f;
    return (inView + (1.0f - d / range) + speed + bonus) * world::networkableBaseOf(descriptor->first())->getBasePriority();
}

void GhostRefresh::offerByPriority(NetworkableDescriptor* descriptor) {
    // One made out of play (a weapon's reserve of rounds) is offered when it comes into play, by the scope passes.
    if (!descriptor || !m_server.getPacketPump() || isOutOfPlay(ownerOf(descriptor))) return;
    const float range =
        (m_server.getOwner() ? m_server.getOwner()->getViewDistance() : 0.0f) + GameServer::c_creationRangeMargin;
    for (const auto& [id, connection] : m_server.getPacketPump()->getConnections()) {
        if (!connection->getGameServerFlag(GameServer::c_admittedFlag)) continue;
        GhostManager* ghosts = ghostsOf(*connection);
        world::IPlayer* player = playerWithConnectionId(*connection);
        Mat4 camera;
        if (!ghosts || !cameraTransform(player, camera)) continue;
        const float priority =
            computePriority(descriptor, viewThresholdOf(player), player, camera, range, range * range);
        if (priority > 0.0f) ghosts->addGhost(descriptor, priority, false);
    }
}

void GhostRefresh::remove(NetworkableDescriptor* descriptor) {
    m_scopeCandidates.remove(descriptor);
    m_server.forEachGhostManager(false, [descriptor](GhostManager& ghosts) { ghosts.removeGhost(descriptor); });
}

void GhostRefresh::setGhostsCreated(ClientConnection& connection, IObject* object, bool created) {
    GhostManager* ghosts = ghostsOf(connection);
    if (!ghosts || !object) return;
    // The tree by hand rather than by recursion: its depth is the level's to choose.
    std::vector<IObject*> pending{object};
    while (!pending.empty()) {
        IObject* part = pending.back();
        pending.pop_back();
        if (NetworkableBase* networkable = world::networkableOf(part); networkable && networkable->getNetworkId() != 0) {
            if (created)
                ghosts->confirmCreation(networkable->getNetworkId());
            else
                ghosts->revokeCreation(networkable->getNetworkId());
        }
        for (IObject* child = part->getFirstChild(); child; child = child->m_nextSibling) {
            IBase* found = child->queryInterface(world::IID_IObject);
            pending.push_back(found ? static_cast<IObject*>(found) : child);
        }
    }
}

uint32_t GhostRefresh::addRef() { return m_server.addRef(); }

uint32_t GhostRefresh::release() { return m_server.release(); }

IBase* GhostRefresh::queryInterface(uint32_t interfaceId) { return m_server.queryInterface(interfaceId); }

void GhostRefresh::addGhostForAllClients(NetworkableDescriptor* descriptor) {
    m_server.forEachGhostManager(true,
                                 [descriptor](GhostManager& ghosts) { ghosts.addGhost(descriptor, -1.0f, false); });
}

void GhostRefresh::onObjectCreated(int connectionId, int networkId) {
    PacketPump* pump = m_server.getPacketPump();
    ClientConnection* connection = pump ? pump->findConnectionByPlayerId(connectionId) : nullptr;
    GhostManager* ghosts = connection ? ghostsOf(*connection) : nullptr;
    // Both come from the client's acknowledgement.
    if (!ghosts || networkId < 0 || networkId > 0xFFFF) return;
    IObject* object = io::networkManager ? io::networkManager->getObject(static_cast<uint16_t>(networkId)) : nullptr;
    // The tree's walk confirms its root too.
    if (object)
        setGhostsCreated(*connection, object, true);
    else
        ghosts->confirmCreation(static_cast<uint16_t>(networkId));
}

void GhostRefresh::onResetMapDelivered(int connectionId) {
    PacketPump* pump = m_server.getPacketPump();
    if (ClientConnection* connection = pump ? pump->findConnectionByPlayerId(connectionId) : nullptr)
        connection->setMapReady(true);
}

}  // namespace kesk::vd
