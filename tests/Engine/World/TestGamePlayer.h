/*
 * Provides a player for tests that need teams, statistics and flags. One object implements both
 * the player interface and its game state, and getGameState joins them by returning the object
 * itself. The fields are public, so a test sets up a situation by writing them and the code under
 * test reads it through the getters. The vehicle, delivery and input calls have no effect.
 */
#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IModule.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/Player.h"

namespace worldtest {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// A game player as the world's rules see it until the game's own player class exists: a team, an alive flag,
// the round and total statistics and a connection. The test owns it.
class TestGamePlayer : public IPlayer, public IPlayerGameState {
public:
    TestGamePlayer(int32_t playerId, const std::string& playerName, int32_t playerTeam = 0)
        : id(playerId), name(playerName), team(playerTeam) {}
    virtual ~TestGamePlayer() = default;

    // Counts but does not delete at zero, since the test owns the object; refs starts at 1 and
    // lets a test check that references balance.
    uint32_t addRef() override { return ++refs; }
    uint32_t release() override { return --refs; }
    // The game state is not offered here; it is reached through getGameState.
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IPlayer ? interfaceOf<IPlayer>(this) : nullptr;
    }
    uint32_t getClassId() override { return 50154; }

    void setName(const std::string& n) override { name = n; }
    const std::string& getName() const override { return name; }
    // Clearing comes after setting, so a bit in both masks ends up off: flags 1 with set 6 and
    // clear 2 gives (1 | 6) & ~2 = 5.
    uint32_t setFlags(const PlayerFlag& flag) override { return flags = (flags | flag.set) & ~flag.clear; }
    // True when the set bits are all on and the clear bits all off; two empty masks match any
    // flags.
    bool hasFlags(const PlayerFlag& flag) const override {
        return (flags & flag.set) == flag.set && (flags & flag.clear) == 0;
    }
    void deliver(int32_t, int32_t) override {}
    int32_t getDeliveryKey() const override { return 0; }
    void setDeliveryKey(int32_t) override {}
    void handleInput(const kesk::vd::PlayerInput&) override {}
    IObject* getDefaultVehicle() override { return nullptr; }
    IObject* getVehicle() override { return nullptr; }
    bool setVehicle(IObject*, int32_t) override { return false; }
    int32_t getVehicleInputId() const override { return -1; }
    int32_t getId() const override { return id; }
    void setId(int32_t i) override { id = i; }
    bool isNetwork() const override { return network; }
    bool isAi() const override { return ai; }
    IPlayerGameState* getGameState() override { return this; }

    int32_t getTeam() const override { return team; }
    bool isAlive() const override { return alive; }
    // Returned by reference, so code under test can change the counters and the test sees it in
    // roundStats.
    ScoreCounters& getRoundStats() override { return roundStats; }
    ScoreCounters& getTotalStats() override { return totalStats; }
    bool isConnected() const override { return connected; }
    double getConnectionTime() const override { return connectionTime; }

    // The round statistics the sorting reads.
    TestGamePlayer& withScore(int32_t score, int32_t kills, int32_t deaths, double time) {
        roundStats[SCScore] = score;
        roundStats[SCKills] = kills;
        roundStats[SCDeaths] = deaths;
        // Sets the time alone: connected stays as it was, and so do the total statistics.
        connectionTime = time;
        return *this;
    }

    uint32_t refs = 1;
    int32_t id;
    std::string name;
    int32_t team;
    uint32_t flags = 0;
    bool alive = false;
    bool ai = false;
    bool network = false;
    bool connected = false;
    // Negative until a test gives a time.
    double connectionTime = -1.0;
    ScoreCounters roundStats;
    ScoreCounters totalStats;
};

// The engine's own player, as its class makes it.
inline Player* newPlayer() { return static_cast<Player*>(static_cast<IPlayer*>(createObject<Player>(IID_IPlayer, 0))); }

}  // namespace worldtest
