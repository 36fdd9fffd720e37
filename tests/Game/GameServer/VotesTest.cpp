// Votes as their own part runs them: the ballot box, the majority, the requests of joined clients with their
// refusals, and the close of a vote on its time or its votes with what a passed vote does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "Engine/Io/Net/INetServer.h"
#include "Game/Connection/ChatMessageQueue.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameServer/JoinedPlayers.h"
#include "Game/GameServer/VoteBox.h"
#include "Game/Players/VDPlayer.h"

namespace votestest {
namespace {

using namespace kesk;

using vdtest::GameTestClient;
using vdtest::NetTestClient;
using Events = std::vector<std::unique_ptr<vd::GameEvent>>;

// Writes one vote setting of the game server's rules.
template <typename V>
void setVoteSetting(vd::GameServer& game, V vd::AdminVoteSettings::*field, V value) {
    vd::AdminVoteSettings votes = game.getRules().votes;
    votes.*field = value;
    game.setRule<&vd::GameRules::votes>(votes);
}

TEST(VoteBoxTest, CountsTheLatestVoteOfEachVoterWhileOpen) {
    vd::VoteBox box(vd::c_voteKick);
    EXPECT_FALSE(box.castVote(1, 0)) << "closed";
    EXPECT_EQ(box.getVote(1), -1);
    box.start(10.0, 60.0f, 7, 0, 1, 2);
    EXPECT_TRUE(box.isRunning(69.9));
    EXPECT_FALSE(box.isRunning(70.0));
    struct Cast {
        int32_t voter;
        int32_t option;
        bool taken;
    };
    for (const Cast& c : {Cast{1, 0, true}, Cast{2, 0, true}, Cast{3, 1, true}, Cast{2, 1, true}, Cast{4, 2, false},
                          Cast{5, -1, false}})
        EXPECT_EQ(box.castVote(c.voter, c.option), c.taken) << c.voter << " " << c.option;
    EXPECT_EQ(box.getTallies(), (std::vector<int32_t>{1, 2})) << "voter 2 changed its mind";
    EXPECT_EQ(box.getVote(2), 1);
    EXPECT_EQ(box.getVote(4), -1);
    box.dropVoters([](int32_t voter) { return voter != 3; });
    EXPECT_EQ(box.getTallies(), (std::vector<int32_t>{1, 1}));

    int32_t winner = -1, count = -1;
    EXPECT_FALSE(box.result(30.0, winner, count)) << "still running";
    EXPECT_TRUE(box.isActive());
    EXPECT_FALSE(box.result(70.0, winner, count)) << "a tie";
    EXPECT_FALSE(box.isActive());

    box.start(100.0, 60.0f, 7, 0, 1, 2);
    EXPECT_FALSE(box.result(200.0, winner, count)) << "no votes";
    box.start(100.0, 60.0f, 7, 0, 1, 2);
    EXPECT_EQ(box.getTallies(), (std::vector<int32_t>{0, 0})) << "a new vote forgets the old one";
    box.castVote(1, 1);
    box.castVote(2, 1);
    box.castVote(3, 0);
    ASSERT_TRUE(box.result(200.0, winner, count));
    EXPECT_EQ(winner, 1);
    EXPECT_EQ(count, 2);
}

class VotesTest : public vdtest::JoinedPlayersTest {
protected:
    // What the voter's client was told, in order, taken off its connection before any packet carries it.
    std::vector<std::string> notices(int32_t id) {
        std::vector<std::string> lines;
        vd::ChatMessageQueue& queue = find(id)->getChatQueue();
        std::string line;
        while (queue.queuedLines() > 0) {
            at(m_clock + 0.6);
            std::unique_ptr<vd::ChatFragmentEvent> fragment(queue.nextFragment());
            if (!fragment) break;
            if (fragment->m_firstFragment && !line.empty()) lines.push_back(line), line.clear();
            line += fragment->getText();
        }
        if (!line.empty()) lines.push_back(line);
        return lines;
    }

