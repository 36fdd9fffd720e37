/*
 * Plays a game client against a server: `NetTestClient` carries the datagrams, a
 * `ClientConnection` writes and reads their payloads, and a network manager of the client's own
 * holds the replicas. `runUntil` drives it all: each round polls, reads what arrived, settles
 * acknowledgements and, when a send is due, samples input and sends a packet. Received events go
 * through `learnFrom`, which works out the classes of announced objects and makes replicas for
 * them. `connect` comes before `join`, and `join` switches event handling on and stores the
 * settings `learnFrom` works by.
 */
#include "support/GameTestClient.h"

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Net/BitStream.h"
#include "Engine/Io/Net/ConnectionPacket.h"
#include "Engine/World/Armor.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/Object.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/VDSpawnPointManager.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/GameEventRegistry.h"
#include "Game/GameEvents/GameEventType.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/PlayerActions/PlayerActionManager.h"

namespace vdtest {

using kesk::vd::ClientConnection;

namespace {

// The network manager the next client-side ghost manager reads into.
kesk::orn2::io::NetworkManager* g_clientWorld = nullptr;

// A maker takes no arguments, so the network manager reaches it through `g_clientWorld`, which is
// set only while `makeClientConnection` builds a connection.
kesk::vd::GhostManagerBase* makeClientGhostManager() {
    return new kesk::vd::GhostManager(kesk::vd::GhostManager::Side::Client, g_clientWorld);
}

// A client's connection with a client's ghost manager, whatever manager the server of the process installed.
std::unique_ptr<ClientConnection> makeClientConnection(kesk::orn2::io::NetworkManager& world) {
    // The maker is a setting of the whole process. It is put back as soon as the connection
    // exists; left in place, connections a server makes later would get client-side ghost managers
    // too.
    const kesk::vd::GhostManagerMaker previous = kesk::vd::getGhostManagerMaker();
    g_clientWorld = &world;
    kesk::vd::setGhostManagerMaker(&makeClientGhostManager);
    auto connection = std::make_unique<ClientConnection>();
    kesk::vd::setGhostManagerMaker(previous);
    g_clientWorld = nullptr;
    return connection;
}

using kesk::orn2::ClassInfo;

// The classes a client's modules register for its replicas: every networkable kind, the score manager and the
// spawn point manager.
class NetworkableClassesModule : public kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override { kesk::orn2::world::getNetworkableClasses(classes); }
};

class ScoreClassModule : public kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.push_back({kesk::orn2::world::CID_ScoreManager, kesk::orn2::world::c_scoreManagerClassName,
                           kesk::orn2::createObject<kesk::orn2::world::ScoreManager>});
    }
};

class SpawnClassModule : public kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.push_back({kesk::vd::CID_VDSpawnPointManager, kesk::vd::c_vdSpawnPointManagerClassName,
                           kesk::orn2::createObject<kesk::vd::VDSpawnPointManager>});
    }
};

// Registers each module whose class the process's class manager does not know yet; false without one.
bool ensureClientClasses() {
    kesk::orn2::IClassManager* classes = kesk::orn2::classManager;
    if (!classes) return false;
    // One class id stands for its whole module: when the class manager can name that class, the
    // module is taken as registered and is not added again. The reference from `new` is given up
    // in both cases.
    const auto ensure = [classes](uint32_t classId, kesk::orn2::IModule* module) {
        std::string name;
        if (!classes->getClassName(classId, name)) classes->registerModule(module);
        module->release();
    };
    ensure(kesk::orn2::world::CID_FreeCameraNetworkable, new NetworkableClassesModule());
    ensure(kesk::orn2::world::CID_ScoreManager, new ScoreClassModule());
    ensure(kesk::vd::CID_VDSpawnPointManager, new SpawnClassModule());
    return true;
}

// A process without a world of its own gets the pools of its clients' objects and their parts' transforms; they
// stay for the process.
bool ensureObjectPool() {
    using kesk::orn2::MemoryPool;
    namespace world = kesk::orn2::world;
    // Each pool is made at most once, and a global is filled only while it is null, so a world
    // that brought its own pools keeps them. Should such a world clear its global later, the next
    // call puts the pool made here back without making a second one.
    static MemoryPool* ownObjects = nullptr;
    static MemoryPool* ownTransforms = nullptr;
    if (!world::objectPool) {
        if (!ownObjects) {
            ownObjects = new MemoryPool();
            ownObjects->init(world::c_objectPoolElementSize, world::c_objectPoolElementSize * 256, 0);
        }
        world::objectPool = ownObjects;
    }
    if (!world::relativeTransformPool) {
        if (!ownTransforms) {
            ownTransforms = new MemoryPool();
            ownTransforms->init(sizeof(kesk::orn2::Mat4), sizeof(kesk::orn2::Mat4) * 256, 0);
        }
        world::relativeTransformPool = ownTransforms;
    }
    static MemoryPool* ownArmors = nullptr;
    if (!world::armorPool) {
        if (!ownArmors) {
            ownArmors = new MemoryPool();
            ownArmors->init(sizeof(world::Armor), sizeof(world::Armor) * 64, 0);
        }
        world::armorPool = ownArmors;
    }
    return true;
}

}  // namespace

