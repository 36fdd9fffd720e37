/*
 * Drives the geometry template manager through registration, lookup, listing, replacement,
 * deletion, geometry upkeep and saving as console text, using small template classes registered
 * for the tests. Most tests create templates by class id or by a "Type:argument" name, then check
 * three things together: the answer, the active template and the count of live objects. That count
 * is how they see whether a refused or replaced template was really destroyed. Every test works on
 * its own manager, which is torn down before the leak check, so a reference held too long fails
 * the test that took it.
 */
#include "Engine/Geom/GeometryTemplateManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/Module.h"
#include "Engine/Io/File/MemStream.h"
#include "GeometryTemplateFixture.h"

namespace geomtest {
namespace geometrytemplatemanagertest {
namespace {

class GeometryTemplateManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The manager goes first because it still holds references to its registered templates and
        // kept geometries. Read before this reset, the counters would report those as leaks.
        fixture.reset();
        EXPECT_EQ(liveTemplates, 0) << "a template was not released";
        EXPECT_EQ(liveGeometries, 0) << "a geometry was not released";
    }
    GeometryTemplateManager& m() { return *fixture->manager(); }
    // Keeps the order in which the manager lists the templates, so one comparison checks both
    // which names are listed and how they are sorted.
    std::vector<std::string> referencedNames() {
        std::vector<std::string> names;
        for (IGeometryTemplate* t : m().getReferencedTemplates()) names.push_back(t->getName());
        return names;
    }

    // Held by pointer so that TearDown can destroy it while the test object still exists; a plain
    // member would live on past the leak check.
    std::unique_ptr<TemplateManagerFixture> fixture = std::make_unique<TemplateManagerFixture>();
};

TEST_F(GeometryTemplateManagerTest, ModulesDeclareTheManagerClassAndSingleton) {
    std::vector<ClassInfo> classes;
    RefPtr<BaseModule> base = RefPtr<BaseModule>::adopt(new BaseModule());
    base->getClasses(classes);
    // The table's order, with the classes not built yet left out.
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {0x72F091FDu, "kesk.orn2.geom.GeometryTemplateManager.Standard"},
        {0x08855400u, "kesk.orn2.geom.GeometryTemplate.ParticleSystemTemplate"},
        {0x12F55800u, "kesk.orn2.geom.GeometryTemplate.TreeMesh"},
        {0x53EA10FEu, "kesk.orn2.geom.Geometry.SimpleGeom"},
        {0x6B6B8FFDu, "kesk.orn2.geom.GeometryTemplate.SimpleGeom"},
        {0x838F54FDu, "kesk.orn2.geom.GeometryTemplate.StandardMesh"},
        {0x044C881Cu, "kesk.orn2.geom.StandardMeshRenderer.Standard"},
        {0x8B039BFDu, "kesk.orn2.geom.HeightMap"},
        {0x9EA71D5Eu, "kesk.orn2.geom.GeometryTemplate.SkeletonCollisionMesh"},
        {0x870CA650u, "kesk.orn2.geom.GeometryTemplate.AnimatedMesh"},
    };
    // Must be an ASSERT: the loop below indexes classes up to the expected size and would read
    // past the end of a shorter list.
    ASSERT_EQ(classes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(classes[i].classId, expected[i].first) << i;
        EXPECT_EQ(classes[i].className, expected[i].second) << i;
    }

    std::vector<SingletonInfo> singletons;
    RefPtr<Module> core = RefPtr<Module>::adopt(new Module());
    core->getSingletons(singletons);
    ASSERT_EQ(singletons.size(), 3u);
    EXPECT_EQ(singletons[0].name, "GeometryTemplateManager");
    EXPECT_EQ(singletons[0].interfaceId, 0x95AD62FCu);
    EXPECT_EQ(singletons[0].classId, 0x72F091FDu);
    // The height map is declared with the null class; the set-up switches it to the real one.
    EXPECT_EQ(singletons[1].name, "HeightMap");
    EXPECT_EQ(singletons[1].interfaceId, 0x6FB4F5FDu);
    EXPECT_EQ(singletons[1].classId, 0x5E5BEEFEu);
    EXPECT_EQ(singletons[2].name, "StandardMeshRenderer");
    EXPECT_EQ(singletons[2].interfaceId, 0x822B03FFu);
    EXPECT_EQ(singletons[2].classId, 0x044C881Cu);
    // Drops the base module's ten entries, so the count of 2 below speaks for this module alone.
    classes.clear();
    core->getClasses(classes);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].className, "kesk.orn2.geom.HeightMap.Null");
    EXPECT_EQ(classes[1].className, "kesk.orn2.geom.Terrain.Null");

    // The factory refuses an outer object, and drops an object that does not answer the asked interface.
    EXPECT_EQ(classManager->createInstance(CID_GeometryTemplateManager, IID_IGeometryTemplateManager, 1), nullptr);
    EXPECT_EQ(classManager->createInstance(CID_GeometryTemplateManager, IID_IGeometryTemplate, 0), nullptr);
    EXPECT_EQ(classManager->createInstance(MeshTemplate::classId, IID_IGeometryTemplateManager, 0), nullptr);
    // An object made before its interface was checked has to be destroyed again when the answer is
    // null, so a template left over from the refused calls would show here.
    EXPECT_EQ(liveTemplates, 0);
    // The saving test uses this interface without a null check, so it depends on this answer.
    EXPECT_NE(m().queryInterface(world::IID_IConsoleSaveable), nullptr);
}

