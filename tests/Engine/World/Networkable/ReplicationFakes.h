#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "../WorldFakes.h"
#include "Engine/World/BObject.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IRotationalBundleSettings.h"
#include "Engine/World/ISpawnerState.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/ObjTemplBaseModule.h"

namespace nettest {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// A transform turned by `yawDegrees` about the vertical axis and placed at `p`.
inline Mat4 placed(float yawDegrees, const Vec3& p) {
    Mat4 m = Mat4::identity();
    // Turned by 0 the matrix would hold -0.0, which is a change of its own.
    if (yawDegrees != 0.0f) m.setRotationY(yawDegrees);
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    return m;
}

// A world object of a replicated tree: keeps its children and its relative transform, answers the
// player-control interface (with its pco id) when it is one, and carries the spawner's byte. The test owns it.
class ReplicatedObject : public BObject<IObject>, public ISpawnerState, public IPlayerControlObject {
public:
    explicit ReplicatedObject(IObjectTemplate* objectTemplate, bool playerControl = false)
        : BObject<IObject>(objectTemplate), m_playerControl(playerControl) {}
    ~ReplicatedObject() override = default;

    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override { return --m_refs; }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IBase || iid == IID_IObject) return interfaceOf<IObject>(this);
        if (iid == io::IID_IPlayerControlObject && m_playerControl) return interfaceOf<IPlayerControlObject>(this);
        return nullptr;
    }
    void releaseSelf() override {}
    // Like a composite, the object keeps its physics node in its member.
    bool setComponent(uint32_t iid, IBase* component) override {
        if (iid != IID_IPhysicsNode) return BObject<IObject>::setComponent(iid, component);
        replaceMember(m_physicsNode, iid, component);
        return true;
    }

    IObject* getFirstChild() override { return m_firstChild; }
    void addChild(IObject* child) override {
        child->m_parent = this;
        child->m_nextSibling = nullptr;
        IObject** end = &m_firstChild;
        while (*end) end = &(*end)->m_nextSibling;
        *end = child;
    }
    void removeChild(IObject*) override {}
    const Mat4& getRelativeTransform() override { return m_relative; }
    void setRelativeTransform(const Mat4& transform) override { m_relative = transform; }

    uint8_t getSpawnerState() const override { return spawnerState; }
    void setSpawnerState(uint8_t state) override { spawnerState = state; }
    int32_t getPcoId() override { return pcoId; }

    uint8_t spawnerState = 0;
    int32_t pcoId = -1;

private:
    bool m_playerControl;
    IObject* m_firstChild = nullptr;
    Mat4 m_relative = Mat4::identity();
    uint32_t m_refs = 1;
};

// A template with its own id and class id; it answers its class and the further classes it is given.
class ReplicatedTemplate : public worldtest::FakeTemplate {
public:
    ReplicatedTemplate(std::string name, uint32_t id, uint32_t classId, std::vector<uint32_t> kindsOf = {})
        : FakeTemplate(std::move(name)), m_id(id), m_classId(classId), m_kindsOf(std::move(kindsOf)) {}
    uint32_t getId() const override { return m_id; }
    uint32_t getClassId() override { return m_classId; }
    IObjectTemplate* queryClass(uint32_t classId) override {
        if (classId == m_classId) return this;
        for (uint32_t kind : m_kindsOf)
            if (kind == classId) return this;
        return nullptr;
    }

private:
    uint32_t m_id;
    uint32_t m_classId;
    std::vector<uint32_t> m_kindsOf;
};

// A rotational-bundle template with the settings that decide whether its parts share a slot.
class RotationalTemplate : public ReplicatedTemplate, public IRotationalBundleSettings {
public:
    RotationalTemplate(std::string name, uint32_t id)
        : ReplicatedTemplate(std::move(name), id, CID_RotationalBundleTemplate, {38001}) {}
    bool getAutomaticReset() const override { return automaticReset; }
    int32_t getInputToYaw() const override { return inputToYaw; }
    int32_t getInputToPitch() const override { return inputToPitch; }
    int32_t getInputToRoll() const override { return inputToRoll; }
    const Vec3& getMaxRotation() const override { return maxRotation; }
    const Vec3& getMinRotation() const override { return minRotation; }
    const Vec3& getMaxSpeed() const override { return maxSpeed; }
    const Vec3& getAcceleration() const override { return acceleration; }

