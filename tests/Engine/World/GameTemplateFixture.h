/*
 * Lists the classes the game template module is expected to offer and gives tests a fixture that
 * sets that module up. The table is plain data a test can walk and compare with what the managers
 * and templates answer. The fixture registers the module and its console objects once per process,
 * then runs the init of a fresh module for each test. Console lines go through run at full access,
 * and the destructor puts the earlier access level back.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/Module.h"
#include "Engine/World/ObjTemplVDModule.h"
#include "TemplateFixture.h"

namespace worldtest {

// The game template module's classes in class-table order: class id, registry name ending, type name and every
// class id its templates answer.
struct GameClassRow {
    uint32_t classId;
    const char* registryName;
    // Not always equal to registryName: the row for TimerCompositeObjective has the type name
    // TimerObjectiveTemplate.
    const char* typeName;
    std::vector<uint32_t> kinds;
};

// The common tail of the rows built with kindsWith. The rows that write their ids out in full,
// such as FlagBase and the objectives, do so because they leave out 38001.
inline const std::vector<uint32_t> c_bundleKinds = {38001, 38014, 37999};

// Takes own by value so that it can grow in place. The class's own ids stay in front: {38038,
// 38034} becomes {38038, 38034, 38001, 38014, 37999}. Duplicates are not removed.
inline std::vector<uint32_t> kindsWith(std::vector<uint32_t> own, const std::vector<uint32_t>& more) {
    own.insert(own.end(), more.begin(), more.end());
    return own;
}

inline const std::vector<GameClassRow>& gameClassRows() {
    // Built on the first call and shared afterwards, so the returned reference stays good from one
    // test to the next.
    static const std::vector<GameClassRow> rows = {
        {38034, "Item", "Item", kindsWith({38034}, c_bundleKinds)},
        {38038, "Kit", "Kit", kindsWith({38038, 38034}, c_bundleKinds)},
        {38044, "AnimatedBundle", "AnimatedBundle", kindsWith({38044}, c_bundleKinds)},
        {38035, "VDSoldier", "VDSoldier", kindsWith({38035}, c_bundleKinds)},
        {38036, "FireArms", "FireArms", kindsWith({38036, 38044}, c_bundleKinds)},
        {38039, "HandFireArms", "HandFireArms", kindsWith({38039, 38036, 38044}, c_bundleKinds)},
        {38037, "Projectile", "Projectile", kindsWith({38037}, c_bundleKinds)},
        {38041, "FireArmsBundle", "FireArmsBundle", kindsWith({38041}, c_bundleKinds)},
        {38042, "Flag", "Flag", kindsWith({38042, 38034}, c_bundleKinds)},
        {38050, "FlagBase", "FlagBase", {38050, 38014, 37999}},
        {38049, "ObjectSpawner", "ObjectSpawner", {38049, 38014, 37999}},
        {50370, "PlayerControlObject", "PlayerControlObject", kindsWith({50370}, c_bundleKinds)},
        {50374, "SeatObject", "SeatObject", kindsWith({50374}, c_bundleKinds)},
        {38051, "KitPart", "KitPart", kindsWith({38051}, c_bundleKinds)},
        {38076, "ActiveKitPart", "ActiveKitPart", kindsWith({38076, 38051}, c_bundleKinds)},
        {38052, "SupplyDepot", "SupplyDepot", {38052, 38014, 37999}},
        {38053, "ControlPoint", "ControlPoint", kindsWith({38053, 38044}, c_bundleKinds)},
        {50377, "SonarObject", "SonarObject", kindsWith({50377}, c_bundleKinds)},
        {38063, "Obstacle", "Obstacle", kindsWith({38063}, c_bundleKinds)},
        {38067, "AreaObject", "AreaObject", kindsWith({38067}, c_bundleKinds)},
        {38070, "DestroyTargetObjective", "DestroyTargetObjectiveTemplate", {38070, 38069, 38014, 37999}},
        {38072, "ANDCompositeObjective", "ANDCompositeObjectiveTemplate", {38072, 38069, 38014, 37999}},
        {38075, "TimerCompositeObjective", "TimerObjectiveTemplate", {38075, 38069, 38014, 37999}},
    };
    return rows;
}

// The game module's classes beside the base module's, its init run on each test's managers.
class GameTemplatesTest : public TemplateManagerTest {
protected:
    GameTemplatesTest() {
        // The static's initializer runs for the first test of the process only, so later fixtures
        // do not register the module and its console objects again.
        static const bool once = [] {
            auto* module = new ObjTemplVDModule();
            classManager->registerModule(module);
            module->release();
            return consoleRegistry.registerConsoleObjects(objectConsoleObjects());
        }();
        (void)once;
        // A second module, separate from the registered one, so that init and shutdown run for
        // this test and the reference can be dropped at once.
        ObjTemplVDModule* module = new ObjTemplVDModule();
        // EXPECT rather than ASSERT, because the ASSERT macros return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(module->init());
        EXPECT_TRUE(module->shutdown());
        module->release();
        // Read before the level is raised; the destructor hands this value back so that full
        // access does not leak into the next test.
        m_savedAccess = io::mainConsole.getAccessLevel();
        io::mainConsole.setAccessLevel(c_fullAccess);
    }
    ~GameTemplatesTest() override { io::mainConsole.setAccessLevel(m_savedAccess); }

    std::string run(const std::string& line) {
        std::string result;
        // The newline ends the command line. The caller sees only the text the console puts in
        // result.
        io::mainConsole.executeString(line + "\n", result);
        return result;
    }

    int32_t m_savedAccess = 0;
};

}  // namespace worldtest
