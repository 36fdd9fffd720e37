/*
 * Checks how a geometry, collision mesh or portal mesh is found for an object, first on the object
 * itself and then in the first level of a level-of-detail part somewhere below it. The fakes
 * record what the lookups ask of them: the part notes how often its children were requested and
 * whether forceLodLevelZero was up at that moment. The fixture installs a real ObjectManager in
 * the global objectManager, and its teardown checks that both pools are empty again. Two further
 * groups cover the flag predicator and attaching a geometry made from a named template, the latter
 * through a fake template manager that installs itself globally for as long as it lives.
 */
#include "Engine/World/ObjectLookups.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "Engine/Geom/IGeometryTemplateManager.h"
#include "Engine/World/Object.h"
#include "Engine/World/ObjectManager.h"
#include "TreeFakes.h"

namespace worldtest {
namespace objectlookupstest {
namespace {

constexpr uint32_t c_collisionMesh = 0xD0867DFB;
constexpr uint32_t c_portalMesh = 0xD10DC2FB;

// A geometry that also answers the mesh kinds it is given.
class MeshGeometry : public FakeGeometry {
public:
    // With no kinds given, each query falls through to FakeGeometry, so the object acts as a plain
    // geometry without meshes.
    explicit MeshGeometry(std::vector<uint32_t> kinds = {}) : m_kinds(std::move(kinds)) {}
    IBase* queryInterface(uint32_t iid) override {
        // A matching kind is answered with base(), the same pointer a test passes to setComponent,
        // so one comparison with base() serves for the geometry and for its meshes.
        for (uint32_t kind : m_kinds)
            if (kind == iid) return base();
        return FakeGeometry::queryInterface(iid);
    }

private:
    std::vector<uint32_t> m_kinds;
};

// A selector of the given class that is never asked: the fake below picks its level itself.
class ClassOnlySelector final : public ILodSelector {
public:
    explicit ClassOnlySelector(uint32_t classId) : m_classId(classId) {}
    // The counts are constants because the selector is a plain member of FakeLodObject and goes
    // with it; counting down to zero must not delete it.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return this; }
    int32_t selectLod(ILodObject*) override { return 1; }
    void setCompareValue(float) override {}
    float getCompareValue() override { return 0.0f; }
    int32_t getClassId() override { return static_cast<int32_t>(m_classId); }

private:
    uint32_t m_classId;
};

// A level-of-detail part whose selector would pick the second level; it answers the first one while the
// lookups force it.
class FakeLodObject final : public BCompositeObject<ICompositeObject>, public ILodObject {
public:
    FakeLodObject(IObjectTemplate* t, uint32_t selectorType)
        : BCompositeObject<ICompositeObject>(t), m_selector(selectorType) {}
    uint32_t addRef() override { return ++m_refs; }
    // The new count is copied to a local first, since m_refs is gone once the object has deleted
    // itself.
    uint32_t release() override {
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    // ILodObject is a second base at another address than the IObject part, so each interface
    // needs its own cast; returning this unconverted would hand out the wrong subobject.
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_ILodObject) return static_cast<ILodObject*>(this);
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    void releaseSelf() override { release(); }
    ILodSelector* getLodSelector() override { return &m_selector; }
    const std::vector<IObject*>& getChildren() override { return m_levels; }
    // Plays the part of the level switch. With levels A and B it answers B when unforced and A
    // while forceLodLevelZero is up; with a single level it answers that one either way.
    IObject* getFirstChild() override {
        ++asked;
        // The switch is noted during the call because the lookup has lowered it again by the time
        // a test can look.
        forcedWhenAsked = forceLodLevelZero;
        IObject* first = levelZero();
        if (forceLodLevelZero || !first || !first->m_nextSibling) return first;
        return first->m_nextSibling;
    }
    // The qualified call goes past the override above, so tests can reach the first level without
    // raising asked or changing forcedWhenAsked.
    IObject* levelZero() { return BCompositeObject<ICompositeObject>::getFirstChild(); }

