#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/File/System.h"
#include "Game/Connection/ChatMessageQueue.h"
#include "support/ChatLines.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/ListedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"
#include "support/UdpPeer.h"

// Chat between the clients of the running server on the sample level, and the administrator's message to all.
namespace chattest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
using vdtest::HeardLine;

class ChatTest : public vdtest::ListedServerTest {
protected:
    // Starts the server and waits until it answers the server browsers.
    void start() {
        ASSERT_TRUE(server.start(install.root(), {}));
        awaitListing();
    }
    bool join(vdtest::GameTestClient& client, const std::string& name, Events& received,
              std::function<void()> whileLoading) {
        vdtest::GameTestClient::JoinRequest request;
        request.name = name;
        request.whileLoading = std::move(whileLoading);
        return ListedServerTest::join(client, request, received) >= 0;
    }
    // The lines the client was sent that have this text.
    static std::vector<HeardLine> linesWith(const Events& received, const std::string& text) {
        std::vector<HeardLine> found;
        for (const HeardLine& line : vdtest::chatLinesOf(received))
            if (line.text == text) found.push_back(line);
        return found;
    }
};

// One client's line, sent in fragments as a client does, reaches the other with its speaker; the administrator's
// message over the remote console reaches both as the server's notice.
TEST_F(ChatTest, LinesOfPlayersAndOfTheAdministratorReachTheClients) {
    ASSERT_NO_FATAL_FAILURE(start());
    vdtest::GameTestClient speaker, listener;
    Events spoken, heard;
    ASSERT_TRUE(join(listener, "Listener", heard, {})) << server.err();
    // The listener keeps talking to the server while the speaker joins.
    speaker.setPump([&] { listener.sendPacket(), listener.poll(), listener.takeEvents(heard); });
    // The test client reads no ghosts, and they come once it has joined: it speaks while it loads, in one piece.
    const std::string text = "hello, you";
    ASSERT_TRUE(join(speaker, "Speaker", spoken, [&] {
        EXPECT_TRUE(speaker.connection().getChatQueue().add(text, 0, speaker.transport().connectionId()));
    })) << server.err();
    ASSERT_TRUE(speaker.runUntil([&] { return !linesWith(heard, text).empty(); }, 10s)) << server.err();
    const HeardLine line = linesWith(heard, text).front();
    EXPECT_EQ(line.sender, speaker.transport().connectionId());
    EXPECT_TRUE(line.everyone);
    EXPECT_FALSE(line.fromServer);

    const std::string answer = ask("admin.serverMessage \"the round ends soon\"");
    const auto bothHeard = [&] {
        speaker.takeEvents(spoken);
        return !linesWith(spoken, "the round ends soon").empty() && !linesWith(heard, "the round ends soon").empty();
    };
    ASSERT_TRUE(speaker.runUntil(bothHeard, 10s)) << answer << server.err();
    for (const Events* received : {&spoken, &heard}) {
        const HeardLine notice = linesWith(*received, "the round ends soon").front();
        EXPECT_EQ(notice.sender, -1);
        EXPECT_TRUE(notice.fromServer);
        EXPECT_TRUE(notice.notice);
    }
    EXPECT_TRUE(linesWith(spoken, text).empty()) << "a speaker does not hear itself";
}

}  // namespace
}  // namespace chattest
