/*
 * Cleans chat lines, picks the connections that hear them and puts them into those connections'
 * queues; radio phrases go out as game events instead. Lines that clients send and lines said on
 * this machine meet in `handleChatMessage`, the latter as a record that `sayAll` builds. Without a
 * packet pump nothing reaches a client, yet a player's line is still printed and logged, and the
 * AI can still hear the radio.
 */
#include "Game/GameServer/Chat.h"

#include <algorithm>
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/IAIMain.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/ChatMessageQueue.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PacketPump.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// Control bytes would move the cursor of every console and client screen the line reaches.
std::string printableChatText(const char* text, size_t length) {
    std::string clean;
    clean.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up are kept, so accented text survives; the unsigned cast matters
        // because a signed char would make them negative and drop them. "a\tb\n" becomes "ab".
        if (byte >= 0x20 && byte != 0x7F) clean.push_back(text[i]);
    }
    return clean;
}

std::string printableChatText(const std::string& text) { return printableChatText(text.data(), text.size()); }

// The server's own lines may close with a line break, which its clients show; only what comes before it is
// cleaned.
std::string printableServerLine(const std::string& text) {
    std::string clean = printableChatText(text);
    // Something left in `clean` means `text` is not empty either, so `back()` is defined. A line
    // of nothing but a line break stays empty and is dropped by the callers.
    if (!clean.empty() && text.back() == '\n') clean += '\n';
    return clean;
}


}  // namespace

void Chat::receiveChatLine(const ChatRecord& line, const ChatFragmentEvent&) {
    // The running game, not whichever game server happens to exist: a restart keeps two for a moment.
    if (auto* running = orn2::queryAs<IGame>(game, IID_IGame)) running->handleChatMessage(line);
}

void Chat::handleChatMessage(const ChatRecord& record) {
    // The length comes with the record, so one that reaches the buffer's size is cut to a byte
    // less; otherwise the string would be read from beyond `m_text`.
    const size_t length = record.m_length < sizeof record.m_text ? record.m_length : sizeof record.m_text - 1;
    const bool fromServer = record.m_firstFlag != 0;
    const std::string text = fromServer ? printableServerLine(std::string(record.m_text, length))
                                        : printableChatText(record.m_text, length);
    if (text.empty()) return;
    const bool global = record.m_kind == 0;
    const bool notice = record.m_secondFlag != 0;
    const int32_t sender = record.m_playerId;
    PacketPump* pump = m_server.getPacketPump();

    // Stays -1 for the server's lines, for notices and for a sender without a player. The listener
    // loop sends a team line with team -1 to nobody.
    int32_t team = -1;
    if (!fromServer && !notice && sender != -1) {
        // A client's line keeps to its pace before anybody hears it or the log keeps it.
        if (pump && pump->findConnectionByPlayerId(sender) &&
            !m_server.getEventBudget().admit(sender, ClientRequest::ChatLine))
            return;
        if (VDPlayer* speaker = m_server.playerOfConnection(sender)) {
            team = speaker->getTeam();
            const char* prefix = global ? "-- [Global] " : team == 1 ? "-- [Axis] " : "-- [Allies] ";
            io::mainConsole.print(prefix + speaker->getName() + ": " + text + "\n");
            m_server.logEvent("chat", speaker->getId(),
                     {{"team", global ? 0 : team, std::string(), false}, {"text", 0, text, true}});
        }
    }

    if (!pump) return;
    for (const auto& [id, connection] : pump->getConnections()) {
        if (!GameServer::isAdmitted(*connection)) continue;
        VDPlayer* listener = GameServer::playerOf(*connection);
        // A sender of -1 passes this test even where the connection has no player yet, which is
        // how the server's global lines reach clients that are still joining.
        if (sender != -1 && (!listener || listener->getId() == sender)) continue;
        if (!global && (team == -1 || !listener || listener->getTeam() != team)) continue;
        // A full queue loses the line for this listener only.
        connection->getChatQueue().add(text, global ? 0 : 1, sender, fromServer, notice);
    }
}

