/*
 * Tests a module that supplies object template classes and console constants. Its class records
 * are compared, position by position, with the table from gameClassRows, and their factories are
 * called directly, with refused requests measured against the heap. Other tests go through the
 * fixture's template manager and console, where a type name leads to a class id and from there to
 * a template that can be saved as a script line. The constants are read back from both consoles,
 * which other modules in the process share.
 */
#include "Engine/World/ObjTemplVDModule.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleQueries.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/Module.h"
#include "GameTemplateFixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature and GCC defines __SANITIZE_ADDRESS__. The inner test is
// nested because a preprocessor without __has_feature could not parse it on the same line. Both
// definitions are identical, so meeting both conditions is no redefinition error.
#define VD_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VD_TEST_ASAN 1
#endif
#ifdef VD_TEST_ASAN
// The sanitizer runtime's own count; its header does not come with every compiler.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace worldtest {
namespace objtemplvdmoduletest {
namespace {

constexpr const char* c_notActive = "Unknown object or method!";

// Bytes currently allocated. The address sanitizer replaces malloc, so glibc's mallinfo2 would not
// see the test's allocations there and the runtime's own counter is asked instead.
size_t heapInUse() {
#ifdef VD_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

TEST(GameTemplateModuleTest, AnswersItsOwnInterfacesAndCountsReferences) {
    auto* module = new ObjTemplVDModule();
    // The three known ids must give the same pointer, so callers may compare interfaces of this
    // module by address.
    IBase* self = module->queryInterface(IID_IBase);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(module->queryInterface(IID_IClassServer), self);
    EXPECT_EQ(module->queryInterface(IID_IModule), self);
    for (uint32_t other : {40004u, 50020u, 0u}) EXPECT_EQ(module->queryInterface(other), nullptr) << other;
    std::vector<SingletonInfo> singletons;
    module->getSingletons(singletons);
    EXPECT_TRUE(singletons.empty());
    // A new module starts with one reference and the successful queries above added none, hence 2
    // here and 0 after two releases.
    EXPECT_EQ(module->addRef(), 2u);
    EXPECT_EQ(module->release(), 1u);
    EXPECT_EQ(module->release(), 0u);
}

// Each factory makes a template of its class only for argument 0 and an interface the template answers; the
// class ids it answers are what the command families test for.
TEST_F(GameTemplatesTest, TheClassRecordsComeInTableOrderAndMakeTheirKinds) {
    auto* module = new ObjTemplVDModule();
    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    // The records are used after the module is released, so neither they nor their factories may
    // depend on it staying alive.
    module->release();
    const std::vector<GameClassRow>& rows = gameClassRows();
    ASSERT_EQ(classes.size(), rows.size());

    // The probes gather the kinds of all rows, so a template is also asked for kinds that belong
    // to other classes and must answer null to those. Duplicates in the list just repeat a
    // question.
    std::vector<uint32_t> probes = {12345};
    for (const GameClassRow& row : rows) probes.insert(probes.end(), row.kinds.begin(), row.kinds.end());
    for (size_t i = 0; i < rows.size(); ++i) {
        const GameClassRow& row = rows[i];
        SCOPED_TRACE(row.registryName);
        EXPECT_EQ(classes[i].classId, row.classId);
        EXPECT_EQ(classes[i].className, std::string("kesk.orn2.world.ObjectTemplate.") + row.registryName);
        // The two refusals are tested apart: first a good interface with a wrong argument, then a
        // good argument with a wrong interface.
        EXPECT_EQ(classes[i].factory(IID_IObjectTemplate, 5), nullptr);
        EXPECT_EQ(classes[i].factory(IID_IModule, 0), nullptr);

        auto* made = static_cast<IObjectTemplate*>(classes[i].factory(IID_IObjectTemplate, 0));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getClassId(), row.classId);
        for (uint32_t probe : probes) {
            const bool answers = std::find(row.kinds.begin(), row.kinds.end(), probe) != row.kinds.end();
            EXPECT_EQ(made->queryClass(probe), answers ? made : nullptr) << "asked " << probe;
        }
        EXPECT_NE(made->queryInterface(IID_IConsoleSaveable), nullptr);
        EXPECT_EQ(made->release(), 0u);
    }
}

// A factory asked for an interface its template lacks gives the template back at once.
TEST_F(GameTemplatesTest, ARefusedInterfaceLeavesNoTemplateBehind) {
    auto* module = new ObjTemplVDModule();
    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    module->release();
    // One unmeasured call of each kind comes first, so that memory allocated once on first use is
    // already part of the starting figure.
    for (const ClassInfo& info : classes) {
        info.factory(IID_IModule, 0);
        info.factory(IID_IBase, 5);
    }
    // The figures are signed because the heap may also shrink between the readings; an unsigned
    // difference would then wrap to a huge number and fail the test.
    const auto before = static_cast<int64_t>(heapInUse());
    for (int round = 0; round < 200; ++round)
        for (const ClassInfo& info : classes) EXPECT_EQ(info.factory(IID_IModule, 0), nullptr);
    // The margin of 16384 bytes absorbs small unrelated allocations. Over 200 rounds, a single
    // class that loses 82 bytes a time already adds up to 16400 and fails.
    EXPECT_LT(static_cast<int64_t>(heapInUse()) - before, 16 * 1024) << "refused templates stayed alive";
}

TEST_F(GameTemplatesTest, EveryTypeNameCreatesItsClass) {
    for (const GameClassRow& row : gameClassRows()) {
        // The prefix gives each type name a template name of its own, since creating a template
        // under a name already taken is refused.
        IObjectTemplate* made = create(row.typeName, (std::string("t_") + row.typeName).c_str());
        ASSERT_NE(made, nullptr) << row.typeName;
        EXPECT_EQ(made->getClassId(), row.classId) << row.typeName;
    }
    // The shortest name that begins the word wins, so "Kit" is no kit part; the registry name is no type name.
    struct Case {
        const char* typeName;
        uint32_t classId;
    };
    // "Flag" fits both Flag and FlagBase and the shorter one wins, while "KitP" is too long for
    // Kit and reaches KitPart. "TimerObjective" is completed to TimerObjectiveTemplate. With the
    // extra X the word runs past the type name, so nothing matches and the answer is 0.
    for (const Case& c : {Case{"Kit", 38038}, Case{"kit", 38038}, Case{"KitP", 38051}, Case{"Flag", 38042},
                          Case{"FireArms", 38036}, Case{"TimerObjective", 38075},
                          Case{"TimerCompositeObjective", 0}, Case{"DestroyTargetObjectiveTemplateX", 0}})
        EXPECT_EQ(manager->getClassIdByName(c.typeName), c.classId) << c.typeName;

    auto* byName = static_cast<IObjectTemplate*>(
        classManager->createInstanceByName("kesk.orn2.world.ObjectTemplate.VDSoldier", IID_IBase, 0));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->getClassId(), 38035u);
    byName->release();
}

// A timer objective is saved under its type name, not its registry name, so the saved line creates it again.
TEST_F(GameTemplatesTest, ATimerObjectiveSavesItsTypeName) {
    EXPECT_EQ(run("ObjectTemplate.create TimerObjectiveTemplate t1"), "t1");
    IObjectTemplate* timer = manager->getTemplate("t1");
    ASSERT_NE(timer, nullptr);
    RecordingStream saved;
    EXPECT_TRUE(timer->saveAsScript(&saved));
    // The whole command, newline included, must arrive as one write; splitting it into several
    // writes would fail even if the text were the same.
    EXPECT_EQ(saved.writes, (std::vector<std::string>{"ObjectTemplate.create TimerObjectiveTemplate t1\n"}));
}

TEST_F(GameTemplatesTest, ListTemplateClassesShowsBothModulesInClassIdOrder) {
    // The first seven names come from the other module. The ids checked in the test of type names
    // rise through the rest: VDSoldier 38035, FireArms 38036, Kit 38038, Flag 38042, KitPart
    // 38051, TimerObjectiveTemplate 38075.
    EXPECT_EQ(run("ObjectTemplate.listTemplateClasses"),
              "Bundle\nCamera\nEntryPoint\nRotationalBundle\nSimpleObject\nSpawnPoint\nFreeCamera\n"
              "Item\nVDSoldier\nFireArms\nProjectile\nKit\nHandFireArms\nFireArmsBundle\nFlag\nAnimatedBundle\n"
              "ObjectSpawner\nFlagBase\nKitPart\nSupplyDepot\nControlPoint\nObstacle\nAreaObject\n"
              "DestroyTargetObjectiveTemplate\nANDCompositeObjectiveTemplate\nTimerObjectiveTemplate\n"
              "ActiveKitPart\nPlayerControlObject\nSeatObject\nSonarObject\n");
}

// The constants reach both consoles; one that a later module defines again keeps this module's value.
TEST_F(GameTemplatesTest, InitDefinesTheConstantsAndKeepsThemAgainstLaterDefinitions) {
    // The physics and vehicle modules' grip and engine constants and the io layer's input ids share the console in
    // this process.
    const std::string listed = io::mainConsole.listConstants("c_");
    // These prefixes are subtracted from the full listing, one line per constant, which leaves
    // this module's 46. Constants that other code adds under a new c_ prefix would raise the
    // figure until that prefix is subtracted here too.
    const std::string others = io::mainConsole.listConstants("c_PGF") + io::mainConsole.listConstants("c_ET") +
                               io::mainConsole.listConstants("c_PI");
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n') - std::count(others.begin(), others.end(), '\n'), 46)
        << listed;

    // The two values are swapped on purpose: if a later definition won, the lookups below would
    // read 0 for c_True and 1 for c_False.
    defineConsoleConstant("c_True", 0u);
    defineConsoleConstant("c_False", 1u);
    struct Case {
        const char* name;
        const char* value;
    };
    for (const Case& c : {Case{"c_True", "1"}, Case{"c_False", "0"}, Case{"c_VdSoldierLying", "2"},
                          Case{"c_SstKilled", "21"}, Case{"c_SstOpenParachute", "16"},
                          Case{"c_AsmIsLying", "64"}, Case{"c_AsmPlayOnce", "0"}, Case{"c_SeatIsOutside", "8"},
                          Case{"c_SeatShowStandingSoldier", "16"}, Case{"c_CGProjectiles", "8"}}) {
        std::string value;
        EXPECT_TRUE(io::mainConsole.lookupConstant(c.name, value)) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        // The string still holds the main console's value at this point, so the returned bool is
        // what shows that the second console knows the name.
        EXPECT_TRUE(io::remoteConsole.lookupConstant(c.name, value)) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    std::string none;
    EXPECT_FALSE(io::mainConsole.lookupConstant("c_AsmIsJumping", none)) << "the jumping flag has no constant";
}

}  // namespace
}  // namespace objtemplvdmoduletest
}  // namespace worldtest