GameTestClient::GameTestClient() : m_connection(makeClientConnection(m_world)) {
    // The client's own player: without one its action manager writes nothing.
    m_connection->setPlayer(&m_player);
}

GameTestClient::~GameTestClient() {
    // An object holds its networkable; the network manager's descriptors go with it and touch neither.
    for (const HeldGhost& held : m_held) {
        // The fields tell three kinds of entry apart: a tree is destroyed from its root, an object
        // is released and lets go of its networkable itself, and a networkable held without an
        // object is released directly.
        if (held.tree) held.object->destroy();
        else if (held.object) held.object->release();
        else held.networkable->release();
    }
}

NetTestClient::ConnectOutcome GameTestClient::connect(const NetTestClient::ConnectRequest& request,
                                                      Duration timeout) {
    const NetTestClient::ConnectOutcome outcome = m_transport.connect(request, timeout);
    if (outcome == NetTestClient::ConnectOutcome::Accepted) {
        // The connection takes over the id the server gave. Packets still unresolved from an
        // earlier connection are forgotten, because the new server's acknowledgements say nothing
        // about them and would settle them wrongly.
        m_connection->setConnectionId(m_transport.connectionId());
        m_unresolved.clear();
    }
    return outcome;
}

// Appends to `received`, which then owns the events. The copies in `m_arrived` were learned from
// when the handler took them, so only those popped from the event manager go to `learnFrom` here.
void GameTestClient::takeEvents(std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received) {
    for (auto& event : m_arrived) received.push_back(std::move(event));
    m_arrived.clear();
    while (kesk::vd::GameEvent* event = m_connection->getGameEventManager().popReceivedEvent()) {
        learnFrom(*event);
        received.emplace_back(event);
    }
}

// Lets go of a replica made for a run-time object; ids below the automatic range are left alone.
// Tree entries carry no networkable and stay until the destructor. The id is unregistered before
// the release, or the descriptor would be left pointing at a networkable that may be gone.
void GameTestClient::dropRunTimeGhost(uint16_t networkId) {
    if (networkId < kesk::orn2::io::NetworkManager::c_firstAutomaticId) return;
    kesk::orn2::world::INetworkable* networkable = ghostOf(networkId);
    if (!networkable) return;
    for (auto held = m_held.begin(); held != m_held.end(); ++held) {
        if (held->networkable != networkable || held->tree) continue;
        m_world.unregister(networkId);
        if (held->object) held->object->release();
        else held->networkable->release();
        m_held.erase(held);
        return;
    }
}

