#pragma once
// Shared by the game event tests (and usable by later tests of the event channel): the event system brought up as
// the game server does, a log capture, and an independent builder of expected wire bits.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Net/BitStream.h"
#include "Game/GameEvents/GameEventRegistry.h"
#include "Game/GameEvents/IGameServer.h"
#include "support/GameEventSystem.h"
#include "support/LogCapture.h"

namespace vdtest {

// Makers and pool, once per process, with the memory-pool default class that start-up sets.
inline void ensureGameEventSystem() { ASSERT_TRUE(bringUpGameEventSystem()); }

// Warnings and errors, the levels these tests look at, recorded while it lives.
class WarningAndErrorCapture : public LogCapture {
public:
    WarningAndErrorCapture() : LogCapture{kesk::orn2::c_DTWarning, kesk::orn2::c_DTError} {}
};

// Expected wire bits, put together field by field from the formats with nothing but raw bit writes.
class Wire {
public:
    Wire& bits(uint32_t value, uint32_t n) {
        m_stream.writeBits(value, n);
        return *this;
    }
    // Sign bit, then the magnitude in n - 1 bits.
    Wire& signMagnitude(int32_t value, uint32_t n) {
        const uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
        bits(value < 0 ? 1 : 0, 1);
        return bits(magnitude & ((n - 1 >= 32) ? ~0u : (1u << (n - 1)) - 1), n - 1);
    }
    Wire& f32(float value) { return bits(std::bit_cast<uint32_t>(value), 32); }
    // Exactly `bytes` bytes: the text's characters, then zeros.
    Wire& text(const std::string& s, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) bits(i < s.size() ? uint8_t(s[i]) : 0, 8);
        return *this;
    }
    Wire& raw(const uint8_t* data, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) bits(data[i], 8);
        return *this;
    }
    uint32_t size() const { return m_stream.getSizeInBits(); }
    std::vector<uint8_t> bytes() const {
        return std::vector<uint8_t>(m_stream.getBuffer(), m_stream.getBuffer() + m_stream.getSizeInBytes());
    }
    const kesk::orn2::io::BitStream& stream() const { return m_stream; }

private:
    kesk::orn2::io::BitStream m_stream{4096};
};

inline std::vector<uint8_t> writtenBytes(const kesk::orn2::io::BitStream& s) {
    return std::vector<uint8_t>(s.getBuffer(), s.getBuffer() + s.getSizeInBytes());
}

// Loads bytes into `in` the way a receiver does.
inline void receive(const std::vector<uint8_t>& bytes, kesk::orn2::io::BitStream& in) {
    in.reset();
    in.setMaxSize(0);
    ASSERT_TRUE(in.setData(bytes.data(), uint32_t(bytes.size())));
    in.seek(0);
    in.setMode(kesk::orn2::io::BitStream::ModeRead);
}

using EventPtr = std::unique_ptr<kesk::vd::StreamableEvent>;

// A heap event of type T filled by `fill`, as a table row of events to send.
template <class T>
EventPtr with(const std::function<void(T&)>& fill) {
    auto e = std::make_unique<T>();
    fill(*e);
    return EventPtr(std::move(e));
}

// A received event as the channel builds it: the 7-bit id read first, then the maker's event reads the rest.
// Null when the id has no maker; `readOk` tells how the read went.
inline EventPtr readReceived(kesk::orn2::io::BitStream& in, bool& readOk) {
    readOk = false;
    const uint32_t type = in.readBits(kesk::vd::c_gameEventTypeBits);
    kesk::vd::GameEventMaker* maker = kesk::vd::findGameEventMaker(int(type));
    if (!maker) return nullptr;
    EventPtr event(static_cast<kesk::vd::StreamableEvent*>(maker->create()));
    if (event) readOk = event->read(in);
    return event;
}

// One event of a format table: how it is built, its length on the wire (type id included) as the formats state
// it, the expected fields after the id, and optional checks of the copy read back.
struct WireCase {
    const char* name;
    std::function<EventPtr()> make;
    uint32_t bits;
    std::function<void(Wire&)> fields;
    std::function<void(const kesk::vd::StreamableEvent&)> checkRead = nullptr;
};

