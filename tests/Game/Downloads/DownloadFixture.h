/*
 * Gives download tests a private working folder, a global file manager that works in it, and
 * helpers that spell out the expected wire bits of a download part. SetUp swaps the process-wide
 * working directory and file manager, and TearDown puts both back, so tests that use the fixture
 * cannot run side by side in one process. The chunk helpers append to a Wire and return it, which
 * lets calls be nested in wire order.
 */
#pragma once
// Download tests run in a temporary working folder with a file manager over the Unix file system, as the server
// runs in its installation folder; received files land below the default download folder there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/File/FileManager.h"
#include "Game/Downloads/DownloadPath.h"
#include "Game/GameEvents/EventTestSupport.h"
#include "support/TempDir.h"

namespace vdtest {

class DownloadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGameEventSystem();
        m_previousDir = std::filesystem::current_path();
        // Relative paths resolve against the working directory, so it has to change before a test
        // touches a file.
        std::filesystem::current_path(m_dir.path());
        m_unix = new kesk::orn2::io::UnixFileSystem();
        m_files = new kesk::orn2::io::FileManager();
        m_files->setFileSystem(m_unix);
        m_previousManager = kesk::orn2::io::fileManager;
        kesk::orn2::io::fileManager = m_files;
        kesk::vd::setDownloadFolder(kesk::vd::c_defaultDownloadFolder);
    }
    void TearDown() override {
        // The global pointer goes back first, so that it does not point to a released manager. The
        // file system is released after the manager that was given it.
        kesk::orn2::io::fileManager = m_previousManager;
        m_files->release();
        m_unix->release();
        std::filesystem::current_path(m_previousDir);
    }

    // Repeatable test bytes: with seed 1, index 0 gives 17 and index 8 gives (1048 + 17 + 1) &
    // 0xFF = 42. Bytes 128 apart differ by 144 modulo 256, so two swapped data chunks cannot
    // compare equal.
    static std::string pattern(size_t n, uint32_t seed) {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 17 + (i >> 3)) & 0xFF);
        return s;
    }
    // An absolute argument replaces the temporary folder in the path join, so exists("/tmp/evil")
    // looks at the real /tmp.
    bool exists(const std::string& relative) const { return std::filesystem::exists(m_dir.path() / relative); }

    TempDir m_dir;
    std::filesystem::path m_previousDir;
    kesk::orn2::io::UnixFileSystem* m_unix = nullptr;
    kesk::orn2::io::FileManager* m_files = nullptr;
    kesk::orn2::io::IFileManager* m_previousManager = nullptr;
};

// The download part's pieces as raw bits.
inline Wire& downloadHeader(Wire& w, uint32_t count, uint32_t sequence) { return w.bits(count, 8).bits(sequence, 5); }
// Opens an item: flag 1, its kind, the size of the whole item, then the name with its length in
// front and no terminating zero.
inline Wire& firstChunk(Wire& w, uint32_t kind, uint32_t total, const std::string& name) {
    w.bits(1, 1).bits(kind, 3).bits(total, 32).bits(uint32_t(name.size()), 8);
    return w.raw(reinterpret_cast<const uint8_t*>(name.data()), name.size());
}
// Continues the open item: flag 0, a byte count, then the data. Nothing in it names the item, so
// the order of chunks alone decides where the bytes go.
inline Wire& nextChunk(Wire& w, const std::string& bytes) {
    w.bits(0, 1).bits(uint32_t(bytes.size()), 8);
    return w.raw(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace vdtest
