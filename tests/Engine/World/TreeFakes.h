#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/MemoryPool.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "support/PhysicsNodeFake.h"
#include "support/ResponsePhysicsStub.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "WorldFakes.h"

namespace worldtest {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// Makes relativeTransformPool for the life of a test and checks that every element came back.
class ScopedRelativeTransformPool : public ScopedPool<IAllocator*> {
public:
    ScopedRelativeTransformPool() : ScopedPool(relativeTransformPool, sizeof(Mat4), 256) {}
};

// A physics node that remembers the parent node it was last told.
class FakePhysicsNode : public testsupport::PhysicsNodeFake {
public:
    void setParentNode(IPhysicsNode* node) override {
        parentNode = node;
        ++told;
    }

    IPhysicsNode* parentNode = nullptr;
    int told = 0;
};

// Writes "<what> <name>" for each call into a log the test shares between its fakes.
class FakeResponsePhysics : public testsupport::ResponsePhysicsStub {
public:
    FakeResponsePhysics(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IResponsePhysics ? this : nullptr;
    }
    void setGeometryDirty() override { m_log->push_back("bounds " + m_name); }
    void setDirtyNextToCheck() override { m_log->push_back("chain " + m_name); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

class FakeResponsePhysicsManager : public testsupport::ResponsePhysicsManagerStub {
public:
    explicit FakeResponsePhysicsManager(std::vector<std::string>* log) : m_log(log) {
        responsePhysicsManager = this;
    }
    ~FakeResponsePhysicsManager() { responsePhysicsManager = nullptr; }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return nullptr; }
    void addObject(IObject* o) override { m_log->push_back("add " + nameOf(o)); }
    void removeObject(IObject* o) override { m_log->push_back("remove " + nameOf(o)); }

private:
    static std::string nameOf(IObject* o) { return o->m_template ? o->m_template->getName() : std::string(); }

    std::vector<std::string>* m_log;
};

// A template that answers the class id it is given.
class ClassTemplate : public FakeTemplate {
public:
    ClassTemplate(std::string name, uint32_t classId) : FakeTemplate(std::move(name)), m_classId(classId) {}
    uint32_t getClassId() override { return m_classId; }

private:
    uint32_t m_classId;
};

// A composite part with a template of its name, a physics node and, on request, a response component, all
// owned by the test; initialised, so it is visible and in the grid while it is a root.
struct Part {
    Part(const std::string& name, std::vector<std::string>* log, uint32_t classId = 37999)
        : objectTemplate(name, classId), response(name, log) {
        object = new CompositeObject(&objectTemplate);
        object->setComponent(IID_IPhysicsNode, &node);
        object->init();
    }
    void withResponse() { object->setComponent(IID_IResponsePhysics, &response); }

    ClassTemplate objectTemplate;
    FakePhysicsNode node;
    FakeResponsePhysics response;
    CompositeObject* object = nullptr;
};

}  // namespace worldtest
