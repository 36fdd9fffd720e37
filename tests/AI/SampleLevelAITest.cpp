// The AI sample level hosted in this process, with an AI template for its crates made in code (scripts cannot
// name AI templates yet): the crates get AI objects, and the AI's line and view queries answer the level's real
// terrain and crates as they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AIConsole.h"
#include "AI/AIObject.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/IAISettings.h"
#include "AI/AITemplate.h"
#include "AI/AITemplateManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/VDEnvironment.h"
#include "Engine/Rend/Frustum.h"
#include "Engine/World/IObjectManager.h"
#include "Engine/World/SimpleObjectGame.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/Setup.h"
#include "support/NetTestClient.h"
#include "support/NeutralSimpleObjectGame.h"
#include "support/ServerProcess.h"

namespace samplelevelaitest {
namespace {

using kesk::orn2::Frustum;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using namespace kesk::vd::ai;

class Checks {
public:
    void expect(bool holds, const std::string& what) {
        if (!holds) m_failures << what << "\n";
    }
    bool passed() const { return m_failures.str().empty(); }
    std::string failures() const { return m_failures.str(); }

private:
    std::ostringstream m_failures;
};

// Tells the world's simple objects whether the hosted level is an AI level, for a game server that does not
// answer them itself yet; a game that sets its own answer in its place is asked instead.
class LevelKind final : public testsupport::NeutralSimpleObjectGame {
public:
    explicit LevelKind(kesk::vd::Setup& setup) : m_setup(setup) {}
    bool isAiLevel() override { return m_setup.getGameServer() && m_setup.getGameServer()->isAiLevel(); }

private:
    kesk::vd::Setup& m_setup;
};

// A level view from the eye along the direction (x, z) on the ground plane.
Frustum levelView(const Vec3& eye, float dx, float dz) {
    const Vec3 forward(dx, 0.0f, dz);
    const Vec3 right(dz, 0.0f, -dx);
    Mat4 m = Mat4::fromRows(right, Vec3(0, 1, 0), forward);
    m.setRow(3, eye);
    Frustum view;
    view.setPerspective(1.2f, 1.0f, 0.5f, 200.0f);
    view.setTransform(m);
    return view;
}

std::vector<AIObject*> aiObjectsOf(const std::string& templateName, Checks& check) {
    std::vector<AIObject*> found;
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects()) {
        if (!object->m_template || object->m_template->getName() != templateName) continue;
        AIObject* ai = aiObjectOf(object);
        check.expect(ai != nullptr, "a " + templateName + " without an AI object");
        if (ai) found.push_back(ai);
    }
    return found;
}

// The checks on the hosted level; false with the failures on the error stream.
bool checkLevel(kesk::vd::GameServer& game) {
    Checks check;
    // The level places its two crates at 480/20/500 and 520/20/500, where its hills rise above them, and a rock
    // that names no AI template.
    const std::vector<AIObject*> levelCrates = aiObjectsOf("crate", check);
    check.expect(levelCrates.size() == 2, "level crates with AI objects: " + std::to_string(levelCrates.size()));
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects())
        if (object->m_template && object->m_template->getName() == "rock")
            check.expect(aiObjectOf(object) == nullptr, "the rock names no AI template, yet has an AI object");

    // A third crate of the level's kind set down on the hill, just above its highest point under the crate.
    VDEnvironment& env = *vdEnvironment;
    float top = -1e9f;
    for (float x = 490; x <= 510; x += 0.5f)
        for (float z = 514; z <= 526; z += 0.5f) top = std::max(top, env.getHeight(x, z));
    const float y = top + 1.0f;
    check.expect(game.spawnObjectAt("crate", Vec3(500, y, 520), Vec3()), "the third crate was not made");
    kesk::orn2::world::objectManager->updateCullers();
    const std::vector<AIObject*> allCrates = aiObjectsOf("crate", check);
    AIObject* placed = nullptr;
    for (AIObject* crate : allCrates)
        if (crate->getPosition().z > 510.0f) placed = crate;
    check.expect(placed != nullptr, "the third crate has no AI object");

    struct Line {
        const char* name;
        Vec3 from, to;
        bool excludePlaced;
        bool reduced;
        bool blocked;
    };
    const Line lines[] = {
        {"through the placed crate", Vec3(490, y, 520), Vec3(510, y, 520), false, false, true},
        {"through the placed crate, reduced", Vec3(490, y, 520), Vec3(510, y, 520), false, true, true},
        {"through the placed crate, excluded", Vec3(490, y, 520), Vec3(510, y, 520), true, false, false},
        {"through the placed crate, excluded, reduced", Vec3(490, y, 520), Vec3(510, y, 520), true, true, false},
        {"over the placed crate", Vec3(490, y + 3.0f, 520), Vec3(510, y + 3.0f, 520), false, false, false},
        {"beside the placed crate", Vec3(490, y, 526), Vec3(510, y, 526), false, false, false},
        {"through a level crate in the hill", Vec3(470, 20, 500), Vec3(490, 20, 500), false, false, true},
        {"down into the hill", Vec3(500, y + 30.0f, 440), Vec3(500, env.getHeight(500, 400) - 30.0f, 400), false, false, true},
        {"high over the level", Vec3(100, 300, 100), Vec3(900, 300, 900), false, false, false},
    };
    for (const Line& line : lines) {
        std::vector<AIObject*> exclude;
        if (line.excludePlaced) exclude.push_back(placed);
        const bool blocked = env.isLineBlocked(line.from, line.to, exclude, line.reduced, 1.0f, 0);
        check.expect(blocked == line.blocked, std::string("line ") + line.name + (blocked ? " blocked" : " clear"));
    }

