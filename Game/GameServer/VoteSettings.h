#pragma once

namespace kesk::vd {

// The vote settings of the game server, as the admin settings file saves them.
struct AdminVoteSettings {
    bool enableMapVote = true;
    bool enableKickPlayerVote = true;
    bool enableKickTeamPlayerVote = true;
    float voteMapMajority = 0.6f;
    float voteKickPlayerMajority = 0.6f;
    float voteKickTeamPlayerMajority = 0.6f;
    float votingTime = 60.0f;
};

}  // namespace kesk::vd
