#include <csignal>
#include <string>

#include "VDMainNewRend/InstallCheck.h"
#include "VDMainNewRend/Setup.h"

int main(int argc, char** argv) {
    using namespace kesk::vd;
    std::string commandLine;
    std::string modPath;
    joinArguments(argc, argv, commandLine, modPath);
    checkInstallation(modPath);
    // A peer closing a socket, an alarm and a finished child must not end the server.
    ignoreSignal(SIGPIPE);
    ignoreSignal(SIGALRM);
    ignoreSignal(SIGCHLD);
    int status;
    {
        Setup server;
        status = server.run(commandLine) ? 1 : 0;
    }
    return status;
}
