#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/IStream.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/Geom/BaseModule.h"
#include "Engine/Geom/GeometryTemplateManager.h"
#include "Engine/Geom/IGeometry.h"
#include "support/GeometryFake.h"

namespace geomtest {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;

// How many test templates and geometries are alive, so a missing or extra release shows.
inline int liveTemplates = 0;
inline int liveGeometries = 0;

class TestGeometry final : public testsupport::GeometryFake<> {
    VD_IMPLEMENT_REFCOUNT

public:
    explicit TestGeometry(IGeometryTemplate* t) {
        geometryTemplate = t;
        ++liveGeometries;
    }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IGeometry ? interfaceOf<IGeometry>(this) : nullptr;
    }

private:
    ~TestGeometry() override { --liveGeometries; }
};

// The test's own template classes. `Kind` picks what the class answers besides the template interface:
// "Mesh" sets itself up from a "Mesh:argument" name (refusing the argument "bad"), "Saved" writes one line of
// script, "Plain" does neither.
enum class Kind { Mesh, Saved, Plain };

template <Kind K>
class TestTemplate final : public IGeometryTemplate, public IStringInit, public world::IConsoleSaveable {
    VD_IMPLEMENT_REFCOUNT

public:
    TestTemplate() { ++liveTemplates; }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IBase || iid == IID_IPersist || iid == IID_IGeometryTemplate)
            return interfaceOf<IGeometryTemplate>(this);
        if (K == Kind::Mesh && iid == IID_IStringInit) return interfaceOf<IStringInit>(this);
        if (K == Kind::Saved && iid == world::IID_IConsoleSaveable) return interfaceOf<world::IConsoleSaveable>(this);
        return nullptr;
    }
    uint32_t getClassId() override { return classId; }
    void setName(const std::string& name) override { m_name = name; }
    const std::string& getName() const override { return m_name; }
    IGeometry* createGeometry() override { return new TestGeometry(this); }
    bool init(const std::string& argument) override {
        initArgument = argument;
        return argument != "bad";
    }
    bool saveAsScript(io::IStream* out) override {
        const std::string line = "Saved.line " + m_name + "\n";
        return out->write(line.data(), static_cast<uint32_t>(line.size())) == line.size();
    }

    static constexpr uint32_t classId = 0x7E570000 + static_cast<uint32_t>(K);
    std::string initArgument;

private:
    ~TestTemplate() override { --liveTemplates; }
    std::string m_name;
};

using MeshTemplate = TestTemplate<Kind::Mesh>;
using SavedTemplate = TestTemplate<Kind::Saved>;
using PlainTemplate = TestTemplate<Kind::Plain>;

class TestTemplateModule final : public ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.push_back({MeshTemplate::classId, "kesk.orn2.geom.GeometryTemplate.Mesh", createObject<MeshTemplate>});
        classes.push_back(
            {SavedTemplate::classId, "kesk.orn2.geom.GeometryTemplate.Saved", createObject<SavedTemplate>});
        classes.push_back(
            {PlainTemplate::classId, "kesk.orn2.geom.GeometryTemplate.Plain", createObject<PlainTemplate>});
    }
};

// A class manager of the test's own holding the base module and the test templates, and a fresh manager in the
// singleton holder; both are put back afterwards and no test template may outlive the test.
class TemplateManagerFixture {
public:
    TemplateManagerFixture() : m_savedClasses(classManager), m_savedManager(geometryTemplateManager) {
        classManager = static_cast<IClassManager*>(new ClassManager());
        registerModule(new BaseModule());
        registerModule(new TestTemplateModule());
        m_manager = static_cast<GeometryTemplateManager*>(static_cast<IGeometryTemplateManager*>(
            classManager->createInstance(CID_GeometryTemplateManager, IID_IGeometryTemplateManager, 0)));
        geometryTemplateManager = m_manager;
    }
    ~TemplateManagerFixture() {
        geometryTemplateManager = m_savedManager;
        if (m_manager) m_manager->release();
        classManager->release();
        classManager = m_savedClasses;
    }
    TemplateManagerFixture(const TemplateManagerFixture&) = delete;
    TemplateManagerFixture& operator=(const TemplateManagerFixture&) = delete;

    GeometryTemplateManager* manager() const { return m_manager; }
    // The class manager keeps a reference of its own.
    static void registerModule(IModule* module) {
        classManager->registerModule(module);
        module->release();
    }

private:
    IClassManager* m_savedClasses;
    IGeometryTemplateManager* m_savedManager;
    GeometryTemplateManager* m_manager = nullptr;
};

}  // namespace geomtest