TEST_F(GeometryTemplateManagerTest, CreatesByClassIdAndNamesCompareWithoutCase) {
    IGeometryTemplate* tank = m().createTemplate(SavedTemplate::classId, "tank");
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->getName(), "tank");
    EXPECT_EQ(m().getActiveTemplate(), tank);

    EXPECT_EQ(m().createTemplate(SavedTemplate::classId, "Tank"), nullptr);
    EXPECT_EQ(m().getActiveTemplate(), nullptr) << "a taken name leaves no template active";
    EXPECT_EQ(liveTemplates, 1) << "nothing is made for a taken name";
    // The refused second creation must leave the first entry as it was, still found under any
    // spelling of its case.
    EXPECT_EQ(m().getTemplate("TANK"), tank);

    EXPECT_EQ(m().createTemplate(0x0BADC1A5, "jeep"), nullptr);
    EXPECT_EQ(m().getActiveTemplate(), nullptr);
    // A name without ':' is only looked up, never made, so null here shows that the unknown class
    // id left no entry behind.
    EXPECT_EQ(m().getTemplate("jeep"), nullptr);
    EXPECT_EQ(m().getTemplate("nosuchname"), nullptr);
    // Outside a script no source file is recorded.
    EXPECT_EQ(m().getTemplateFile(tank), "");
    EXPECT_EQ(m().getTemplateFile(nullptr), "");
}

TEST_F(GeometryTemplateManagerTest, TypeArgumentNamesMakeTemplatesOnFirstUse) {
    // Nothing is registered yet, so the part before ':' picks the class and the rest goes to the
    // new template's set-up.
    IGeometryTemplate* mesh = m().getTemplate("Mesh:house.sm");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getName(), "Mesh:house.sm");
    EXPECT_EQ(static_cast<MeshTemplate*>(mesh)->initArgument, "house.sm");
    EXPECT_EQ(m().getActiveTemplate(), mesh);
    EXPECT_EQ(m().getTemplate("mesh:HOUSE.sm"), mesh) << "found by the whole name the second time";
    EXPECT_EQ(liveTemplates, 1);

    // The argument runs from the first ':'.
    IGeometryTemplate* nested = m().getTemplate("Mesh:a:b");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(static_cast<MeshTemplate*>(nested)->initArgument, "a:b");

    // A failed set-up or a class without it answers null but keeps the new template, registered and active.
    EXPECT_EQ(m().getTemplate("Mesh:bad"), nullptr);
    ASSERT_NE(m().getActiveTemplate(), nullptr);
    EXPECT_EQ(m().getActiveTemplate()->getName(), "Mesh:bad");
    EXPECT_EQ(m().getTemplate("Plain:x"), nullptr);
    ASSERT_NE(m().getActiveTemplate(), nullptr);
    EXPECT_EQ(m().getActiveTemplate()->getName(), "Plain:x");
    // Counts "Mesh:house.sm", "Mesh:a:b", "Mesh:bad" and "Plain:x": the two lookups that answered
    // null each added a template all the same.
    EXPECT_EQ(liveTemplates, 4);

    // Unlike a failed set-up, an unknown or empty type name makes no template at all, so the count
    // stays at 4.
    EXPECT_EQ(m().getTemplate("NoSuchType:x"), nullptr);
    EXPECT_EQ(m().getTemplate(":x"), nullptr);
    EXPECT_EQ(liveTemplates, 4);
}

TEST_F(GeometryTemplateManagerTest, ListsTheTemplatesLookedUpByNameInNameOrder) {
    m().createTemplate(PlainTemplate::classId, "c");
    m().createTemplate(PlainTemplate::classId, "B");
    m().createTemplate(PlainTemplate::classId, "a");
    // Creating a template does not mark it as referenced; only the lookups by name below do.
    EXPECT_TRUE(m().getReferencedTemplates().empty());
    m().getTemplate("C");
    m().getTemplate("a");
    m().getTemplate("a");
    // "B" was never looked up and is missing, "C" found the entry "c", and the second lookup of
    // "a" adds no second entry.
    EXPECT_EQ(referencedNames(), (std::vector<std::string>{"a", "c"}));

    // An added template keeps the flag it brings.
    RefPtr<IGeometryTemplate> added = RefPtr<IGeometryTemplate>::adopt(new PlainTemplate());
    added->m_referenced = true;
    m().addTemplate(added.get(), "b2");
    // "b2" is listed without any lookup because its flag was set before it was added, while "B" is
    // still left out.
    EXPECT_EQ(referencedNames(), (std::vector<std::string>{"a", "b2", "c"}));
}

