/*
 * Checks how a level-of-detail object template, built through console commands, turns into an
 * object. The fixture registers the module's classes, starts a module and puts a selector template
 * manager in the global through which selector names are found; these must stand before a test
 * makes its templates. A test then sends script lines to the active template, calls createObject
 * and compares the resulting levels, selector and input ids with the template's entries. Saving a
 * template back to a script is checked too.
 */
#include "Engine/World/Lod/LodObjectTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../SimpleObjectFakes.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/Lod/LodObject.h"
#include "Engine/World/Lod/LodSelectorTemplateCommands.h"
#include "Engine/World/Lod/LodSelectorTemplateManager.h"
#include "Engine/World/Lod/LodSelectors.h"
#include "Engine/World/ObjTemplLodModule.h"
#include "support/LogCapture.h"
#include "support/RestoreGlobal.h"

namespace worldtest::lod {
namespace lodobjecttemplatetest {
namespace {

// The module's classes in the test's class registry, once for the process.
void registerLodClasses() {
    // The fixture's constructor calls this for each test, so the flag keeps a second test of the
    // same process from registering the module again.
    static bool done = false;
    if (done) return;
    done = true;
    auto* module = new ObjTemplLodModule();
    classManager->registerModule(module);
    module->release();
}

// Level-of-detail templates made through "ObjectTemplate.create", with levels of simple-object templates whose
// objects carry the counting physics fakes.
class LodObjectTemplateTest : public SimpleObjectFixture {
protected:
    LodObjectTemplateTest() {
        registerLodClasses();
        module->init();
        // The reference got here is the one the destructor gives back; the global is a plain
        // pointer to the same manager.
        selectorManager = static_cast<ILodSelectorTemplateManager*>(LodSelectorTemplateManager::create(50404, 0));
        lodSelectorTemplateManager = selectorManager;
    }
    ~LodObjectTemplateTest() override {
        // Cleared before the release, so that the global does not point to a manager whose
        // reference is gone. The holder member puts the earlier value back after this body has
        // run.
        lodSelectorTemplateManager = nullptr;
        selectorManager->release();
        module->shutdown();
        module->release();
    }

    LodObjectTemplate* lodTemplate(const char* name, const std::vector<std::string>& lines) {
        auto* t = dynamic_cast<LodObjectTemplate*>(create("LodObject", name));
        if (!t) return nullptr;
        // Commands such as ObjectTemplate.addTemplate name no template to change and act on the
        // active one, so this has to come before the lines run.
        manager->setActiveTemplate(t);
        runAll(lines);
        return t;
    }