// Turns what the server tells into replicas. The class of a template often becomes known only
// after objects of it were announced, so `m_announced` keeps the template of each id for a second
// look. `m_templateClasses` holds what the events themselves reveal, the camera and the soldier;
// `m_runTimeTemplateClasses` holds what the join request supplies.
void GameTestClient::learnFrom(const kesk::vd::GameEvent& event) {
    using namespace kesk::vd;
    // Does nothing while the template's class is unknown or the id is already held, so it can be
    // repeated over all announced ids whenever a class is learned.
    const auto holdAnnounced = [this](uint16_t networkId, uint32_t templateId) {
        const auto known = m_templateClasses.find(templateId);
        // A soldier shows its state on an object of the client's, as the client's own soldier would.
        if (known != m_templateClasses.end() && !m_world.getDescriptor(networkId))
            holdGhostOfClass(networkId, known->second,
                             known->second == kesk::orn2::world::VDSoldierNetworkableTraits::c_classId);
    };
    // An object the server made at run time, held by the class of its template.
    const auto holdCreated = [this](uint16_t networkId, uint32_t templateId) {
        // A false sends `holdRunTime` on to `holdAnnounced`. For an id already held that is
        // harmless, since the same check stands there.
        if (networkId < kesk::orn2::io::NetworkManager::c_firstAutomaticId || m_world.getDescriptor(networkId))
            return false;
        // Another player's spectator camera is a camera, as the client's own is; it takes no class of the list.
        const auto camera = m_templateClasses.find(templateId);
        if (camera != m_templateClasses.end() && camera->second == kesk::orn2::world::CID_FreeCameraNetworkable)
            return false;
        // The class comes from the first source that has one: an earlier answer for the template,
        // then `m_runTimeClassOf`, then the next unused entry of the list. With a list of two
        // classes, templates 40, 41, 40 take the first, the second and the first again.
        auto known = m_runTimeTemplateClasses.find(templateId);
        if (known == m_runTimeTemplateClasses.end() && m_runTimeClassOf)
            known = m_runTimeTemplateClasses.emplace(templateId, m_runTimeClassOf(templateId)).first;
        // An answer of 0 from `m_runTimeClassOf` was stored just above, so it uses up no entry of
        // the list.
        if (known == m_runTimeTemplateClasses.end() && m_runTimeHeld < m_runTimeClasses.size())
            known = m_runTimeTemplateClasses.emplace(templateId, m_runTimeClasses[m_runTimeHeld++]).first;
        // A class of 0 holds nothing of the template.
        if (known == m_runTimeTemplateClasses.end() || known->second == 0) return false;
        // The tree is made here and not inside `holdGhostTree`, so that a null can fall back to a
        // single object of the class; the lambda below merely hands over the finished tree.
        kesk::orn2::world::IObject* tree = m_runTimeTree ? m_runTimeTree(known->second, networkId) : nullptr;
        if (tree)
            holdGhostTree(networkId, [tree] { return tree; });
        else
            holdGhostOfClass(networkId, known->second, true);
        return true;
    };
    // Until the camera's template is known, a run-time object might itself be a camera and would
    // wrongly use up a class of the list, so it waits. Ids below the automatic range go on at
    // once.
    const auto holdRunTime = [&](uint16_t networkId, uint32_t templateId) {
        if (!m_runTimeOpen && networkId >= kesk::orn2::io::NetworkManager::c_firstAutomaticId)
            m_runTimeWaiting.emplace_back(networkId, templateId);
        else if (!holdCreated(networkId, templateId))
            holdAnnounced(networkId, templateId);
    };
    // Once the client knows its camera's template, or its world is complete without one, the run-time objects
    // that waited for it are held in the order told.
    const auto openRunTime = [&] {
        // The flag is set before the replay because `holdRunTime` would otherwise queue every
        // entry again. The swap also gives the loop a list of its own, which nothing changes while
        // it runs.
        if (m_runTimeOpen) return;
        m_runTimeOpen = true;
        std::vector<std::pair<uint16_t, uint32_t>> waiting;
        waiting.swap(m_runTimeWaiting);
        for (const auto& [networkId, templateId] : waiting) holdRunTime(networkId, templateId);
    };
    switch (event.getType()) {
        case GECreateObject: {
            const auto& created = static_cast<const CreateObjectEvent&>(event);
            m_announced[created.m_networkId] = created.m_templateId;
            holdRunTime(created.m_networkId, created.m_templateId);
            break;
        }
        case GECreateMultipleObjects: {
            // Consecutive ids of one template, as a weapon's reserve of projectiles is made.
            const auto& created = static_cast<const CreateMultipleObjectsEvent&>(event);
            // The count is capped at the event's own maximum, and a count of zero or less makes
            // nothing. A first id of 500 with a count of 3 announces 500, 501 and 502.
            for (int32_t i = 0; i < created.m_count && i < CreateMultipleObjectsEvent::c_maxCount; ++i) {
                const auto id = static_cast<uint16_t>(created.m_firstNetworkId + i);
                m_announced[id] = created.m_templateId;
                holdRunTime(id, created.m_templateId);
            }
            break;
        }
        case GECreatePlayer: {
            // A player enters the game in its spectator camera: the template of the object the client's own
            // player sits in then is the free camera's.
            const auto& player = static_cast<const CreatePlayerEvent&>(event);
            // Only the client's own player counts, and only the first time: a camera id of 0 means
            // that none was seen yet.
            if (player.m_remote || player.m_playerId != m_transport.connectionId() || m_cameraId != 0) break;
            m_cameraId = player.m_vehicleNetworkId;
            const auto camera = m_announced.find(m_cameraId);
            if (camera == m_announced.end()) break;
            // The class has to be entered before the waiting objects are released, since
            // `holdCreated` recognises cameras by it. The loop afterwards holds the objects whose
            // announcement came before their class was known.
            m_templateClasses[camera->second] = kesk::orn2::world::CID_FreeCameraNetworkable;
            openRunTime();
            for (const auto& [networkId, templateId] : m_announced) holdAnnounced(networkId, templateId);
            break;
        }
        case GESetDefaultVehicle: {
            // A player's default vehicle is its camera or, once it spawned, its soldier: the template of an object
            // named so that is not the camera's is a soldier's.
            const auto& set = static_cast<const SetDefaultVehicleEvent&>(event);
            const auto announced = m_announced.find(set.m_networkId);
            if (announced == m_announced.end()) break;
            const auto known = m_templateClasses.find(announced->second);
            if (known != m_templateClasses.end() && known->second == kesk::orn2::world::CID_FreeCameraNetworkable)
                break;
            // The class belongs to the template from here on, so a soldier made from it later can
            // be held as soon as it is announced.
            m_templateClasses[announced->second] = kesk::orn2::world::VDSoldierNetworkableTraits::c_classId;
            holdAnnounced(set.m_networkId, announced->second);
            if (set.m_playerId == m_transport.connectionId()) m_ownSoldierId = set.m_networkId;
            break;
        }
        case GEDestroyObject: {
            const uint16_t gone = static_cast<const DestroyObjectEvent&>(event).m_networkId;
            // An object destroyed while it waits has to leave the queue, or `openRunTime` would
            // make a replica for something the server no longer has, and its id would stay taken.
            std::erase_if(m_runTimeWaiting, [gone](const auto& waiting) { return waiting.first == gone; });
            dropRunTimeGhost(gone);
            break;
        }
        case GEDatabaseComplete: {
            openRunTime();
            // The level's replicas take their ids after the managers', in the level's order, as on the server.
            const auto& complete = static_cast<const DataBaseCompleteEvent&>(event);
            // An id of 0 means there is no such manager to hold. Both managers are held under the
            // ids the server names before the level's replicas draw theirs, so none of those can
            // land on a manager's id.
            if (complete.m_spawnPointManagerId != 0 && !m_world.getDescriptor(complete.m_spawnPointManagerId) &&
                holdGhostOfClass(complete.m_spawnPointManagerId, kesk::vd::CID_VDSpawnPointManager, false)) {
                // The groups the client's own scripts made, which its reads of the groups' part rely on.
                auto* spawns = dynamic_cast<kesk::vd::VDSpawnPointManager*>(ghostOf(complete.m_spawnPointManagerId));
                if (spawns)
                    for (uint32_t group : m_spawnGroups) spawns->setCurrentGroup(group);
            }
            if (complete.m_scoreManagerId != 0 && !m_world.getDescriptor(complete.m_scoreManagerId))
                holdGhostOfClass(complete.m_scoreManagerId, kesk::orn2::world::CID_ScoreManager, false);
            // The level's replicas are made once; when the event comes again, the first ones stay.
            if (!m_levelGhostIds.empty()) break;
            // An entry that could not be held is stored as 0, which keeps the ids in step with
            // `m_levelGhosts`.
            for (const LevelGhost& ghost : m_levelGhosts) m_levelGhostIds.push_back(holdLevelGhost(ghost));
            break;
        }
        default: break;
    }
}

