#pragma once
// The client side of the client packet over the transport test client: the same four stream managers as the
// server's connection (player actions, game events, ghosts, downloads) assembled into client packets, the fate of
// every sent packet worked out from the server's acknowledgements, and simulated loss in both directions.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/World/Networkable/NetworkManager.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/ClientConnection/IClientEventHandler.h"
#include "Game/GameEvents/GameEvent.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/JoinHandshake.h"
#include "Game/Ghosts/GhostManager.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/PlayerActions/IPlayer.h"
#include "Game/PlayerActions/PlayerInput.h"
#include "support/NetTestClient.h"

namespace vdtest {

// A player of no game: it only collects actions and the ping.
class TestPlayer final : public kesk::vd::IPlayer {
    VD_IMPLEMENT_REFCOUNT

public:
    kesk::orn2::IBase* queryInterface(uint32_t id) override {
        return id == kesk::orn2::IID_IBase ? static_cast<kesk::orn2::IBase*>(this) : nullptr;
    }
    bool isRemote() const override { return m_remote; }
    void setRemote(bool remote) override { m_remote = remote; }
    int32_t getPing() const override { return m_ping; }
    void setPing(int32_t milliseconds) override { m_ping = milliseconds; }
    kesk::vd::ActionBuffer& getActionBuffer() override { return m_actions; }

    bool m_remote = false;
    int32_t m_ping = -1;
    kesk::vd::ActionBuffer m_actions;
};

class GameTestClient {
public:
    using Duration = std::chrono::milliseconds;

    // The game event system must be up (the server in the same process or `ensureGameEventSystem`).
    GameTestClient();
    ~GameTestClient();
    GameTestClient(const GameTestClient&) = delete;
    GameTestClient& operator=(const GameTestClient&) = delete;

    NetTestClient& transport() { return m_transport; }
    kesk::vd::ClientConnection& connection() { return *m_connection; }
    TestPlayer& player() { return m_player; }

    bool open(uint16_t serverPort, uint32_t localHost = INADDR_LOOPBACK) {
        return m_transport.open(serverPort, 0, localHost);
    }
    void setPump(std::function<void()> pump) { m_transport.setPump(std::move(pump)); }
    // The transport handshake; on an accept the connection takes the transport's id.
    NetTestClient::ConnectOutcome connect(const NetTestClient::ConnectRequest& request,
                                          Duration timeout = Duration(10000));

    // Builds one client packet and sends it, unless the loss filter drops it on the way (its sequence is used
    // all the same, so the server sees a gap). False when the connection refused to build a packet.
    bool sendPacket();
    // Reads every payload that arrived and settles the fate of sent packets the server has acknowledged. False
    // once a received part could not be read.
    bool poll();
    // Polls (and sends pings, which the server answers with its acknowledgement) until the condition holds.
    bool waitUntil(const std::function<bool()>& condition, Duration timeout);
    // Keeps sending a packet every `interval` while waiting, the way a client at its update rate does.
    bool runUntil(const std::function<bool()>& condition, Duration timeout, Duration interval = Duration(5));

    // One of the level's objects that replicate, as the client's loading of the level makes it: a plain object
    // with one networkable of the class, or the object tree `makeTree` builds, whose replicating parts hold their
    // networkables (`attachReplica`). The client keeps the object and destroys it with itself.
    struct LevelGhost {
        LevelGhost(uint32_t networkableClassId) : classId(networkableClassId) {}
        LevelGhost(std::function<kesk::orn2::world::IObject*()> maker) : makeTree(std::move(maker)) {}

        uint32_t classId = 0;
        std::function<kesk::orn2::world::IObject*()> makeTree;
    };

