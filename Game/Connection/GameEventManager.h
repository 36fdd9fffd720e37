#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "Engine/Io/Net/NetMath.h"
#include "Game/Connection/GameEventList.h"
#include "Game/Connection/ReliableListChannel.h"
#include "Game/Connection/StreamManager.h"
#include "Game/GameEvents/GameEvent.h"

namespace kesk::vd {

// Events of the server's own burst (the world a joining client is sent), made one at a time as they are sent.
class IHeldEvents {
public:
    virtual ~IHeldEvents() = default;
    // The next event, the caller's to own; null once the burst is over.
    virtual GameEvent* takeNext() = 0;
};

// The reliable, in-order channel of game events with one client: lists of up to 255 events, at most fourteen
// outstanding, a lost list sent again first under its old sequence, received lists released in sequence order.
// It owns every event it holds.
class GameEventManager final : public StreamManagerBase {
public:
    // Bytes of events the connection lets into one packet.
    static constexpr uint32_t c_packetBudget = 250;
    static constexpr uint32_t c_sequenceBits = 5;
    static constexpr int32_t c_sequenceCount = ReliableListChannel::c_sequenceCount;
    static constexpr uint32_t c_maxListEvents = 255;
    // In-flight count bound: the count starts at 1, so at most window - 1 lists are outstanding.
    static constexpr int32_t c_window = 15;
    static constexpr int32_t c_maxOutstanding = c_window - 1;
    static constexpr uint32_t c_headerBits = 8 + c_sequenceBits + 1;
    // Events waiting to be sent at most: a client that stops reading must not make the server hold ever more.
    static constexpr uint32_t c_maxQueuedEvents = 4096;

    GameEventManager() : m_channel(c_window) {}
    ~GameEventManager() override;
    GameEventManager(const GameEventManager&) = delete;
    GameEventManager& operator=(const GameEventManager&) = delete;

    bool readPacket(orn2::io::BitStream& stream) override;
    void packetNotify(const PacketRecord& record, bool delivered) override;
    int32_t writePacket(orn2::io::BitStream& stream, PacketRecord& record, uint32_t budget) override;

    // Takes ownership; false for null, and false (the event destroyed) while the queue is full. The event is
    // stamped with the origin of the `EventOriginScope` that is open.
    bool queueEvent(GameEvent* event);
    // The server's own burst, sent after the events queued so far and before any queued later. Its events are
    // held back and made as the packets take them, which fill to the packet's limit while any is held; they
    // count against no limit. False for null.
    bool holdBurst(std::unique_ptr<IHeldEvents> burst);
    bool hasHeldBurst() const { return !m_bursts.empty(); }
    // The events queued so far are the server's own burst too (the rest of a client's admission): while any of
    // them waits, the packets take what they have room for, as they do for a held burst.
    void packQueuedToTheLimit() { m_packedQueued = m_sendQueue.count(); }
    // Whether the next packet fills to its limit rather than to the budget it is given.
    bool packsToTheLimit() const { return !m_bursts.empty() || m_packedQueued > 0; }
    // The events of the server's own burst do not count.
    bool isQueueFull() const { return m_sendQueue.count() - m_ownQueued >= c_maxQueuedEvents; }
    // Who filled a full queue: the connection whose requests hold more than half of the waiting events, else this
    // connection itself, whose client did not read what was its own or the server's.
    int32_t findQueueFiller() const;
    // Destroys the waiting events queued for that connection's requests; answers how many went.
    uint32_t dropQueuedFrom(int32_t origin);
    // The oldest released received event, or null; the caller owns it.
    GameEvent* popReceivedEvent();

    // Builders: an event from the pool, filled and queued.
    bool sendDestroyPlayer(uint8_t playerId);
    // The server itself only receives this event; the builder serves clients and tests. A command above 63
    // characters is refused.
    bool sendRemoteCommand(const std::string& password, const std::string& command);
    bool sendSetLevel(const std::string& levelName, const std::string& secondName, const std::string& sessionId,
                      uint8_t settingA, uint8_t nameTagDistance1, uint16_t nameTagDistance2,
                      uint8_t templateChecksum, uint16_t team1Tickets, uint16_t team2Tickets,
                      uint8_t minimumPlayers, uint32_t gameMode, uint32_t timeLimit);
    bool sendCreatePlayerByName(const std::string& name, uint8_t team);
    bool sendDestroyObject(uint16_t networkId);
    // With `ownBurst` the creation is the server's own burst (an object the game made at run time): it is queued
    // whatever the queue holds and counts against no limit. Such events stay few enough without one: each names
    // an object that lives or whose destruction, queued after it, counts.
    bool sendCreateObject(uint32_t templateId, uint16_t networkId, bool hasTransform, const orn2::Vec3& position,
                          const orn2::Vec3& rotation, bool ownBurst = false);
    // One event carries at most 15 objects; a larger batch goes out as consecutive events.
    bool sendCreateMultipleObjects(uint32_t templateId, uint16_t firstNetworkId, int32_t count);

