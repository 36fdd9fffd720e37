/*
 * Exercises the ObjectTemplateManager with the template classes of the base module: creating
 * templates by type name, finding them by name, id or class, and removing them from every table.
 * The manager also serves as the global factory and finder, which is how the object manager
 * obtains its camera template. Type names are resolved to class ids first, and those ids then
 * decide which kinds a template answers to. One test runs a real console script from a temporary
 * directory to see which source file a template remembers, and the last checks the module's class
 * list against the class hierarchy.
 */
#include "Engine/World/ObjectTemplateManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/IFileManager.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/World/Module.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "TemplateFixture.h"
#include "support/TempDir.h"

namespace worldtest {
namespace objecttemplatemanagertest {
namespace {

TEST_F(TemplateManagerTest, NamesIgnoreCaseAndADuplicateLeavesNoActiveTemplate) {
    IObjectTemplate* tree = create("SimpleObject", "Tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(manager->getActiveTemplate(), tree);
    EXPECT_EQ(tree->getName(), "Tree");
    // A refused duplicate gives null and also clears the active template, so commands that follow
    // a failed create do not change the earlier one by mistake.
    EXPECT_EQ(create("SimpleObject", "TREE"), nullptr);
    EXPECT_EQ(manager->getActiveTemplate(), nullptr);
    EXPECT_EQ(manager->getTemplate("tree"), tree);
    EXPECT_EQ(manager->getTemplateList().size(), 1u);

    EXPECT_EQ(create("Tank", "tank"), nullptr) << "an unknown type makes nothing";
    // An empty name does not stop a template from being made, but it can then be reached only by
    // pointer, id or list.
    EXPECT_NE(create("SimpleObject", ""), nullptr);
    EXPECT_EQ(manager->getTemplate(""), nullptr) << "the empty name is never found";
    // Both spellings must fall in one bucket; otherwise a lookup that ignores case would search
    // the wrong chain. The fixed number also pins the hash itself.
    EXPECT_EQ(ObjectTemplateManager::bucketOf("abc"), 2177u);
    EXPECT_EQ(ObjectTemplateManager::bucketOf("ABC"), 2177u);
}

TEST_F(TemplateManagerTest, IdsCountFromZeroForTheLifeOfTheManager) {
    IObjectTemplate* a = create("Bundle", "a");
    IObjectTemplate* b = create("Camera", "b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getId(), 0u);
    EXPECT_EQ(b->getId(), 1u);
    EXPECT_EQ(manager->getTemplateById(1), b);
    // Removing everything does not restart the ids. The next template gets 2 even though it takes
    // the old name "a", so an id kept from before can never mean a newer template.
    manager->removeAllTemplates();
    EXPECT_EQ(manager->getTemplateById(0), nullptr);
    EXPECT_EQ(manager->getTemplateById(1), nullptr);
    IObjectTemplate* c = create("Bundle", "a");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getId(), 2u);
    EXPECT_EQ(manager->getTemplateById(2), c);
}

// A removed template is gone from every table, the spawner list included; the active template stays as it was.
TEST_F(TemplateManagerTest, RemovalForgetsTheTemplateEverywhere) {
    IObjectTemplate* gone = create("SimpleObject", "Gone");
    IObjectTemplate* kept = create("SimpleObject", "Kept");
    objects->addToSpawnerList(gone);
    objects->addToSpawnerList(kept);
    // Made active on purpose, to show that removal leaves this pointer alone.
    manager->setActiveTemplate(gone);
    manager->removeTemplateByName("GONE");
    EXPECT_EQ(manager->getTemplate("Gone"), nullptr);
    EXPECT_EQ(manager->getTemplateById(0), nullptr);
    EXPECT_EQ(manager->getTemplateById(1), kept);
    EXPECT_EQ(manager->getTemplateList(), (std::list<IObjectTemplate*>{kept}));
    EXPECT_EQ(objects->getSpawnerList(), (TemplateList{kept}));
    EXPECT_EQ(manager->getActiveTemplate(), gone) << "the caller clears the active template";
    // The removed template must not stay active while the rest of the test goes on, so the test
    // does here what the manager leaves to its caller.
    manager->setActiveTemplate(nullptr);
    // Null and an unknown name are both ignored, without touching the template that is left.
    manager->removeTemplate(nullptr);
    manager->removeTemplateByName("nothing");
    manager->removeAllTemplates();
    EXPECT_TRUE(objects->getSpawnerList().empty());
    EXPECT_EQ(manager->getTemplate("kept"), nullptr);
    EXPECT_TRUE(manager->getTemplateList().empty());
}

TEST_F(TemplateManagerTest, TypeNamesMatchByPrefixAndTheLatestRegistrationWins) {
    manager->registerTemplateType(38036, "FireArms");
    manager->registerTemplateType(38041, "FireArmsBundle");
    struct Case {
        const char* typeName;
        uint32_t classId;
    };
    // The name asked for may be a beginning of the registered one, in any case: "firearmsb"
    // reaches FireArmsBundle and "Simple" reaches SimpleObject. "FireArms" begins two names and
    // gives 38036, the lower id; the empty name begins them all and gives 38001. "FireArmsBundleX"
    // is longer than any registered name and gives 0.
    const Case cases[] = {
        {"FireArms", 38036},  {"firearmsb", 38041}, {"FireArmsBundleX", 0}, {"Simple", 38014},
        {"", 38001},          {"Camera", 38002},    {"Nothing", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(manager->getClassIdByName(c.typeName), c.classId) << c.typeName;

    // The name already belongs to 38001 under another spelling. The new id takes it over, and the
    // old id is left without a name.
    manager->registerTemplateType(39999, "bundle");
    EXPECT_EQ(manager->getTypeName(38001), "UnknownTemplateClass");
    EXPECT_EQ(manager->getTypeName(39999), "bundle");
    // Registering the same id again replaces the spelling, so the list below shows "Bundle" under
    // 39999 and has no entry for 38001. It comes out in order of class id.
    manager->registerTemplateType(39999, "Bundle");
    TemplateClassList classes;
    manager->listTemplateClasses(classes);
    EXPECT_EQ(classes, (TemplateClassList{{38002, "Camera"},
                                          {38007, "EntryPoint"},
                                          {38013, "RotationalBundle"},
                                          {38014, "SimpleObject"},
                                          {38026, "SpawnPoint"},
                                          {38027, "FreeCamera"},
                                          {38036, "FireArms"},
                                          {38041, "FireArmsBundle"},
                                          {39999, "Bundle"}}));
}

TEST_F(TemplateManagerTest, ClassQueriesAnswerTheExactClassOnly) {
    IObjectTemplate* tree = create("SimpleObject", "tree");
    IObjectTemplate* crate = create("Bundle", "crate");
    EXPECT_EQ(manager->getTemplateOfClass("TREE", 38014), tree);
    // A Bundle does answer to 38014 when asked through queryClass(), but this lookup compares the
    // template's own class id and so refuses it.
    EXPECT_EQ(manager->getTemplateOfClass("crate", 38014), nullptr) << "a bundle is a kind of, not of, 38014";
    EXPECT_EQ(manager->castTemplate(crate, 38001), crate);
    EXPECT_EQ(manager->castTemplate(nullptr, 38001), nullptr);
    IObject* object = tree->createObject();
    ASSERT_NE(object, nullptr);
    // The answer for an object is its template, not the object, so a caller gets the template in
    // the same step as the check.
    EXPECT_EQ(manager->isObjectOfTemplateClass(object, 38014), tree);
    EXPECT_EQ(manager->isObjectOfTemplateClass(object, 38001), nullptr);
    EXPECT_EQ(manager->isObjectOfTemplateClass(nullptr, 38014), nullptr);
    object->destroy();
}

TEST_F(TemplateManagerTest, UsedAndPreCachePassesFollowTheFlags) {
    IObjectTemplate* used = create("SimpleObject", "used");
    IObjectTemplate* wanted = create("SimpleObject", "wanted");
    IObjectTemplate* plain = create("SimpleObject", "plain");
    // Three states are set up: already used and marked for precaching, marked but unused, and
    // neither. The pass has to use the second and leave the third alone.
    used->setFlags(templateHasBeenUsed | preCacheObject, 0);
    wanted->setFlags(preCacheObject, 0);
    const int32_t before = pool.used();
    manager->preCacheTemplates();
    EXPECT_TRUE(wanted->getFlags() & templateHasBeenUsed) << "one object was made and initialised";
    EXPECT_FALSE(plain->getFlags() & templateHasBeenUsed);
    // The pass only kills the object it makes; its pool element comes back once the kill list has
    // been worked off.
    objects->deleteKilledObjects();
    EXPECT_EQ(pool.used(), before) << "the precache object was killed";
    std::vector<IObjectTemplate*> found;
    manager->getUsedTemplates(found);
    // Used templates come out in the order they were created, and the precached one now counts as
    // used.
    EXPECT_EQ(found, (std::vector<IObjectTemplate*>{used, wanted}));
}

// A template remembers the script that made it; one made at the prompt or by code has none.
TEST_F(TemplateManagerTest, TemplatesRememberTheScriptThatMadeThem) {
    // A static local, so the console objects are registered once per process even if the test is
    // repeated.
    static const bool registered = consoleRegistry.registerConsoleObjects(objectConsoleObjects());
    (void)registered;
    vdtest::TempDir dir;
    const std::filesystem::path previousDir = std::filesystem::current_path();
    // The script is opened by a relative path, and that same path is what the template should
    // remember, so the working directory has to be the temporary one.
    std::filesystem::current_path(dir.path());
    io::FileManager* files = new io::FileManager();
    io::UnixFileSystem* unixFs = new io::UnixFileSystem();
    files->setFileSystem(unixFs);
    // The file manager keeps the file system from here on; this gives up the reference from
    // construction.
    unixFs->release();
    io::IFileManager* savedFiles = io::fileManager;
    io::fileManager = files;
    const int32_t savedAccess = io::mainConsole.getAccessLevel();
    io::mainConsole.setAccessLevel(c_fullAccess);

    // Three ways of creating follow: Oak from a script file, Pine from a line given to the
    // console, Elm by a direct call. Only Oak has a file to remember.
    dir.write("objects/trees.con", "ObjectTemplate.create SimpleObject Oak\n");
    std::string arguments[8];
    std::string result;
    EXPECT_TRUE(io::mainConsole.runFile("objects/trees.con", arguments, result)) << result;
    io::mainConsole.executeString("ObjectTemplate.create SimpleObject Pine\n", result);
    create("SimpleObject", "Elm");

    // The access level, file manager and working directory are put back before the first ASSERT
    // below, since a failing ASSERT leaves the test at once and would leave them changed for later
    // tests.
    io::mainConsole.setAccessLevel(savedAccess);
    io::fileManager = savedFiles;
    files->release();
    std::filesystem::current_path(previousDir);

    ASSERT_NE(manager->getTemplate("oak"), nullptr);
    EXPECT_EQ(manager->getTemplateSourceFile("OAK"), "objects/trees.con");
    EXPECT_EQ(manager->getTemplateSourceFile("pine"), "");
    EXPECT_EQ(manager->getTemplateSourceFile("elm"), "");
    EXPECT_EQ(manager->getTemplateSourceFile("nothing"), "");
    // The source is forgotten together with the template, so a later template of that name does
    // not inherit it.
    manager->removeTemplateByName("oak");
    EXPECT_EQ(manager->getTemplateSourceFile("oak"), "");
}

// A vehicle with two parts of one class: the input id picks the part, and the vehicle itself is tried first.
TEST_F(TemplateManagerTest, ChildSearchesAreDepthFirstAndMatchTheInputId) {
    IObjectTemplate* body = create("Bundle", "body");
    IObjectTemplate* seat = create("EntryPoint", "seat");
    IObject* vehicle = makePart(body);
    IObject* front = makePart(seat);
    IObject* back = makePart(seat);
    ASSERT_TRUE(vehicle && front && back);
    front->setInputId(0);
    back->setInputId(1);
    vehicle->addChild(front);
    vehicle->addChild(back);
    // Both seats have class 38007, so the class alone would stop at the front one. Its input id 0
    // does not match 1, and the search goes on to the back seat; id 2 matches neither and gives
    // null.
    EXPECT_EQ(manager->findChildOfClass(vehicle, 38007, 1), back);
    EXPECT_EQ(manager->findChildOfClass(vehicle, 38007, 0), front);
    EXPECT_EQ(manager->findChildOfClass(vehicle, 38007, 2), nullptr);
    // Gives the root an id that can be asked for, to show that the search starts with the object
    // itself and not with its children.
    vehicle->setInputId(-1);
    EXPECT_EQ(manager->findChildOfClass(vehicle, 38001, -1), vehicle);
    // All three objects answer IID_IObject, so here the input id alone decides: the vehicle has
    // -1, the front seat 0 and the back seat 1.
    EXPECT_EQ(manager->findChildWithInterface(vehicle, IID_IObject, 1), back);
    EXPECT_EQ(manager->findChildWithInterface(vehicle, 12345, 1), nullptr);
    EXPECT_EQ(manager->findChildOfClass(nullptr, 38007, 0), nullptr);
    vehicle->destroy();
}

// Runs the camera path through the real template manager. The type name "Camera" resolves to class
// 38002, the template made from it is named ObjectManagerCamera, and the object it yields is named
// Camera.
TEST_F(TemplateManagerTest, TheObjectManagerCameraComesFromTheCameraType) {
    IObject* camera = objects->getCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getName(), "Camera");
    IObjectTemplate* cameraTemplate = manager->getTemplate("ObjectManagerCamera");
    ASSERT_NE(cameraTemplate, nullptr);
    EXPECT_EQ(camera->m_template, cameraTemplate);
    EXPECT_EQ(cameraTemplate->getClassId(), 38002u);
    EXPECT_EQ(objects->getCamera(), camera);
}

TEST_F(TemplateManagerTest, TheManagerIsTheFactoryAndFinderWhileItLives) {
    EXPECT_EQ(objectTemplateFactory, manager);
    EXPECT_EQ(objectTemplateFinder, manager);
    EXPECT_EQ(manager->queryInterface(IID_IObjectTemplateManager), manager->queryInterface(IID_IBase));
    EXPECT_EQ(manager->queryInterface(IID_IObjectTemplate), nullptr);
    EXPECT_EQ(manager->getClassId(), 50031u);
    // A second manager takes over both global pointers when built and sets them to null when
    // released; it does not put the first one back.
    auto* other = new ObjectTemplateManager();
    other->release();
    EXPECT_EQ(objectTemplateFactory, nullptr);
    EXPECT_EQ(objectTemplateFinder, nullptr);
    // Restored by hand, so that the rest of the teardown finds the fixture's manager in place.
    objectTemplateFactory = manager;
    objectTemplateFinder = manager;
}

// The base module's classes: each factory refuses an outer object and interfaces its class lacks.
TEST_F(TemplateManagerTest, TheBaseModuleDeclaresEightClassesAndTheStandInsKnowTheirKinds) {
    ObjTemplBaseModule* module = new ObjTemplBaseModule();
    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    std::vector<SingletonInfo> singletons;
    module->getSingletons(singletons);
    EXPECT_TRUE(singletons.empty());
    // The class list is the test's own vector, so it stays readable after the module is released.
    module->release();
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {50031, "kesk.orn2.world.ObjectTemplateManager.Standard"},
        {38001, "kesk.orn2.world.ObjectTemplate.Bundle"},
        {38002, "kesk.orn2.world.ObjectTemplate.Camera"},
        {38007, "kesk.orn2.world.ObjectTemplate.EntryPoint"},
        {38013, "kesk.orn2.world.ObjectTemplate.RotationalBundle"},
        {38014, "kesk.orn2.world.ObjectTemplate.SimpleObject"},
        {38026, "kesk.orn2.world.ObjectTemplate.SpawnPoint"},
        {38027, "kesk.orn2.world.ObjectTemplate.FreeCamera"},
    };
    // An ASSERT, because the loop below indexes expected by the size of classes and would run past
    // its end if the module declared more.
    ASSERT_EQ(classes.size(), expected.size());
    for (size_t i = 0; i < classes.size(); ++i) {
        EXPECT_EQ(classes[i].classId, expected[i].first);
        EXPECT_EQ(classes[i].className, expected[i].second);
        // The second argument is the outer object; anything but 0 is refused, even for an
        // interface the class does have. The next line asks without an outer object, but for an
        // interface it lacks.
        EXPECT_EQ(classes[i].factory(IID_IBase, 1), nullptr) << classes[i].className;
        EXPECT_EQ(classes[i].factory(12345, 0), nullptr) << classes[i].className;
    }

    struct Kinds {
        uint32_t classId;
        std::vector<uint32_t> answers;
    };
    // Each row lists the class itself and the kinds it descends from. A Camera, 38002, is also a
    // RotationalBundle, a Bundle, a SimpleObject and the base 37999, while an EntryPoint, 38007,
    // is a SimpleObject but no Bundle.
    const Kinds kinds[] = {
        {38001, {38001, 38014, 37999}},
        {38002, {38002, 38013, 38001, 38014, 37999}},
        {38007, {38007, 38014, 37999}},
        {38013, {38013, 38001, 38014, 37999}},
        {38014, {38014, 37999}},
        {38026, {38026, 38014, 37999}},
        {38027, {38027, 38001, 38014, 37999}},
    };
    // Every class is asked about every id, so a kind answered wrongly fails as surely as one that
    // is missing. 38036 is in no row and must get null from all of them.
    const uint32_t probes[] = {37999, 38001, 38002, 38007, 38013, 38014, 38026, 38027, 38036};
    for (const Kinds& k : kinds) {
        auto* made = static_cast<IObjectTemplate*>(classManager->createInstance(k.classId, IID_IObjectTemplate, 0));
        ASSERT_NE(made, nullptr) << k.classId;
        EXPECT_EQ(made->getClassId(), k.classId);
        for (uint32_t probe : probes) {
            const bool answers = std::find(k.answers.begin(), k.answers.end(), probe) != k.answers.end();
            // A positive answer is the template's own pointer, so the test checks identity and not
            // merely that something came back.
            EXPECT_EQ(made->queryClass(probe), answers ? made : nullptr) << k.classId << " asked " << probe;
        }
        EXPECT_NE(made->queryInterface(IID_IConsoleSaveable), nullptr);
        made->release();
    }
}

}  // namespace
}  // namespace objecttemplatemanagertest
}  // namespace worldtest