    bool automaticReset = false;
    int32_t inputToYaw = 55, inputToPitch = 55, inputToRoll = 55;
    Vec3 maxRotation, minRotation, maxSpeed{1, 1, 1}, acceleration{0.1f, 0.1f, 0.1f};
};

// A networkable of the kind bound to the object; the caller releases it.
template <typename Kind>
Kind* makeNetworkable(IObject* object) {
    auto* n = static_cast<Kind*>(static_cast<INetworkable*>(Kind::create(IID_INetworkable, 0)));
    n->init(object);
    return n;
}

// One object's state handed to another's, as a sender's snapshot and write of `mask` and a receiver's read of
// it, each through a networkable of the kind made for the call. The bits written.
template <typename Kind>
uint32_t replicateOnce(IObject* from, IObject* to, uint32_t mask) {
    Kind* sender = makeNetworkable<Kind>(from);
    Kind* receiver = makeNetworkable<Kind>(to);
    uint32_t changed = 0;
    sender->snapshot(changed);
    io::BitStream stream(128);
    EXPECT_TRUE(sender->write(stream, nullptr, mask, 2, false));
    stream.setMode(io::BitStream::ModeRead);
    receiver->read(stream, 0.0f, false, nullptr, false);
    EXPECT_EQ(stream.getBitPosition(), stream.getSizeInBits());
    sender->release();
    receiver->release();
    return stream.getSizeInBits();
}

// The networkables a test binds, released with it, under a network manager with its start settings.
class NetworkablesFixture : public ::testing::Test {
public:
    NetworkablesFixture() { io::networkManager = &m_manager; }
    ~NetworkablesFixture() override {
        for (INetworkable* n : m_made) n->release();
        io::networkManager = nullptr;
    }
    template <typename Kind>
    Kind* attach(IObject* object) {
        Kind* n = makeNetworkable<Kind>(object);
        m_made.push_back(n);
        return n;
    }
    // Written with `mask` and read at once; the bits of the stream, every one of them read.
    template <typename Kind>
    static uint32_t send(Kind* from, Kind* to, uint32_t mask, float timeStamp = 0.0f, bool reset = false) {
        io::BitStream stream(128);
        EXPECT_TRUE(from->write(stream, nullptr, mask, 2, false));
        stream.setMode(io::BitStream::ModeRead);
        to->read(stream, timeStamp, reset, nullptr, false);
        EXPECT_EQ(stream.getBitPosition(), stream.getSizeInBits());
        return stream.getSizeInBits();
    }
    // The mask of one snapshot.
    template <typename Kind>
    static uint32_t snap(Kind* n) {
        uint32_t mask = 0;
        n->snapshot(mask);
        return mask;
    }

    io::NetworkManager m_manager;

private:
    std::vector<INetworkable*> m_made;
};

// A kind the networkable module registers: its class and what a fresh one answers.
struct RegisteredKind {
    uint32_t classId;
    const char* name;
    uint32_t fullUpdateMask;
    uint32_t minimumBits;
};

inline void expectRegistered(std::initializer_list<RegisteredKind> kinds) {
    std::vector<ClassInfo> classes;
    getNetworkableClasses(classes);
    for (const RegisteredKind& k : kinds) {
        const ClassInfo* found = nullptr;
        for (const ClassInfo& c : classes)
            if (c.classId == k.classId) found = &c;
        ASSERT_NE(found, nullptr) << k.classId;
        EXPECT_EQ(found->className, k.name);
        auto* n = static_cast<INetworkable*>(found->factory(IID_INetworkable, 0));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->fullUpdateMask(), k.fullUpdateMask) << k.name;
        EXPECT_EQ(n->minimumBits(), k.minimumBits) << k.name;
        n->release();
    }
}

}  // namespace nettest
