#pragma once
// Hosts the AI sample level in this process, as its scripts make it, and runs checks on it. The set-up takes the
// process's globals for itself, so this runs in a process of its own (a death test) and ends it: 0 when every check
// held, with the line below on the error stream.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "AI/AITemplateManager.h"
#include "AI/VDEnvironment.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/Setup.h"
#include "support/NetTestClient.h"
#include "support/NeutralSimpleObjectGame.h"
#include "support/ServerProcess.h"

namespace hostedaisamplelevel {

inline constexpr const char* c_answered = "the sample level answered as it stands";
// The loopback port the hosted game listens on, for a check's clients.
inline uint16_t gamePort = 0;

// Tells the world's simple objects whether the hosted level is an AI level, for a game server that does not
// answer them itself yet; a game that sets its own answer in its place is asked instead.
class LevelKind final : public testsupport::NeutralSimpleObjectGame {
public:
    explicit LevelKind(kesk::vd::Setup& setup) : m_setup(setup) {}
    bool isAiLevel() override { return m_setup.getGameServer() && m_setup.getGameServer()->isAiLevel(); }

private:
    kesk::vd::Setup& m_setup;
};

// `autoexec` is the administrator's start-up script, run once the level is loaded and before the first frame.
[[noreturn]] inline void hostAndCheck(bool (*checks)(kesk::vd::GameServer&), const std::string& autoexec = {}) {
    using namespace kesk::vd::ai;
    int code = 2;
    {
        vdtest::Installation install;
        install.write("mods/vd2740/settings/maplist.con",
                      "game.addLevel ai_sample GPM_CQ vd2740\ngame.setCurrentLevel ai_sample GPM_CQ vd2740\n");
        if (!autoexec.empty()) install.write("mods/vd2740/settings/serverautoexec.con", autoexec);
        const std::string settings = "mods/vd2740/settings/serversettings.con";
        gamePort = vdtest::freeLoopbackUdpPort();
        install.write(settings, install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                    std::to_string(gamePort) + "\ngame.serverInternet 0\n");
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(install.root());
        auto setup = std::make_unique<kesk::vd::Setup>();
        LevelKind levelKind(*setup);
        if (!kesk::orn2::world::simpleObjectGame) kesk::orn2::world::simpleObjectGame = &levelKind;
        if (!setup->applyCommandLineOptions("+dedicated 1") || !setup->init() || !aiTemplateManager) {
            std::cerr << "the set-up did not start with the AI's template manager\n";
        } else {
            if (!setup->startGame() || !setup->getGameServer() || !kesk::orn2::world::objectManager ||
                !vdEnvironment)
                std::cerr << "the level did not load with the AI\n";
            else
                code = checks(*setup->getGameServer()) ? 0 : 1;
        }
        setup.reset();
        if (kesk::orn2::world::simpleObjectGame == &levelKind) kesk::orn2::world::simpleObjectGame = nullptr;
        std::filesystem::current_path(before);
    }
    if (code == 0) std::cerr << c_answered << "\n";
    // What the set-up leaves in the process's globals is the process's end's to take.
    std::_Exit(code);
}

}  // namespace hostedaisamplelevel
