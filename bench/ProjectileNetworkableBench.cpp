#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/Networkable/ProjectileReplicationFakes.h"

namespace projectilenetworkablebench {
namespace {

using namespace nettest;

// A packet's worth of projectiles in flight: each update they move and turn.
constexpr int c_projectiles = 200;
// Room for 200 updates of a place and a rotation (about 150 bits each).
constexpr uint32_t c_streamBytes = 8192;

Mat4 flightAt(int i, int step) {
    Mat4 m = Mat4::identity();
    m.setRotationY(static_cast<float>((i + step) % 360) + 0.5f);
    m.m[3][0] = static_cast<float>(i) + static_cast<float>(step) * 0.25f;
    m.m[3][1] = 20.0f;
    m.m[3][2] = static_cast<float>(step) * 0.5f;
    return m;
}

// The fired projectiles of a sender and their replicas on a receiver.
struct Flights {
    Flights() {
        io::networkManager = &manager;
        for (int i = 0; i < c_projectiles; ++i) {
            sent.push_back(std::make_unique<FakeProjectile>(&shellTemplate));
            shown.push_back(std::make_unique<FakeProjectile>(&shellTemplate));
            sent.back()->activate();
            sent.back()->setTransform(flightAt(i, 0));
            from.push_back(makeNetworkable<ProjectileNetworkable>(sent.back().get()));
            to.push_back(makeNetworkable<ProjectileNetworkable>(shown.back().get()));
        }
    }
    ~Flights() {
        for (ProjectileNetworkable* n : from) n->release();
        for (ProjectileNetworkable* n : to) n->release();
        io::networkManager = nullptr;
    }

    io::NetworkManager manager;
    ReplicatedTemplate shellTemplate{"shell", 1, 38037};
    std::vector<std::unique_ptr<FakeProjectile>> sent, shown;
    std::vector<ProjectileNetworkable*> from, to;
};

// Every projectile moved, snapshotted and written with what changed into one stream, then every record read on
// the receiver, which follows its flights.
void BM_ProjectileGhostsWriteRead(benchmark::State& state) {
    Flights flights;
    io::BitStream stream(c_streamBytes);
    int step = 0;
    uint64_t bits = 0;
    for (auto _ : state) {
        ++step;
        stream.reset();
        for (int i = 0; i < c_projectiles; ++i) {
            flights.sent[i]->setTransform(flightAt(i, step));
            uint32_t mask = 0;
            flights.from[i]->snapshot(mask);
            flights.from[i]->write(stream, nullptr, mask, 3, false);
        }
        bits += stream.getSizeInBits();
        stream.setMode(io::BitStream::ModeRead);
        for (int i = 0; i < c_projectiles; ++i)
            flights.to[i]->read(stream, static_cast<float>(step) * 33.0f, false, nullptr, false);
    }
    state.counters["bits/ghost"] = static_cast<double>(bits) / (static_cast<double>(state.iterations()) * c_projectiles);
    state.SetItemsProcessed(state.iterations() * c_projectiles);
}
BENCHMARK(BM_ProjectileGhostsWriteRead);

// The same fields written and read bit by bit: the mask, the place and the 12-bit rotation of each projectile.
void BM_ProjectileGhostsBareBits(benchmark::State& state) {
    io::BitStream stream(c_streamBytes);
    std::vector<Quat> rotations(c_projectiles);
    std::vector<Vec3> places(c_projectiles);
    int step = 0;
    for (auto _ : state) {
        ++step;
        stream.reset();
        for (int i = 0; i < c_projectiles; ++i) {
            const Mat4 m = flightAt(i, step);
            matrixToQuaternion(rotations[i], m);
            places[i] = Vec3(m.m[3][0], m.m[3][1], m.m[3][2]);
            stream.writeBits(0x03, 8);
            stream.writeVec3(places[i], 0.01f);
            stream.writeQuaternion(rotations[i], 12);
        }
        stream.setMode(io::BitStream::ModeRead);
        for (int i = 0; i < c_projectiles; ++i) {
            benchmark::DoNotOptimize(stream.readBits(8));
            places[i] = stream.readVec3(0.01f);
            rotations[i] = stream.readQuaternion(12);
        }
        benchmark::DoNotOptimize(places.data());
        benchmark::DoNotOptimize(rotations.data());
    }
    state.SetItemsProcessed(state.iterations() * c_projectiles);
}
BENCHMARK(BM_ProjectileGhostsBareBits);

}  // namespace
}  // namespace projectilenetworkablebench