// Goes through the handshake in its fixed order: await the challenge, send connection type, player
// request, response and content check, await the complete world, then acknowledge player and
// database. Each wait ends in failure on a timeout or a disconnect. True means the server
// acknowledged the packets with the last events, not that the player has spawned.
bool GameTestClient::join(const JoinRequest& request, std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received,
                          Duration timeout) {
    using namespace kesk::vd;
    // A server that drops the client ends the join.
    const auto dropped = [&] { return m_transport.countOfType(NetTestClient::c_disconnect) > 0; };
    // Gives the event's place in `received`, or -1; place 0 is a valid find, hence the comparisons
    // with `>= 0`.
    const auto has = [&](GameEventType type, size_t from) {
        for (size_t i = from; i < received.size(); ++i)
            if (received[i]->getType() == type) return static_cast<int>(i);
        return -1;
    };
    // What the list held before is another join's: its challenge and world are not this connection's.
    const size_t start = received.size();
    // The condition first takes in what arrived, so each round judges the newest events. Since a
    // disconnect also ends the wait with true, it is asked for once more afterwards; the two later
    // waits work the same way.
    if (!runUntil([&] { return takeEvents(received), has(GEChallenge, start) >= 0 || dropped(); }, timeout) ||
        dropped())
        return false;
    const auto& challenge = static_cast<const ChallengeEvent&>(*received[size_t(has(GEChallenge, start))]);
    // The first four bytes of the challenge, lowest first: 01 02 03 04 give 0x04030201. The
    // content word goes out XORed with it, which ties the answer to this challenge.
    const uint32_t challengeWord = kesk::orn2::loadLE32(challenge.m_challenge);

    // From here events go to `ArrivalHandler`, which calls `learnFrom` as packets are read. The
    // settings below must therefore all be in place before the next wait polls.
    m_handlesEvents = true;
    m_levelGhosts = request.levelGhosts;
    m_spawnGroups = request.spawnGroups;
    m_runTimeClasses = request.runTimeClasses;
    m_runTimeClassOf = request.runTimeClassOf;
    m_runTimeTree = request.runTimeTree;
    m_soldierMaxHitPoints = request.soldierMaxHitPoints;
    // The class list is dealt out from its start again, and run-time objects wait anew for the
    // camera's template.
    m_runTimeHeld = 0;
    m_runTimeTemplateClasses.clear();
    m_runTimeOpen = false;
    GameEventManager& events = m_connection->getGameEventManager();
    ConnectionTypeEvent type;
    type.m_connectionType = static_cast<uint8_t>(request.connectionType);
    sendGameEvent(events, type);
    if (request.askForPlayer) events.sendCreatePlayerByName(request.name, request.team);
    uint8_t response[73] = {};
    uint8_t identity[32] = {};
    // A shorter identity is filled up with zeros and a longer one is cut at 32 bytes.
    for (size_t i = 0; i < request.identity.size() && i < sizeof identity; ++i)
        identity[i] = static_cast<uint8_t>(request.identity[i]);
    sendGameEvent(events, ChallengeResponseEvent(response, challengeAnswer(challenge.m_challenge, request.handshakeConstant),
                                                 0, 0, challenge.m_modIdentifier, identity));
    sendGameEvent(events, AckEvent(request.contentWord ^ challengeWord));

    if (!runUntil([&] { return takeEvents(received), has(GEDatabaseComplete, start) >= 0 || dropped(); }, timeout) ||
        dropped())
        return false;
    // Runs with the world announced but neither acknowledgement sent, so a test can act while the
    // client still counts as loading.
    if (request.whileLoading) request.whileLoading();
    CreatePlayerAckEvent playerAck;
    playerAck.m_playerId = static_cast<uint8_t>(m_transport.connectionId());
    sendGameEvent(events, playerAck);
    sendGameEvent(events, DatabaseCompleteAckEvent());
    // Sent: the server has them once it acknowledges their packet.
    return runUntil([&] { return takeEvents(received), events.getHeldEventCount() == 0 || dropped(); }, timeout) &&
           !dropped();
}

