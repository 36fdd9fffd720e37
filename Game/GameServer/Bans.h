#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kesk::vd {

class GameServer;

// Kicks and bans of connected players, and the network server's ban lists as administrators change and read them.
// A kick is queued by an admin, a vote or the team-kill rules and carried out at the end of the next simulation
// step; a ban adds the player's address or key to the lists and kicks it. Every change of the lists is saved by the
// game server's owner, whatever the list answered; nothing happens without a network server.
class Bans {
public:
    static constexpr uint32_t c_dropKicked = 21;

    explicit Bans(GameServer& server) : m_server(server) {}
    Bans(const Bans&) = delete;
    Bans& operator=(const Bans&) = delete;

    // An empty time bans for good.
    void addAddressToBanList(const std::string& address, const std::string& time);
    void addKeyToBanList(const std::string& key, const std::string& time);
    void removeAddressFromBanList(const std::string& address);
    void removeKeyFromBanList(const std::string& key);
    void clearBanList();
    // The display lines, each ended by "\n"; empty without a network server.
    std::string listBannedAddresses() const;
    std::string listBannedKeys() const;
    bool isKeyBanned(const std::string& key) const;

    // Bans by the address of the connection (its port included, every port of the host refused) or by the
    // player's key, on an internet server only; either way the player is kicked. Nothing for an id without a
    // connection.
    void banPlayer(int32_t playerId, const std::string& time);
    void banPlayerByName(const std::string& name, const std::string& time);
    void banPlayerKey(int32_t playerId, const std::string& time);

    // Queues a kick for the end of the next simulation step; the kicks wait in order, each player once. Nothing
    // for an id without a connection that has a player (a bot, an unknown id).
    void kickPlayer(int32_t playerId);
    // The whole name, letters in any case.
    void kickPlayerByName(const std::string& name);
    // The peer is told the reason with its disconnect; queued even for a connection that has no player yet.
    void kickPlayerWithReason(int32_t playerId, const std::string& reason);
    // Works off the queued kicks; run by the game status step of every tick. A kicked player is announced to
    // all and leaves with the game; its peer is dropped with 22 when its key is banned, else 21.
    void processKicks();

private:
    // Queues the connection's kick once.
    void queueKick(int32_t connectionId);
    // Runs the change on the network server, then has the lists saved.
    template <typename Change>
    void changeBanList(Change change);

    GameServer& m_server;
    std::vector<int32_t> m_kickList;
};

}  // namespace kesk::vd
