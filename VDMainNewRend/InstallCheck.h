#pragma once
#include <cstdint>
#include <string>

namespace kesk::vd {

// What `checkInstallPath` demands of a path: a bit set.
enum InstallPathKind : uint32_t {
    IPKFile = 0,
    IPKDirectory = 1,
    IPKExecutable = 2,  // a regular file that its owner may execute
};

// One pass over the argument vector: the arguments after the program name joined by single blanks, and the mod
// folder the installation check tests ("mods/vd2740", or "mods/" and the value after the last exact "+game",
// lower-cased).
void joinArguments(int argc, const char* const* argv, std::string& commandLine, std::string& modPath);

// The installation in the working folder: returns only when every checked path is there and of its kind,
// otherwise reports the first that is not and ends the process with status 1.
void checkInstallation(const std::string& modPath);
void checkInstallPath(const std::string& path, uint32_t kind);
[[noreturn]] void failInstallation();

void ignoreSignal(int signal);

}  // namespace kesk::vd
