#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Engine/Io/Net/BitStream.h"

namespace bitstreambench {
namespace {

using kesk::orn2::Quat;
using kesk::orn2::Vec3;
using kesk::orn2::io::BitStream;

constexpr uint32_t c_packetBytes = 1000;

// One replicated record's worth of the field kinds the wire formats use: 286 bits.
void writeItem(BitStream& s, uint32_t i) {
    const uint8_t mask[3] = {uint8_t(i), uint8_t(i >> 3), 0x15};
    s.writeBitsFrom(mask, 20);
    s.writeBits(i & 0x7F, 7);
    s.writeBool((i & 1) != 0);
    s.writeRanged(i % 100, 0, 99);
    s.writeSignedInt(int32_t(i) - 500, 16);
    s.writeUnitFloat(float(i % 64) / 64.0f, 10);
    s.writeScaledFloat(float(i % 20) - 10.0f, 16, 10.0f);
    s.writeDeltaVec3(Vec3(float(i), 2.0f, -3.0f), Vec3(float(i) - 1.5f, 1.0f, -2.0f), 0.01f);
    s.writeQuaternion(Quat(0.5f, -0.5f, 0.5f, 0.5f), 16);
    s.writeRawVec3(Vec3(float(i), 0.25f, -1.0f));
}

uint32_t readItem(BitStream& s) {
    uint8_t mask[3];
    s.readBitsInto(mask, 20);
    uint32_t sum = mask[0];
    sum += s.readBits(7);
    sum += s.readBool();
    sum += s.readRanged(0, 99);
    sum += uint32_t(s.readSignedInt(16));
    sum += uint32_t(s.readUnitFloat(10) * 64.0f);
    // Signed values go through a signed integer: a negative float has no unsigned value.
    sum += uint32_t(int32_t(s.readScaledFloat(16, 10.0f)));
    sum += uint32_t(s.readDeltaVec3(Vec3(0.0f, 1.0f, -2.0f), 0.01f).x);
    sum += uint32_t(s.readQuaternion(16).w * 4.0f);
    sum += uint32_t(s.readRawVec3().x);
    return sum;
}

uint32_t itemsPerPacket() {
    BitStream probe(2048);
    uint32_t items = 0;
    while (probe.getSizeInBytes() < c_packetBytes) writeItem(probe, items++);
    return items;
}

// Write a mixed packet of about 1,000 bytes into a recycled stream and read every field back.
void BM_BitStreamWriteReadMixedPacket(benchmark::State& state) {
    const uint32_t items = itemsPerPacket();
    BitStream stream(1024);
    uint64_t bytes = 0;
    for (auto _ : state) {
        stream.reset();
        for (uint32_t i = 0; i < items; ++i) writeItem(stream, i);
        stream.seek(0);
        stream.setMode(BitStream::ModeRead);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < items; ++i) sum += readItem(stream);
        benchmark::DoNotOptimize(sum);
        bytes += stream.getSizeInBytes();
    }
    if (stream.m_errorFlag) state.SkipWithError("stream error");
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["packetBytes"] = double(stream.getSizeInBytes());
}
BENCHMARK(BM_BitStreamWriteReadMixedPacket);

// The floor: moving the same number of bytes once.
void BM_MemcpyPacket(benchmark::State& state) {
    std::vector<uint8_t> source(c_packetBytes, 0x5A), dest(c_packetBytes);
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), c_packetBytes);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c_packetBytes);
}
BENCHMARK(BM_MemcpyPacket);

}  // namespace
}  // namespace bitstreambench