    ScopedPhysicsFakes physics;
    ScopedPool<IMemoryPool*> selectors{lodSelectorPool, c_lodSelectorElementSize, 16};
    vdtest::RestoreGlobal<ILodSelectorTemplateManager*> holder{lodSelectorTemplateManager};
    ObjTemplLodModule* module = new ObjTemplLodModule();
    ILodSelectorTemplateManager* selectorManager = nullptr;
};

TEST_F(LodObjectTemplateTest, TheObjectsLevelsAreTheTemplatesEntriesInOrder) {
    simple("crate_high");
    simple("crate_low");
    LodObjectTemplate* t = lodTemplate("crate", {"ObjectTemplate.addTemplate crate_high",
                                                 "ObjectTemplate.addTemplate crate_low",
                                                 "ObjectTemplate.lodSelector near"});
    ASSERT_NE(t, nullptr);
    t->setChildInputId(3, 1);
    EXPECT_EQ(run("ObjectTemplate.lodSelector"), "near");
    EXPECT_EQ(t->getChildInputId(0), -1);
    EXPECT_EQ(t->getChildInputId(1), 3);
    // The selector template is made after the object template has already named it: the name is
    // looked up when the object is created, not when the lodSelector command runs.
    EXPECT_EQ(run("LodSelectorTemplate.create DistanceSelector near"), "near");
    EXPECT_EQ(run("LodSelectorTemplate.addLodDistance 20"), "");

    IObject* object = t->createObject();
    ASSERT_NE(object, nullptr);
    auto* lod = static_cast<LodObject*>(object);
    EXPECT_EQ(lod->getClassId(), 38054u);
    ASSERT_EQ(lod->getChildren().size(), 2u);
    const std::vector<std::string> names = {lod->getChildren()[0]->m_template->getName(),
                                            lod->getChildren()[1]->m_template->getName()};
    EXPECT_EQ(names, (std::vector<std::string>{"crate_high", "crate_low"}));
    EXPECT_EQ(lod->getChildren()[1]->getTemplateChildIndex(), 1);
    ASSERT_NE(lod->getLodSelector(), nullptr) << "the selector its template names";
    EXPECT_EQ(lod->getLodSelector()->getClassId(), 38057);
    EXPECT_EQ(object->queryInterface(IID_ILodObject), static_cast<IBase*>(static_cast<ILodObject*>(lod)));
    EXPECT_EQ(object->queryInterface(IID_IObject), static_cast<IBase*>(object));

    // Entry 0 has no id of its own (-1), so its level takes the object's 5; entry 1 was given 3
    // and keeps it.
    lod->setInputId(5);
    EXPECT_EQ(lod->getChildren()[0]->getInputId(), 5);
    EXPECT_EQ(lod->getChildren()[1]->getInputId(), 3);

    // A level finds no bundle entry on its parent's template.
    EXPECT_EQ(t->queryInterface(IID_IBundleTemplate), nullptr);
    EXPECT_NE(t->queryInterface(IID_ILodObjectTemplate), nullptr);
    // Asked by class id, the template answers for its own 38055 and for the bundle template's;
    // 38061 belongs to a selector template.
    EXPECT_EQ(t->queryClass(38055), t);
    EXPECT_EQ(t->queryClass(CID_BundleTemplate), t);
    EXPECT_EQ(t->queryClass(38061), nullptr);
    destroy(object);
}

TEST_F(LodObjectTemplateTest, WithoutAKnownSelectorTheObjectShowsLevelZero) {
    simple("only");
    LodObjectTemplate* unnamed = lodTemplate("unnamed", {"ObjectTemplate.addTemplate only"});
    LodObjectTemplate* unknown = lodTemplate("unknown", {"ObjectTemplate.addTemplate only",
                                                         "ObjectTemplate.lodSelector nosuchselector"});
    for (LodObjectTemplate* t : {unnamed, unknown}) {
        // A fresh capture for each round, so a message from one template could not be charged to
        // the other.
        vdtest::LogCapture log;
        IObject* object = t->createObject();
        auto* lod = static_cast<LodObject*>(object);
        EXPECT_EQ(lod->getLodSelector(), nullptr) << t->getName();
        EXPECT_EQ(object->getFirstChild(), lod->getChildren().at(0)) << t->getName();
        EXPECT_TRUE(log.empty()) << "nothing is reported";
        destroy(object);
    }
}

TEST_F(LodObjectTemplateTest, TheSelectorNameIsWrittenLastAndOnlyLodTemplatesHaveIt) {
    simple("part");
    LodObjectTemplate* named = lodTemplate("tree", {"ObjectTemplate.addTemplate part", "ObjectTemplate.lodSelector far"});
    LodObjectTemplate* unnamed = lodTemplate("bush", {});
    RecordingStream out;
    ASSERT_TRUE(named->saveAsScript(&out));
    ASSERT_FALSE(out.writes.empty());
    EXPECT_EQ(out.writes.back(), "ObjectTemplate.lodSelector far\n");
    // rfind with start position 0 finds a match at the very beginning or none, so 0 means the text
    // starts with these words.
    EXPECT_EQ(out.writes.front().rfind("ObjectTemplate.create LodObject tree\n", 0), 0u) << out.writes.front();
    RecordingStream plain;
    ASSERT_TRUE(unnamed->saveAsScript(&plain));
    EXPECT_EQ(plain.writes.back(), "ObjectTemplate.lodSelector \n") << "written also without a name";

    simple("rock");
    EXPECT_EQ(run("ObjectTemplate.lodSelector far"), "Unknown object or method!") << "a simple template";
}

}  // namespace
}  // namespace lodobjecttemplatetest
}  // namespace worldtest::lod
