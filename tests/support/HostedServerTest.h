#pragma once
// An installation of the sample mod that hosts on loopback: a free game port, the internet listing off and a
// remote console login, with the server process, a question over that console and the join of a test client.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "support/GameTestClient.h"
#include "support/NetTestClient.h"
#include "support/RemoteConsoleWire.h"
#include "support/ServerProcess.h"

namespace vdtest {

class HostedServerTest : public ::testing::Test {
protected:
    using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

    inline static const std::string c_settings = "mods/vd2740/settings/serversettings.con";
    inline static const std::string c_adminSettings = "mods/vd2740/settings/adminsettings.con";
    inline static const std::string c_autoexec = "mods/vd2740/settings/serverautoexec.con";
    inline static const std::string c_textLog = "mods/vd2740/logs/vdlog_local.log";

    void SetUp() override {
        gamePort = freeLoopbackUdpPort();
        consolePort = freeLoopbackTcpPort();
        ASSERT_NE(gamePort, 0);
        ASSERT_NE(consolePort, 0);
        install.write(c_settings, install.read(c_settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                      std::to_string(gamePort) + "\ngame.serverInternet 0\n");
        install.write(c_adminSettings, "admin.enableRemoteConsole admin s3cret " + std::to_string(consolePort) + "\n");
    }
    void TearDown() override {
        // A failed case shows what the server last said, such as why its console or game port did not open. On a
        // pipe it says little but fatal errors: the rest, such as a game port it could not host on and ended
        // with status 0 for, is in its text log.
        if (HasFailure()) {
            server.readOutput();
            std::cerr << "The server's last output:\n" << lastOf(server.out()) << "\nThe server's last errors:\n"
                      << lastOf(server.err()) << "\nThe end of its text log:\n" << lastOf(install.read(c_textLog))
                      << "\n";
            if (server.pid() > 0 && !server.running())
                std::cerr << "The server has ended, "
                          << (server.termSignal() != 0 ? "by signal " + std::to_string(server.termSignal())
                                                       : "with status " + std::to_string(server.exitCode()))
                          << "\n";
        }
        if (server.running()) server.kill();
    }
    static std::string lastOf(const std::string& text) {
        constexpr size_t c_shown = 3000;
        return text.size() > c_shown ? text.substr(text.size() - c_shown) : text;
    }

    // The client's connection id once it joined the running server with the request; -1 when it did not.
    int32_t join(GameTestClient& client, const GameTestClient::JoinRequest& request, Events& received) {
        if (!client.open(gamePort) || client.connect({}) != NetTestClient::ConnectOutcome::Accepted) return -1;
        return client.join(request, received) ? client.transport().connectionId() : -1;
    }
    int32_t join(GameTestClient& client, const std::string& name, uint8_t team, Events& received) {
        GameTestClient::JoinRequest request;
        request.name = name;
        request.team = team;
        return join(client, request, received);
    }

    // The first line of the console's answer; "no login" or "no answer" when there is none in time.
    std::string ask(const std::string& line) {
        using namespace std::chrono_literals;
        RemoteConsoleTestClient admin;
        if (admin.login(consolePort, "admin", "s3cret", 30s) != RemoteConsoleTestClient::Login::Accepted)
            return "no login";
        rcon::Lines response;
        if (!admin.ask("ConsoleMessage", {line}, response, 10s) || response.empty()) return "no answer";
        return response.front();
    }

    // Every line of the console's answer, each ended by a line feed; "no login" or "no answer" as `ask`.
    std::string allLines(const std::string& line) {
        using namespace std::chrono_literals;
        RemoteConsoleTestClient admin;
        if (admin.login(consolePort, "admin", "s3cret", 30s) != RemoteConsoleTestClient::Login::Accepted)
            return "no login";
        rcon::Lines response;
        if (!admin.ask("ConsoleMessage", {line}, response, 10s)) return "no answer";
        std::string text;
        for (const std::string& answer : response) text += answer + "\n";
        return text;
    }
    // How often the piece stands in the text.
    static size_t occurrencesIn(const std::string& text, const std::string& piece) {
        size_t count = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
        return count;
    }

    Installation install;
    ServerProcess server;
    uint16_t gamePort = 0;
    uint16_t consolePort = 0;
};

}  // namespace vdtest
