#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/World/ArmorFakes.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/Networkable/SoldierReplicationFakes.h"
#include "support/PhysicsNodeFake.h"

namespace soldiernetworkablebench {
namespace {

using namespace nettest;

using animationTools::AnimationStateMachine;

// What the process needs for a soldier's ghost: the network manager, the state machine and an armour pool.
struct Stage {
    Stage() {
        io::networkManager = &manager;
        AnimationStateMachine::init();
        for (const char* name : {"Lb_Stand", "Lb_Crouch", "Ub_Fire", "Idle_Look"})
            AnimationStateMachine::getInstance()->createState(name);
    }
    ~Stage() {
        AnimationStateMachine::destroy();
        io::networkManager = nullptr;
    }
    io::NetworkManager manager;
    worldtest::ScopedArmorPool armors;
};

// A networkable of the kind, bound to `object`.
template <typename Kind>
Kind* attach(IObject* object) {
    auto* n = static_cast<Kind*>(static_cast<INetworkable*>(Kind::create(IID_INetworkable, 0)));
    n->init(object);
    return n;
}

// One side: a soldier on a mobile node with an armour.
struct SoldierSide {
    SoldierSide() : soldier(&soldierTemplate) {
        soldier.setComponent(IID_IPhysicsNode, &node);
        worldtest::fitArmor(soldier, 100.0f);
        networkable = attach<VDSoldierNetworkable>(&soldier);
    }
    ~SoldierSide() { networkable->release(); }

    ReplicatedTemplate soldierTemplate{"soldier", 1, 38035};
    testsupport::PhysicsNodeFake node;
    FakeSoldier soldier;
    VDSoldierNetworkable* networkable;
};

// One ghost update: snapshot, a write of what changed, its read on the other side; the bits it took.
template <typename Kind>
uint32_t update(Kind* from, Kind* to, io::BitStream& stream, float time, uint32_t& mask) {
    mask = 0;
    from->snapshot(mask);
    stream.reset();
    from->write(stream, nullptr, mask, 3, false);
    const uint32_t bits = stream.getSizeInBits();
    stream.setMode(io::BitStream::ModeRead);
    to->read(stream, time, false, nullptr, false);
    return bits;
}

// One side: a crate on a mobile node, the simple object the soldier is held against.
struct CrateSide {
    CrateSide() : crate(&crateTemplate) {
        node.mobile = true;
        crate.setComponent(IID_IPhysicsNode, &node);
        networkable = attach<SimpleObjectNetworkable>(&crate);
    }
    ~CrateSide() { networkable->release(); }

    ReplicatedTemplate crateTemplate{"crate", 2, 38014};
    testsupport::PhysicsNodeFake node;
    ReplicatedObject crate;
    SimpleObjectNetworkable* networkable;
};

// The fastest of the chunks `run` was timed over, per update: on a loaded machine the fastest is the cost.
struct Fastest {
    template <typename Run>
    void time(Run run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < c_chunk; ++i) run();
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
        if (spent.count() < best) best = spent.count();
    }
    double perUpdate() const { return best / c_chunk; }

    static constexpr int c_chunk = 64;
    double best = 1e300;
};

// A soldier that walks (place, motion, input), turns (rotation and aim) or fires (upper-body state, item, state
// bits), and a crate that moves, one chunk of updates each in turn; an iteration is one chunk of each. The
// counters: the soldier's bits per update against the sizes a write assumes for the same fields, the crate's, the
// fastest update of each, and the soldier's time per bit over the crate's (to stay within 2).
void BM_SoldierGhostUpdate(benchmark::State& state) {
    Stage stage;
    SoldierSide from, to;
    CrateSide sent, shown;
    io::BitStream stream(512);
    const int activity = static_cast<int>(state.range(0));
    float time = 0.0f;
    uint32_t mask = 0;
    update(from.networkable, to.networkable, stream, time, mask);
    update(sent.networkable, shown.networkable, stream, time, mask);
    int step = 0;
    const auto change = [&] {
        ++step;
        switch (activity) {
            case 0:
                from.soldier.setPosition(Vec3(step * 0.05f, 1.0f, 2.0f));
                from.node.velocity = Vec3(1.5f, 0.0f, float(step % 7) * 0.1f);
                from.soldier.input[0] = static_cast<int8_t>(step % 2 ? 100 : 90);
                break;
            case 1: {
                Mat4 m = Mat4::identity();
                m.setRotationY(float(step % 360));
                m.m[3][0] = 1.0f;
                from.soldier.setTransform(m);
                from.soldier.turnAngle = float(step % 90) - 45.0f;
                from.soldier.pointAngle = float(step % 60) - 30.0f;
                break;
            }
            default:
                from.soldier.upper.setState(step % 2 ? 2 : 3);
                from.soldier.activeItem = static_cast<uint32_t>(step % 4);
                from.soldier.stateBits = static_cast<uint16_t>(step & 0x7FFF);
                break;
        }
    };
    uint64_t bits = 0, assumed = 0, crateBits = 0, updates = 0;
    int crateStep = 0;
    Fastest soldier, crate;
    for (auto _ : state) {
        soldier.time([&] {
            change();
            bits += update(from.networkable, to.networkable, stream, time += 33.0f, mask);
            assumed += VDSoldierNetworkableTraits::assumedBits(mask);
        });
        crate.time([&] {
            ++crateStep;
            sent.crate.setPosition(Vec3(crateStep * 0.05f, 1.0f, 2.0f));
            sent.node.velocity = Vec3(1.5f, 0.0f, float(crateStep % 7) * 0.1f);
            crateBits += update(sent.networkable, shown.networkable, stream, time, mask);
        });
        updates += Fastest::c_chunk;
    }
    if (updates == 0) return;
    const double n = static_cast<double>(updates);
    state.counters["bits"] = static_cast<double>(bits) / n;
    state.counters["assumed_bits"] = static_cast<double>(assumed) / n;
    state.counters["crate_bits"] = static_cast<double>(crateBits) / n;
    state.counters["soldier_ns"] = soldier.perUpdate();
    state.counters["crate_ns"] = crate.perUpdate();
    state.counters["ratio_per_bit"] =
        (soldier.perUpdate() / (static_cast<double>(bits) / n)) / (crate.perUpdate() / (static_cast<double>(crateBits) / n));
    state.SetLabel(activity == 0 ? "walking" : activity == 1 ? "turning" : "firing");
}
BENCHMARK(BM_SoldierGhostUpdate)->DenseRange(0, 2);

}  // namespace
}  // namespace soldiernetworkablebench