// The pointers lead into the events that `received` owns and are good only as long as those are.
std::vector<const kesk::vd::CreateObjectEvent*> GameTestClient::objectsCreated(
    const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received) {
    std::vector<const kesk::vd::CreateObjectEvent*> created;
    for (const auto& event : received)
        if (event && event->getType() == kesk::vd::GECreateObject)
            created.push_back(static_cast<const kesk::vd::CreateObjectEvent*>(event.get()));
    return created;
}

std::vector<uint16_t> GameTestClient::runTimeObjectIds(
    const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received) {
    std::vector<uint16_t> ids;
    for (const kesk::vd::CreateObjectEvent* created : objectsCreated(received))
        if (created->m_networkId >= kesk::orn2::io::NetworkManager::c_firstAutomaticId)
            ids.push_back(created->m_networkId);
    return ids;
}

double GameTestClient::creationBytes(const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received) {
    uint32_t bits = 0;
    for (const kesk::vd::CreateObjectEvent* created : objectsCreated(received)) {
        kesk::vd::CreateObjectEvent copy = *created;
        kesk::orn2::io::BitStream stream(64);
        copy.write(stream);
        bits += stream.getSizeInBits();
    }
    return bits / 8.0;
}

// Registers a networkable of the caller's under a fixed, free id. It does not enter `m_held`, so
// the client never releases it and the caller has to keep it alive while it is registered.
bool GameTestClient::holdGhost(uint16_t networkId, kesk::orn2::world::INetworkable* networkable) {
    if (networkId == 0 || !networkable || m_world.getDescriptor(networkId)) return false;
    return m_world.assignNetworkId(networkable, networkId) == networkId;
}

kesk::orn2::world::INetworkable* GameTestClient::ghostOf(uint16_t networkId) {
    const kesk::orn2::io::NetworkableDescriptor* descriptor = m_world.getDescriptor(networkId);
    return descriptor ? descriptor->first() : nullptr;
}

// The cast to `NetworkableBase` is unchecked, so whatever is registered in this world must derive
// from it. Each descriptor counts once, by its first networkable.
size_t GameTestClient::liveReplicaCount() {
    size_t live = 0;
    for (const auto& [networkId, descriptor] : m_world.getDescriptors()) {
        // The reader keeps a replica's ghost flag on its first networkable.
        const auto* first = descriptor ? static_cast<const kesk::orn2::world::NetworkableBase*>(descriptor->first())
                                       : nullptr;
        live += first && first->getGhostFlag();
    }
    return live;
}

