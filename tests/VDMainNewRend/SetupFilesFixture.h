#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/StreamHolder.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/FlatArchive.h"
#include "VDMainNewRend/Setup.h"
#include "VDMainNewRend/SetupModCommands.h"
#include "VDMainNewRend/SetupOperations.h"
#include "support/TempDir.h"

namespace kesk::vd::testing {

namespace fs = std::filesystem;
using SetupObject = ::kesk::vd::Setup;

// Runs script files the way the console does, through the file manager with script access, and records every
// name asked for. Each script read adds its length to the main console's checksum while that is enabled, so a
// record's checksum tells which scripts ran for it.
class ScriptRunner : public orn2::io::ConsoleScriptExtension {
public:
    bool runFile(orn2::io::OldConsole& console, const std::string& name, const std::string (&)[8],
                 std::string& result, bool) override {
        requested.push_back(name);
        orn2::io::StreamHolder file;
        if (unreadable.count(name) || !file.open(name, orn2::io::FDOpenExisting, orn2::io::FARead, 0)) {
            result = "Could not open file: " + name + "!";
            return false;
        }
        std::string text(file.size(), '\0');
        if (file.read(text.data(), static_cast<uint32_t>(text.size())) != text.size()) return false;
        if (console.isScriptCrcEnabled())
            console.setScriptCrc(console.getScriptCrc() + static_cast<uint32_t>(text.size()));
        console.executeString(text, result, false, false, false, true, true);
        return true;
    }
    std::vector<std::string> requested;
    // Names that cannot be opened, whatever lies on disk.
    std::set<std::string> unreadable;
};

// The set-up's operation commands, registered once for every fixture of the binary that needs them.
inline void registerSetupOperationCommandsOnce() {
    static const bool registered = registerSetupOperationCommands();
    (void)registered;
}

// A fresh Setup in a temporary working folder, with the file manager over the Unix file system (and the archive
// handler) and the mod commands reachable from scripts. The folder's own name may hold capitals, so everything
// is addressed relative to it, as the server addresses its installation.
class SetupFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const bool registered = registerSetupModCommands();
        (void)registered;
    }
    void SetUp() override {
        m_previous = fs::current_path();
        fs::current_path(m_dir.path());
        m_unix = new orn2::io::UnixFileSystem();
        m_handler = new orn2::io::FlatArchiveHandler();
        m_fm = new orn2::io::FileManager();
        m_fm->setFileSystem(m_unix);
        m_fm->addArchiveHandler(m_handler);
        m_savedFileManager = orn2::io::fileManager;
        orn2::io::fileManager = m_fm;
        orn2::io::setConsoleScriptExtension(&m_runner);
        m_setup = std::make_unique<SetupObject>();
    }
    void TearDown() override {
        m_setup.reset();
        setup = nullptr;
        orn2::io::setConsoleScriptExtension(nullptr);
        orn2::io::mainConsole.setScriptCrcEnabled(false);
        orn2::io::mainConsole.resetScriptCrc();
        orn2::io::fileManager = m_savedFileManager;
        m_fm->release();
        m_handler->release();
        m_unix->release();
        fs::current_path(m_previous);
    }

    // Files as they lie on disk: lower-case names, as the file layer writes and finds them.
    void write(const std::string& diskPath, const std::string& content) const { m_dir.write(diskPath, content); }
    std::string read(const std::string& diskPath) const { return m_dir.read(diskPath); }
    bool exists(const std::string& diskPath) const { return fs::exists(m_dir.path() / diskPath); }
    unsigned mode(const std::string& diskPath) const {
        struct stat st {};
        if (::stat((m_dir.path() / diskPath).c_str(), &st) != 0) return 0;
        return st.st_mode & 07777;
    }
    void run(const std::string& line) {
        std::string result;
        orn2::io::mainConsole.executeString(line + "\n", result);
    }

    SetupObject& s() { return *m_setup; }

    vdtest::TempDir m_dir;
    fs::path m_previous;
    orn2::io::UnixFileSystem* m_unix = nullptr;
    orn2::io::FlatArchiveHandler* m_handler = nullptr;
    orn2::io::FileManager* m_fm = nullptr;
    orn2::io::IFileManager* m_savedFileManager = nullptr;
    ScriptRunner m_runner;
    std::unique_ptr<SetupObject> m_setup;
};

}  // namespace kesk::vd::testing
