// The one table of what each kind of a client's requests may cost the others, and the budgets it holds them to:
// each paced kind keeps to its pace per client, a step of the join is taken once per connection, a request that
// takes network ids waits while they run short, refusals are warned of once a second per client, and every event
// type a client can send is either in the table or not acted on.
#include "Game/GameServer/ClientEventBudget.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Game/GameEvents/GameEventRegistry.h"
#include "Game/GameEvents/GameEventType.h"
#include "Game/GameServer/ShortNetworkIds.h"
#include "support/GameEventSystem.h"
#include "support/LogCapture.h"

namespace clienteventbudgettest {
namespace {

using namespace kesk::vd;

using kesk::orn2::c_DTWarning;

// How many of `tries` requests the budget lets through at that moment.
int admitted(ClientEventBudget& budget, int32_t id, ClientRequest request, double now, int tries) {
    int n = 0;
    for (int i = 0; i < tries; ++i) n += budget.admit(id, request, now) ? 1 : 0;
    return n;
}

// Each paced kind keeps to its own pace: a second's worth at once, then as the pace refills, never more than a
// second's worth. The defaults: 4 renames, team changes, radio messages, spawn requests and seat changes, 1 vote,
// suicide and kit pick-up, 10 chat lines, 2 kit changes and vehicle uses a second.
TEST(ClientEventBudgetTest, EachPacedRequestKeepsToItsPace) {
    struct Case {
        ClientRequest request;
        int burst;         // at once
        int afterQuarter;  // a quarter of a second later
    };
    const Case cases[] = {
        {ClientRequest::Rename, 4, 1},       {ClientRequest::TeamChange, 4, 1}, {ClientRequest::Vote, 1, 0},
        {ClientRequest::ChatLine, 10, 2},    {ClientRequest::Radio, 4, 1},      {ClientRequest::KitChange, 2, 0},
        {ClientRequest::SpawnRequest, 4, 1}, {ClientRequest::Suicide, 1, 0},    {ClientRequest::Use, 2, 0},
        {ClientRequest::SeatChange, 4, 1},   {ClientRequest::KitPickup, 1, 0},
    };
    vdtest::LogCapture quiet({c_DTWarning});
    for (const Case& c : cases) {
        SCOPED_TRACE(ClientEventBudget::rowOf(c.request).name);
        ClientEventBudget budget;
        budget.startConnection(3, 100.0);
        EXPECT_EQ(admitted(budget, 3, c.request, 100.0, 20), c.burst);
        EXPECT_EQ(admitted(budget, 3, c.request, 100.25, 20), c.afterQuarter);
        // A long pause gives back a second's worth, not more.
        EXPECT_EQ(admitted(budget, 3, c.request, 160.0, 20), c.burst);
    }
}

TEST(ClientEventBudgetTest, PacesAreEachClientsAndEachRequestsOwn) {
    vdtest::LogCapture quiet({c_DTWarning});
    ClientEventBudget budget;
    budget.startConnection(1, 0.0);
    budget.startConnection(2, 0.0);
    EXPECT_EQ(admitted(budget, 1, ClientRequest::Rename, 0.0, 10), 4);
    EXPECT_EQ(admitted(budget, 1, ClientRequest::ChatLine, 0.0, 20), 10) << "renames spend nothing of the chat";
    EXPECT_EQ(admitted(budget, 2, ClientRequest::Rename, 0.0, 10), 4) << "another client's pace is its own";
    // A new connection on the id starts afresh.
    budget.startConnection(1, 0.5);
    EXPECT_EQ(admitted(budget, 1, ClientRequest::Rename, 0.5, 10), 4);
    // No id a connection can have.
    EXPECT_FALSE(budget.admit(-1, ClientRequest::Rename, 0.0));
    EXPECT_FALSE(budget.admit(256, ClientRequest::ContentAnswer, 0.0));
}

// A pace of 0 lifts it; a pace below one a second still lets one request through, then waits for the refill; a
// pace changed while the client plays holds from the next request on.
TEST(ClientEventBudgetTest, PacesFollowTheirSettings) {
    vdtest::LogCapture quiet({c_DTWarning});
    ClientEventBudget budget;
    ClientLimits limits;
    limits.kitChangeRate = 0.0f;
    limits.voteRate = 0.5f;
    budget.setLimits(limits);
    budget.startConnection(7, 10.0);
    EXPECT_EQ(admitted(budget, 7, ClientRequest::KitChange, 10.0, 1000), 1000);
    EXPECT_EQ(admitted(budget, 7, ClientRequest::Vote, 10.0, 5), 1);
    EXPECT_EQ(admitted(budget, 7, ClientRequest::Vote, 11.0, 5), 0) << "half of one";
    EXPECT_EQ(admitted(budget, 7, ClientRequest::Vote, 12.0, 5), 1);
    limits.chatRate = 2.0f;
    budget.setLimits(limits);
    EXPECT_EQ(admitted(budget, 7, ClientRequest::ChatLine, 12.0, 5), 2);
}

// A refused request is told in the log at most once a second for each client, as a warning that names its kind.
TEST(ClientEventBudgetTest, RefusalsAreWarnedOnceASecondPerClient) {
    ClientEventBudget budget;
    budget.startConnection(4, 0.0);
    budget.startConnection(5, 0.0);
    vdtest::LogCapture log;
    admitted(budget, 4, ClientRequest::KitChange, 0.0, 50);
    admitted(budget, 4, ClientRequest::ChatLine, 0.5, 50);
    EXPECT_EQ(log.count(c_DTWarning), 1u);
    EXPECT_TRUE(log.contains("Client 4: kit changes beyond 2 a second are refused"));
    admitted(budget, 5, ClientRequest::Vote, 0.5, 50);
    EXPECT_EQ(log.count(c_DTWarning), 2u) << "another client";
    admitted(budget, 4, ClientRequest::ChatLine, 1.0, 50);
    EXPECT_EQ(log.count(c_DTWarning), 3u) << "a second later";
    EXPECT_TRUE(log.contains("Client 4: chat lines beyond 10 a second are refused"));
    admitted(budget, 4, ClientRequest::ChallengeAnswer, 2.0, 3);
    EXPECT_TRUE(log.contains("Client 4: challenge answers after the first are refused"));
    EXPECT_EQ(log.entries().size(), 4u) << "nothing at any other level";
}

// The join's steps that would redo the join for everybody are taken once per connection; those that cost only
// their sender are never held back, whatever their number.
TEST(ClientEventBudgetTest, JoinStepsAreTakenOncePerConnectionAndOwnCostsAreFree) {
    vdtest::LogCapture quiet({c_DTWarning});
    ClientEventBudget budget;
    budget.startConnection(9, 0.0);
    for (ClientRequest once : {ClientRequest::CreatePlayer, ClientRequest::ChallengeAnswer})
        EXPECT_EQ(admitted(budget, 9, once, 0.0, 5), 1) << ClientEventBudget::rowOf(once).name;
    EXPECT_EQ(admitted(budget, 9, ClientRequest::ChallengeAnswer, 100.0, 5), 0) << "not given back by time";
    for (ClientRequest free : {ClientRequest::ContentAnswer, ClientRequest::DebugNumber, ClientRequest::ChatFragment,
                               ClientRequest::ScoutCamera, ClientRequest::WorldAck, ClientRequest::RemoteCommand})
        EXPECT_EQ(admitted(budget, 9, free, 0.0, 5000), 5000) << ClientEventBudget::rowOf(free).name;
    budget.startConnection(9, 200.0);
    EXPECT_TRUE(budget.admit(9, ClientRequest::ChallengeAnswer, 200.0)) << "the next connection on the id";
}

// While fewer than the reserve of automatic network ids are free, what would take ids is refused with a warning
// (a paced one without giving back what it spent) and the rest goes on; the ids freed again, it is taken again.
TEST(ClientEventBudgetTest, RequestsThatTakeNetworkIdsWaitWhileTheIdsRunShort) {
    vdtest::ShortNetworkIds ids(ClientEventBudget::c_networkIdReserve - 1);
    ASSERT_EQ(ids.manager.getFreeAutomaticIdCount(), ClientEventBudget::c_networkIdReserve - 1);
    ClientEventBudget budget;
    budget.setFrame(0.0, &ids.manager);
    budget.startConnection(2, 0.0);
    vdtest::LogCapture log({c_DTWarning});
    for (ClientRequest taking : {ClientRequest::KitChange, ClientRequest::SpawnRequest, ClientRequest::CreatePlayer})
        EXPECT_FALSE(budget.admit(2, taking)) << ClientEventBudget::rowOf(taking).name;
    EXPECT_FALSE(budget.networkIdsFor(2, ClientRequest::SpawnRequest)) << "the spawn a request asked for";
    EXPECT_TRUE(budget.admit(2, ClientRequest::Rename));
    EXPECT_EQ(log.texts(), std::vector<std::string>{
                               "Client 2: kit changes are refused while the server's network ids run short"});

    ids.freeOne();
    ASSERT_EQ(ids.manager.getFreeAutomaticIdCount(), ClientEventBudget::c_networkIdReserve);
    EXPECT_TRUE(budget.admit(2, ClientRequest::CreatePlayer)) << "not spent by its refusal";
    EXPECT_TRUE(budget.networkIdsFor(2, ClientRequest::SpawnRequest));
    EXPECT_EQ(admitted(budget, 2, ClientRequest::KitChange, 0.0, 5), 1) << "the refused one spent its share";
}

// Every event type a client can put on the wire has the one row of its request, or none and is not acted on;
// every row of an event names a type the registry reads, and the requests read off other traffic carry none.
TEST(ClientEventBudgetTest, EveryEventTypeOnTheWireHasItsRowOrNone) {
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    std::set<int32_t> rowTypes;
    for (const ClientEventRow& row : ClientEventBudget::table()) {
        SCOPED_TRACE(row.name);
        if (row.eventType < 0) {
            EXPECT_TRUE(row.request == ClientRequest::ChatLine || row.request == ClientRequest::Use ||
                        row.request == ClientRequest::SeatChange || row.request == ClientRequest::KitPickup);
            continue;
        }
        EXPECT_TRUE(rowTypes.insert(row.eventType).second) << "one row per type";
        EXPECT_NE(findGameEventMaker(row.eventType), nullptr) << gameEventTypeName(row.eventType);
        EXPECT_EQ(ClientEventBudget::findEvent(row.eventType), &row);
        EXPECT_EQ(&ClientEventBudget::rowOf(row.request), &row);
    }
    EXPECT_EQ(rowTypes.size(), 18u) << "the events the dispatcher acts on";
    for (int32_t type = -1; type <= 128; ++type)
        if (!rowTypes.count(type)) {
            EXPECT_EQ(ClientEventBudget::findEvent(type), nullptr) << type;
        }
}

}  // namespace
}  // namespace clienteventbudgettest