    int asked = 0;
    bool forcedWhenAsked = false;

private:
    // Private, so the object can be neither put on the stack nor deleted from outside; it ends
    // through release().
    ~FakeLodObject() override = default;
    ClassOnlySelector m_selector;
    std::vector<IObject*> m_levels;
    uint32_t m_refs = 1;
};

class LookupTest : public ::testing::Test {
protected:
    // The fake cullers have to be registered before the manager is built, because its constructor
    // makes its cullers from the registered classes.
    LookupTest() {
        registerFakeCullers();
        manager = new ObjectManager();
        objectManager = manager;
    }
    // The order matters: objects go while the global manager is still set, then the Part wrappers,
    // then the manager itself. Only after that can the pools be expected to be empty, so an object
    // leaked by any test shows up here.
    ~LookupTest() override {
        manager->removeAllObjects();
        parts.clear();
        objectManager = nullptr;
        manager->release();
        EXPECT_EQ(pool.used(), 0);
        EXPECT_EQ(transforms.used(), 0);
    }

    // The wrapper stays in parts until teardown, so the returned object may be destroyed by the
    // test without the wrapper being dropped early.
    CompositeObject* part(const std::string& name, uint32_t classId = 37999) {
        parts.push_back(std::make_unique<Part>(name, &log, classId));
        return parts.back()->object;
    }
    // A level-of-detail part with two levels, the first carrying `first` and the second `second`.
    FakeLodObject* lod(uint32_t selectorType, IBase* first, IBase* second) {
        auto* o = new FakeLodObject(&lodTemplate, selectorType);
        o->setComponent(IID_IPhysicsNode, &lodNode);
        CompositeObject* levels[] = {part("level1"), part("level2")};
        levels[0]->setComponent(IID_IGeometryComponent, first);
        levels[1]->setComponent(IID_IGeometryComponent, second);
        // The order of adding decides the levels: level1 becomes the first child and level2 its
        // m_nextSibling, which is what FakeLodObject::getFirstChild() steps between.
        for (CompositeObject* level : levels) o->addChild(level);
        return o;
    }

