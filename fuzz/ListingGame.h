#pragma once
// The game side of both listing harnesses: a matchmaking host whose report refills put a small, fixed game into
// its table, as the server's report source does.
#include <memory>
#include <string>

#include "Matchmaking/Matchmaking.h"

namespace vdfuzz {

inline void refill(void* context, kesk::matchmaking::ReportCategory category) {
    using namespace kesk::matchmaking;
    ReportTable& table = static_cast<HostMatchmaking*>(context)->getReportTable();
    switch (category) {
        case RCBasic:
            table.set(RCBasic, "gamename", "vd2740");
            table.set(RCBasic, "gamever", "v1.6");
            break;
        case RCInfo:
            table.set(RCInfo, "hostname", "Fuzz server");
            table.set(RCInfo, "gametype", "conquest");
            table.set(RCInfo, "mapname", "sample");
            table.set(RCInfo, "numplayers", "2");
            table.set(RCInfo, "maxplayers", "16");
            table.set(RCInfo, "password", "0");
            break;
        case RCPlayers:
            for (int32_t i = 0; i < 2; ++i) {
                table.set(RCPlayers, i, "playername", i == 0 ? "Alice" : std::string(300, 'n'));
                table.set(RCPlayers, i, "score", "12");
                table.set(RCPlayers, i, "ping", "40");
            }
            break;
        case RCTeams:
            table.set(RCTeams, 0, "team_t", "Axis");
            table.set(RCTeams, 1, "team_t", "Allies");
            break;
        case RCRules:
            table.set(RCRules, "timelimit", "30");
            break;
        default:
            break;
    }
}

inline std::unique_ptr<kesk::matchmaking::HostMatchmaking> makeListedGame() {
    using namespace kesk::matchmaking;
    // The host is its own refill context, so the callbacks can reach its table.
    static HostMatchmaking* current = nullptr;
    auto host = std::make_unique<HostMatchmaking>(
        [](void*, int32_t) { refill(current, RCBasic); }, [](void*, int32_t) { refill(current, RCInfo); },
        [](void*, int32_t) { refill(current, RCPlayers); }, [](void*, int32_t) { refill(current, RCTeams); },
        [](void*, int32_t) { refill(current, RCRules); }, nullptr, "vd2740", "vd2740");
    current = host.get();
    return host;
}

}  // namespace vdfuzz
