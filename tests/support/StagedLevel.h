#pragma once
#include <cstdlib>
#include <string>

#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

namespace vdtest {

// The server's settings of the installation host it on the loopback interface at a free port, off the internet.
inline void hostOnLoopback(const Installation& install) {
    const std::string settings = "mods/vd2740/settings/serversettings.con";
    install.write(settings, install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                std::to_string(freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
}

// Replaces the first `from` in the file the test staged below "stage/" with `to`; false, the file untouched, when
// it holds no `from`.
inline bool editStaged(const Installation& install, const std::string& file, const std::string& from,
                       const std::string& to) {
    std::string text = install.read("stage/" + file);
    const size_t at = text.find(from);
    if (at == std::string::npos) return false;
    install.write("stage/" + file, text.replace(at, from.size(), to));
    return true;
}

#ifdef VD_OKRPACK
// Packs the files the test wrote below "stage/" into the mod's level `name` and makes it the one level of the
// map list, in the game mode; false when the packer fails.
inline bool hostStagedLevel(const Installation& install, const std::string& name, const std::string& mode = "GPM_CQ") {
    const std::string pack = std::string(VD_OKRPACK) + " -z '" + (install.root() / "mods/vd2740/archives").string() +
                             "' vd2740/levels/" + name + ".okr '" + (install.root() / "stage").string() +
                             "' > /dev/null";
    if (std::system(pack.c_str()) != 0) return false;
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel " + name + " " + mode + " vd2740\ngame.setCurrentLevel " + name + " " + mode +
                      " vd2740\n");
    return true;
}
#endif

}  // namespace vdtest