    // What a client joining the game sends, and what it knows.
    struct JoinRequest {
        std::string name = "tester";
        uint8_t team = 1;
        kesk::vd::ConnectionType connectionType = kesk::vd::CTLanT1;
        // The constant client builds of this game carry.
        uint32_t handshakeConstant = 658555102;
        std::string identity = "0123456789abcdef0123456789abcdef";
        // The content word its level files give; combined with the challenge for the answer.
        uint32_t contentWord = 0;
        // A test that stands in its own player for the client's leaves the request out.
        bool askForPlayer = true;
        // The level's own objects that replicate, in the level's order. They take network ids after the
        // replicated managers, in that order, as on the server.
        std::vector<LevelGhost> levelGhosts;
        // The spawn groups the client's own scripts give its spawn point manager, whose replicated part it reads
        // by them; by default the sample mod's global groups.
        std::vector<uint32_t> spawnGroups = {1, 2, 3, 4, 5};
        // Run once the world is complete, before the client acknowledges it: what a client sends while it loads.
        std::function<void()> whileLoading;
        // The networkable class of each template of the objects the server made at run time (automatic ids), in
        // the order the server first announces an object of the template: the client holds a replica of each such
        // object, on an object of its own, as it is told to create it; a later object of a template met before takes
        // the same class, as a real client's replica comes from the template. Templates beyond the list, and those
        // given class 0, are not held. A player's spectator camera (the template of the client's own camera, which
        // a bot's camera made before the join shares) is held as a camera and takes no place in the list.
        std::vector<uint32_t> runTimeClasses;
        // When set, the class of each such template in place of the list's, asked once as the template is first
        // met (0: not held): a test in the server's process reads it off the server's template, as a real client's
        // game knows it from its own, where the order the templates come in is the level's.
        std::function<uint32_t(uint32_t templateId)> runTimeClassOf;
        // When set, the object a run-time replica of that class and network id is held on, made as a real client
        // makes it from its template (a weapon that knows its magazines, a projectile that keeps its flights), its
        // networkables attached (`attachReplica`); null for the plain object. Called as the creation is read.
        std::function<kesk::orn2::world::IObject*(uint32_t networkableClassId, uint16_t networkId)> runTimeTree;
        // The most hit points of the level's soldiers (the sample soldier's 100): the replica of a soldier reads
        // its hit points in the width they give. 0 for soldiers without armour, whose hit points stay off the wire.
        float soldierMaxHitPoints = 100.0f;
    };
    // After the transport's connect, the game's join: it waits for the server's challenge, answers it as a real
    // client does (connection type, player, challenge answer, content answer), and once the server's world
    // snapshot is complete acknowledges its player and the snapshot. Every event the server sent on the way is
    // appended to `received`, in order; what it held before is not read. False when the server did not complete
    // the snapshot in time.
    bool join(const JoinRequest& request, std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received,
              Duration timeout = Duration(10000));
    // The events the server has sent since, appended to `received`.
    void takeEvents(std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received);

    // The objects the server told the client to create, in the order told, from the events received.
    static std::vector<const kesk::vd::CreateObjectEvent*> objectsCreated(
        const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received);
    // The network ids of those the server made at run time (automatic ids), in the order told.
    static std::vector<uint16_t> runTimeObjectIds(const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received);
    // The bytes the object creations among them take on the wire: what a join of that world sends at the least.
    static double creationBytes(const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received);

    // The client's side of replication: its ghost manager reads the ghost parts into the networkables held here,
    // by network id, as a real client's reads into the objects it made. A test holds a networkable of no object
    // under the id of an object the server announced (what the client would have made of it) and reads the decoded
    // state back from it. False for id 0 or one held already. The networkable stays the test's.
    bool holdGhost(uint16_t networkId, kesk::orn2::world::INetworkable* networkable);
    // What holds the state of that network id here; null when nothing does.
    kesk::orn2::world::INetworkable* ghostOf(uint16_t networkId);
    kesk::vd::GhostManager& ghosts();
    // The replicas held here less those whose ghost the server took away: a removal clears a replica's ghost flag
    // and a later live entry sets it again, as a client's game hides or shows the object.
    size_t liveReplicaCount();

    // The client's own replicas, made as a real client makes them from what the server tells it: a networkable of
    // the class, from the class manager, under the network id; with `onObject` it shows its state on a plain
    // world object of its own, as the networkable of an object the client made would. The requested id 0 takes
    // the next free one. Answers the id, 0 when nothing could be made or the id is held already.
    uint16_t holdGhostOfClass(uint16_t networkId, uint32_t networkableClassId, bool onObject);
    // The same on an object tree the test makes, as `LevelGhost::makeTree` makes one (a client's object of a
    // template whose parts or components matter to what its ghost reads); the client destroys it with itself.
    uint16_t holdGhostTree(uint16_t networkId, const std::function<kesk::orn2::world::IObject*()>& makeTree);
    // Gives the object a networkable of the class from the class manager, as the client's own replica of a part
    // of a level object; false when none could be made. The object holds it.
    static bool attachReplica(kesk::orn2::world::IObject* object, uint32_t networkableClassId);
    // The object a ghost held on an object shows its state on; null for none.
    kesk::orn2::world::IObject* ghostObject(uint16_t networkId);
    // The template the server told the client an object of that network id is of; 0 for one it was not told of.
    uint32_t announcedTemplate(uint16_t networkId) const {
        const auto told = m_announced.find(networkId);
        return told == m_announced.end() ? 0 : told->second;
    }
    // The network ids the level's replicating objects took here, in the level's order.
    const std::vector<uint16_t>& levelGhostIds() const { return m_levelGhostIds; }

    // Called with the sequence of each outgoing data datagram; true makes it lost.
    void setOutgoingLoss(std::function<bool(uint32_t sequence)> drop) { m_outgoingLoss = std::move(drop); }
    // Loss of the server's datagrams on their way in.
    void setIncomingLoss(std::function<bool(uint32_t sequence)> drop) { m_transport.setLossFilter(std::move(drop)); }

