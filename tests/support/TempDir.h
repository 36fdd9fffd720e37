#pragma once
#include <filesystem>
#include <string>

namespace vdtest {

// A fresh folder under the system's temporary folder, removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    // Writes a file below the folder, creating parent folders; returns its full path.
    std::filesystem::path write(const std::string& relative, const std::string& content) const;
    std::string read(const std::string& relative) const;

private:
    std::filesystem::path m_path;
};

// Works in another folder for its scope, and gives the process its former working folder back at its end.
// `entered()` is false when the folder could not be entered; the working folder is then left as it was.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::filesystem::path& folder);
    ~ScopedWorkingFolder();
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

    bool entered() const { return m_entered; }

private:
    std::filesystem::path m_previous;
    bool m_entered = false;
};

}  // namespace vdtest
