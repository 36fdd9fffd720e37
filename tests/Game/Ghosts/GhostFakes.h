#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "Engine/Io/Net/BitStream.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/ReplicationFakes.h"
#include "Engine/World/TestGamePlayer.h"
#include "Game/Ghosts/GhostManager.h"

namespace ghosttest {

using namespace kesk::orn2;
using namespace kesk::orn2::world;
using kesk::orn2::io::BitStream;
using kesk::orn2::io::NetworkableDescriptor;
using kesk::orn2::io::NetworkManager;

// A networkable with eight fields of `fieldBits` each: it writes the low byte of its mask, then each field the
// mask names (XOR its baseline word when coded against one), then `paddingBits` zeros. Its reads record what
// came. With an object it answers the object part, as a world object's networkable does.
class FakeNetworkable final : public NetworkableBase, public NetworkableObjectBase {
public:
    static constexpr uint32_t c_fields = 8;

    explicit FakeNetworkable(IObject* object = nullptr) { m_object = object; }
    ~FakeNetworkable() override = default;

    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IBase || iid == IID_INetworkable) return static_cast<INetworkable*>(this);
        if (iid == IID_INetworkableObject && m_object) return static_cast<INetworkableObject*>(this);
        return nullptr;
    }
    bool init(IObject*) override { return true; }
    uint32_t fullUpdateMask() override { return fullMask; }
    uint32_t minimumBits() override { return minimum; }
    // Hands out the fields the test marked changed, once.
    void snapshot(uint32_t& mask) override {
        ++snapshots;
        mask |= changes;
        changes = 0;
    }
    void predict(float) override {}
    // As a still world object's networkable: snapshotted only when marked.
    bool snapshotsOnlyWhenMarked() override { return onlyWhenMarked; }

    bool write(io::BitStream& stream, StateBuffer* baseline, uint32_t mask, int32_t kind, bool precise) override {
        ++writes;
        if (logWrites) writeLog.push_back({kind, precise});
        lastKind = kind;
        lastFullPrecision = precise;
        lastWriteDelta = baseline != nullptr;
        stream.writeBits(mask & 0xFF, 8);
        for (uint32_t f = 0; f < c_fields; ++f) {
            if (!(mask & (1u << f))) continue;
            const uint32_t base = baseline ? baseline->words[baseline->cursor + f] : 0;
            stream.writeBits((values[f] ^ base) & fieldMask(), fieldBits);
        }
        if (baseline) baseline->cursor = uint16_t(baseline->cursor + c_fields);
        for (uint32_t left = paddingBits; left > 0;) {
            const uint32_t n = left > 32 ? 32 : left;
            stream.writeBits(0, n);
            left -= n;
        }
        return !stream.m_errorFlag;
    }

    void read(io::BitStream& stream, float timeStamp, bool reset, StateBuffer* baseline, bool precise) override {
        ++reads;
        lastReset = reset;
        lastTimeStamp = timeStamp;
        lastFullPrecision = precise;
        lastReadMask = stream.readBits(8);
        for (uint32_t f = 0; f < c_fields; ++f) {
            if (!(lastReadMask & (1u << f))) continue;
            const uint32_t base = baseline ? baseline->words[baseline->cursor + f] : 0;
            values[f] = (stream.readBits(fieldBits) ^ base) & fieldMask();
        }
        if (baseline) baseline->cursor = uint16_t(baseline->cursor + c_fields);
        stream.skipBits(paddingBits);
    }

    bool saveState(StateBuffer& buffer) override {
        if (buffer.cursor + c_fields > StateBuffer::c_words) return false;
        for (uint32_t f = 0; f < c_fields; ++f) buffer.words[buffer.cursor + f] = uint16_t(values[f]);
        buffer.cursor = uint16_t(buffer.cursor + c_fields);
        return true;
    }

    uint32_t fieldMask() const { return fieldBits >= 16 ? 0xFFFFu : (1u << fieldBits) - 1; }
    // Bits one write takes under a mask.
    uint32_t bitsFor(uint32_t mask) const {
        return 8 + uint32_t(__builtin_popcount(mask & 0xFF)) * fieldBits + paddingBits;
    }

    uint32_t values[c_fields] = {};
    uint32_t fieldBits = 4;
    uint32_t fullMask = 0xFF;
    uint32_t minimum = 8;
    uint32_t paddingBits = 0;
    uint32_t changes = 0;
    int32_t snapshots = 0;
    int32_t writes = 0;
    // Kind and precision of every write, in order, unless switched off (the log allocates as it grows).
    std::vector<std::pair<int32_t, bool>> writeLog;
    bool logWrites = true;
    int32_t reads = 0;
    int32_t lastKind = -1;
    bool lastFullPrecision = false;
    bool lastWriteDelta = false;
    bool onlyWhenMarked = false;
    bool lastReset = false;
    float lastTimeStamp = -1.0f;
    uint32_t lastReadMask = 0;
};

// A player whose vehicle the test names.
class VehiclePlayer : public worldtest::TestGamePlayer {
public:
    VehiclePlayer() : TestGamePlayer(3, "driver") {}
    IObject* getVehicle() override { return vehicle; }
    IObject* vehicle = nullptr;
};