void Chat::sayAll(int32_t playerId, const std::string& text, bool teamOnly, bool notice) {
    const std::string clean = playerId == -1 ? printableServerLine(text) : printableChatText(text);
    // An id that is not listed leaves this null, and the owner then gets an empty name, just as
    // for the server's own lines.
    world::IPlayer* speaker =
        playerId != -1 && world::playerManager ? world::playerManager->getPlayer(playerId) : nullptr;
    if (IGameServerOwner* owner = m_server.getOwner())
        owner->onMessageToAll(speaker ? speaker->getName() : std::string(), clean);

    if (clean.empty()) return;
    ChatRecord record;
    record.m_kind = teamOnly ? 1 : 0;
    record.m_length = static_cast<uint32_t>(std::min<size_t>(clean.size(), ChatMessageQueue::c_maxLineLength));
    // `copy` writes no terminator; `m_length` alone tells the reader where the text ends.
    clean.copy(record.m_text, record.m_length);
    record.m_playerId = playerId;
    // The flag also decides how `handleChatMessage` cleans the text a second time: without it a
    // closing line break kept above would be lost there.
    record.m_firstFlag = playerId == -1 ? 1 : 0;
    record.m_secondFlag = notice ? 1 : 0;
    handleChatMessage(record);
}

// Must not be a team line: the server has no team, so nobody would hear it.
void Chat::serverMessage(const std::string& text) { sayAll(-1, text, false, true); }

void Chat::sendPrivateMessage(int32_t playerId, const std::string& text) {
    if (world::IPlayer* local = findLocalPlayer(); local && local->getId() == playerId) return;
    PacketPump* pump = m_server.getPacketPump();
    ClientConnection* connection = pump ? pump->findConnectionByPlayerId(playerId) : nullptr;
    if (!connection || !GameServer::isAdmitted(*connection)) return;
    const std::string clean = printableServerLine(text);
    // Goes straight into this one queue, so neither the owner nor the other clients see it, and
    // nothing is printed or logged.
    if (!clean.empty()) connection->getChatQueue().add(clean, 0, playerId, true, true);
}

VDPlayer* Chat::firstLocalPlayer() {
    if (world::playerManager)
        for (world::IPlayer* player : world::playerManager->getPlayers())
            if (!player->isNetwork()) return toVDPlayer(player);
    return nullptr;
}

bool Chat::isNearPlayer(world::IPlayer& player, const Vec3& position, float radius) {
    world::IObject* vehicle = player.getVehicle();
    // A player without a vehicle is near nothing; a distance of exactly the radius still counts.
    return vehicle && distance(vehicle->getPosition(), position) <= radius;
}

void Chat::sendRadioMessage(int32_t senderId, uint16_t message, bool broadcast) {
    VDPlayer* speaker = senderId != -1 ? m_server.playerOfConnection(senderId) : nullptr;
    // Also taken when the id belongs to no player of a connection. Team, position and the test for
    // being alive are then the local player's, while the event keeps the id passed in.
    if (!speaker) speaker = firstLocalPlayer();
    if (speaker && !speaker->isAlive()) return;
    const int32_t team = speaker ? speaker->getTeam() : -1;
    // Without a vehicle there is no position to measure from, so only a broadcast can still reach
    // a client.
    world::IObject* speakerVehicle = speaker ? speaker->getVehicle() : nullptr;

    RadioMessageEvent event;
    event.m_message = message;
    event.m_broadcast = broadcast;
    event.m_playerId = static_cast<uint8_t>(senderId);
    if (PacketPump* pump = m_server.getPacketPump()) {
        for (const auto& [id, connection] : pump->getConnections()) {
            VDPlayer* listener = GameServer::isAdmitted(*connection) ? GameServer::playerOf(*connection) : nullptr;
            if (!listener || listener->getId() == senderId) continue;
            // Near enough to hear it counts, whatever the team.
            const bool hears = broadcast ? listener->getTeam() == team
                                         : speakerVehicle &&
                                               isNearPlayer(*listener, speakerVehicle->getPosition(), c_radioRange);
            if (hears) sendGameEvent(connection->getGameEventManager(), event);
        }
    }
    // The AI is told whatever the range or team and gets the team, position and broadcast flag
    // along with the message. A speaker without a vehicle is passed on with a default position.
    if (m_server.isAiLevel() && world::aiMain && speaker)
        world::aiMain->hearRadioMessage(message, team, speaker->getId(),
                                        speakerVehicle ? speakerVehicle->getPosition() : Vec3(), broadcast);
}

}  // namespace kesk::vd