    // The vote states the client has been sent, after those seen before, until `until` of them are in.
    std::vector<vd::VoteEvent> votesSeen(GameTestClient& viewer, std::vector<vd::VoteEvent> votes, size_t until) {
        viewer.runUntil(
            [&] {
                Events events;
                viewer.takeEvents(events);
                for (const auto& e : events)
                    if (e->getType() == vd::GEVote) votes.push_back(static_cast<const vd::VoteEvent&>(*e));
                return votes.size() >= until;
            },
            c_deadline);
        return votes;
    }
};

// The majority of the joined humans, rounded to the nearest count with halves to the even one; bots and clients
// still joining have no say, and a team vote counts the team.
TEST_F(VotesTest, TheRequiredCountIsTheRoundedMajorityOfJoinedHumans) {
    vd::ai::AIMain ai;
    const int32_t a = join("a", 1), b = join("b", 1), c = join("c", 2);
    ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0);
    ASSERT_GE(m_game->createUnspawnedAIPlayer("bot", 1), 0);
    // A network player whose client has not finished its join.
    vd::VDPlayer* late = m_game->createRemotePlayer("late", 1, 50, orn2::Vec3(), orn2::Vec3(), false);
    ASSERT_NE(late, nullptr);
    late->setNetwork(true);

    vd::VoteBox& team1 = *m_game->getVotes().getVoteBox(vd::c_voteKickTeam, 1);
    team1.setTeam(1);
    struct Case {
        float majority;
        int32_t kind;
        int32_t required;
    };
    for (const Case& cs : {Case{0.6f, vd::c_voteKick, 2}, Case{0.5f, vd::c_voteKick, 2}, Case{1.0f, vd::c_voteMap, 3},
                           Case{0.1f, vd::c_voteKick, 0}, Case{0.75f, vd::c_voteKickTeam, 2},
                           Case{0.25f, vd::c_voteKickTeam, 0}, Case{0.3f, vd::c_voteKickTeam, 1}}) {
        setVoteSetting(*m_game, &vd::AdminVoteSettings::voteMapMajority, cs.majority);
        setVoteSetting(*m_game, &vd::AdminVoteSettings::voteKickPlayerMajority, cs.majority);
        setVoteSetting(*m_game, &vd::AdminVoteSettings::voteKickTeamPlayerMajority, cs.majority);
        EXPECT_EQ(m_game->getVotes().computeRequiredVotes(cs.kind, team1), cs.required) << cs.majority << " kind " << cs.kind;
    }
    EXPECT_EQ(m_game->getVotes().getVoteBox(vd::c_voteKickTeam, 3), nullptr) << "no box for a third team";
    EXPECT_EQ(m_game->getVotes().getVoteBox(7, 1), m_game->getVotes().getVoteBox(vd::c_voteMap, 0));
}

// Each refusal reaches the voter alone, as a notice, and opens nothing.
TEST_F(VotesTest, RefusalsAreToldToTheVoterAlone) {
    const int32_t a = join("a", 1), b = join("b", 1), c = join("c", 2);
    ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0);
    at(1000.0);
    struct Case {
        std::string what;
        std::function<void()> before;
        int32_t kind;
        int32_t target;
        std::string notice;
    };
    const std::vector<Case> cases = {
        {"map votes off", [&] { setVoteSetting(*m_game, &vd::AdminVoteSettings::enableMapVote, false); }, vd::c_voteMap,
         0, "Vote Failed: Map Vote is disabled on server."},
        {"kick votes off", [&] { setVoteSetting(*m_game, &vd::AdminVoteSettings::enableKickPlayerVote, false); },
         vd::c_voteKick, c, "Vote Failed: Kick Vote is disabled on server."},
        {"another target", [&] { ASSERT_TRUE(m_game->getVotes().handleVote(vd::c_voteKick, b, b, 0, 0)); }, vd::c_voteKick, c,
         "Vote Failed: Kick Vote already in progress."},
        {"nobody", [] {}, vd::c_voteKick, 99, "Vote Failed: Target player not found."},
        {"past the map list", [] {}, vd::c_voteMap, 2, "Vote Failed: Map id outside Map Cycle"},
        {"below the map list", [] {}, vd::c_voteMap, -1, "Vote Failed: Map id outside Map Cycle"},
        {"the other team", [] {}, vd::c_voteKickTeam, c,
         "Kick Vote (Team) Failed: Target player not on the same team."},
        {"too soon", [&] { player(a)->setVoteClock(vd::c_voteKick, 900.0f); }, vd::c_voteKick, c,
         "Vote Failed: Minimum 180 seconds between issuing votes."},
        // Last: a list longer than the 256 vote counters; its entries past them cannot be voted for.
        {"past the vote counters",
         [&] {
             m_owner.maps.resize(300, {"sample", vd::GPM_CQ, "vd2740"});
         },
         vd::c_voteMap, 256, "Vote Failed: Map id outside Map Cycle"},
    };
    for (const Case& cs : cases) {
        setVoteSetting(*m_game, &vd::AdminVoteSettings::enableMapVote, true);
        setVoteSetting(*m_game, &vd::AdminVoteSettings::enableKickPlayerVote, true);
        for (int32_t kind : {0, 1, 2})
            for (int32_t team : {1, 2}) m_game->getVotes().getVoteBox(kind, team)->stop();
        for (int32_t id : {a, b, c})
            for (uint32_t kind : {0u, 1u, 2u}) player(id)->setVoteClock(kind, 0.0f);
        cs.before();
        notices(b);
        EXPECT_FALSE(m_game->getVotes().handleVote(cs.kind, a, cs.target, 0, 0)) << cs.what;
        EXPECT_EQ(notices(a), std::vector<std::string>{cs.notice}) << cs.what;
        EXPECT_TRUE(notices(b).empty()) << cs.what;
        EXPECT_EQ(m_game->getVotes().getVoteBox(cs.kind, 1)->getVote(a), -1) << cs.what;
    }
    // The last counter is still counted.
    ASSERT_TRUE(m_game->getVotes().handleVote(vd::c_voteMap, a, 255, 0, 0));
    EXPECT_EQ(m_game->getMapVotes()[255], 1);
    m_game->getVotes().getVoteBox(vd::c_voteMap, 1)->stop();
    // Bots and unknown voters are not heard at all.
    vd::ai::AIMain ai;
    const int32_t bot = m_game->createUnspawnedAIPlayer("bot", 1);
    EXPECT_FALSE(m_game->getVotes().handleVote(vd::c_voteMap, bot, 0, 0, 0));
    EXPECT_FALSE(m_game->getVotes().handleVote(vd::c_voteMap, 77, 0, 0, 0));
    EXPECT_FALSE(m_game->getVotes().handleVote(3, a, 0, 0, 0));
    EXPECT_TRUE(notices(a).empty());
}