// Writes the event, compares every bit with the expected wire, reads it back through its maker and writes the
// copy again: the copy must reproduce the very same bits. `checkRead` runs on a fresh event and on a reused one.
inline void expectWireCase(const WireCase& c) {
    using kesk::orn2::io::BitStream;
    SCOPED_TRACE(c.name);
    EventPtr event = c.make();
    ASSERT_NE(event, nullptr);

    Wire expected;
    expected.bits(uint32_t(event->getType()), kesk::vd::c_gameEventTypeBits);
    c.fields(expected);
    ASSERT_EQ(expected.size(), c.bits) << "the table's own fields disagree with its length";

    BitStream out(1024);
    ASSERT_TRUE(event->write(out));
    EXPECT_FALSE(out.m_errorFlag);
    EXPECT_EQ(out.getSizeInBits(), c.bits);
    EXPECT_EQ(writtenBytes(out), expected.bytes());

    BitStream in(1024);
    receive(writtenBytes(out), in);
    bool readOk = false;
    EventPtr back = readReceived(in, readOk);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(readOk);
    EXPECT_EQ(back->getType(), event->getType());
    EXPECT_EQ(in.getBitPosition(), c.bits);

    BitStream again(1024);
    EXPECT_TRUE(back->write(again));
    EXPECT_EQ(writtenBytes(again), writtenBytes(out));
    if (c.checkRead) c.checkRead(*back);

    // Read once more into a copy of the original, so that nothing a read leaves alone can pass for a field it set.
    EventPtr reused(static_cast<kesk::vd::StreamableEvent*>(
        kesk::vd::findGameEventMaker(event->getType())->clone(*event)));
    ASSERT_NE(reused, nullptr);
    receive(writtenBytes(out), in);
    in.readBits(kesk::vd::c_gameEventTypeBits);
    EXPECT_TRUE(reused->read(in));
    BitStream third(1024);
    EXPECT_TRUE(reused->write(third));
    EXPECT_EQ(writtenBytes(third), writtenBytes(out));
    if (c.checkRead) c.checkRead(*reused);
}

// A received event of the given type whose fields are `fields`; whether the read succeeds.
inline bool readsBack(kesk::vd::GameEventType type, const std::function<void(Wire&)>& fields) {
    Wire wire;
    wire.bits(uint32_t(type), kesk::vd::c_gameEventTypeBits);
    fields(wire);
    kesk::orn2::io::BitStream in(1024);
    receive(wire.bytes(), in);
    bool readOk = false;
    EventPtr event = readReceived(in, readOk);
    EXPECT_NE(event, nullptr);
    EXPECT_FALSE(in.m_errorFlag) << "a failed read leaves the stream's error flag cleared";
    EXPECT_EQ(in.m_errorCode, 0u);
    return readOk;
}

// Whether the event can be written; a refused write leaves the stream's error state cleared.
inline bool writes(kesk::vd::StreamableEvent& event) {
    kesk::orn2::io::BitStream out(1024);
    const bool ok = event.write(out);
    EXPECT_FALSE(out.m_errorFlag);
    EXPECT_EQ(out.m_errorCode, 0u);
    return ok;
}

// Stands in for the game server while it lives: the delivery hooks find it as the published game.
class RecordingGameServer : public kesk::vd::IGameServer {
public:
    RecordingGameServer() {
        current() = this;
        kesk::vd::game = this;
    }
    ~RecordingGameServer() {
        kesk::vd::game = nullptr;
        current() = nullptr;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t id) override { return id == kesk::vd::IID_IGameServer ? this : nullptr; }
    void onObjectCreated(int connectionId, int networkId) override { m_created.push_back({connectionId, networkId}); }
    void onResetMapDelivered(int connectionId) override { m_resets.push_back(connectionId); }
    // The events send no ghosts.
    void addGhostForAllClients(kesk::orn2::io::NetworkableDescriptor*) override {}
    void addGhostForAllClientsByPriority(kesk::orn2::io::NetworkableDescriptor*) override {}
    void removeGhostForAllClients(kesk::orn2::io::NetworkableDescriptor*) override {}

    std::vector<std::pair<int, int>> m_created;
    std::vector<int> m_resets;

private:
    static RecordingGameServer*& current() {
        static RecordingGameServer* server = nullptr;
        return server;
    }
};

template <class T>
const T& as(const kesk::vd::StreamableEvent& e) {
    return static_cast<const T&>(e);
}

}  // namespace vdtest
