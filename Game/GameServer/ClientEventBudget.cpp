/*
 * Weighs each client request against one table that says what its kind costs the others and how it
 * is held. An event's wire type finds its row through an index built at compile time; the row then
 * lets the request pass, allows it once, or charges a bucket of tokens that refills with time.
 * Rows that take network ids must also find enough of them free. `setFrame` supplies the moment
 * and the id source, so it has to run before the frame's requests are weighed, and
 * `startConnection` has to run before a connection id is used again.
 */
#include "Game/GameServer/ClientEventBudget.h"

#include <algorithm>
#include <limits>

#include "Engine/Core/LogMessage.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Game/GameEvents/GameEventType.h"

namespace kesk::vd {

using orn2::c_DTWarning;

namespace {

using R = ClientRequest;
using B = ClientBudget;
using L = ClientLimits;

constexpr uint8_t c_makesAndTakes = c_fansOut | c_makesObjects | c_takesNetworkIds;

// In the order of `ClientRequest`. What a step of the join fans out: a player every client is told of, the game
// status that an admission tells everybody. A spawn request costs what the spawn it asks for makes.
constexpr ClientEventRow c_table[] = {
    {R::ContentAnswer, GEAckEvent, "content answers", c_costsItsSender, B::Free, nullptr},
    {R::DebugNumber, GEDebugEvent, "debug numbers", c_costsItsSender, B::Free, nullptr},
    {R::CreatePlayer, GECreatePlayer, "player creations", c_makesAndTakes, B::Once, nullptr},
    {R::Rename, GESetPlayerName, "renames", c_fansOut, B::Paced, &L::renameRate},
    {R::ConnectionType, GEConnectionType, "connection types", c_costsItsSender, B::Free, nullptr},
    {R::PlayerAck, GECreatePlayerAck, "player acknowledgements", c_costsItsSender, B::Free, nullptr},
    {R::Vote, GEVote, "votes", c_fansOut, B::Paced, &L::voteRate},
    {R::ChallengeAnswer, GEChallengeResponse, "challenge answers", c_fansOut, B::Once, nullptr},
    // Its own player's camera.
    {R::ScoutCamera, GEReqScoutCamera, "scout camera requests", c_costsItsSender, B::Free, nullptr},
    // The running flag goes to the sender; a verdict acts once on the last team kill against the sender.
    {R::SpecialGame, GESpecialGame, "special game requests", c_costsItsSender, B::Free, nullptr},
    // Its own chat channel; the lines they complete are paced as chat lines.
    {R::ChatFragment, GEChatFragment, "chat fragments", c_costsItsSender, B::Free, nullptr},
    {R::SpawnRequest, GESpawnRequest, "spawn requests", c_makesAndTakes, B::Paced, &L::spawnRequestRate},
    {R::Suicide, GESuicide, "suicides", c_fansOut, B::Paced, &L::suicideRate},
    {R::WorldAck, GEDatabaseCompleteAck, "world acknowledgements", c_costsItsSender, B::Free, nullptr},
    {R::TeamChange, GESetTeam, "team changes", c_fansOut, B::Paced, &L::teamChangeRate},
    {R::Radio, GERadioMessage, "radio messages", c_fansOut, B::Paced, &L::radioRate},
    // A right password's line is an administrator's; guessing ends at the third wrong one.
    {R::RemoteCommand, GERemoteCommand, "remote commands", c_costsItsSender, B::Free, nullptr},
    {R::KitChange, GEChangeKit, "kit changes", c_makesAndTakes, B::Paced, &L::kitChangeRate},
    {R::ChatLine, -1, "chat lines", c_fansOut, B::Paced, &L::chatRate},
    {R::Use, -1, "vehicle uses", c_fansOut, B::Paced, &L::useRate},
    {R::SeatChange, -1, "seat changes", c_fansOut, B::Paced, &L::seatChangeRate},
    {R::KitPickup, -1, "kit pick-ups", c_fansOut, B::Paced, &L::kitPickupRate},
};
// The array takes its size from its rows, so a forgotten row would compile without this. `rowOf`
// and the per-client arrays are indexed by request with no check of their own.
static_assert(std::size(c_table) == c_clientRequestKinds);

// `rowOf` uses the enum value as the index, so two swapped rows would give each request the
// other's cost and budget. A new request needs its row at the same place as its enum value.
constexpr bool inRequestOrder() {
    for (uint32_t i = 0; i < c_clientRequestKinds; ++i)
        if (uint32_t(c_table[i].request) != i) return false;
    return true;
}
static_assert(inRequestOrder(), "the table lists the requests in their order");

// `admit` leans on both rules. It lets a free row pass before looking at network ids, so a row
// that takes ids must not be free; and it reads `pace` through the pointer for whatever is neither
// free nor once.
constexpr bool everyCostHasItsBudget() {
    for (const ClientEventRow& row : c_table) {
        if ((row.budget == ClientBudget::Free) != (row.costs == c_costsItsSender)) return false;
        if ((row.budget == ClientBudget::Paced) != (row.pace != nullptr)) return false;
    }
    return true;
}
static_assert(everyCostHasItsBudget(), "a request that costs others has a budget, and only such a request");

// A row index per wire type (7 bits), c_none for a type the server does not act on.
constexpr uint8_t c_none = 0xFF;
// Rows with type -1 are left out, so `findEvent` cannot return them and they are reached by
// request alone. A type too large for the wire bits would index outside the array and stop the
// build.
constexpr auto c_rowOfType = [] {
    std::array<uint8_t, 1u << c_gameEventTypeBits> rows{};
    rows.fill(c_none);
    for (uint32_t i = 0; i < c_clientRequestKinds; ++i)
        if (c_table[i].eventType >= 0) rows[size_t(c_table[i].eventType)] = uint8_t(i);
    return rows;
}();

}  // namespace

std::span<const ClientEventRow> ClientEventBudget::table() { return c_table; }

const ClientEventRow* ClientEventBudget::findEvent(int32_t eventType) {
    if (eventType < 0 || size_t(eventType) >= c_rowOfType.size()) return nullptr;
    const uint8_t row = c_rowOfType[size_t(eventType)];
    return row == c_none ? nullptr : &c_table[row];
}

const ClientEventRow& ClientEventBudget::rowOf(ClientRequest request) { return c_table[size_t(request)]; }

ClientEventBudget::Client::Client() {
    // Full at any pace: each refill is held to the pace of that moment.
    tokens.fill(std::numeric_limits<float>::max());
}

void ClientEventBudget::startConnection(int32_t connectionId, double now) {
    if (!isValidId(connectionId)) return;
    Client& client = m_clients[size_t(connectionId)];
    // A new client must not inherit the spent tokens, join steps or last warning of whoever held
    // the id before.
    client = Client();
    client.refilled.fill(now);
}

bool ClientEventBudget::mayWarn(Client& client, double now) {
    // `lastWarning` starts at 0, so without `warned` a refusal in the first second of a clock that
    // starts at 0 would go untold. A true result uses up the allowance, which all kinds of request
    // share, so ask only when about to log.
    if (client.warned && now - client.lastWarning < 1.0) return false;
    client.warned = true;
    client.lastWarning = now;
    return true;
}

bool ClientEventBudget::takePace(Client& client, const ClientEventRow& row, double now) const {
    const float rate = m_limits.*row.pace;
    // Written as a negation so that a rate that is not a number lifts the pace too.
    if (!(rate > 0.0f)) return true;
    const size_t kind = size_t(row.request);
    float& tokens = client.tokens[kind];
    // A second's worth at once, and at least the one request.
    const double burst = std::max(double(rate), 1.0);
    // A moment earlier than the last refill counts as no time passed, so tokens are not taken
    // away.
    const double elapsed = std::max(now - client.refilled[kind], 0.0);
    // At a rate of 2 the bucket holds 2: two requests pass at the same moment, the third is
    // refused, and half a second later one more passes. At 0.5 it holds 1, so a request passes
    // every two seconds.
    tokens = float(std::min(burst, double(tokens) + elapsed * double(rate)));
    // Set even when the request is refused below, since the time up to now has already been turned
    // into tokens and would otherwise be counted again.
    client.refilled[kind] = now;
    if (tokens < 1.0f) return false;
    tokens -= 1.0f;
    return true;
}

bool ClientEventBudget::networkIdsLeft() const {
    // Without a manager there is nothing to run out. Exactly 256 free ids still pass, 255 do not.
    return !m_networkIds || m_networkIds->getFreeAutomaticIdCount() >= c_networkIdReserve;
}

bool ClientEventBudget::admit(int32_t connectionId, const ClientEventRow& row, double now) {
    if (!isValidId(connectionId)) return false;
    if (row.budget == ClientBudget::Free) return true;
    Client& client = m_clients[size_t(connectionId)];
    // The request's value is the bit's place, so the 22 kinds fit the 32 bits of `onceTaken`.
    const uint32_t onceBit = 1u << uint32_t(row.request);
    const bool withinBudget = row.budget == ClientBudget::Once ? !(client.onceTaken & onceBit)
                                                               : takePace(client, row, now);
    if (!withinBudget) {
        if (mayWarn(client, now)) {
            if (row.budget == ClientBudget::Once)
                VD_LOG(c_DTWarning) << "Client " << connectionId << ": " << row.name << " after the first are refused";
            else
                VD_LOG(c_DTWarning) << "Client " << connectionId << ": " << row.name << " beyond " << m_limits.*row.pace
                                    << " a second are refused";
        }
        return false;
    }
    // Asked after the budget, so a paced request refused here has already spent its token.
    if (refuseForNetworkIds(connectionId, row, now)) return false;
    // Marked only once nothing can refuse the request any more, so a join step turned away for
    // want of network ids can be tried again.
    if (row.budget == ClientBudget::Once) client.onceTaken |= onceBit;
    return true;
}

bool ClientEventBudget::refuseForNetworkIds(int32_t connectionId, const ClientEventRow& row, double now) {
    if (!(row.costs & c_takesNetworkIds) || networkIdsLeft()) return false;
    if (mayWarn(m_clients[size_t(connectionId)], now))
        VD_LOG(c_DTWarning) << "Client " << connectionId << ": " << row.name
                            << " are refused while the server's network ids run short";
    return true;
}

bool ClientEventBudget::networkIdsFor(int32_t connectionId, ClientRequest request) {
    // Spends no token and no join step: those were charged when the request itself was admitted,
    // and only the ids may have run short since.
    return isValidId(connectionId) && !refuseForNetworkIds(connectionId, rowOf(request), m_now);
}

}  // namespace kesk::vd
