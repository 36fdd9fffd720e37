#pragma once
// Hosts a level of the sample mod in this process, as its scripts make it, and runs checks on it. The set-up takes
// the process's globals for itself, so this runs in a process of its own (a death test) and ends it: 0 when every
// check held, with the line below on the error stream.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/Setup.h"
#include "support/NetTestClient.h"
#include "support/NeutralSimpleObjectGame.h"
#include "support/ServerProcess.h"

namespace hostedlevel {

inline constexpr const char* c_answered = "the sample level answered as it stands";

// Tells the world's simple objects whether the hosted level is an AI level, for a game server that does not
// answer them itself yet; a game that sets its own answer in its place is asked instead.
class LevelKind final : public testsupport::NeutralSimpleObjectGame {
public:
    explicit LevelKind(kesk::vd::Setup& setup) : m_setup(setup) {}
    bool isAiLevel() override { return m_setup.getGameServer() && m_setup.getGameServer()->isAiLevel(); }

private:
    kesk::vd::Setup& m_setup;
};

// The loopback port the hosted game listens on, for a check's clients.
inline uint16_t gamePort = 0;

// What the installation adds to the shipped scripts: lines for the server settings, and the administrator's
// start-up script, which runs once the level is loaded and before the first frame (empty: none).
struct Scripts {
    std::string settings;
    std::string autoexec;
};

// Lays the installation's level out before the set-up starts (a level staged with other scripts); false: it could
// not, and nothing is hosted.
using Stage = std::function<bool(const vdtest::Installation&)>;

// `level` and `mode` as the map list names them. The checks are handed the set-up, whose frames they may run (a
// frame waits for the frame clock, as the server's loop does).
[[noreturn]] inline void hostAndCheck(const std::string& level, const std::string& mode, const Scripts& scripts,
                                      const std::function<bool(kesk::vd::Setup&)>& checks, const Stage& stage = {}) {
    int code = 2;
    {
        vdtest::Installation install;
        install.write("mods/vd2740/settings/maplist.con", "game.addLevel " + level + " " + mode +
                                                              " vd2740\ngame.setCurrentLevel " + level + " " +
                                                              mode + " vd2740\n");
        const std::string settings = "mods/vd2740/settings/serversettings.con";
        gamePort = vdtest::freeLoopbackUdpPort();
        install.write(settings, install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                    std::to_string(gamePort) + "\ngame.serverInternet 0\n" + scripts.settings);
        if (!scripts.autoexec.empty())
            install.write("mods/vd2740/settings/serverautoexec.con", scripts.autoexec);
        if (stage && !stage(install)) {
            std::cerr << "the level could not be staged\n";
        } else {
            const std::filesystem::path before = std::filesystem::current_path();
            std::filesystem::current_path(install.root());
            auto setup = std::make_unique<kesk::vd::Setup>();
            LevelKind levelKind(*setup);
            if (!kesk::orn2::world::simpleObjectGame) kesk::orn2::world::simpleObjectGame = &levelKind;
            if (!setup->applyCommandLineOptions("+dedicated 1") || !setup->init()) {
                std::cerr << "the set-up did not start\n";
            } else if (!setup->startGame() || !setup->getGameServer() || !kesk::orn2::world::objectManager) {
                std::cerr << "the level did not load\n";
            } else {
                code = checks(*setup) ? 0 : 1;
            }
            setup.reset();
            if (kesk::orn2::world::simpleObjectGame == &levelKind) kesk::orn2::world::simpleObjectGame = nullptr;
            std::filesystem::current_path(before);
        }
    }
    if (code == 0) std::cerr << c_answered << "\n";
    // What the set-up leaves in the process's globals is the process's end's to take.
    std::_Exit(code);
}

}  // namespace hostedlevel