    // Declared before the other members so that the pools are built first and destroyed last.
    ScopedObjectPool pool;
    ScopedRelativeTransformPool transforms;
    std::vector<std::string> log;
    FakeResponsePhysicsManager responseManager{&log};
    ClassTemplate lodTemplate{"lod", CID_LodObjectTemplate};
    FakePhysicsNode lodNode;
    // The two levels differ on purpose. Only the coarse one answers the portal mesh, so a portal
    // lookup that finds something has read the wrong level.
    MeshGeometry detailed{{c_collisionMesh}};
    MeshGeometry coarse{{c_collisionMesh, c_portalMesh}};
    ObjectManager* manager;
    std::vector<std::unique_ptr<Part>> parts;
};

// An address no real object has. It tells an owner that was left alone from one that was set to
// null.
IObject* const c_unset = reinterpret_cast<IObject*>(uintptr_t{1});

TEST_F(LookupTest, AnObjectsOwnGeometryAndMeshesNameItTheirOwner) {
    CompositeObject* o = part("crate");
    MeshGeometry own{{c_collisionMesh}};
    o->setComponent(IID_IGeometryComponent, own.base());
    IObject* owner = c_unset;
    EXPECT_EQ(getGeometry(o, &owner), own.base());
    EXPECT_EQ(owner, o);
    owner = c_unset;
    EXPECT_EQ(getCollisionMesh(o, &owner), own.base());
    EXPECT_EQ(owner, o);
    owner = c_unset;
    // A lookup that finds nothing must leave the owner as the caller set it, so callers cannot
    // take a changed owner for granted.
    EXPECT_EQ(getPortalMesh(o, &owner), nullptr);
    EXPECT_EQ(owner, c_unset);
    EXPECT_EQ(getGeometry(o, nullptr), own.base()) << "the owner is optional";
    EXPECT_EQ(getGeometry(nullptr, &owner), nullptr);
    o->destroy();
}

TEST_F(LookupTest, APartsGeometryComesFromTheFirstLevelWhateverTheSelectorPicks) {
    CompositeObject* vehicle = part("vehicle");
    FakeLodObject* levels = lod(CID_DistCompareLodSelector, detailed.base(), coarse.base());
    vehicle->addChild(levels);
    IObject* owner = c_unset;
    // The vehicle has no geometry component, so the result comes from the part below it. The owner
    // is then not written, even though a geometry is returned.
    EXPECT_EQ(getGeometry(vehicle, &owner), detailed.base());
    EXPECT_EQ(owner, c_unset) << "the geometry is not the vehicle's own";
    EXPECT_TRUE(levels->forcedWhenAsked);
    EXPECT_FALSE(forceLodLevelZero) << "the switch is lowered at once";
    // This call comes after the check of forcedWhenAsked, because it overwrites that record with
    // the unforced state.
    EXPECT_EQ(levels->getFirstChild(), levels->levelZero()->m_nextSibling) << "unforced, the selector picks";
    EXPECT_EQ(getCollisionMesh(vehicle, &owner), detailed.base());
    EXPECT_EQ(getPortalMesh(vehicle, &owner), nullptr) << "the first level has no portal mesh";
    EXPECT_EQ(owner, c_unset);
}

// Each case builds vehicle, holder and level-of-detail part afresh. A holder of the vehicle-part
// class ends the search, and so does everything that follows it among its siblings; a selector of
// another type makes the part itself no match.
TEST_F(LookupTest, ALevelOfDetailPartIsSearchedBelowOtherPartsButNeverBelowAVehiclePart) {
    struct Case {
        const char* what;
        bool behindVehiclePart;
        bool templateless;
        uint32_t selectorType;
        bool found;
    };
    const Case cases[] = {
        {"below a part of its own", false, false, CID_DistCompareLodSelector, true},
        {"below a part without a template", false, true, CID_DistCompareLodSelector, true},
        {"with a selector of another type", false, false, 1234, false},
        {"below or after a vehicle part", true, false, CID_DistCompareLodSelector, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompositeObject* vehicle = part("vehicle");
        CompositeObject* holder = part(c.behindVehiclePart ? "seat" : "mount",
                                       c.behindVehiclePart ? CID_PlayerControlObjectTemplate : 37999);
        // The search reads class ids from templates, so it has to pass over a part whose
        // m_template is null and still go on below it.
        if (c.templateless) holder->m_template = nullptr;
        vehicle->addChild(holder);
        FakeLodObject* levels = lod(c.selectorType, detailed.base(), coarse.base());
        holder->addChild(levels);
        FakeLodObject* after = nullptr;
        if (c.behindVehiclePart) {
            // A level-of-detail part among the vehicle part's later siblings is out of reach too.
            after = lod(c.selectorType, detailed.base(), coarse.base());
            vehicle->addChild(after);
        }
        EXPECT_EQ(findLodChild(vehicle, CID_LodObjectTemplate, CID_DistCompareLodSelector,
                               CID_PlayerControlObjectTemplate),
                  c.found ? static_cast<ILodObject*>(levels) : nullptr);
        EXPECT_EQ(getGeometry(vehicle, nullptr), c.found ? detailed.base() : nullptr);
        EXPECT_EQ(getCollisionMesh(vehicle, nullptr), c.found ? detailed.base() : nullptr);
        if (after) {
            // A null result alone could also come from a part that was visited and turned down; a
            // count of zero shows that its levels were never requested.
            EXPECT_EQ(after->asked, 0);
        }
        vehicle->destroy();
    }
    // With nothing to start from the result is null whatever the ids are, so arbitrary numbers
    // will do.
    EXPECT_EQ(searchLodObject(nullptr, 1, 2, 3), nullptr);
    EXPECT_EQ(findLodChild(nullptr, 1, 2, 3), nullptr);
}

TEST_F(LookupTest, AnObjectWithoutPartsHasNoLevelOfDetailGeometry) {
    Object* plain = new Object(nullptr);
    EXPECT_EQ(getGeometry(plain, nullptr), nullptr);
    EXPECT_EQ(getCollisionMesh(plain, nullptr), nullptr);
    EXPECT_EQ(getLodGeometry(nullptr, CID_LodObjectTemplate, CID_DistCompareLodSelector, 0), nullptr);
    plain->destroy();
}

// All bits of the mask must be set, and extra ones do no harm: a mask of visible and hasCollision
// takes an object that also has inGrid but refuses one with visible alone. An empty mask takes any
// object, though not null.
TEST(ObjectFlagPredicatorTest, AcceptsOnlyObjectsWithEveryBitOfItsMask) {
    struct Case {
        uint32_t mask;
        uint32_t flags;
        bool accepted;
    };
    const Case cases[] = {
        {0, 0, true},
        {0, visible | hasCollision, true},
        {visible | hasCollision, visible | hasCollision | inGrid, true},
        {visible | hasCollision, visible, false},
        {visible | hasCollision, hasCollision, false},
    };
    ScopedObjectPool pool;
    Object* o = new Object(nullptr);
    for (const Case& c : cases) {
        // Written straight to the field, as the predicator just reads it and no manager
        // bookkeeping is wanted here.
        o->m_flags = c.flags;
        ObjectFlagPredicator predicator(c.mask);
        EXPECT_EQ(predicator.accept(o), c.accepted) << std::hex << c.mask << " on " << c.flags;
        EXPECT_EQ(predicator.getFlags(), c.mask);
        // Descending does not depend on the mask: children of a refused object are still visited.
        EXPECT_TRUE(predicator.descendInto(o));
    }
    EXPECT_FALSE(ObjectFlagPredicator(0).accept(nullptr));
    // The last case leaves hasCollision set, so the flags are put back before destroy() acts on
    // them.
    o->m_flags = c_newObjectFlags;
    o->destroy();
}

// A geometry-template manager over a fixed set of templates, each handing out one geometry it owns.
class FakeGeometryTemplate : public geom::IGeometryTemplate {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return nullptr; }
    uint32_t getClassId() override { return 0; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() const override { return name; }
    // The count is raised for the caller, who thereby owns one reference; with makes off the null
    // return stands for a template that exists but yields nothing.
    geom::IGeometry* createGeometry() override {
        if (!makes) return nullptr;
        ++geometry.refs;
        return &geometry;
    }
    bool makes = true;
    std::string name;
    FakeGeometry geometry;
};

class FakeGeometryTemplateManager : public geom::IGeometryTemplateManager {
public:
    // Sets and clears the global pointer with its own lifetime, so no more than one of these may
    // be alive at a time.
    FakeGeometryTemplateManager() { geom::geometryTemplateManager = this; }
    ~FakeGeometryTemplateManager() { geom::geometryTemplateManager = nullptr; }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return nullptr; }
    geom::IGeometryTemplate* getTemplate(const std::string& name) override {
        const auto found = templates.find(name);
        return found == templates.end() ? nullptr : found->second;
    }
    void addTemplate(geom::IGeometryTemplate*, const std::string&) override {}
    geom::IGeometryTemplate* createTemplate(uint32_t, const std::string&) override { return nullptr; }
    void setActiveTemplate(geom::IGeometryTemplate*) override {}
    geom::IGeometryTemplate* getActiveTemplate() override { return nullptr; }
    void deleteAll() override {}
    const std::vector<geom::IGeometryTemplate*>& getReferencedTemplates() override { return referenced; }
    const std::string& getTemplateFile(geom::IGeometryTemplate*) override { return noFile; }
    void createAllGeometries() override {}
    void releaseAllGeometries() override {}
    std::vector<geom::IGeometryTemplate*> referenced;
    std::string noFile;
    std::map<std::string, geom::IGeometryTemplate*> templates;
};

TEST(SetGeometryFromTemplateTest, AttachesANewGeometryAndKeepsOnlyTheObjectsReference) {
    ScopedObjectPool pool;
    Object* o = new Object(nullptr);
    // Runs before the fake manager exists, while the global pointer is still null.
    EXPECT_FALSE(setGeometryFromTemplate(o, "crate")) << "no geometry-template manager";
    FakeGeometryTemplateManager templates;
    FakeGeometryTemplate crate, broken;
    broken.makes = false;
    templates.templates = {{"crate", &crate}, {"broken", &broken}};
    EXPECT_FALSE(setGeometryFromTemplate(o, "barrel"));
    EXPECT_FALSE(setGeometryFromTemplate(o, "broken"));
    EXPECT_EQ(o->m_geometry, nullptr);
    EXPECT_FALSE(o->m_flags & hasGeometry);
    EXPECT_TRUE(setGeometryFromTemplate(o, "crate"));
    EXPECT_EQ(o->m_geometry, crate.geometry.base());
    EXPECT_TRUE(o->m_flags & hasGeometry);
    // The count starts at 1 and createGeometry() makes it 2. Staying at 2 with the object holding
    // a reference means the creation reference was given up; a leak would show as 3.
    EXPECT_EQ(crate.geometry.refs, 2u) << "the test's own reference and the object's";
    EXPECT_FALSE(setGeometryFromTemplate(nullptr, "crate"));
    o->destroy();
    EXPECT_EQ(crate.geometry.refs, 1u);
}

}  // namespace
}  // namespace objectlookupstest
}  // namespace worldtest