// A player may start one vote of a kind every 180 seconds; joining a running vote is always allowed.
TEST_F(VotesTest, StartingVotesIsSpacedByThreeMinutes) {
    const int32_t a = join("a", 1), b = join("b", 1), c = join("c", 2);
    ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0);
    struct Case {
        double time;
        int32_t voter;
        bool accepted;
    };
    // The first vote fails at 160 with one vote of two; at 150 the voter only votes again in it.
    for (const Case& cs : {Case{100.0, a, true}, Case{150.0, a, true}, Case{250.0, a, false}, Case{281.0, a, true}}) {
        at(cs.time);
        m_game->getVotes().updateVotes(0.05f);
        EXPECT_EQ(m_game->getVotes().handleVote(vd::c_voteKick, cs.voter, c, 0, 0), cs.accepted) << cs.time;
        notices(cs.voter);
    }
}

// A vote opens with its first vote, counts the later ones and closes as soon as it has its votes, or fails when
// its time runs out; every client follows its state.
TEST_F(VotesTest, VotesPassOnTheirVotesAndFailOnTheirTime) {
    const int32_t a = join("a", 1), b = join("b", 1), c = join("c", 2);
    ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0);
    struct Action {
        double time;
        int32_t voter;  // -1: the vote clock only
        bool openAfter;
    };
    struct Seen {
        uint32_t state;
        uint8_t yes;
        uint8_t needed;
        int32_t voter;
        float votingTime;
    };
    struct Case {
        std::string what;
        int32_t kind;
        int32_t target;
        std::vector<Action> actions;
        std::vector<Seen> seen;
    };
    // Three joined humans at 0.6 need two votes. A vote that has its votes closes with the next frame.
    const std::vector<Case> cases = {
        {"map vote fails on time", vd::c_voteMap, 1,
         {{1000.0, a, true}, {1059.0, -1, true}, {1060.5, -1, false}},
         {{0, 1, 2, a, 60.0f}, {1, 1, 1, 0, 0.0f}}},
        {"kick vote passes", vd::c_voteKick, c, {{2000.0, a, true}, {2010.0, b, true}},
         {{0, 1, 2, a, 60.0f}, {3, 2, 2, b, 0.0f}, {2, 2, 0, 0, 0.0f}}},
    };
    for (const Case& cs : cases) {
        for (const Action& action : cs.actions) {
            at(action.time);
            if (action.voter >= 0)
                EXPECT_TRUE(m_game->getVotes().handleVote(cs.kind, action.voter, cs.target, 0, 0)) << cs.what;
            else
                m_game->getVotes().updateVotes(0.05f);
            EXPECT_EQ(m_game->getVotes().getVoteBox(cs.kind, 0)->isActive(), action.openAfter) << cs.what << " " << action.time;
        }
        const std::vector<vd::VoteEvent> votes = votesSeen(client(2), {}, cs.seen.size());
        ASSERT_EQ(votes.size(), cs.seen.size()) << cs.what;
        for (size_t i = 0; i < votes.size(); ++i) {
            const vd::VoteEvent& v = votes[i];
            const Seen& want = cs.seen[i];
            EXPECT_EQ(v.m_state, want.state) << cs.what << " " << i;
            EXPECT_EQ(v.m_kind, uint32_t(cs.kind));
            EXPECT_EQ(v.m_target, cs.target);
            EXPECT_EQ(v.m_yesCount, want.yes) << cs.what << " " << i;
            EXPECT_EQ(v.m_secondCount, 0);
            EXPECT_EQ(v.m_needed, want.needed) << cs.what << " " << i;
            EXPECT_EQ(v.m_voterId, want.voter) << cs.what << " " << i;
            EXPECT_FLOAT_EQ(v.m_votingTime, want.votingTime) << cs.what << " " << i;
        }
    }
    EXPECT_TRUE(m_owner.levelsMovedTo.empty()) << "the map vote failed";
    EXPECT_EQ(m_game->getMapVotes()[1], 1);
    // The passed kick bans the target's address for the round and kicks it with the next step.
    EXPECT_NE(m_game->getBans().listBannedAddresses().find(" Round\n"), std::string::npos) << m_game->getBans().listBannedAddresses();
    frame(1);
    EXPECT_EQ(find(c), nullptr);
    EXPECT_EQ(m_owner.heard.back(), "message Player c was kicked from the server.\n");
}