// Makes a networkable of the class and registers it, on a new object when `onObject` is set. An id
// of 0 lets the network manager choose; any other must still be free. Returns the id held, or 0
// when that failed.
uint16_t GameTestClient::holdGhostOfClass(uint16_t networkId, uint32_t networkableClassId, bool onObject) {
    using namespace kesk::orn2;
    if ((networkId != 0 && m_world.getDescriptor(networkId)) || !ensureClientClasses()) return 0;
    IBase* made = classManager->createInstance(networkableClassId, world::IID_INetworkable, 0);
    if (!made) return 0;
    auto* networkable = static_cast<world::INetworkable*>(made);
    world::IObject* object = onObject && ensureObjectPool() ? new world::Object(nullptr) : nullptr;
    if (onObject && !object) {
        networkable->release();
        return 0;
    }
    // A soldier's hit points go on the wire ranged by its armour's maximum, so its object has an armour of the
    // size the level's soldier template gives, as a real client's soldier has from that template.
    if (object && networkableClassId == world::VDSoldierNetworkableTraits::c_classId && m_soldierMaxHitPoints > 0.0f)
        if (auto* armor = new world::Armor(nullptr)) {
            armor->setMaxHitPoints(m_soldierMaxHitPoints);
            armor->setHitPoints(m_soldierMaxHitPoints);
            object->setComponent(world::IID_IArmor, armor);
            armor->release();
        }
    networkable->init(object);
    // The object keeps its own reference to the networkable, so the one from creation is given up.
    // Without an object that reference stays, and the client releases it at the end.
    if (object) {
        object->setComponent(world::IID_INetworkable, networkable);
        networkable->release();
    }
    // Recorded before the id is assigned, so the replica is released at the end even if the wanted
    // id could not be had.
    m_held.push_back({networkable, object});
    const uint16_t id = m_world.assignNetworkId(networkable, networkId);
    // Another id than the one asked for counts as a failure; after a request for 0, whatever was
    // assigned is the answer.
    return networkId == 0 || id == networkId ? id : 0;
}

// Puts a networkable on an object the caller made, without registering it: no id is assigned here.
// The creation reference goes in both cases, so after a failed `init` nothing is left on the
// object.
bool GameTestClient::attachReplica(kesk::orn2::world::IObject* object, uint32_t networkableClassId) {
    using namespace kesk::orn2;
    if (!object || !ensureClientClasses()) return false;
    IBase* made = classManager->createInstance(networkableClassId, world::IID_INetworkable, 0);
    if (!made) return false;
    auto* networkable = static_cast<world::INetworkable*>(made);
    const bool bound = networkable->init(object);
    if (bound) object->setComponent(world::IID_INetworkable, networkable);
    networkable->release();
    return bound;
}

uint16_t GameTestClient::holdLevelGhost(const LevelGhost& ghost) {
    return ghost.makeTree ? holdGhostTree(0, ghost.makeTree) : holdGhostOfClass(0, ghost.classId, true);
}

// Holds a whole object tree the caller builds. `makeTree` runs only once the id is known to be
// free and the pools exist, as objects may be allocated from them. The root then belongs to the
// client.
uint16_t GameTestClient::holdGhostTree(uint16_t networkId,
                                      const std::function<kesk::orn2::world::IObject*()>& makeTree) {
    if ((networkId != 0 && m_world.getDescriptor(networkId)) || !ensureObjectPool()) return 0;
    kesk::orn2::world::IObject* root = makeTree();
    if (!root) return 0;
    // Entered before the ids are assigned, and without a networkable, so that the destructor takes
    // the whole tree down from its root.
    m_held.push_back({nullptr, root, true});
    const uint16_t id = m_world.addObject(root, networkId);
    return networkId == 0 || id == networkId ? id : 0;
}

kesk::orn2::world::IObject* GameTestClient::ghostObject(uint16_t networkId) {
    return m_world.getDescriptor(networkId) ? m_world.getObject(networkId) : nullptr;
}

// The unchecked cast holds because `makeClientConnection` built the connection with a maker that
// yields this very type.
kesk::vd::GhostManager& GameTestClient::ghosts() {
    return static_cast<kesk::vd::GhostManager&>(m_connection->getGhostManager());
}

bool GameTestClient::sendPacket() {
    if (!m_connection->sendPacket()) return false;
    kesk::orn2::io::BitStream& stream = m_connection->getSendStream();
    const uint32_t n = stream.getSizeInBytes();
    // With nothing to send, no sequence is used and nothing is noted as unresolved; the call still
    // counts as a success.
    if (n == 0) return true;
    const NetTestClient::Bytes payload(stream.getBuffer(), stream.getBuffer() + n);
    const uint32_t sequence = m_transport.nextSequence() & kesk::orn2::io::c_sequenceMask;
    const NetTestClient::Bytes datagram = m_transport.frameData(payload);
    // A packet dropped below is noted as well. The server never acknowledges it, so
    // `settleDeliveries` later reports it to the connection as lost, just like a real loss.
    m_unresolved.push_back(sequence);
    ++m_packetsSent;
    // The loss function is asked only once the packet has been framed and counted, so the server
    // sees a gap in the sequence.
    if (m_outgoingLoss && m_outgoingLoss(sequence)) {
        ++m_packetsDropped;
    } else {
        m_transport.sendRaw(datagram);
    }
    return true;
}

