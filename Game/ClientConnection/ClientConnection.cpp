/*
 * Builds outgoing packets from the parts of several stream managers, splits received ones among
 * them again and follows each sent packet until its fate is known. A packet starts with a mask
 * holding one bit per manager index, followed by the parts in list order. sendPacket queues a
 * record of each non-empty packet in m_inFlight, and processAck later takes the oldest record and
 * tells the managers named in its mask. A received packet must go through loadReceivedPayload
 * before readPacket. The acknowledged packets also feed the round trip estimate from which the
 * player's ping is set.
 */
#include "Game/ClientConnection/ClientConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/File/System.h"
#include "Game/ClientConnection/GhostManagerSlot.h"
#include "Game/ClientConnection/IClientEventHandler.h"
#include "Game/Connection/ChatMessageQueue.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/Downloads/DownloadManager.h"
#include "Game/PlayerActions/IPlayer.h"
#include "Game/PlayerActions/PlayerActionManager.h"

namespace kesk::vd {

using orn2::io::BitStream;

ClientConnection::ClientConnection() {
    if (!m_sendStream.getBuffer() || !m_receiveStream.getBuffer()) VD_LOG_FATAL << "failed to create bitstream";
    m_playerActionManager = new PlayerActionManager;
    m_gameEventManager = new GameEventManager;
    m_ghostManager = createGhostManager();
    m_chatQueue = new ChatMessageQueue;
    m_downloadManager = new DownloadManager;
    if (!m_playerActionManager || !m_gameEventManager || !m_ghostManager || !m_downloadManager || !m_chatQueue)
        VD_LOG_FATAL << "Failed to create netmessagehandler";
    // The order of these calls sets each manager's index, and with it its mask bit and its place
    // in the packet. Both ends must agree on it, and the download manager must stay last because
    // readPacket may leave its part unread.
    addStreamManager(m_playerActionManager);
    addStreamManager(m_gameEventManager);
    addStreamManager(m_ghostManager);
    addStreamManager(m_downloadManager);
    m_creationTime = float(orn2::io::getSystemTime());
    setConnectionType(CTConnecting);
}

ClientConnection::~ClientConnection() {
    for (IStreamManager* manager : {static_cast<IStreamManager*>(m_playerActionManager),
                                    static_cast<IStreamManager*>(m_gameEventManager),
                                    static_cast<IStreamManager*>(m_ghostManager),
                                    static_cast<IStreamManager*>(m_downloadManager)}) {
        if (manager) manager->release();
    }
    // The chat queue is no stream manager, so it is deleted directly rather than released with the
    // others.
    delete m_chatQueue;
}

void ClientConnection::setConnectionId(int32_t id) {
    m_connectionId = id;
    for (IStreamManager* manager : m_streamManagers) manager->setConnectionId(id);
}

// Given bytes, copies exactly c_challengeSize of them, so the buffer must be at least that long,
// and adds no terminator. Given null, fills in letters from a to z and ends them with a zero byte:
// a rand() of 27 leaves 1 and gives b.
const uint8_t* ClientConnection::setChallenge(const uint8_t* bytes) {
    if (bytes) {
        std::memcpy(m_challenge, bytes, c_challengeSize);
    } else {
        for (uint8_t& c : m_challenge) c = uint8_t('a' + std::rand() % 26);
        m_challenge[c_challengeSize - 1] = 0;
    }
    return m_challenge;
}

void ClientConnection::setConnectionType(ConnectionType type) {
    // The check must come before the table is indexed. An unknown type leaves both the old type
    // and its settings in place.
    if (!isConnectionType(type)) {
        VD_LOG(orn2::c_DTWarning) << "Connection " << m_connectionId << ": connection type " << int32_t(type)
                                  << " does not exist";
        return;
    }
    m_connectionType = type;
    m_connectionTypeSettings = connectionTypeTable[type];
}

// The connection does not own the player: the destructor leaves it alone, so it must outlive its
// use here or be replaced first.
void ClientConnection::setPlayer(IPlayer* player) {
    m_player = player;
    m_playerActionManager->setPlayer(player);
    m_ghostManager->setPlayer(player);
}

void ClientConnection::addStreamManager(IStreamManager* manager) {
    if (m_streamManagers.size() >= c_maxStreamManagers) {
        VD_LOG_FATAL << "Too many streamManagers";
        return;
    }
    if (!manager) return;
    // The index is the size before the push, so it equals the manager's position. m_statistics
    // grows in step, and sendPacket uses one position for both lists.
    manager->setIndex(int32_t(m_streamManagers.size()));
    m_streamManagers.push_back(manager);
    m_statistics.push_back(ManagerStatistics());
}

IStreamManager* ClientConnection::getStreamManager(int32_t index) const {
    if (index < 0 || size_t(index) >= m_streamManagers.size()) return nullptr;
    return m_streamManagers[size_t(index)];
}

void ClientConnection::clearStatistics() {
    for (ManagerStatistics& s : m_statistics) s = ManagerStatistics();
}

void ClientConnection::resetBitStream(uint32_t byteLimit) {
    m_sendStream.reset();
    m_sendStream.setMode(BitStream::ModeWrite);
    if (m_sendStream.getMaxSize() != byteLimit) m_sendStream.setMaxSize(byteLimit);
}

bool ClientConnection::loadReceivedPayload(const void* bytes, uint32_t n) {
    m_receiveStream.reset();
    m_receiveStream.setMaxSize(0);
    if (!m_receiveStream.setData(bytes, n)) return false;
    // Rewinds to the start, where readPacketHeader expects the mask.
    m_receiveStream.seek(0);
    m_receiveStream.setMode(BitStream::ModeRead);
    return true;
}

bool ClientConnection::sendPacket() {
    // A blocked connection reports success without building anything, so true does not mean that a
    // packet is waiting.
    if (m_sendBlocked) return true;

    PacketRecord record;
    record.m_packetNumber = m_sentPacketNumber;
    record.m_header.m_packetNumber = m_sentPacketNumber;
    resetBitStream(uint32_t(std::max(m_packetSizeLimit, 0)));

    orn2::io::BitStreamPosition start;
    m_sendStream.savePosition(start);
    m_sendStream.markRollback();
    // Leaves room for the mask, which is known only once the managers have written.
    if (!m_sendStream.skipBits(c_maskBits)) {
        VD_LOG_FATAL << "Failed to transmit data";
        m_sendStream.rollback();
    }
    m_sendStream.clearRollback();

    uint32_t mask = 0;
    for (size_t i = 0; i < m_streamManagers.size(); ++i) {
        IStreamManager* manager = m_streamManagers[i];
        const uint32_t budget = manager == m_gameEventManager ? GameEventManager::c_packetBudget : 0;
        const int32_t written = manager->writePacket(m_sendStream, record, budget);
        const int32_t index = manager->getIndex();
        // If the managers with index 0 and 2 write, the mask is 1 + 4 = 5. A manager that reports
        // nothing written gets no bit and is not called by the reader, so it must not have left
        // bits in the stream.
        if (written > 0 && index >= 0 && index < int32_t(c_maxStreamManagers)) mask |= 1u << index;
        // Leaves before the record is queued and the number raised, so the next attempt uses the
        // same packet number.
        if (manager->getErrorState() != c_SMNoError) return false;
        m_statistics[i].m_last = written;
        m_statistics[i].m_total += written;
    }

    // Goes back to the saved start to fill the reserved bits.
    m_sendStream.setPosition(start);
    m_sendStream.writeBits(mask, c_maskBits);
    m_sendStream.resetWritePosition();
    if (m_sendStream.m_errorFlag) {
        m_sendStream.m_errorFlag = false;
        m_sendStream.m_errorCode = BitStream::ErrorNone;
        return false;
    }

    // Only a packet with content takes a number and a record. An empty one is wiped from the
    // stream, since a record without a sent packet would put processAck out of step.
    if (mask != 0) {
        record.m_header.m_managerMask = uint8_t(mask);
        record.m_sendTime = orn2::io::getSystemTime();
        m_inFlight.push_back(record);
        ++m_sentPacketNumber;
    } else {
        resetBitStream(uint32_t(std::max(m_packetSizeLimit, 0)));
    }

    // At most one fragment is taken per call, after the managers have written, so it travels in a
    // later packet at the earliest. Blocked and failed calls do not reach this and take none.
    if (ChatFragmentEvent* fragment = m_chatQueue->nextFragment()) {
        sendGameEvent(*m_gameEventManager, *fragment);
        delete fragment;
    }
    return true;
}

bool ClientConnection::readPacketHeader() {
    m_lastReceivedHeader = PacketHeader();
    m_lastReceivedHeader.m_managerMask = uint8_t(m_receiveStream.readBits(c_maskBits));
    if (m_receiveStream.m_errorFlag) {
        m_receiveStream.m_errorFlag = false;
        m_receiveStream.m_errorCode = BitStream::ErrorNone;
        return false;
    }
    ++m_receivedPacketCount;
    return true;
}

// With four managers, masks up to 15 pass and 16 is refused. The parts carry no lengths here, so
// each manager must read exactly what its counterpart wrote for the next to start at the right
// bit.
bool ClientConnection::readPacket(IClientEventHandler* events) {
    if (!readPacketHeader()) return false;
    const uint32_t mask = m_lastReceivedHeader.m_managerMask;
    // Our managers each hold the bit of their index; any other bit is not a packet we could have made.
    if (mask >> m_streamManagers.size() != 0) return false;
    bool ok = true;
    for (IStreamManager* manager : m_streamManagers) {
        const int32_t index = manager->getIndex();
        if (index < 0 || index >= int32_t(c_maxStreamManagers) || ((mask >> index) & 1u) == 0) continue;
        // Nothing follows the download part, so leaving it unread loses nothing else of the packet.
        if (manager == m_downloadManager && !m_uploadsAccepted) continue;
        if (!manager->readPacket(m_receiveStream)) ok = false;
        // Without a handler the received events stay in the event manager. With one, they are
        // handled before the next manager reads its part.
        if (manager != m_gameEventManager || !events) continue;
        while (GameEvent* event = m_gameEventManager->popReceivedEvent()) {
            event->onTransfer(0, m_connectionId);
            events->handleClientEvent(m_connectionId, event);
            // The event ends here, so a handler must not keep the pointer.
            delete event;
        }
    }
    return ok;
}

void ClientConnection::evaluateRoundTrips() {
    double sum = 0.0;
    int32_t counted = 0;
    for (float sample : m_roundTripSamples) {
        if (sample < c_roundTripCeiling) {
            sum += sample;
            ++counted;
        }
    }
    if (counted > 0) m_roundTripEstimate = (sum / counted + m_roundTripEstimate) * 0.5;
    m_sampleCount = 0;
}

// Carries no packet number: each call settles the oldest packet in flight, so results must arrive
// in sending order, one per packet. Returns false if nothing is in flight.
bool ClientConnection::processAck(const bool& delivered) {
    if (m_inFlight.empty()) return false;
    // A reference into the queue, valid only until pop_front, which therefore comes after the last
    // use of the record.
    const PacketRecord& record = m_inFlight.front();
    for (IStreamManager* manager : m_streamManagers) {
        const int32_t index = manager->getIndex();
        if (index >= 0 && index < int32_t(c_maxStreamManagers) && ((record.m_header.m_managerMask >> index) & 1u))
            manager->packetNotify(record, delivered);
    }
    if (delivered) {
        // A transport time of 250 is stored as 0.25, and the ping below multiplies by 1000 again.
        // Lost packets add no sample.
        m_roundTripSamples[m_sampleCount++] = float(m_transportRoundTripTime / 1000.0);
        if (m_sampleCount >= int32_t(c_roundTripSamples)) {
            evaluateRoundTrips();
            if (!std::isfinite(m_roundTripEstimate)) {
                // The record is removed on this failure too, so the next result still meets its
                // own packet.
                m_inFlight.pop_front();
                return false;
            }
            // The cap is applied in double, before the cast, so a huge estimate cannot overflow
            // the integer.
            if (m_player && m_player->isRemote())
                m_player->setPing(int32_t(std::min(1000.0 * m_roundTripEstimate, double(c_maxPing))));
        }
    }
    m_inFlight.pop_front();
    return true;
}

}  // namespace kesk::vd
