// mkpathmaps: writes a level's path-finding maps as the server itself builds them: it lays out a scratch
// installation of the server with the mod and its archives, hosts the level there and runs "AI.createAllMaps"
// after the level's own scripts (which declare the level's search maps and vehicles), then copies the files the
// build wrote into the output folder, where the level's archive picks them up.
//
//   mkpathmaps SERVER MODS ARCHIVES LEVEL OUTPUT
//
// SERVER is the server executable, MODS the source tree's "mods" folder, ARCHIVES the folder the build packs the
// mod's archives into (laid over MODS), LEVEL the level's name and OUTPUT the folder to fill (made, emptied first).
// The server hosts on a loopback port of its own; a run that writes no maps (a port taken meanwhile, say) is
// tried again, three times in all.
// Exit status: 0 written, 1 failed, 2 bad arguments.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A UDP port on the loopback that can be bound now, below the system's ephemeral range.
int freeLoopbackPort() {
    std::random_device seed;
    std::mt19937 draw(seed());
    std::uniform_int_distribution<int> ports(12000, 30000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = ports(draw);
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) continue;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (bound) return port;
    }
    return 14567;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

// Runs the server in the folder with its output on the log, and waits at most `limit` for it to end.
bool runServer(const fs::path& root, const std::chrono::seconds limit) {
    const fs::path log = root / "mkpathmaps-server.log";
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        if (::chdir(root.c_str()) != 0) ::_exit(127);
        std::FILE* out = std::freopen(log.c_str(), "w", stdout);
        if (!out || ::dup2(::fileno(stdout), 2) < 0) ::_exit(127);
        const std::string exe = (root / "vd2740_lnxded").string();
        ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            std::cerr << "mkpathmaps: the server did not end within " << limit.count() << " s\n";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The map files the build wrote: every file of a "pathfinding" folder of the level's.
std::vector<fs::path> writtenMaps(const fs::path& root, const std::string& level) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const fs::path folder = entry.path().parent_path();
        if (folder.filename() == "pathfinding" && folder.parent_path().filename() == level)
            found.push_back(entry.path());
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: mkpathmaps SERVER MODS ARCHIVES LEVEL OUTPUT\n";
        return 2;
    }
    const fs::path server = argv[1], mods = argv[2], archives = argv[3], output = argv[5];
    const std::string level = argv[4];
    if (level.empty() || level.find('/') != std::string::npos || level.find("..") != std::string::npos) {
        std::cerr << "mkpathmaps: the level must be a plain name\n";
        return 2;
    }
    std::error_code error;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const fs::path root = fs::temp_directory_path() / ("mkpathmaps-" + std::to_string(::getpid()) + "-" +
                                                           std::to_string(attempt));
        fs::remove_all(root, error);
        fs::create_directories(root, error);
        try {
            fs::copy_file(server, root / "vd2740_lnxded", fs::copy_options::overwrite_existing);
            fs::copy(mods, root / "mods", fs::copy_options::recursive);
            fs::copy(archives, root / "mods", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        } catch (const fs::filesystem_error& e) {
            std::cerr << "mkpathmaps: " << e.what() << "\n";
            fs::remove_all(root, error);
            return 1;
        }
        const fs::path settings = root / "mods/vd2740/settings";
        std::string serverSettings = readFile(settings / "serversettings.con");
        if (!serverSettings.empty() && serverSettings.back() != '\n') serverSettings += '\n';
        const bool laidOut =
            writeFile(settings / "serversettings.con",
                      serverSettings + "game.serverIP 127.0.0.1\ngame.serverInternet 0\ngame.serverPort " +
                          std::to_string(freeLoopbackPort()) + "\n") &&
            writeFile(settings / "maplist.con", "game.addLevel " + level + " GPM_CQ vd2740\ngame.setCurrentLevel " +
                                                    level + " GPM_CQ vd2740\n") &&
            writeFile(settings / "serverautoexec.con", "AI.createAllMaps\nquit\n");
        const std::vector<fs::path> maps =
            laidOut && runServer(root, std::chrono::seconds(300)) ? writtenMaps(root, level) : std::vector<fs::path>();
        if (!maps.empty()) {
            fs::remove_all(output, error);
            fs::create_directories(output, error);
            for (const fs::path& map : maps)
                if (!fs::copy_file(map, output / map.filename(), fs::copy_options::overwrite_existing, error)) {
                    std::cerr << "mkpathmaps: cannot copy " << map << " to " << output << "\n";
                    fs::remove_all(root, error);
                    return 1;
                }
            fs::remove_all(root, error);
            return 0;
        }
        std::cerr << "mkpathmaps: attempt " << attempt << " wrote no maps:\n"
                  << readFile(root / "mkpathmaps-server.log");
        fs::remove_all(root, error);
    }
    return 1;
}
