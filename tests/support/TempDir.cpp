/*
 * Makes a uniquely named folder, reads and writes files below it, and switches the process's
 * working folder for a scope. Both destructors pass an error_code, so a failed cleanup is dropped,
 * not thrown.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace vdtest {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vdtest-XXXXXX").string();
    // mkdtemp fills in the X's in place, so it needs the string's writable buffer.
    char* made = mkdtemp(tmpl.data());
    m_path = made ? std::filesystem::path(made) : std::filesystem::path();
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& content) const {
    std::filesystem::path p = m_path / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    return p;
}

std::string TempDir::read(const std::string& relative) const {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(m_path / relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ScopedWorkingFolder::ScopedWorkingFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    m_previous = std::filesystem::current_path(ec);
    // With no former folder to return to, the new one is not entered.
    if (ec) return;
    std::filesystem::current_path(folder, ec);
    m_entered = !ec;
}

ScopedWorkingFolder::~ScopedWorkingFolder() {
    std::error_code ec;
    if (m_entered) std::filesystem::current_path(m_previous, ec);
}

}  // namespace vdtest
