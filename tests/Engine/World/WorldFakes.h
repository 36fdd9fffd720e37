#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/IStream.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/World/ICuller.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/ObjectPredicator.h"
#include "Engine/World/Weapons/Projectile.h"
#include "support/GeometryFake.h"
#include "ScopedPool.h"

namespace worldtest {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// Makes objectPool for the life of a test and checks that every element came back.
class ScopedObjectPool : public ScopedPool<IAllocator*> {
public:
    ScopedObjectPool() : ScopedPool(objectPool, c_objectPoolElementSize, 256) {}
};

// The projectile pool, small, for the test's life.
class ScopedProjectilePool : public ScopedPool<IAllocator*> {
public:
    ScopedProjectilePool() : ScopedPool(projectilePool, sizeof(Projectile), 64) {}
};

// A reference-counted component that remembers its owner and answers the ids it is given.
class FakeComponent : public IObjectComponent {
public:
    explicit FakeComponent(std::vector<uint32_t> ids = {}) : m_ids(std::move(ids)) {}
    uint32_t addRef() override { return ++refs; }
    uint32_t release() override { return --refs; }  // the test owns it; the count is what is checked
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IBase || iid == IID_IObjectComponent) return this;
        for (uint32_t id : m_ids)
            if (id == iid) return this;
        return nullptr;
    }
    void setOwner(IObject* o) override { owner = o; }
    IObject* getOwner() override { return owner; }

    uint32_t refs = 1;
    IObject* owner = nullptr;

private:
    std::vector<uint32_t> m_ids;
};

// A geometry with a settable radius and optional script of its own.
class FakeGeometry : public testsupport::GeometryFake<>, public IConsoleSaveable {
public:
    FakeGeometry() { radius = 2.5f; }
    uint32_t addRef() override { return ++refs; }
    uint32_t release() override { return --refs; }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IBase || iid == geom::IID_IGeometry) return static_cast<geom::IGeometry*>(this);
        if (iid == IID_IConsoleSaveable && !script.empty()) return static_cast<IConsoleSaveable*>(this);
        return nullptr;
    }
    IBase* base() { return static_cast<geom::IGeometry*>(this); }
    bool saveAsScript(io::IStream* out) override {
        out->write(script.data(), static_cast<uint32_t>(script.size()));
        return true;
    }

    uint32_t refs = 1;
    std::string script;
};

// A template with a name and a flags word; creates objects through a callback of the test.
class FakeTemplate : public IObjectTemplate {
public:
    explicit FakeTemplate(std::string name, uint32_t flags = 0) : m_name(std::move(name)), m_flags(flags) {}
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObjectTemplate ? this : nullptr;
    }
    uint32_t getClassId() override { return 37999; }
    void setName(const std::string& name) override { m_name = name; }
    const std::string& getName() const override { return m_name; }
    void setId(uint32_t) override {}
    uint32_t getId() const override { return 0; }
    uint32_t getFlags() const override { return m_flags; }
    void setFlags(uint32_t set, uint32_t clear) override { m_flags = (m_flags | set) & ~clear; }
    IObjectTemplate* queryClass(uint32_t) override { return nullptr; }
    IObject* createObject() override { return make ? make(this) : nullptr; }
    void setComponent(uint32_t, IBase*) override {}
    IBase* queryComponent(uint32_t) override { return nullptr; }
    void preCache() override {}
    void setCullRadiusScale(float) override {}
    float getCullRadiusScale() const override { return 1.0f; }
    bool saveAsScript(io::IStream*) override { return true; }
    void setNetworkableInfo(const std::string&) override {}
    const std::string& getNetworkableInfo() const override { return m_info; }

    IObject* (*make)(IObjectTemplate*) = nullptr;

private:
    std::string m_name;
    std::string m_info;
    uint32_t m_flags;
};

// Collects what is written, one entry per write call.
class RecordingStream : public io::IStream {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return nullptr; }
    uint32_t read(void*, uint32_t) override { return 0; }
    uint32_t write(const void* buffer, uint32_t length) override {
        writes.emplace_back(static_cast<const char*>(buffer), length);
        return length;
    }
    bool skip(uint32_t) override { return false; }
    uint32_t bytesLeft() override { return 0; }
    io::IStream* clone() override { return nullptr; }
    bool canRead() override { return false; }
    bool canWrite() override { return true; }

    std::vector<std::string> writes;
};

// A culler that only counts what the manager asks of it.
class FakeCuller : public ICuller {
public:
    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override {
        const uint32_t left = --m_refs;
        if (left == 0) {
            ++released;
            delete this;
        }
        return left;
    }
    IBase* queryInterface(uint32_t iid) override { return iid == IID_IBase || iid == IID_ICuller ? this : nullptr; }
    uint32_t getClassId() override { return 0; }
    uintptr_t insert(const Vec3&, float, IObject*) override { return 0; }
    void init(const Vec3&, float, float, float) override {}
    void remove(uintptr_t) override {}
    uintptr_t move(uintptr_t h, const Vec3&, float) override { return h; }
    void build() override {}
    void clear() override { ++clears; }
    void collectAll(std::vector<IObject*>&) override {}
    void querySegment(const Vec3&, const Vec3&, std::vector<std::pair<float, IObject*>>&) override {}
    // The next sphere query of any fake culler answers the objects of `sphereAnswer` its predicator accepts, in
    // that order, once: the other cullers of the same query add nothing.
    void querySphere(const Vec3&, float, std::vector<IObject*>& out, ObjectPredicator* p) override {
        for (IObject* object : sphereAnswer)
            if (!p || p->accept(object)) out.push_back(object);
        sphereAnswer.clear();
    }
    void queryView(const Frustum&, std::vector<IObject*>&, std::vector<IObject*>&, ObjectPredicator*) override {}
    void newQueryStamp() override {}
    void querySphereSameStamp(const Vec3&, float, std::vector<IObject*>&, ObjectPredicator*) override {}

    static inline std::vector<IObject*> sphereAnswer;
    static inline int clears = 0;
    static inline int released = 0;
    static inline int made = 0;

private:
    ~FakeCuller() override = default;
    uint32_t m_refs = 1;
};

// Registers the fake cullers under the two culler class ids with the class manager of the moment, unless it
// knows cullers already.
inline void registerFakeCullers() {
    std::string known;
    if (classManager->getClassName(CID_QuadTreeCuller, known)) return;
    struct CullerModule : ModuleBase {
        void getClasses(std::vector<ClassInfo>& classes) override {
            const ClassFactory factory = [](uint32_t iid, uint32_t outer) -> IBase* {
                if (outer) return nullptr;
                ++FakeCuller::made;
                auto* culler = new FakeCuller();
                IBase* answer = culler->queryInterface(iid);
                if (!answer) culler->release();
                return answer;
            };
            classes.push_back({CID_QuadTreeCuller, "kesk.orn2.world.Culler.QuadTreeCuller", factory});
            classes.push_back({CID_BinTreeCuller, "kesk.orn2.world.Culler.BinTreeCuller", factory});
        }
    };
    auto* module = new CullerModule();
    classManager->registerModule(module);
    module->release();
}

}  // namespace worldtest