// One network manager with its networkables and objects, as either end of a connection holds them.
class World {
public:
    // A descriptor of `slots` networkables; with an object, the first one carries it (held back from a client
    // until it confirms the creation).
    NetworkableDescriptor* add(uint16_t id, uint32_t slots = 1, bool withObject = false) {
        IObject* object = nullptr;
        if (withObject) {
            objects.push_back(std::make_unique<nettest::ReplicatedObject>(&objectTemplate));
            object = objects.back().get();
        }
        auto* descriptor = new NetworkableDescriptor();
        for (uint32_t s = 0; s < slots; ++s) {
            networkables.push_back(std::make_unique<FakeNetworkable>(s == 0 ? object : nullptr));
            descriptor->slots.push_back({networkables.back().get()});
        }
        net.createDescriptor(descriptor, id);
        if (object) object->m_networkable = static_cast<INetworkable*>(networkables[networkables.size() - slots].get());
        return net.getDescriptor(id);
    }
    FakeNetworkable& first(uint16_t id) {
        return *static_cast<FakeNetworkable*>(net.getDescriptor(id)->first());
    }
    FakeNetworkable& slot(uint16_t id, uint32_t s) {
        return *static_cast<FakeNetworkable*>(net.getDescriptor(id)->slots[s][0]);
    }
    IObject* object(uint16_t id) { return net.getObject(id); }

    // Objects go before their networkables, which they hold.
    worldtest::FakeTemplate objectTemplate{"jeep"};
    std::vector<std::unique_ptr<FakeNetworkable>> networkables;
    std::vector<std::unique_ptr<nettest::ReplicatedObject>> objects;
    NetworkManager net;
};

// What a ghost part holds, taken apart by its size fields only.
struct ParsedEntry {
    uint32_t state = 0;
    uint16_t networkId = 0;
    bool full = false;
    uint32_t size = 0;
    uint32_t stateStart = 0;  // bit position of the state in the packet
};
struct ParsedPart {
    bool ok = false;
    uint32_t tick = 0;
    uint32_t count = 0;
    bool control = false;
    uint32_t controlSize = 0;
    int32_t inputNumber = 0;
    bool hit = false;
    uint32_t positionClass = 0;
    Vec3 position;
    uint16_t controlId = 0;
    bool delta = false;
    uint32_t slot = 0;
    std::vector<ParsedEntry> entries;
    uint32_t endBit = 0;
};

inline ParsedPart parsePart(BitStream& in, uint32_t startBit) {
    ParsedPart p;
    in.seek(0);
    in.setMode(BitStream::ModeRead);
    in.skipBits(startBit);
    p.tick = in.readBits(32);
    p.count = in.readBits(8);
    p.control = in.readBool();
    if (p.control) {
        p.controlSize = in.readBits(12);
        const uint32_t start = in.getBitPosition();
        p.inputNumber = in.readSignedInt(32);
        p.hit = in.readBool();
        p.positionClass = in.readBits(2);
        p.position = in.readRawVec3();
        p.controlId = uint16_t(in.readBits(16));
        p.delta = in.readBool();
        p.slot = in.readBits(3);
        in.seek(0);
        in.skipBits(start + p.controlSize);
    }
    for (uint32_t i = 0; i < p.count && !in.m_errorFlag; ++i) {
        ParsedEntry e;
        e.state = in.readBits(2);
        e.networkId = uint16_t(in.readBits(16));
        if (e.state == kesk::vd::c_ghostLive) {
            e.full = in.readBool();
            e.size = in.readBits(11);
            e.stateStart = in.getBitPosition();
            in.skipBits(e.size);
        }
        p.entries.push_back(e);
    }
    p.endBit = in.getBitPosition();
    p.ok = !in.m_errorFlag;
    in.m_errorFlag = false;
    return p;
}

// Drives one manager as a connection does: a packet record per packet, the sent bytes kept in order, and the
// fate of the oldest one reported on request.
class PacketDriver {
public:
    static constexpr uint32_t c_maskBits = 6;

    struct Sent {
        kesk::vd::PacketRecord record;
        std::vector<uint8_t> bytes;
        uint32_t bits = 0;
        int32_t written = 0;
    };

    explicit PacketDriver(kesk::vd::GhostManager& ghosts) : m_ghosts(ghosts) {}

    // Writes one ghost part after the connection's mask bits; the part is kept when it wrote anything.
    Sent send(uint32_t limitBytes = 1400) {
        BitStream stream(4096);
        stream.reset();
        stream.setMode(BitStream::ModeWrite);
        stream.setMaxSize(limitBytes);
        stream.writeBits(0, c_maskBits);
        Sent sent;
        sent.record.m_packetNumber = m_next;
        sent.written = m_ghosts.writePacket(stream, sent.record, 0);
        sent.bits = stream.getSizeInBits();
        sent.bytes.assign(stream.getBuffer(), stream.getBuffer() + stream.getSizeInBytes());
        if (sent.written > 0) {
            ++m_next;
            m_inFlight.push_back(sent.record);
        }
        return sent;
    }
    // Refresh at the next tick, then send.
    Sent refreshAndSend(uint32_t limitBytes = 1400) {
        m_ghosts.refresh(++m_tick);
        return send(limitBytes);
    }
    void settleOldest(bool delivered) {
        if (m_inFlight.empty()) return;
        m_ghosts.packetNotify(m_inFlight.front(), delivered);
        m_inFlight.pop_front();
    }
    size_t inFlight() const { return m_inFlight.size(); }

    static ParsedPart parse(const Sent& sent) {
        BitStream in(4096);
        load(sent, in);
        return parsePart(in, c_maskBits);
    }
    // The part as a receiving connection's stream holds it, positioned at the ghost part.
    static void load(const Sent& sent, BitStream& in) {
        in.reset();
        in.setMaxSize(0);
        in.setData(sent.bytes.data(), uint32_t(sent.bytes.size()));
        in.seek(0);
        in.setMode(BitStream::ModeRead);
        in.skipBits(c_maskBits);
    }

private:
    kesk::vd::GhostManager& m_ghosts;
    std::deque<kesk::vd::PacketRecord> m_inFlight;
    uint32_t m_next = 1;
    uint32_t m_tick = 0;
};

}  // namespace ghosttest
