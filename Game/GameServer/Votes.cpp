// Votes of the players: the ballot boxes, the requests from clients, the announcements and the results.
#include <algorithm>
#include <cmath>

#include "Engine/Core/StringUtils.h"
#include "Engine/Io/File/System.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/ChatMessageQueue.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/Votes.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

constexpr const char* c_voteNames[] = {"Map Vote", "Kick Vote", "Kick Vote (Team)"};
// The clients' vote states.
constexpr uint32_t c_voteStarted = 0;
constexpr uint32_t c_voteFailed = 1;
constexpr uint32_t c_votePassed = 2;
constexpr uint32_t c_voteCounted = 3;

// A vote counts from a human whose client has its world; a bot or a peer still joining could sway a vote without
// anybody who plays.
bool mayVote(int32_t voterId) {
    // An id that finds no player may not vote, which is how dropVoters sheds the votes of those
    // who left. A human without a network client needs no joined state.
    const VDPlayer* voter = findVDPlayer(voterId);
    return voter && !voter->isAi() && (!voter->isNetwork() || voter->isJoined());
}

// Clamps to what one byte holds: 300 goes out as 255, where a bare cast would give 44, and -1 goes
// out as 0.
uint8_t wireCount(int32_t count) { return static_cast<uint8_t>(count < 0 ? 0 : count > 255 ? 255 : count); }

}  // namespace

VoteBox* Votes::getVoteBox(int32_t kind, int32_t team) {
    if (kind == c_voteKick) return &m_voteBoxes[1];
    if (kind == c_voteKickTeam) return team == 1 || team == 2 ? &m_voteBoxes[1 + team] : nullptr;
    return &m_voteBoxes[0];
}

// The team is read from the box, so for a team vote setTeam must come before this. With a majority
// of 0.5, 5 eligible players give 2.5 and so 2 votes, while 7 give 3.5 and so 4.
int32_t Votes::computeRequiredVotes(int32_t kind, const VoteBox& box) const {
    world::IPlayerManager* players = world::playerManager;
    if (!players) return 0;
    const int32_t eligible =
        kind == c_voteKickTeam ? players->countConnectedHumansOfTeam(box.getTeam()) : players->countConnectedHumans();
    const float majority = kind == c_voteMap    ? m_server.getRules().votes.voteMapMajority
                           : kind == c_voteKick ? m_server.getRules().votes.voteKickPlayerMajority
                                                : m_server.getRules().votes.voteKickTeamPlayerMajority;
    // The default rounding mode takes halves to the even neighbour.
    return static_cast<int32_t>(std::nearbyint(double(majority) * eligible));
}

bool Votes::handleVote(int32_t kind, int32_t voterId, int32_t target, int32_t option, int32_t team) {
    // getVoteBox takes an unknown kind for a map vote and c_voteNames has three entries, so other
    // kinds must stop here.
    if (kind < c_voteMap || kind > c_voteKickTeam) return false;
    VDPlayer* voter = findVDPlayer(voterId);
    if (!voter || !mayVote(voterId)) return false;
    // Team 0 stands for the voter's own team. A voter in neither team 1 nor 2 then finds no box
    // for a team kick and is turned away without a message.
    if (team == 0) team = voter->getTeam();
    VoteBox* box = getVoteBox(kind, team);
    if (!box) return false;
    const std::string name = c_voteNames[kind];
    const double now = io::getSystemTime();
    // Taken once, before start() can open the box, so that the event below still tells the request
    // that opened the vote from one that joined it.
    const bool running = box->isRunning(now);
    const bool enabled = kind == c_voteMap    ? m_server.getRules().votes.enableMapVote
                         : kind == c_voteKick ? m_server.getRules().votes.enableKickPlayerVote
                                              : m_server.getRules().votes.enableKickTeamPlayerVote;
    const auto refuse = [&](const std::string& text) {
        m_server.getChat().sendPrivateMessage(voterId, text);
        return false;
    };
    if (!enabled) return refuse("Vote Failed: " + name + " is disabled on server.");
    if (running && box->getTarget() != target) return refuse("Vote Failed: " + name + " already in progress.");
    VDPlayer* targetPlayer = nullptr;
    if (kind == c_voteMap) {
        // An entry past the 256 counters could be voted for but never counted.
        IGameServerOwner* owner = m_server.getOwner();
        const size_t maps = std::min(owner ? owner->getMapEntries().size() : 0, m_server.getMapVotes().size());
        if (target < 0 || static_cast<size_t>(target) >= maps) return refuse("Vote Failed: Map id outside Map Cycle");
    } else if (!(targetPlayer = findVDPlayer(target))) {
        return refuse("Vote Failed: Target player not found.");
    }
    // For a team kick, voter and target must share a team. Once the vote runs, belonging to the
    // box's team is enough, so it can go on after the target changes sides.
    if (kind == c_voteKickTeam && voter->getTeam() != targetPlayer->getTeam() &&
        !(running && voter->getTeam() == box->getTeam()))
        return refuse(name + " Failed: Target player not on the same team.");
    if (!running) {
        // Only starting a vote is limited, not joining one. After a start at 1000 seconds the next
        // is refused at 1179 and allowed at 1180; a clock of 0 means no wait.
        const float lastStart = voter->getVoteClock(static_cast<uint32_t>(kind));
        if (lastStart > 0.0f && now - lastStart < c_voteStartInterval)
            return refuse(formatString("Vote Failed: Minimum %d seconds between issuing votes.",
                                       static_cast<int32_t>(c_voteStartInterval)));
        if (kind == c_voteMap)
            m_server.getMapVotes().fill(0);
        else
            box->setTeam(targetPlayer->getTeam());
        // The required number is fixed here from the humans connected now and does not follow
        // those who join or leave during the vote. Option 0 is the yes.
        box->start(now, m_server.getRules().votes.votingTime, target, 0, 1, computeRequiredVotes(kind, *box));
        voter->setVoteClock(static_cast<uint32_t>(kind), static_cast<float>(now));
    }
    const bool cast = box->castVote(voterId, option);
    if (kind == c_voteMap) ++m_server.getMapVotes()[target];
    if (cast) {
        // Done before counting, so that the announced numbers leave out voters who are gone.
        box->dropVoters(mayVote);
        VoteEvent event;
        event.m_target = static_cast<uint8_t>(target);
        event.m_yesCount = wireCount(box->countFor(0));
        event.m_secondCount = wireCount(box->countFor(1));
        event.m_needed = wireCount(box->getRequired());
        event.m_voterId = static_cast<uint8_t>(voterId);
        event.m_votingTime = running ? 0.0f : m_server.getRules().votes.votingTime;
        event.m_state = running ? c_voteCounted : c_voteStarted;
        event.m_kind = static_cast<uint32_t>(kind);
        m_server.sendEventToClients(event, true);
    }
    return cast;
}

