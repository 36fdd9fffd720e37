#pragma once
#include "Engine/Core/IFileManager.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/File/FileManager.h"

namespace vdtest {

// A file manager over the machine's file system, installed as the engine's for its scope (paths are taken from
// the working folder); the one it found is put back at its end.
class ScopedFileManager {
public:
    ScopedFileManager() : m_saved(kesk::orn2::io::fileManager) {
        m_files = new kesk::orn2::io::FileManager();
        auto* unixFs = new kesk::orn2::io::UnixFileSystem();
        m_files->setFileSystem(unixFs);
        unixFs->release();
        kesk::orn2::io::fileManager = m_files;
    }
    ~ScopedFileManager() {
        kesk::orn2::io::fileManager = m_saved;
        m_files->release();
    }
    ScopedFileManager(const ScopedFileManager&) = delete;
    ScopedFileManager& operator=(const ScopedFileManager&) = delete;

private:
    kesk::orn2::io::IFileManager* m_saved;
    kesk::orn2::io::FileManager* m_files = nullptr;
};

}  // namespace vdtest