// A passed map vote moves to the entry voted for.
TEST_F(VotesTest, APassedMapVoteMovesToItsEntry) {
    const int32_t a = join("a", 1);
    ASSERT_GE(a, 0);
    at(500.0);
    ASSERT_TRUE(m_game->getVotes().handleVote(vd::c_voteMap, a, 1, 0, 0));
    m_game->getVotes().updateVotes(0.05f);
    EXPECT_EQ(m_owner.levelsMovedTo, std::vector<std::string>{"other 1 extra"});
}

// A vote needs a vote from somebody still in the game: when its only voter leaves it no longer passes, however
// few votes the majority asks for; a target that leaves ends the vote as it goes, with no notice.
TEST_F(VotesTest, VotesOfPlayersWhoLeftDoNotCount) {
    const int32_t a = join("a", 1), b = join("b", 1), c = join("c", 2);
    ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0);
    setVoteSetting(*m_game, &vd::AdminVoteSettings::voteKickPlayerMajority, 0.1f);
    at(100.0);
    ASSERT_TRUE(m_game->getVotes().handleVote(vd::c_voteKick, a, c, 0, 0));
    vd::VoteBox& kick = *m_game->getVotes().getVoteBox(vd::c_voteKick, 0);
    EXPECT_EQ(kick.getRequired(), 0);
    // Its player goes as a leaving client's does.
    ASSERT_TRUE(m_game->destroyPlayer(player(a)));
    m_game->getVotes().updateVotes(0.05f);
    EXPECT_TRUE(kick.isActive()) << "no vote is in";
    at(200.0);
    m_game->getVotes().updateVotes(0.05f);
    EXPECT_FALSE(kick.isActive());
    EXPECT_EQ(m_game->getBans().listBannedAddresses(), "") << "the vote failed";

    m_owner.heard.clear();
    ASSERT_TRUE(m_game->getVotes().handleVote(vd::c_voteKick, c, b, 0, 0));
    ASSERT_TRUE(kick.isActive());
    ASSERT_TRUE(m_game->destroyPlayer(player(b)));
    EXPECT_FALSE(kick.isActive()) << "stopped with its target";
    m_game->getVotes().updateVotes(0.05f);
    m_game->getVotes().updateVotes(0.05f);
    EXPECT_FALSE(kick.isActive());
    EXPECT_EQ(m_owner.heard, std::vector<std::string>{}) << "no \"Target not found\" for a target that left";
    EXPECT_EQ(m_game->getBans().listBannedAddresses(), "");

    // A target the game no longer finds while it has not left ends the vote with one notice to all.
    const int32_t d = join("d", 2);
    ASSERT_GE(d, 0);
    at(400.0);
    ASSERT_TRUE(m_game->getVotes().handleVote(vd::c_voteKick, c, d, 0, 0));
    ASSERT_TRUE(m_world->players->detachPlayer(d));
    m_game->getVotes().updateVotes(0.05f);
    m_game->getVotes().updateVotes(0.05f);
    EXPECT_FALSE(kick.isActive());
    EXPECT_EQ(m_owner.heard, std::vector<std::string>{"message Vote failed: Target not found"});
    ASSERT_TRUE(m_world->players->reattachPlayer(d));
}

// A client asks for a vote with a VoteEvent of its kind and target; other kinds are not votes.
TEST_F(VotesTest, AClientsVoteEventIsItsVote) {
    const int32_t a = join("a", 1), b = join("b", 2);
    ASSERT_TRUE(a >= 0 && b >= 0);
    at(100.0);
    setVoteSetting(*m_game, &vd::AdminVoteSettings::voteKickPlayerMajority, 1.0f);
    for (uint32_t kind : {3u, 1u}) {
        vd::VoteEvent request;
        request.m_kind = kind;
        request.m_target = static_cast<uint8_t>(b);
        sendGameEvent(client(0).connection().getGameEventManager(), request);
    }
    const std::vector<vd::VoteEvent> votes = votesSeen(client(1), {}, 1);
    ASSERT_EQ(votes.size(), 1u);
    EXPECT_EQ(votes[0].m_kind, 1u);
    EXPECT_EQ(votes[0].m_state, 0u);
    EXPECT_EQ(votes[0].m_voterId, a);
    EXPECT_EQ(m_game->getVotes().getVoteBox(vd::c_voteKick, 0)->getVote(a), 0);
}

}  // namespace
}  // namespace votestest
