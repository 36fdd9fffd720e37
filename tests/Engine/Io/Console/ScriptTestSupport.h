#pragma once
// Script files for the console tests: a temporary working folder served by a real file manager (with the text
// archives of the file tests for the archive cases), and a console of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ConsoleTestModule.h"
#include "Engine/Core/IFileManager.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FakeArchive.h"
#include "Engine/Io/File/FileManager.h"
#include "support/TempDir.h"

namespace scripttest {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        consoletest::registerTestModule();
        consoletest::resetCalls();
        m_previousDir = std::filesystem::current_path();
        // The file layer lower-cases relative names, so everything lives below the working folder.
        std::filesystem::current_path(m_dir.path());
        m_manager = new FileManager();
        UnixFileSystem* unixFs = new UnixFileSystem();
        m_manager->setFileSystem(unixFs);
        unixFs->release();
        auto* handler = new vdtest::FakeArchiveHandler();
        m_manager->addArchiveHandler(handler);
        handler->release();
        m_savedManager = fileManager;
        fileManager = m_manager;
    }
    void TearDown() override {
        fileManager = m_savedManager;
        m_manager->release();
        std::filesystem::current_path(m_previousDir);
    }

    void write(const std::string& relative, const std::string& content) { m_dir.write(relative, content); }

    // Runs a script file with the arguments; the answer of runFile.
    bool run(const std::string& name, std::vector<std::string> args = {}, std::string* result = nullptr) {
        std::string arguments[8];
        for (size_t i = 0; i < args.size() && i < 8; ++i) arguments[i] = args[i];
        std::string scratch;
        return console.runFile(name, arguments, result ? *result : scratch);
    }
    // Writes "main.con" and runs it.
    void runText(const std::string& text) {
        write("main.con", text);
        ASSERT_TRUE(run("main.con"));
    }

    std::string variable(const std::string& name) const {
        std::string value;
        if (!console.lookupVariable(name, value)) return "<undefined>";
        return value;
    }
    // The console's output from line `from` on.
    std::vector<std::string> output(size_t from = 0) const {
        const auto& lines = console.getOutputLines();
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())),
                                        lines.end());
    }

    vdtest::TempDir m_dir;
    OldConsole console{true};

private:
    std::filesystem::path m_previousDir;
    FileManager* m_manager = nullptr;
    IFileManager* m_savedManager = nullptr;
};

}  // namespace scripttest