TEST_F(GeometryTemplateManagerTest, AddTemplateHoldsOneReferencePerEntry) {
    // A null template must be ignored, not stored as an entry that holds null.
    m().addTemplate(nullptr, "none");
    EXPECT_EQ(m().getTemplate("none"), nullptr);

    // A raw pointer on purpose: the test owns the reference that comes with new, counts it in the
    // checks below and has to give it back itself.
    auto* first = new PlainTemplate();
    m().addTemplate(first, "slot");
    EXPECT_EQ(first->getName(), "slot");
    EXPECT_EQ(m().getActiveTemplate(), first);
    // Ours, the map's and the active one's.
    EXPECT_EQ(first->refCount(), 3u);
    m().addTemplate(first, "SLOT");
    EXPECT_EQ(first->refCount(), 3u) << "the same template stored again takes no second reference";

    auto* second = new PlainTemplate();
    m().addTemplate(second, "slot");
    EXPECT_EQ(m().getTemplate("slot"), second);
    // Falls from 3 to 1: the map lets go of the old entry, and the active slot moves on to the
    // second template.
    EXPECT_EQ(first->refCount(), 1u) << "the replaced template is released by the map and as the active one";
    first->release();
    // Gives up only the test's own reference. The manager still holds this template until
    // TearDown, whereas the release of the first one was its last.
    second->release();
}

TEST_F(GeometryTemplateManagerTest, DeleteAllReleasesEveryTemplateAndTheActiveOne) {
    m().createTemplate(SavedTemplate::classId, "one");
    m().createTemplate(PlainTemplate::classId, "two");
    ASSERT_EQ(liveTemplates, 2);
    m().deleteAll();
    // "two" was held twice, as an entry and as the active template, so zero is reached only if
    // both references are dropped.
    EXPECT_EQ(liveTemplates, 0);
    EXPECT_EQ(m().getActiveTemplate(), nullptr);
    EXPECT_EQ(m().getTemplate("one"), nullptr);
    EXPECT_NE(m().createTemplate(SavedTemplate::classId, "one"), nullptr) << "the name is free again";
}

TEST_F(GeometryTemplateManagerTest, KeepsAndReleasesOneGeometryPerTemplate) {
    m().createTemplate(SavedTemplate::classId, "one");
    m().createTemplate(PlainTemplate::classId, "two");
    m().createAllGeometries();
    EXPECT_EQ(liveGeometries, 2);
    m().releaseAllGeometries();
    EXPECT_EQ(liveGeometries, 0);
    // Releasing again with nothing kept must be harmless, so templates have to forget a geometry
    // once they release it.
    m().releaseAllGeometries();
    // What is still kept at the end goes with the manager.
    m().createAllGeometries();
}

TEST_F(GeometryTemplateManagerTest, SavesEveryTemplateInNameOrderAfterThreeRemLines) {
    auto* stream = new io::MemStream();
    auto* saveable = static_cast<world::IConsoleSaveable*>(m().queryInterface(world::IID_IConsoleSaveable));
    EXPECT_TRUE(saveable->saveAsScript(static_cast<io::IMemStream*>(stream)));
    EXPECT_EQ(stream->size(), 0u) << "no template, no text";

    m().createTemplate(SavedTemplate::classId, "Tree");
    m().createTemplate(PlainTemplate::classId, "particles");
    m().createTemplate(SavedTemplate::classId, "Box");
    // The first save wrote nothing, so the same stream can be used again and holds the text of
    // this save alone.
    EXPECT_TRUE(saveable->saveAsScript(static_cast<io::IMemStream*>(stream)));
    // Built from pointer and size, so the text needs no terminating zero in the stream; being a
    // copy, it does not depend on the stream either.
    const std::string text(reinterpret_cast<const char*>(stream->getData()), stream->size());
    // The templates were made as Tree, particles, Box. The order ignores case: by character code
    // "Tree" would come before "particles". A class that cannot be saved still gets its heading,
    // followed by a remark, and the save as a whole succeeds.
    EXPECT_EQ(text,
              "rem\nrem *** Box ***\nrem\nSaved.line Box\n"
              "rem\nrem *** particles ***\nrem\nrem Geometry template doesn't support saving to console!\n"
              "rem\nrem *** Tree ***\nrem\nSaved.line Tree\n");
    stream->release();
}

}  // namespace
}  // namespace geometrytemplatemanagertest
}  // namespace geomtest
