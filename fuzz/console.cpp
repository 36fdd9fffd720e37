// Console lines and whole scripts through the interpreter, with every command registered as at start-up. The
// working folder is a scratch folder, and the file layer refuses absolute paths and paths that climb with "..",
// so the commands that read and write files stay inside it. The first byte picks the mode:
//   bit 0 clear: the rest is typed text, run line by line as the console runs a settings script's lines;
//   bit 0 set:   the rest is a script file, written to the scratch folder and run by name.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <list>
#include <string>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/ConsoleObject.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/ConsoleScriptStatements.h"
#include "Engine/Io/Console/OldConsole.h"
#include "VDMainNewRend/Setup.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

// A path the fuzz input may reach: relative and never climbing.
bool confined(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path[0] == '~') return false;
    return path.find("..") == std::string::npos;
}

// Forwards to the Unix file system what stays inside the working folder, and refuses the rest.
class ConfinedFileSystem final : public IFileSystem {
    VD_IMPLEMENT_REFCOUNT
public:
    ConfinedFileSystem() : m_inner(new UnixFileSystem()) {}
    IBase* queryInterface(uint32_t id) override {
        return id == IID_IBase || id == IID_IFileSystem ? static_cast<IFileSystem*>(this) : nullptr;
    }
    INonlinearStream* open(const std::string& path, uint32_t disposition, uint32_t access,
                           uint32_t flags) override {
        return confined(path) ? m_inner->open(path, disposition, access, flags) : nullptr;
    }
    bool fileExists(const std::string& path) override { return confined(path) && m_inner->fileExists(path); }
    bool deleteFile(const std::string& path) override { return confined(path) && m_inner->deleteFile(path); }
    bool moveFile(const std::string& from, const std::string& to) override {
        return confined(from) && confined(to) && m_inner->moveFile(from, to);
    }
    bool copyFile(const std::string& from, const std::string& to, bool failIfExists) override {
        return confined(from) && confined(to) && m_inner->copyFile(from, to, failIfExists);
    }
    bool readFile(const std::string& path, void* buffer, uint32_t maxLength, uint32_t& bytesRead) override {
        return confined(path) && m_inner->readFile(path, buffer, maxLength, bytesRead);
    }
    bool writeFile(const std::string& path, const void* buffer, uint32_t length, bool truncate) override {
        return confined(path) && m_inner->writeFile(path, buffer, length, truncate);
    }
    uint32_t listDirectory(const std::string& path, bool recursive, std::list<FileInfo>& out) override {
        return confined(path) ? m_inner->listDirectory(path, recursive, out) : uint32_t(out.size());
    }
    bool getFileInfo(const std::string& path, FileInfo& info) override {
        return confined(path) && m_inner->getFileInfo(path, info);
    }
    bool getName(std::string& name) override { return m_inner->getName(name); }
    void update() override { m_inner->update(); }

private:
    ~ConfinedFileSystem() override { m_inner->release(); }
    UnixFileSystem* m_inner;
};

// Registered ahead of the start-up commands under the name of the one that re-executes the server, so that the
// console finds this one first and the fuzzing process goes on.
class InertCommand final : public ConsoleObjectBaseImpl {
public:
    InertCommand(ConsoleObjectList& list, const char* name)
        : ConsoleObjectBaseImpl(list, CBKMethod, name, false, 0, 0, "void", nullptr) {}
    bool checkActive() override { return true; }
};

ConsoleObjectList& inertCommands() {
    static ConsoleObjectList list;
    return list;
}

// The interpreter's statements with a budget on script runs per input. Nesting is bounded, but a script that
// runs itself twice doubles its work at each of those levels; the budget keeps such an input from passing for a
// hang, so the fuzzer goes on with the rest.
class BudgetedStatements final : public ConsoleScriptExtension {
public:
    static constexpr int32_t c_runsPerInput = 256;

    bool expandAlias(OldConsole& c, ConsoleLine& l, int32_t& code) override {
        return statements().expandAlias(c, l, code);
    }
    bool applyBlockRules(OldConsole& c, ConsoleLine& l, int32_t& code) override {
        return statements().applyBlockRules(c, l, code);
    }
    bool loopStatement(OldConsole& c, ConsoleLine& l, int32_t& code) override {
        return statements().loopStatement(c, l, code);
    }
    bool conditionStatement(OldConsole& c, ConsoleLine& l, int32_t& code) override {
        return statements().conditionStatement(c, l, code);
    }
    bool aliasStatement(OldConsole& c, ConsoleLine& l, int32_t& code) override {
        return statements().aliasStatement(c, l, code);
    }
    bool runFile(OldConsole& console, const std::string& name, const std::string (&arguments)[8],
                 std::string& result, bool include) override {
        if (++m_runs > c_runsPerInput) return false;
        return statements().runFile(console, name, arguments, result, include);
    }

    void startInput() { m_runs = 0; }

private:
    static ConsoleScriptExtension& statements() { return consoleScriptStatements(); }
    int32_t m_runs = 0;
};

BudgetedStatements g_statements;
kesk::vd::Setup* g_setup = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vdfuzz::installLogSinks();
    vdfuzz::enterScratchFolder();
    setConsoleCategory("Game", c_fullAccess);
    static InertCommand restart(inertCommands(), "restartVd2740exe");
    consoleRegistry.registerConsoleObjects(inertCommands());

    g_setup = new kesk::vd::Setup();
    if (!g_setup->registerModules()) __builtin_trap();
    mainConsole.setUseRelativePaths(true);
    if (!g_setup->createNetworkManagers()) __builtin_trap();
    if (!fileManager) __builtin_trap();
    ConfinedFileSystem* files = new ConfinedFileSystem();
    fileManager->setFileSystem(files);
    files->release();
    setConsoleScriptExtension(&g_statements);
    // Again, in case a module's start put sinks of its own in place.
    vdfuzz::installLogSinks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string result;
    g_statements.startInput();
    if (data[0] & 1) {
        {
            std::ofstream out("fuzz.con", std::ios::binary | std::ios::trunc);
            out.write(text.data(), std::streamsize(text.size()));
        }
        const std::string arguments[8] = {"a", "1", "", "", "", "", "", ""};
        mainConsole.runFile("fuzz.con", arguments, result);
    } else {
        mainConsole.executeString(text + "\n", result, false, false, false, true, true);
    }
    return 0;
}