    // Releases the events waiting to be sent, every list in flight, waiting or received, and starts the counters
    // afresh.
    void reset();

    uint32_t getEventsSent() const { return m_eventsSent; }
    uint32_t getEventsReceived() const { return m_eventsReceived; }
    uint32_t getQueuedCount() const { return m_sendQueue.count(); }
    uint32_t getListsInFlight() const { return m_channel.getListsInFlight(); }
    uint32_t getListsToResend() const { return m_channel.getListsToResend(); }
    uint32_t getReceivedCount() const { return m_received.count(); }
    // Events held anywhere in the manager (queued, in flight, waiting, received).
    uint32_t getHeldEventCount() const;

private:
    struct HeldBurst {
        std::unique_ptr<IHeldEvents> m_events;
        // The queued events that go before it (after the bursts ahead of it).
        uint32_t m_queuedAhead = 0;
        GameEvent* m_next = nullptr;
    };

    // The event to send next, from the send queue or the burst it has reached; null when there is none.
    GameEvent* nextToSend();
    GameEvent* takeNextToSend();
    GameEvent* takeQueuedHead();
    int32_t writeList(orn2::io::BitStream& stream, PacketRecord& record, uint32_t budget);
    bool writeEvent(orn2::io::BitStream& stream, GameEvent* event);
    // Whether the event could be written into a fresh, empty part under this budget.
    static bool fitsEmptyPart(GameEvent* event, uint32_t capacityBits);
    // Null on failure; a created event that fails to read is destroyed.
    StreamableEvent* readEvent(orn2::io::BitStream& stream);
    void deliverList(GameEventList& list);
    bool receiveError(orn2::io::BitStream& stream, const char* what);
    void releaseAll();

    GameEventList m_sendQueue;
    std::deque<HeldBurst> m_bursts;
    // The events at the head of the send queue that are the server's own burst.
    uint32_t m_packedQueued = 0;
    // The events of the send queue queued as the server's own burst, wherever they stand.
    uint32_t m_ownQueued = 0;
    ReliableListChannel m_channel;
    GameEventList m_received;
    uint32_t m_nextEventNumber = 0;
    uint32_t m_eventsSent = 0;
    uint32_t m_eventsReceived = 0;
    uint32_t m_nextReceiveNumber = 0;
};

// While a scope is open, every event queued on any connection is counted as the named connection's doing: the game
// server opens one around each event a client sent, so the client whose requests fill the others' queues is told
// from those that only hear of them. Scopes nest; main thread only.
class EventOriginScope {
public:
    explicit EventOriginScope(int32_t connectionId);
    ~EventOriginScope();
    EventOriginScope(const EventOriginScope&) = delete;
    EventOriginScope& operator=(const EventOriginScope&) = delete;

    // The connection of the innermost open scope, -1 outside any.
    static int32_t current();

private:
    int32_t m_previous;
};

// Queues a pool copy of `event` on the manager; the caller keeps its own. False when the type has no maker.
bool sendGameEvent(GameEventManager& manager, const GameEvent& event);

// A raw event: a stored type id and up to 64 payload bytes. Nothing in the server creates one.
class GameEventManagerEvent final : public StreamableEvent {
public:
    static constexpr uint32_t c_maxPayload = 64;

    explicit GameEventManagerEvent(GameEventType type = GEDownloadManager) : m_type(type) {}
    GameEventType getType() const override { return m_type; }
    bool read(orn2::io::BitStream& stream) override;
    bool write(orn2::io::BitStream& stream) override;

    // Refuses a payload above 64 bytes.
    bool setPayload(const void* bytes, uint32_t length);
    uint32_t getLength() const { return m_length; }
    const uint8_t* getPayload() const { return m_payload; }

private:
    GameEventType m_type;
    uint32_t m_length = 0;
    uint8_t m_payload[c_maxPayload] = {};
};

}  // namespace kesk::vd
