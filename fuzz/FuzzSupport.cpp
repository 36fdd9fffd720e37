#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "Engine/Core/LogMessage.h"

namespace vdfuzz {

namespace {

void fatalSink(uint32_t level, const std::string&, const std::string&, uint32_t, const std::string&,
               const std::string& text, const std::string&) {
    std::fprintf(stderr, "fatal log report (level %u) from fuzz input: %s\n", unsigned(level), text.c_str());
    std::abort();
}

std::string& scratchPath() {
    static std::string path;
    return path;
}

void removeScratch() {
    if (scratchPath().empty()) return;
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(scratchPath(), ignored);
}

}  // namespace

// The lowered copy of a console category name is made once per category during static initialisation and lives
// as long as the process; a category whose commands never use it leaves it unreferenced. Not a leak per input.
extern "C" const char* __lsan_default_suppressions() { return "leak:kesk::orn2::setConsoleCategory\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

void installLogSinks() {
    using namespace kesk::orn2;
    for (uint32_t level = 0; level < c_DTCount; ++level) setLogSink(level, nullptr);
    setLogSink(c_DTError, fatalSink);
    setLogSink(c_DTAssert, fatalSink);
}

const std::string& enterScratchFolder() {
    std::string& path = scratchPath();
    if (!path.empty()) return path;
    std::string pattern = (std::filesystem::temp_directory_path() / "vdfuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    // A few levels down, so that a relative path climbing out of the working folder still lands in the scratch.
    const std::filesystem::path work = std::filesystem::path(pattern) / "a" / "b" / "c" / "d" / "work";
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);
    path = pattern;
    std::atexit(removeScratch);
    return path;
}

}  // namespace vdfuzz
