/*
 * Moves game events between this server and one client as numbered lists inside packets. Outgoing
 * events wait in a queue, with held bursts placed between stretches of it; writePacket packs the
 * next ones into a list, which the channel keeps for sending again if its packet is lost. Incoming
 * lists pass through the same channel, and the events of those that are ready are renumbered and
 * wait until popReceivedEvent takes them. The queue, the bursts and their counters describe one
 * order of sending, so events must leave through takeNextToSend or dropQueuedFrom, which keep them
 * in step.
 */
#include "Game/Connection/GameEventManager.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "Engine/Core/LogMessage.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/GameEventRegistry.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"

namespace kesk::vd {

using orn2::c_DTWarning;
using orn2::io::BitStream;

namespace {

// The connection on whose behalf events are being queued, or -1 for none. It is shared by the
// managers of all connections, since one client's action can queue events for others.
int32_t g_eventOrigin = -1;

}  // namespace

// Scopes nest: the destructor puts back the origin that was current before, so an inner scope does
// not end the outer one.
EventOriginScope::EventOriginScope(int32_t connectionId) : m_previous(g_eventOrigin) { g_eventOrigin = connectionId; }

EventOriginScope::~EventOriginScope() { g_eventOrigin = m_previous; }

int32_t EventOriginScope::current() { return g_eventOrigin; }

// ---------------------------------------------------------------------------------------------------------------
// GameEventManager

GameEventManager::~GameEventManager() { reset(); }

void GameEventManager::releaseAll() {
    // An event a burst has made but that has not been sent belongs to this manager, not to the
    // burst, and must be deleted here.
    for (HeldBurst& burst : m_bursts) delete burst.m_next;
    m_bursts.clear();
    m_packedQueued = 0;
    m_ownQueued = 0;
    m_sendQueue.destroyAll();
    m_channel.reset();
    m_received.destroyAll();
}

void GameEventManager::reset() {
    releaseAll();
    m_nextEventNumber = 0;
    m_eventsSent = 0;
    m_eventsReceived = 0;
    m_nextReceiveNumber = 0;
}

// A burst counts for at most one event, the one it has already made; what it has yet to make is
// not included.
uint32_t GameEventManager::getHeldEventCount() const {
    uint32_t made = 0;
    for (const HeldBurst& burst : m_bursts) made += burst.m_next ? 1 : 0;
    return m_sendQueue.count() + made + m_received.count() + m_channel.getHeldCount();
}

// Takes ownership in every case: a refused event is destroyed here, so the caller must not touch
// it after the call. A refused event uses up no running number.
bool GameEventManager::queueEvent(GameEvent* event) {
    if (!event) return false;
    if (isQueueFull()) {
        delete event;
        return false;
    }
    event->m_runningNumber = m_nextEventNumber++;
    event->m_origin = g_eventOrigin;
    m_sendQueue.append(event);
    return true;
}

bool GameEventManager::holdBurst(std::unique_ptr<IHeldEvents> burst) {
    if (!burst) return false;
    uint32_t ahead = m_sendQueue.count();
    // Leaves only the events queued since the previous burst. With 5 events waiting, the first
    // burst gets 5 ahead; after 3 more, the second gets 8 - 5 = 3.
    for (const HeldBurst& held : m_bursts) ahead -= held.m_queuedAhead;
    m_bursts.push_back({std::move(burst), ahead, nullptr});
    return true;
}

// Looks without taking. An event made by a burst stays in m_next until takeNextToSend, so one that
// did not fit into this packet is offered again for the next. Bursts that have run dry are removed
// on the way, which opens the stretch behind them.
GameEvent* GameEventManager::nextToSend() {
    while (!m_bursts.empty()) {
        HeldBurst& burst = m_bursts.front();
        if (burst.m_queuedAhead > 0) return m_sendQueue.head();
        if (!burst.m_next) burst.m_next = burst.m_events->takeNext();
        if (burst.m_next) return burst.m_next;
        m_bursts.pop_front();
    }
    return m_sendQueue.head();
}

GameEvent* GameEventManager::takeQueuedHead() {
    GameEvent* event = m_sendQueue.takeHead();
    // m_ownQueued counts the own-burst events in the queue, so it has to fall here, where events
    // leave it.
    if (event && event->m_ownBurst) --m_ownQueued;
    return event;
}

GameEvent* GameEventManager::takeNextToSend() {
    GameEvent* event = nextToSend();
    if (!event) return nullptr;
    // The same test as in nextToSend: the event came from the queue if no burst is left or the
    // first one still has events ahead of it. The counts of both the stretch and the packed front
    // then shrink with the queue.
    if (m_bursts.empty() || m_bursts.front().m_queuedAhead > 0) {
        if (!m_bursts.empty()) --m_bursts.front().m_queuedAhead;
        if (m_packedQueued > 0) --m_packedQueued;
        return takeQueuedHead();
    }
    m_bursts.front().m_next = nullptr;
    // A burst's event never passed through queueEvent, so it gets its number now. Events already
    // queued behind the burst therefore carry lower numbers although they are sent later.
    event->m_runningNumber = m_nextEventNumber++;
    return event;
}

// Names the connection that caused more than half of the queued events, leaving own-burst events
// out of both sides. With 10 such events, 6 from connection 3 give 12 > 10 and the answer 3; 5
// give 10 > 10, which fails, and the answer is this connection. An empty queue also answers this
// connection.
int32_t GameEventManager::findQueueFiller() const {
    // Connection ids are the transport's, below 256; anything else counts as this connection's own.
    std::array<uint32_t, 256> counts{};
    for (const GameEvent* event = m_sendQueue.head(); event; event = event->m_link) {
        if (event->m_ownBurst) continue;
        if (event->m_origin >= 0 && event->m_origin < int32_t(counts.size()) && event->m_origin != m_connectionId)
            ++counts[size_t(event->m_origin)];
    }
    const auto most = std::max_element(counts.begin(), counts.end());
    return *most * 2 > m_sendQueue.count() - m_ownQueued ? int32_t(most - counts.begin()) : m_connectionId;
}

uint32_t GameEventManager::dropQueuedFrom(int32_t origin) {
    GameEventList kept;
    uint32_t dropped = 0;
    // The queue runs in stretches, one before each held burst: a burst keeps its place behind what is left of its
    // stretch.
    size_t burst = 0;
    uint32_t leftOfStretch = m_bursts.empty() ? 0 : m_bursts.front().m_queuedAhead;
    // The front is measured by its length before the loop, because m_packedQueued itself shrinks
    // as events are dropped.
    const uint32_t packed = m_packedQueued;
    for (uint32_t position = 0; GameEvent* event = takeQueuedHead(); ++position) {
        // Moves on to the burst whose stretch holds this event, passing over empty stretches. With
        // stretches of 2, 0 and 1, events 0 and 1 belong to the first burst, event 2 to the third,
        // and later ones to none.
        while (burst < m_bursts.size() && leftOfStretch == 0)
            leftOfStretch = ++burst < m_bursts.size() ? m_bursts[burst].m_queuedAhead : 0;
        if (burst < m_bursts.size()) --leftOfStretch;
        if (event->m_origin == origin) {
            if (burst < m_bursts.size()) --m_bursts[burst].m_queuedAhead;
            if (position < packed) --m_packedQueued;
            delete event;
            ++dropped;
        } else {
            kept.append(event);
        }
    }
    // takeQueuedHead lowered m_ownQueued for the kept events too, so they are counted again as
    // they return in their old order.
    while (GameEvent* event = kept.takeHead()) {
        m_ownQueued += event->m_ownBurst ? 1 : 0;
        m_sendQueue.append(event);
    }
    return dropped;
}

GameEvent* GameEventManager::popReceivedEvent() { return m_received.takeHead(); }

// Writes the event whole or not at all: on failure the stream goes back to the mark, so the event
// can be tried again later. The event is told of the transfer only after a successful write, and
// again whenever its list is sent again.
bool GameEventManager::writeEvent(BitStream& stream, GameEvent* event) {
    stream.markRollback();
    const bool ok = static_cast<StreamableEvent*>(event)->write(stream);
    if (ok) {
        stream.clearRollback();
        event->onTransfer(1, m_connectionId);
    } else {
        stream.rollback();
    }
    return ok;
}

// Tries the event in a scratch stream of the part's size, with the header's bits already used up.
// The capacity is rounded up to whole bytes: 1001 bits become 126 bytes.
bool GameEventManager::fitsEmptyPart(GameEvent* event, uint32_t capacityBits) {
    const uint32_t bytes = (capacityBits + 7) / 8;
    BitStream scratch(bytes + 8);
    scratch.setMaxSize(bytes);
    scratch.skipBits(c_headerBits);
    return static_cast<StreamableEvent*>(event)->write(scratch);
}

int32_t GameEventManager::writePacket(BitStream& stream, PacketRecord& record, uint32_t budget) {
    // A lost list that was packed to the packet's limit goes again whole, though the client's packets may have
    // shrunk since (the bandwidth choke): its packet may grow back to what the list took the first time (a byte
    // more for another bit offset), which that client took then. Otherwise it could never be sent again.
    const uint32_t limit = stream.getMaxSize();
    const uint32_t resent = m_channel.nextResendPackedBytes();
    // With 200 bytes already in the stream and a list that took 900, 1101 are needed, so a limit
    // of 1000 is raised to 1101. The sum is made in 64 bits so that it cannot wrap.
    const uint64_t needed = uint64_t(stream.getSizeInBytes()) + resent + 1;
    if (resent > 0 && limit != 0 && needed > limit)
        stream.setMaxSize(uint32_t(std::min<uint64_t>(needed, UINT32_MAX)));
    const int32_t grown = writeList(stream, record, budget);
    // The raise is for this list alone; the old limit must be back before another manager writes
    // into the same packet.
    stream.setMaxSize(limit);
    return grown;
}

int32_t GameEventManager::writeList(BitStream& stream, PacketRecord& record, uint32_t budget) {
    // A held burst is the server's own and nothing waits behind it but what follows it: it takes what the packet
    // has room for, so a join lasts as long as its bytes take at the client's rate. A lost list packed past the
    // budget goes again past it too.
    const bool unbudgeted = packsToTheLimit() || m_channel.nextResendPackedBytes() > 0;
    // Without a budget there is nothing to go past, so such a part is not recorded as packed.
    const bool packed = unbudgeted && budget > 0;
    PacketPartWriter part(stream, unbudgeted ? 0 : budget);
    if (!part.reserveHeader(c_headerBits)) return 0;

    // Looks, writes, then takes: an event leaves the queue or its burst only once its bits are in
    // the stream. When a later event does not fit, the list closes and that event waits for the
    // next packet.
    auto fill = [&](GameEventList& list) {
        while (GameEvent* event = nextToSend()) {
            if (!writeEvent(stream, event)) {
                // Not for lack of room when it cannot be written even into an empty part: it would block the
                // channel for good, so it goes.
                if (list.empty() && !fitsEmptyPart(event, part.partCapacityBits())) {
                    VD_LOG(c_DTWarning) << "Game event " << event->getType() << " (" << int(event->getType())
                                        << ") cannot be written and is dropped";
                    // Dropped through takeNextToSend so that the stretch and queue counters stay
                    // right.
                    delete takeNextToSend();
                    continue;
                }
                break;
            }
            list.append(takeNextToSend());
            ++m_eventsSent;
            if (list.count() >= c_maxListEvents) break;
        }
    };
    ReliableListChannel::Outgoing out;
    const auto next = m_channel.writeNext([&](GameEvent* event) { return writeEvent(stream, event); },
                                          nextToSend() != nullptr, fill, out);
    if (next != ReliableListChannel::NextResult::List) {
        // Nothing goes out in this part, so the reserved header must not stay in the stream.
        part.discard();
        // A lost list must go out before anything newer and cannot: the connection abandons the packet.
        if (next == ReliableListChannel::NextResult::Failed) setErrorState(c_SMSendError);
        return 0;
    }

    record.m_header.m_eventCount = uint8_t(out.m_list->count());
    record.m_header.m_eventSequence = uint8_t(out.m_sequence);
    // The header's room was reserved before the events, because their count is known only now. The
    // fields must keep the order in which readPacket reads them: count, sequence, re-send flag.
    part.seekHeader();
    stream.writeBits(out.m_list->count(), 8);
    stream.writeBits(uint32_t(out.m_sequence), c_sequenceBits);
    stream.writeBits(out.m_resend ? 1 : 0, 1);
    const int32_t grown = part.finish();

    // What a part packed past the budget took; a list sent again keeps what its first part took.
    const uint32_t packedBytes = out.m_resend ? out.m_packedBytes
                                 : packed && uint32_t(grown) > budget ? uint32_t(grown)
                                                                      : 0;
    m_channel.recordSent(out.m_sequence, out.m_list, out.m_resend, packedBytes);
    return grown;
}

void GameEventManager::packetNotify(const PacketRecord&, bool delivered) {
    m_channel.packetNotify(delivered, m_connectionId);
}

// The stream's error is cleared so that the connection can go on to the parts of later managers;
// the failure lives on in this manager's error state.
bool GameEventManager::receiveError(BitStream& stream, const char* what) {
    stream.m_errorFlag = false;
    stream.m_errorCode = BitStream::ErrorNone;
    VD_LOG(c_DTWarning) << "Game event part from connection " << m_connectionId << ": " << what;
    setErrorState(c_SMReceiveError);
    return false;
}

// Takes the type bits itself, because the maker must be found before there is an event to read;
// the event's own read starts after them. Null on any failure, with a half-read event destroyed.
StreamableEvent* GameEventManager::readEvent(BitStream& stream) {
    const uint32_t type = stream.readBits(c_gameEventTypeBits);
    if (stream.m_errorFlag) return nullptr;
    GameEventMaker* maker = findGameEventMaker(int(type));
    if (!maker) {
        VD_LOG(c_DTWarning) << "Game event type " << type << " has no maker";
        return nullptr;
    }
    auto* event = static_cast<StreamableEvent*>(maker->create());
    if (!event) return nullptr;
    if (!event->read(stream)) {
        delete event;
        return nullptr;
    }
    return event;
}

bool GameEventManager::readPacket(BitStream& stream) {
    const uint32_t start = stream.getBitPosition();
    const uint32_t count = stream.readBits(8);
    const int32_t sequence = int32_t(stream.readBits(c_sequenceBits));
    stream.readBits(1);  // the re-send flag: a list is a list, however often it came
    if (stream.m_errorFlag) return receiveError(stream, "part too short");

    if (count > 0) {
        // The peer keeps at most fourteen lists outstanding beyond the last one it knows we completed, so a list
        // outside that window is a sender gone wrong, not news.
        if (m_channel.receiveDistance(sequence) >= c_maxOutstanding) {
            return receiveError(stream, "list sequence outside the window");
        }
        // A list counts whole or not at all: one malformed event destroys those read before it,
        // and none of them is delivered.
        GameEventList* list = new GameEventList;
        for (uint32_t i = 0; i < count; ++i) {
            StreamableEvent* event = readEvent(stream);
            if (!event) {
                ReliableListChannel::destroyList(list);
                return receiveError(stream, "malformed event");
            }
            list->append(event);
            ++m_eventsReceived;
        }
        // The channel owns the list once it accepts it; after a refusal the list is still ours to
        // destroy.
        if (!m_channel.acceptReceived(sequence, list)) {
            ReliableListChannel::destroyList(list);
            return receiveError(stream, "list sequence already waiting");
        }
        // One arrival can make several lists ready, so the loop runs until none is left.
        // deliverList has emptied each before it is deleted.
        while (GameEventList* ready = m_channel.takeReadyReceived()) {
            deliverList(*ready);
            delete ready;
        }
    }
    m_bitsRead = stream.getBitPosition() - start;
    return true;
}

void GameEventManager::deliverList(GameEventList& list) {
    while (GameEvent* event = list.takeHead()) {
        // The number is not sent by the peer; it is counted here in the order of delivery.
        event->m_runningNumber = m_nextReceiveNumber++;
        m_received.append(event);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Builders

bool GameEventManager::sendDestroyPlayer(uint8_t playerId) {
    auto* event = new DestroyPlayerEvent;
    if (!event) return false;
    event->m_playerId = playerId;
    return queueEvent(event);
}

bool GameEventManager::sendRemoteCommand(const std::string& password, const std::string& command) {
    // An overlong command is refused rather than cut, since its beginning alone could mean
    // something else. One byte is kept for the terminating zero.
    if (command.size() > sizeof(RemoteCommandEvent::m_command) - 1) return false;
    auto* event = new RemoteCommandEvent;
    if (!event) return false;
    storeEventText(event->m_password, sizeof event->m_password, password, 8);
    storeEventText(event->m_command, command);
    return queueEvent(event);
}

bool GameEventManager::sendSetLevel(const std::string& levelName, const std::string& secondName,
                                    const std::string& sessionId, uint8_t settingA, uint8_t nameTagDistance1,
                                    uint16_t nameTagDistance2, uint8_t templateChecksum, uint16_t team1Tickets,
                                    uint16_t team2Tickets, uint8_t minimumPlayers, uint32_t gameMode,
                                    uint32_t timeLimit) {
    auto* level = new SetLevelEvent;
    if (!level) return false;
    storeEventText(level->m_levelName, levelName);
    storeEventText(level->m_secondName, secondName);
    level->m_settingA = settingA;
    level->m_nameTagDistance1 = nameTagDistance1;
    level->m_nameTagDistance2 = nameTagDistance2;
    level->m_templateChecksum = templateChecksum;
    level->m_team1Tickets = team1Tickets;
    level->m_team2Tickets = team2Tickets;
    level->m_minimumPlayers = minimumPlayers;
    level->m_gameMode = gameMode;
    level->m_timeLimit = timeLimit;
    const bool levelQueued = queueEvent(level);

    auto* session = new SessionIdEvent;
    if (!session) return false;
    storeEventText(session->m_sessionId, sessionId);
    // queueEvent stands first so that the session id is queued even if the level was refused.
    // False can therefore mean that one of the two events still goes out.
    return queueEvent(session) && levelQueued;
}

bool GameEventManager::sendCreatePlayerByName(const std::string& name, uint8_t team) {
    auto* event = new CreatePlayerEvent;
    if (!event) return false;
    storeEventText(event->m_name, name);
    event->m_team = team;
    return queueEvent(event);
}

bool GameEventManager::sendDestroyObject(uint16_t networkId) {
    auto* event = new DestroyObjectEvent;
    if (!event) return false;
    event->m_networkId = networkId;
    return queueEvent(event);
}

bool GameEventManager::sendCreateObject(uint32_t templateId, uint16_t networkId, bool hasTransform,
                                        const orn2::Vec3& position, const orn2::Vec3& rotation, bool ownBurst) {
    auto* event = new CreateObjectEvent;
    if (!event) return false;
    event->m_templateId = templateId;
    event->m_networkId = networkId;
    event->m_hasTransform = hasTransform;
    event->m_position = position;
    event->m_rotation = rotation;
    // An own-burst event skips queueEvent and with it the check for a full queue, so it is never
    // refused. Numbering and origin have to be set here instead, and m_ownQueued tells the later
    // counts to leave it out.
    if (!ownBurst) return queueEvent(event);
    event->m_ownBurst = true;
    event->m_runningNumber = m_nextEventNumber++;
    event->m_origin = g_eventOrigin;
    m_sendQueue.append(event);
    ++m_ownQueued;
    return true;
}

// Splits the run into events of at most c_maxCount objects, each starting at the network id where
// the one before ended. A refused event does not stop the rest, so false can mean that part of the
// run was queued.
bool GameEventManager::sendCreateMultipleObjects(uint32_t templateId, uint16_t firstNetworkId, int32_t count) {
    if (count <= 0) return false;
    bool ok = true;
    int32_t done = 0;
    while (done < count) {
        auto* event = new CreateMultipleObjectsEvent;
        if (!event) return false;
        const int32_t n = std::min(count - done, CreateMultipleObjectsEvent::c_maxCount);
        event->m_templateId = templateId;
        event->m_firstNetworkId = uint16_t(firstNetworkId + done);
        event->m_count = n;
        ok = queueEvent(event) && ok;
        done += n;
    }
    return ok;
}

bool sendGameEvent(GameEventManager& manager, const GameEvent& event) {
    GameEventMaker* maker = findGameEventMaker(event.getType());
    if (!maker) {
        VD_LOG_FATAL << "Trying to send unregistred GameEvent " << event.getType();
        return false;
    }
    // The queue gets a copy made by the type's maker, so the caller keeps its own event.
    return manager.queueEvent(maker->clone(event));
}

// ---------------------------------------------------------------------------------------------------------------
// GameEventManagerEvent

bool GameEventManagerEvent::setPayload(const void* bytes, uint32_t length) {
    // The length travels in 7 bits, so c_maxPayload may not exceed 127. A payload that is too long
    // leaves the event as it was.
    if (length > c_maxPayload) {
        VD_LOG_FATAL << "Game event to big";
        return false;
    }
    if (length > 0) std::memcpy(m_payload, bytes, length);
    m_length = length;
    return true;
}

bool GameEventManagerEvent::write(BitStream& stream) {
    stream.writeBits(uint32_t(m_type), c_gameEventTypeBits);
    stream.writeBits(m_length, 7);
    if (m_length > 0) stream.writeBitsFrom(m_payload, 8 * m_length);
    // Running out of room is an ordinary outcome here: the error is cleared and false returned,
    // and writeEvent then rolls back the bits already written.
    if (stream.m_errorFlag) {
        stream.m_errorFlag = false;
        stream.m_errorCode = BitStream::ErrorNone;
        return false;
    }
    return true;
}

bool GameEventManagerEvent::read(BitStream& stream) {
    const uint32_t length = stream.readBits(7);
    // The length comes from the peer and must be checked before the copy, or it could run past
    // m_payload. The type is not read here, as readEvent has already consumed it.
    bool ok = !stream.m_errorFlag && length <= c_maxPayload;
    if (ok && length > 0) ok = stream.readBitsInto(m_payload, 8 * length);
    if (stream.m_errorFlag) {
        stream.m_errorFlag = false;
        stream.m_errorCode = BitStream::ErrorNone;
        ok = false;
    }
    // m_length changes only after a complete read, so it never covers bytes that did not arrive.
    if (ok) m_length = length;
    return ok;
}

}  // namespace kesk::vd