    // The input the client's player holds from now on, taken as a client samples it: one action for each
    // simulation tick (30 a second) that passes while the client runs, with the ticks counting on, sent with the
    // packets of `runUntil`.
    void holdInput(const kesk::vd::PlayerInput& input);
    // A tap: the next tick the client samples carries this input, the ticks after it the held input again.
    void tapInput(const kesk::vd::PlayerInput& input);
    // The actions of the simulation ticks passed since the last call, of the held input, for the next packet: what
    // `runUntil` does before each packet, for a caller that sends the packets itself.
    void sampleInput();
    // The network id of the soldier the client's own player was last given as its default vehicle; 0 before.
    uint16_t ownSoldierId() const { return m_ownSoldierId; }

    bool readFailed() const { return m_readFailed; }
    // What the first failed read met: the part or event that failed, where in the packet, and the parts in error;
    // empty before one.
    const std::string& readFailure() const { return m_readFailure; }
    // What the client knows of a network id: the template it was told, the class it holds it as.
    std::string describeId(uint16_t networkId);
    uint32_t packetsSent() const { return m_packetsSent; }
    uint32_t packetsDropped() const { return m_packetsDropped; }
    uint32_t packetsResolved() const { return m_packetsResolved; }
    size_t packetsUnresolved() const { return m_unresolved.size(); }

private:
    struct HeldGhost {
        kesk::orn2::world::INetworkable* networkable;
        kesk::orn2::world::IObject* object;
        // An object tree of the level, destroyed with its parts.
        bool tree = false;
    };

    bool readPayload(const std::vector<uint8_t>& payload);
    // The level's object, held under the next free network id; 0 when it could not be made.
    uint16_t holdLevelGhost(const LevelGhost& ghost);
    void settleDeliveries();
    // From the join on, each event is handled as a client's game does, as the packet's event part is read and
    // before its ghost part: what a ghost part names (an object created, or an id given again, in the packet of its
    // first ghost) is held by then. The connection keeps and destroys the event, so a copy read back from its own
    // bits waits for `takeEvents`.
    struct ArrivalHandler : kesk::vd::IClientEventHandler {
        GameTestClient* client = nullptr;
        bool handleClientEvent(int32_t connectionId, kesk::vd::GameEvent* event) override;
    };
    ArrivalHandler m_arrival;
    // A replica the client made of an object the server made at run time goes with the object.
    void dropRunTimeGhost(uint16_t networkId);
    // What an event tells the client to hold: the objects of templates it knows, its camera's template, the
    // managers and the level's objects once the world is complete.
    void learnFrom(const kesk::vd::GameEvent& event);

    NetTestClient m_transport;
    TestPlayer m_player;
    // Before the connection, whose ghost manager reads into it.
    kesk::orn2::io::NetworkManager m_world;
    std::unique_ptr<kesk::vd::ClientConnection> m_connection;
    std::function<bool(uint32_t)> m_outgoingLoss;
    // Datagram sequences of the packets sent, oldest first, until their fate is known.
    std::deque<uint32_t> m_unresolved;
    bool m_readFailed = false;
    std::string m_readFailure;
    // The first failed read is kept with its reason; later ones add nothing.
    void noteReadFailure(const std::string& reason);
    uint32_t m_packetsSent = 0;
    uint32_t m_packetsDropped = 0;
    uint32_t m_packetsResolved = 0;
    std::chrono::steady_clock::time_point m_lastPing{};
    std::vector<HeldGhost> m_held;
    std::vector<LevelGhost> m_levelGhosts;
    std::vector<uint32_t> m_spawnGroups;
    std::vector<uint16_t> m_levelGhostIds;
    std::vector<uint32_t> m_runTimeClasses;
    std::function<uint32_t(uint32_t)> m_runTimeClassOf;
    std::function<kesk::orn2::world::IObject*(uint32_t, uint16_t)> m_runTimeTree;
    float m_soldierMaxHitPoints = 100.0f;
    size_t m_runTimeHeld = 0;
    // The class given to each template of run-time objects, by template id.
    std::map<uint32_t, uint32_t> m_runTimeTemplateClasses;
    // A join's run-time objects wait, in the order told (network id, template id), until the client knows its
    // camera's template from its own player or its world is complete: a bot's camera is told of before either.
    std::vector<std::pair<uint16_t, uint32_t>> m_runTimeWaiting;
    bool m_runTimeOpen = false;
    // The networkable class of each template the client knows, by template id, and the template of every object
    // it was told to create, by network id.
    std::map<uint32_t, uint32_t> m_templateClasses;
    std::map<uint16_t, uint32_t> m_announced;
    uint16_t m_cameraId = 0;
    uint16_t m_ownSoldierId = 0;
    // Set by `join`: from then on events are handled as they arrive.
    bool m_handlesEvents = false;
    std::deque<std::unique_ptr<kesk::vd::GameEvent>> m_arrived;
    bool m_holdsInput = false;
    kesk::vd::PlayerInput m_heldInput;
    bool m_tapPending = false;
    kesk::vd::PlayerInput m_tappedInput;
    int32_t m_inputTick = 0;
    std::chrono::steady_clock::time_point m_nextSample{};
};

}  // namespace vdtest
