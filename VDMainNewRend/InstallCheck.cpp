/*
 * Prepares a server start: joins the arguments into one command line, derives the mod folder from
 * them, and tests the files on disk against that folder. Each path test goes through one stat
 * call, and the first mismatch ends the process, so callers get no error to handle. Signal
 * ignoring stands apart from this.
 */
#include "VDMainNewRend/InstallCheck.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kesk::vd {

void joinArguments(int argc, const char* const* argv, std::string& commandLine, std::string& modPath) {
    commandLine.clear();
    modPath = "mods/vd2740";
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
        // The value is only peeked at, so the next pass still joins it: "+game Foo" gives
        // "mods/foo" and keeps "+game Foo" in the command line. A trailing "+game" changes
        // nothing.
        if (std::strcmp(argv[i], "+game") == 0 && i + 1 < argc) {
            modPath = std::string("mods/") + argv[i + 1];
            for (char& c : modPath) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
}

void checkInstallation(const std::string& modPath) {
    // The default mod is required even when another one is hosted: the server's own settings live there.
    checkInstallPath("vd2740_lnxded", IPKExecutable);
    // Parents come before their contents, so the message names the topmost missing folder.
    checkInstallPath("mods", IPKDirectory);
    checkInstallPath("mods/vd2740", IPKDirectory);
    checkInstallPath("mods/vd2740/settings", IPKDirectory);
    checkInstallPath("mods/vd2740/settings/serversettings.con", IPKFile);
    checkInstallPath("mods/vd2740/settings/maplist.con", IPKFile);
    checkInstallPath(modPath, IPKDirectory);
}

void checkInstallPath(const std::string& path, uint32_t kind) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder passes as a folder.
    if (::stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "sanity check: missing '%s': %s\n", path.c_str(), std::strerror(errno));
        failInstallation();
    }
    // IPKFile is 0 and has no bit to test; a kind without the directory bit means a regular file.
    if (kind & IPKDirectory) {
        if (!S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "sanity check: '%s' should be a directory\n", path.c_str());
            failInstallation();
        }
    } else if (!S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "sanity check: '%s' should be a file, not a directory\n", path.c_str());
        failInstallation();
    }
    if ((kind & IPKExecutable) && !(st.st_mode & S_IXUSR)) {
        std::fprintf(stderr, "sanity check: '%s' should be executable\n", path.c_str());
        failInstallation();
    }
}

void failInstallation() {
    std::fputs("\nThis error is usually an indication of a corrupt installation.\n", stderr);
    std::fputs("On windows, please re-install the dedicated server to fix this.\n", stderr);
    std::fputs("Linux users can try the fixinstall script to correct case problems.\n\n", stderr);
    std::exit(1);
}

void ignoreSignal(int signal) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    // The setting is process-wide and, unlike a handler, survives exec.
    sigaction(signal, &action, nullptr);
}

}  // namespace kesk::vd