    struct View {
        const char* name;
        Frustum frustum;
        size_t levelCrates;
    };
    const View views[] = {
        {"towards both level crates", levelView(Vec3(500, 22, 440), 0, 1), 2},
        {"away from them", levelView(Vec3(500, 22, 440), 0, -1), 0},
        {"along their row from the west", levelView(Vec3(460, 20, 500), 1, 0), 2},
        {"from between them, west", levelView(Vec3(500, 20, 500), -1, 0), 1},
        {"from between them, east", levelView(Vec3(500, 20, 500), 1, 0), 1},
    };
    for (const View& view : views) {
        std::vector<AIObject*> seen;
        env.getObjectsInFrustum(seen, view.frustum, nullptr);
        size_t seenCrates = 0;
        for (AIObject* object : seen) seenCrates += std::count(levelCrates.begin(), levelCrates.end(), object);
        check.expect(seenCrates == view.levelCrates,
                     std::string("view ") + view.name + ": " + std::to_string(seenCrates) + " level crates");
    }

    // The level's AI script gives its soldiers' interpreter the trigger entries at every level of detail.
    const int32_t soldiers = aiSettings ? aiSettings->getVehicleType("Soldier") : -1;
    check.expect(soldiers == 0, "the soldiers' vehicle type: " + std::to_string(soldiers));
    auto* interpreter = soldiers >= 0 ? dynamic_cast<BAPInterpreter*>(aiSettings->getInterpreter(uint32_t(soldiers)))
                                      : nullptr;
    check.expect(interpreter != nullptr, "no interpreter of entries for the soldiers");
    for (uint32_t level = 0; interpreter && aiConsole && level < BAPInterpreter::c_levelCount; ++level) {
        check.expect(interpreter->getEntry(BAPSTTrigger, level) == aiConsole->findEntry("BAPSTTrigger"),
                     "no trigger entry at level " + std::to_string(level));
        check.expect(interpreter->getEntry(BAPSTTriggerContinously, level) ==
                         aiConsole->findEntry("BAPSTTriggerContinously"),
                     "no continuous trigger entry at level " + std::to_string(level));
        check.expect(interpreter->getLevelMask(level) == ((1u << BAPSTTrigger) | (1u << BAPSTTriggerContinously)),
                     "other kinds enabled at level " + std::to_string(level));
    }

    if (!check.passed()) std::cerr << check.failures();
    return check.passed();
}

// Runs in a process of its own: the set-up takes the process's globals for itself. Ends the process, 0 when every
// check held.
[[noreturn]] void hostAndCheck() {
    int code = 2;
    {
        vdtest::Installation install;
        install.write("mods/vd2740/settings/maplist.con",
                      "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
        const std::string settings = "mods/vd2740/settings/serversettings.con";
        install.write(settings, install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                    std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(install.root());
        auto setup = std::make_unique<kesk::vd::Setup>();
        LevelKind levelKind(*setup);
        if (!kesk::orn2::world::simpleObjectGame) kesk::orn2::world::simpleObjectGame = &levelKind;
        if (!setup->applyCommandLineOptions("+dedicated 1") || !setup->init() || !aiTemplateManager) {
            std::cerr << "the set-up did not start with the AI's template manager\n";
        } else {
            // The AI template the level's crates name, as the AI's template commands will make it.
            aiTemplateManager->create("crate");
            aiTemplateManager->findTemplate("crate")->addPlugIn(std::make_shared<AITemplatePhysical>());
            if (!setup->startGame() || !setup->getGameServer() || !kesk::orn2::world::objectManager ||
                !vdEnvironment)
                std::cerr << "the level did not load with the AI\n";
            else
                code = checkLevel(*setup->getGameServer()) ? 0 : 1;
        }
        setup.reset();
        if (kesk::orn2::world::simpleObjectGame == &levelKind) kesk::orn2::world::simpleObjectGame = nullptr;
        std::filesystem::current_path(before);
    }
    if (code == 0) std::cerr << "the sample level answered as it stands\n";
    // What the set-up leaves in the process's globals is the process's end's to take.
    std::_Exit(code);
}

TEST(SampleLevelAITest, TheAIsQueriesAnswerTheLevelsTerrainAndCratesAsTheyStand) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostAndCheck(), ::testing::ExitedWithCode(0), "the sample level answered as it stands");
}

}  // namespace
}  // namespace samplelevelaitest