void Votes::updateVotes(float) {
    const double now = io::getSystemTime();
    for (VoteBox& box : m_voteBoxes) {
        if (!box.isActive()) continue;
        const int32_t kind = box.getKind();
        if (kind != c_voteMap && !findVDPlayer(box.getTarget())) {
            box.stop();
            m_server.getChat().serverMessage("Vote failed: Target not found");
            continue;
        }
        // A voter who left, or lost its client's world, no longer counts.
        box.dropVoters(mayVote);
        const int32_t votes = box.countFor(0);
        // The required number can be 0, as when nobody was eligible; without the second test a
        // vote with no ballots would pass.
        const bool enough = votes >= box.getRequired() && votes > 0;
        if (box.isRunning(now) && !enough) continue;
        // Closed before the outcome is carried out, so that it is decided once. stop() keeps the
        // votes, the target and the required number, which the event below still reads.
        box.stop();
        VoteEvent event;
        event.m_target = static_cast<uint8_t>(box.getTarget());
        event.m_yesCount = wireCount(votes);
        event.m_secondCount = wireCount(box.countFor(1));
        // For a failed vote this is what was lacking: with 6 required and 4 given, 2. The max
        // makes it 1 when 0 were required and none given.
        event.m_needed = enough ? 0 : wireCount(std::max(box.getRequired(), 1) - votes);
        event.m_state = enough ? c_votePassed : c_voteFailed;
        event.m_kind = static_cast<uint32_t>(kind);
        m_server.sendEventToClients(event, true);
        if (!enough) continue;
        if (kind == c_voteMap)
            m_server.getRoundFlow().changeMapToIndex(box.getTarget());
        else
            m_server.getBans().banPlayer(box.getTarget(), "Round");
    }
}

// Closes the box without an event or a message, and updateVotes then passes over it. A map index
// may equal the id of the leaving player, hence the test of the kind.
void Votes::onPlayerLeaving(int32_t playerId) {
    for (VoteBox& box : m_voteBoxes)
        if (box.getKind() != c_voteMap && box.getTarget() == playerId) box.stop();
}

namespace {

int32_t localPlayerId() {
    world::IPlayer* local = findLocalPlayer();
    return local ? local->getId() : -1;
}

// An unknown name gives -1, which the kick votes pass on to handleVote as the target.
int32_t playerIdByName(const std::string& name) {
    world::IPlayer* player = world::playerManager ? world::playerManager->findPlayerByName(name) : nullptr;
    return player ? player->getId() : -1;
}

}  // namespace

// Votes yes with option 0, and team 0 lets handleVote fill in the player's own team.
bool Votes::voteMap(int32_t mapIndex) {
    const int32_t local = localPlayerId();
    return local >= 0 && handleVote(c_voteMap, local, mapIndex, 0, 0);
}

bool Votes::voteKickPlayer(int32_t playerId) {
    const int32_t local = localPlayerId();
    return local >= 0 && handleVote(c_voteKick, local, playerId, 0, 0);
}

bool Votes::voteKickPlayerByName(const std::string& name) { return voteKickPlayer(playerIdByName(name)); }

bool Votes::voteKickTeamPlayer(int32_t playerId) {
    const int32_t local = localPlayerId();
    return local >= 0 && handleVote(c_voteKickTeam, local, playerId, 0, 0);
}

bool Votes::voteKickTeamPlayerByName(const std::string& name) {
    return voteKickTeamPlayer(playerIdByName(name));
}

}  // namespace kesk::vd
