#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {
class IPlayer;
}

namespace kesk::vd {

class ChatFragmentEvent;
class GameServer;
class VDPlayer;
struct ChatRecord;

// Chat, radio and the server's own messages: who hears a line, what the server console and the event log keep of
// it, and who hears a radio phrase. The lines the connections' chat channels put together reach the running game
// (`IGame::handleChatMessage`), which hands them here.
class Chat {
public:
    explicit Chat(GameServer& server) : m_server(server) {}

    // Where the connections' chat channels hand the lines they put together.
    static void receiveChatLine(const ChatRecord& line, const ChatFragmentEvent& fragment);
    // One line to its listeners: every admitted connection, but for a player's line neither the speaker's own nor
    // those without a player, and for a team line only the team's. A player's line is also printed on the console
    // and logged.
    void handleChatMessage(const ChatRecord& record);
    // A line in the name of a player, or of the server for -1, cut to 63 characters; the owner's remote consoles
    // see it too, even when it is empty and goes nowhere else.
    void sayAll(int32_t playerId, const std::string& text, bool teamOnly, bool notice);
    // A notice from the server to every admitted connection, with or without a player.
    void serverMessage(const std::string& text);
    // A notice to that player's client alone, once its connection is admitted.
    void sendPrivateMessage(int32_t playerId, const std::string& text);
    // A broadcast reaches the speaker's team wherever they are; any other radio message reaches whoever is in
    // range. A dead speaker says nothing.
    void sendRadioMessage(int32_t senderId, uint16_t message, bool broadcast);
    // Whether the player's vehicle is within the radius of the position.
    static bool isNearPlayer(orn2::world::IPlayer& player, const orn2::Vec3& position, float radius);
    static constexpr float c_radioRange = 70.0f;

private:
    // The first listed player that plays on this machine, bots excepted.
    static VDPlayer* firstLocalPlayer();

    GameServer& m_server;
};

}  // namespace kesk::vd
