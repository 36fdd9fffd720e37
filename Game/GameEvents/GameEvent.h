#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Engine/Core/MemoryPool.h"
#include "Game/GameEvents/GameEventType.h"

namespace kesk::orn2::io {
class BitStream;
}

namespace kesk::vd {

class IGameServer;

// Geometry of the event pool: every event lives in one block of 256 bytes, 1,024 of them per pool block.
constexpr uint32_t c_gameEventBlockSize = 256;
constexpr uint32_t c_gameEventPoolBytes = 0x40000;

// Holds every game event; null until `initGameEventSystem` has run. Never destroyed.
extern orn2::IMemoryPool* gameEventPool;

// One discrete message between the server and a client. Events created with `new` (the makers do so) live in the
// event pool and give their block back when deleted; events on the stack serve as templates for sending.
class GameEvent {
public:
    GameEvent() = default;
    GameEvent(const GameEvent&) = default;
    GameEvent& operator=(const GameEvent&) = default;
    virtual ~GameEvent() = default;

    virtual GameEventType getType() const = 0;
    // Direction 1: written into an outgoing packet of that connection; 0: about to be handled after receipt.
    virtual void onTransfer(int direction, int connectionId);
    // The packet that carried the event was acknowledged by that connection; the event is destroyed next.
    virtual void onDelivered(const int& connectionId);

    // The pool hands out zeroed blocks, so an event never carries bytes of one that lived there before.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* pointer) noexcept;

    // Stamped by the game event manager when the event is queued; never on the wire.
    uint32_t m_runningNumber = 0;
    // The connection whose request the event answers, stamped with the number; -1 for the server's own events.
    int32_t m_origin = -1;
    // Queued as the server's own burst, which counts against no limit of the queue; never on the wire.
    bool m_ownBurst = false;
    // Next event of the game event manager's list that holds this one.
    GameEvent* m_link = nullptr;
};

// Every event that crosses the wire.
class StreamableEvent : public GameEvent {
public:
    // Reads the fields; the caller has consumed the type id. False when the data ran out or was malformed; the
    // stream's error flag and code are cleared again.
    virtual bool read(orn2::io::BitStream& stream) = 0;
    // Writes the type id and the fields. False when they did not fit or a value cannot be written; the stream's
    // error flag and code are cleared again and the caller rolls the stream back.
    virtual bool write(orn2::io::BitStream& stream) = 0;
};

// Fills a character array the way every sender must: at most `maxChars` characters (never more than the array
// holds less its terminating zero), every byte after them zero. Answers the number of characters stored.
uint32_t storeEventText(char* array, std::size_t arraySize, const std::string& text, std::size_t maxChars);
template <std::size_t N>
uint32_t storeEventText(char (&array)[N], const std::string& text) {
    return storeEventText(array, N, text, N - 1);
}

// A received text ends at its first zero or after `limit` bytes, whichever comes first.
std::string eventText(const char* array, std::size_t limit);

// The delivery hooks reach the published game through its IID_IGameServer interface; without a game, or one that
// does not answer it, the hooks do nothing.
IGameServer* findGameServer();

}  // namespace kesk::vd

// The members every streamable event class declares: its type id, `getType`, `read`, `write` and the `fields`
// routine that describes its wire format in one place for both directions.
#define VD_DECLARE_STREAMABLE_EVENT(TypeId)                                \
    static constexpr ::kesk::vd::GameEventType c_type = TypeId;            \
    ::kesk::vd::GameEventType getType() const override { return c_type; }  \
    bool read(::kesk::orn2::io::BitStream& stream) override;               \
    bool write(::kesk::orn2::io::BitStream& stream) override;              \
    template <class S>                                                     \
    void fields(S& s)