bool GameTestClient::readPayload(const std::vector<uint8_t>& payload) {
    // Before the join the received game events stay in the game event manager for the test to take.
    m_arrival.client = this;
    if (!m_connection->loadReceivedPayload(payload.data(), uint32_t(payload.size()))) {
        noteReadFailure("a payload of " + std::to_string(payload.size()) + " bytes could not be loaded");
        return false;
    }
    // Without a handler the events stay queued in the event manager, where `takeEvents` fetches
    // them; with one they come back as copies in `m_arrived`.
    if (m_connection->readPacket(m_handlesEvents ? &m_arrival : nullptr)) return true;
    const kesk::orn2::io::BitStream& stream = m_connection->getReceiveStream();
    std::string parts;
    const auto inError = [&](const char* name, const kesk::vd::IStreamManager& manager) {
        // Collects the names of the managers in error with commas between them, as in
        // "actions,ghosts".
        if (manager.getErrorState() != 0) parts += std::string(parts.empty() ? "" : ",") + name;
    };
    inError("actions", m_connection->getPlayerActionManager());
    inError("events", m_connection->getGameEventManager());
    inError("ghosts", m_connection->getGhostManager());
    noteReadFailure("packet " + std::to_string(m_connection->getReceivedPacketCount()) + " of " +
                    std::to_string(stream.getSizeInBits()) + " bits, parts mask " +
                    std::to_string(m_connection->getLastReceivedHeader().m_managerMask) + ", stopped at bit " +
                    std::to_string(stream.getBitPosition()) + ", parts in error: " +
                    (parts.empty() ? "none" : parts));
    return false;
}

// Keeps the first reason only, since later failures often merely follow from it.
void GameTestClient::noteReadFailure(const std::string& reason) {
    if (m_readFailure.empty()) m_readFailure = reason;
}

// Gives text for failure messages, such as "id 300 template 41, held as class 7". The class the
// join request supplied comes before the one learned from events. It is named even when the id is
// not held, which shows what the client would have used.
std::string GameTestClient::describeId(uint16_t networkId) {
    const auto announced = m_announced.find(networkId);
    std::string told = announced == m_announced.end() ? "never told" : "template " + std::to_string(announced->second);
    const auto runTime = announced == m_announced.end() ? m_runTimeTemplateClasses.end()
                                                         : m_runTimeTemplateClasses.find(announced->second);
    const auto known = announced == m_announced.end() ? m_templateClasses.end()
                                                       : m_templateClasses.find(announced->second);
    uint32_t held = 0;
    if (runTime != m_runTimeTemplateClasses.end()) held = runTime->second;
    else if (known != m_templateClasses.end()) held = known->second;
    return "id " + std::to_string(networkId) + " " + told + (ghostOf(networkId) ? ", held" : ", not held") +
           (held ? " as class " + std::to_string(held) : "");
}

// Learns from the event, then keeps a copy made by writing it to a bit stream and reading it into
// a new event from its maker. An event that cannot be streamed, has no maker or fails either way
// marks the client's reading as failed.
bool GameTestClient::ArrivalHandler::handleClientEvent(int32_t, kesk::vd::GameEvent* event) {
    auto* streamable = dynamic_cast<kesk::vd::StreamableEvent*>(event);
    kesk::vd::GameEventMaker* maker = streamable ? kesk::vd::findGameEventMaker(int(event->getType())) : nullptr;
    client->learnFrom(*event);
    std::unique_ptr<kesk::vd::GameEvent> copy(maker ? maker->create() : nullptr);
    auto* readable = dynamic_cast<kesk::vd::StreamableEvent*>(copy.get());
    kesk::orn2::io::BitStream bits(8192);
    // `write` puts the event's type in front of its body, so those bits are read off first and
    // thrown away; `read` expects the body alone.
    const bool kept = readable && streamable->write(bits) &&
                      (bits.readBits(kesk::vd::c_gameEventTypeBits), readable->read(bits));
    // An event the test cannot be shown is a fault of the client's, reported as a failed read.
    if (!kept) {
        client->noteReadFailure("event of type " + std::to_string(int(event->getType())) + " could not be copied");
        client->m_readFailed = true;
        return false;
    }
    // Copied by hand, so that the copy carries the original's number whatever the round trip gave
    // it.
    copy->m_runningNumber = event->m_runningNumber;
    client->m_arrived.push_back(std::move(copy));
    return true;
}

