#pragma once
// Shared by the archive tests: a working folder whose own name has capitals (the Unix file system lower-cases
// the relative paths it is given), warnings collected, byte patches of written files, and the stream classes
// that archives create through the class manager.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/IModule.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/File/BufferedStream.h"
#include "Engine/Io/File/MemStream.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace archivetest {

using namespace kesk::orn2;
using namespace kesk::orn2::io;
namespace fs = std::filesystem;


// The memory and buffered streams, registered once for the test process.
class StreamClasses : public IModule {
    VD_IMPLEMENT_REFCOUNT
public:
    IBase* queryInterface(uint32_t id) override {
        return id == IID_IBase || id == IID_IClassServer || id == IID_IModule ? this : nullptr;
    }
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.push_back({CID_MemStream, c_memStreamClassName, createObject<MemStream>});
        classes.push_back({CID_BufferedStream, c_bufferedStreamClassName, createObject<BufferedStream>});
    }
    void getSingletons(std::vector<SingletonInfo>&) override {}
    bool init() override { return true; }
    bool shutdown() override { return true; }
};

inline void registerStreamClasses() {
    static const bool registered = [] {
        std::string name;
        if (!classManager->getClassName(CID_BufferedStream, name)) {
            StreamClasses* module = new StreamClasses();
            classManager->registerModule(module);
            module->release();
        }
        return true;
    }();
    (void)registered;
}

inline std::string readAll(IStream* stream) {
    std::string text;
    char chunk[4096];
    while (uint32_t n = stream->read(chunk, sizeof(chunk))) text.append(chunk, n);
    return text;
}

// Content that compresses somewhat but not to nothing, different for every seed.
inline std::string sampleBytes(size_t length, uint32_t seed) {
    std::string bytes(length, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<char>("abcdefghij \n0123"[(x >> 16) & 15] ^ ((i % 97) == 0 ? (x >> 24) : 0));
    }
    return bytes;
}

// Bytes that do not compress: LZO makes more of them than it was given.
inline std::string noiseBytes(size_t length, uint32_t seed) {
    std::string bytes(length, '\0');
    uint64_t x = seed + 0x9E3779B97F4A7C15ull;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

inline uint32_t word(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

inline void setWord(std::string& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

// Runs inside a fresh temporary working folder and collects warnings.
class ArchiveTest : public ::testing::Test {
protected:
    vdtest::LogCapture& warnings() { return m_warnings; }
    // True when some warning holds every one of the pieces.
    bool warned(std::initializer_list<std::string> pieces) const { return m_warnings.contains(pieces); }

    vdtest::LogCapture m_warnings{c_DTWarning};
    void SetUp() override {
        registerStreamClasses();
        m_previous = fs::current_path();
        m_root = m_dir.path() / "WorkDir";
        fs::create_directories(m_root);
        fs::current_path(m_root);
        m_unix = new UnixFileSystem();
    }
    void TearDown() override {
        m_unix->release();
        fs::current_path(m_previous);
    }

    // Files as they lie on disk (lower-case names, as the Unix file system writes them).
    std::string fileBytes(const std::string& relative) const { return m_dir.read("WorkDir/" + relative); }
    void setFileBytes(const std::string& relative, const std::string& bytes) const {
        m_dir.write("WorkDir/" + relative, bytes);
    }

    vdtest::TempDir m_dir;
    fs::path m_root;
    fs::path m_previous;
    UnixFileSystem* m_unix = nullptr;
};

}  // namespace archivetest
