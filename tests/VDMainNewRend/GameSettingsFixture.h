#pragma once
#include <string>

#include "Engine/Core/IClassManager.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/FileModule.h"
#include "SetupFilesFixture.h"
#include "VDMainNewRend/GameSettings.h"

namespace kesk::vd::testing {

// The settings files of the default installation, as they lie on disk.
constexpr const char* c_serverSettingsFile = "mods/vd2740/settings/serversettings.con";
constexpr const char* c_mapListFile = "mods/vd2740/settings/maplist.con";
constexpr const char* c_adminSettingsFile = "mods/vd2740/settings/adminsettings.con";
constexpr const char* c_banListFile = "mods/vd2740/settings/banlist.con";

// A Setup in a temporary installation with the "game" settings and map-list commands registered, and the file
// classes known to the class manager (the level check makes its own file manager through it).
class GameSettingsTest : public SetupFilesTest {
protected:
    static void SetUpTestSuite() {
        SetupFilesTest::SetUpTestSuite();
        static const bool registered = [] {
            orn2::IBase* probe =
                orn2::classManager->createInstanceByName(orn2::io::c_fileManagerClassName, orn2::io::IID_IFileManager, 0);
            if (probe) {
                probe->release();
            } else {
                orn2::io::FileModule* module = new orn2::io::FileModule();
                orn2::classManager->registerModule(module);
                module->release();
            }
            return registerGameSettingsCommands();
        }();
        (void)registered;
    }

    // What the main console printed from here on, line by line.
    void startCapture() { m_outputMark = orn2::io::mainConsole.getOutputLines().size(); }
    std::string captured() const {
        const auto& lines = orn2::io::mainConsole.getOutputLines();
        std::string text;
        for (size_t i = m_outputMark; i < lines.size(); ++i) text += lines[i] + "\n";
        return text;
    }
    // A line of a settings script (full access), and its result.
    std::string ask(const std::string& line) {
        std::string result;
        orn2::io::mainConsole.executeString(line + "\n", result, false, false, false, true, true);
        return result;
    }
    void run(const std::string& line) { ask(line); }

    size_t m_outputMark = 0;
};

}  // namespace kesk::vd::testing