// Reports the fate of sent packets to the connection, oldest first and one call for each. With 10
// acknowledged and the bits 101, packet 8 is two back and delivered, 9 is lost and 10 is
// delivered, while 11 stays in the queue.
void GameTestClient::settleDeliveries() {
    // The transport's rule: a sequence at or before the acknowledged one is settled, delivered when its bit is set.
    const uint32_t acknowledged = m_transport.serverAcknowledged();
    const uint32_t bits = m_transport.serverAckBits();
    while (!m_unresolved.empty()) {
        const uint32_t back = kesk::orn2::io::sequenceDistance(acknowledged, m_unresolved.front());
        // A packet newer than the acknowledged one wraps round to a large distance and has to
        // wait. The limit also keeps the shift below within the 32 bits of the word.
        if (back >= 32) break;
        const bool delivered = ((bits >> back) & 1u) != 0;
        m_connection->processAck(delivered);
        m_unresolved.pop_front();
        ++m_packetsResolved;
    }
}

// Reads every payload that arrived, even after one failed, and settles deliveries afterwards. The
// failure mark is not cleared here, so once a read has failed every later poll returns false.
bool GameTestClient::poll() {
    m_transport.poll();
    while (!m_transport.payloads().empty()) {
        const std::vector<uint8_t> payload = std::move(m_transport.payloads().front());
        m_transport.payloads().pop_front();
        if (!readPayload(payload)) m_readFailed = true;
    }
    settleDeliveries();
    return !m_readFailed;
}

// The sampling clock starts only with the first input. Changing the held input later keeps its
// beat, so no tick is repeated or skipped.
void GameTestClient::holdInput(const kesk::vd::PlayerInput& input) {
    m_heldInput = input;
    if (!m_holdsInput) m_nextSample = std::chrono::steady_clock::now();
    m_holdsInput = true;
}

// Sends the input on one tick only; after it the held input applies again. A second tap before the
// next sample replaces the first.
void GameTestClient::tapInput(const kesk::vd::PlayerInput& input) {
    m_tappedInput = input;
    m_tapPending = true;
    if (!m_holdsInput) m_nextSample = std::chrono::steady_clock::now();
    m_holdsInput = true;
}

// Makes one action for each tick that has come due. With the next sample due at 0 ms and a call at
// 100 ms, ticks at 0, 33.333, 66.666 and 99.999 ms give four actions, and the next is due at
// 133.332 ms.
void GameTestClient::sampleInput() {
    if (!m_holdsInput) return;
    constexpr auto c_tick = std::chrono::microseconds(1000000 / 30);
    kesk::vd::PlayerAction held;
    kesk::vd::packPlayerInput(held.m_input, m_heldInput);
    // A client that fell behind sends the ticks it missed; the window carries the last three.
    for (const auto now = std::chrono::steady_clock::now(); m_nextSample <= now; m_nextSample += c_tick) {
        kesk::vd::PlayerAction action = held;
        if (m_tapPending) {
            kesk::vd::packPlayerInput(action.m_input, m_tappedInput);
            m_tapPending = false;
        }
        // Numbers run on from call to call, so actions made in one burst still carry distinct,
        // consecutive ticks.
        action.m_tick = m_inputTick++;
        m_connection->getPlayerActionManager().pushAction(action);
    }
}

// An interval of 0 turns sending off: the client still reads, settles and pings, but samples no
// input and sends no packets of its own.
bool GameTestClient::waitUntil(const std::function<bool()>& condition, Duration timeout) {
    return runUntil(condition, timeout, Duration(0));
}

// Each round polls, sends when due and only then asks the condition, which so sees the newest
// state. A failed read does not end the wait; a condition that cares has to check for it.
bool GameTestClient::runUntil(const std::function<bool()>& condition, Duration timeout, Duration interval) {
    using Clock = std::chrono::steady_clock;
    // Due at once, so the first round already sends a packet.
    auto nextSend = Clock::now();
    return m_transport.waitUntil(
        [&] {
            poll();
            const auto now = Clock::now();
            if (interval.count() > 0 && now >= nextSend) {
                sampleInput();
                sendPacket();
                // Counted from this send and not from the planned time: after a slow round there
                // is one packet, not a burst, while `sampleInput` catches up on the missed ticks
                // by itself.
                nextSend = now + interval;
            }
            // Pings carry our acknowledgement to the server and bring its acknowledgement back.
            if (now - m_lastPing >= Duration(10)) {
                m_transport.sendPing(uint32_t(now.time_since_epoch().count()));
                m_lastPing = now;
            }
            return condition();
        },
        timeout);
}

}  // namespace vdtest
