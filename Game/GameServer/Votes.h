#pragma once
#include <cstdint>
#include <string>

#include "Game/GameServer/VoteBox.h"

namespace kesk::vd {

class GameServer;

// Votes of the players: a map vote, a kick vote and a kick vote within a team, each in its ballot box, with the
// requests of the clients, the announcements to them and the results (a passed map vote changes the map, a passed
// kick vote bans the target for the round). The vote settings are the round rules'.
class Votes {
public:
    // Seconds a player waits between two votes it starts.
    static constexpr float c_voteStartInterval = 180.0f;

    explicit Votes(GameServer& server) : m_server(server) {}
    Votes(const Votes&) = delete;
    Votes& operator=(const Votes&) = delete;

    // A request for the target of the vote under way counts as a vote; a refusal is told to the voter alone. Only
    // joined humans vote.
    bool handleVote(int32_t kind, int32_t voterId, int32_t target, int32_t option, int32_t team);
    // Kind 1 the kick box, kind 2 the box of the team (null for a team other than 1 and 2), else the map box.
    VoteBox* getVoteBox(int32_t kind, int32_t team);
    // The majority of the joined humans, of the box's team for a team vote, rounded half to even.
    int32_t computeRequiredVotes(int32_t kind, const VoteBox& box) const;
    // Closes the votes whose time ran out or that have their votes, and carries out those that passed.
    void updateVotes(float frameTime);
    // A kick vote against a player who leaves ends with it; the map vote goes on.
    void onPlayerLeaving(int32_t playerId);
    // Votes of the local player; a dedicated server has none, so they are refused.
    bool voteMap(int32_t mapIndex);
    bool voteKickPlayer(int32_t playerId);
    bool voteKickPlayerByName(const std::string& name);
    bool voteKickTeamPlayer(int32_t playerId);
    bool voteKickTeamPlayerByName(const std::string& name);

private:
    GameServer& m_server;
    // Map, kick, and the team kicks of team 1 and team 2: the order the votes are decided in.
    VoteBox m_voteBoxes[4] = {VoteBox(c_voteMap), VoteBox(c_voteKick), VoteBox(c_voteKickTeam),
                              VoteBox(c_voteKickTeam)};
};

}  // namespace kesk::vd
