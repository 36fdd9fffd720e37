#include "support/GameTestClient.h"

#include "Engine/Core/LittleEndian.h"
#include "Engine/Io/Net/ConnectionPacket.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"

namespace vdtest {

using kesk::vd::ClientConnection;

namespace {

// The network manager the next client-side ghost manager reads into.
kesk::orn2::io::NetworkManager* g_clientWorld = nullptr;

kesk::vd::GhostManagerBase* makeClientGhostManager() {
    return new kesk::vd::GhostManager(kesk::vd::GhostManager::Side::Client, g_clientWorld);
}

// A client's connection with a client's ghost manager, whatever manager the server of the process installed.
std::unique_ptr<ClientConnection> makeClientConnection(kesk::orn2::io::NetworkManager& world) {
    const kesk::vd::GhostManagerMaker previous = kesk::vd::getGhostManagerMaker();
    g_clientWorld = &world;
    kesk::vd::setGhostManagerMaker(&makeClientGhostManager);
    auto connection = std::make_unique<ClientConnection>();
    kesk::vd::setGhostManagerMaker(previous);
    g_clientWorld = nullptr;
    return connection;
}

}  // namespace

GameTestClient::GameTestClient() : m_connection(makeClientConnection(m_world)) {
    // The client's own player: without one its action manager writes nothing.
    m_connection->setPlayer(&m_player);
}

GameTestClient::~GameTestClient() = default;

NetTestClient::ConnectOutcome GameTestClient::connect(const NetTestClient::ConnectRequest& request,
                                                      Duration timeout) {
    const NetTestClient::ConnectOutcome outcome = m_transport.connect(request, timeout);
    if (outcome == NetTestClient::ConnectOutcome::Accepted) {
        m_connection->setConnectionId(m_transport.connectionId());
        m_unresolved.clear();
    }
    return outcome;
}

void GameTestClient::takeEvents(std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received) {
    while (kesk::vd::GameEvent* event = m_connection->getGameEventManager().popReceivedEvent())
        received.emplace_back(event);
}

bool GameTestClient::join(const JoinRequest& request, std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received,
                          Duration timeout) {
    using namespace kesk::vd;
    // A server that drops the client ends the join.
    const auto dropped = [&] { return m_transport.countOfType(NetTestClient::c_disconnect) > 0; };
    const auto has = [&](GameEventType type, size_t from) {
        for (size_t i = from; i < received.size(); ++i)
            if (received[i]->getType() == type) return static_cast<int>(i);
        return -1;
    };
    if (!runUntil([&] { return takeEvents(received), has(GEChallenge, 0) >= 0 || dropped(); }, timeout) || dropped())
        return false;
    const auto& challenge = static_cast<const ChallengeEvent&>(*received[size_t(has(GEChallenge, 0))]);
    const uint32_t challengeWord = kesk::orn2::loadLE32(challenge.m_challenge);

    GameEventManager& events = m_connection->getGameEventManager();
    ConnectionTypeEvent type;
    type.m_connectionType = static_cast<uint8_t>(request.connectionType);
    sendGameEvent(events, type);
    if (request.askForPlayer) events.sendCreatePlayerByName(request.name, request.team);
    uint8_t response[73] = {};
    uint8_t identity[32] = {};
    for (size_t i = 0; i < request.identity.size() && i < sizeof identity; ++i)
        identity[i] = static_cast<uint8_t>(request.identity[i]);
    sendGameEvent(events, ChallengeResponseEvent(response, challengeAnswer(challenge.m_challenge, request.handshakeConstant),
                                                 0, 0, challenge.m_modIdentifier, identity));
    sendGameEvent(events, AckEvent(request.contentWord ^ challengeWord));

    if (!runUntil([&] { return takeEvents(received), has(GEDatabaseComplete, 0) >= 0 || dropped(); }, timeout) ||
        dropped())
        return false;
    if (request.whileLoading) request.whileLoading();
    CreatePlayerAckEvent playerAck;
    playerAck.m_playerId = static_cast<uint8_t>(m_transport.connectionId());
    sendGameEvent(events, playerAck);
    sendGameEvent(events, DatabaseCompleteAckEvent());
    // Sent: the server has them once it acknowledges their packet.
    return runUntil([&] { return takeEvents(received), events.getHeldEventCount() == 0 || dropped(); }, timeout) &&
           !dropped();
}

std::vector<const kesk::vd::CreateObjectEvent*> GameTestClient::objectsCreated(
    const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& received) {
    std::vector<const kesk::vd::CreateObjectEvent*> created;
    for (const auto& event : received)
        if (event && event->getType() == kesk::vd::GECreateObject)
            created.push_back(static_cast<const kesk::vd::CreateObjectEvent*>(event.get()));
    return created;
}

bool GameTestClient::holdGhost(uint16_t networkId, kesk::orn2::world::INetworkable* networkable) {
    if (networkId == 0 || !networkable || m_world.getDescriptor(networkId)) return false;
    return m_world.assignNetworkId(networkable, networkId) == networkId;
}

kesk::orn2::world::INetworkable* GameTestClient::ghostOf(uint16_t networkId) {
    const kesk::orn2::io::NetworkableDescriptor* descriptor = m_world.getDescriptor(networkId);
    return descriptor ? descriptor->first() : nullptr;
}

kesk::vd::GhostManager& GameTestClient::ghosts() {
    return static_cast<kesk::vd::GhostManager&>(m_connection->getGhostManager());
}

bool GameTestClient::sendPacket() {
    if (!m_connection->sendPacket()) return false;
    kesk::orn2::io::BitStream& stream = m_connection->getSendStream();
    const uint32_t n = stream.getSizeInBytes();
    if (n == 0) return true;
    const NetTestClient::Bytes payload(stream.getBuffer(), stream.getBuffer() + n);
    const uint32_t sequence = m_transport.nextSequence() & kesk::orn2::io::c_sequenceMask;
    const NetTestClient::Bytes datagram = m_transport.frameData(payload);
    m_unresolved.push_back(sequence);
    ++m_packetsSent;
    if (m_outgoingLoss && m_outgoingLoss(sequence)) {
        ++m_packetsDropped;
    } else {
        m_transport.sendRaw(datagram);
    }
    return true;
}

bool GameTestClient::readPayload(const std::vector<uint8_t>& payload) {
    // The received game events stay in the game event manager for the test to take.
    return m_connection->loadReceivedPayload(payload.data(), uint32_t(payload.size())) &&
           m_connection->readPacket(nullptr);
}

void GameTestClient::settleDeliveries() {
    // The transport's rule: a sequence at or before the acknowledged one is settled, delivered when its bit is set.
    const uint32_t acknowledged = m_transport.serverAcknowledged();
    const uint32_t bits = m_transport.serverAckBits();
    while (!m_unresolved.empty()) {
        const uint32_t back = kesk::orn2::io::sequenceDistance(acknowledged, m_unresolved.front());
        if (back >= 32) break;
        const bool delivered = ((bits >> back) & 1u) != 0;
        m_connection->processAck(delivered);
        m_unresolved.pop_front();
        ++m_packetsResolved;
    }
}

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

bool GameTestClient::waitUntil(const std::function<bool()>& condition, Duration timeout) {
    return runUntil(condition, timeout, Duration(0));
}

bool GameTestClient::runUntil(const std::function<bool()>& condition, Duration timeout, Duration interval) {
    using Clock = std::chrono::steady_clock;
    auto nextSend = Clock::now();
    return m_transport.waitUntil(
        [&] {
            poll();
            const auto now = Clock::now();
            if (interval.count() > 0 && now >= nextSend) {
                sendPacket();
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
