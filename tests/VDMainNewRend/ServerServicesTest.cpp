/*
 * Checks the services through which a remote client works with the console: one takes single keys,
 * one runs whole lines, one hands out recorded messages, and a log service adds nothing of its
 * own. The first three share the fixture's console, which runs at end-user level, so a command
 * that needs full access is refused whether it is typed or sent as a line. Requests and answers
 * are lists of lines. The input line, the history and the unread output live in the console, so
 * they carry over from one key to the next.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "VDMainNewRend/ServerServices.h"

namespace kesk::vd::testing {
namespace serverservicestest {
namespace {

using Lines = std::list<std::string>;

// One command a remote user may run and one that needs full access.
int32_t g_openCalls = 0;
// The counter shows that the command ran even where its answer is not returned, as with one-way
// requests.
std::string openPing() {
    ++g_openCalls;
    return "pong";
}
std::string closedSecret() { return "hidden"; }

// A local static is built on first use, so the list is ready when the two methods below add
// themselves during start-up.
orn2::ConsoleObjectList& serviceCommands() {
    static orn2::ConsoleObjectList list;
    return list;
}
// A method is not told its category. It belongs to the one declared before it, so the order of
// these four definitions matters.
orn2::ConsoleCategory s_open("SvcOpen", orn2::c_endUserAccess);
orn2::ConsoleMethod<&openPing> s_ping(serviceCommands(), "ping");
orn2::ConsoleCategory s_closed("SvcClosed", orn2::c_fullAccess);
orn2::ConsoleMethod<&closedSecret> s_secret(serviceCommands(), "secret");

class ServerServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The static keeps the registration to once per process, even when the suite is set up
        // again in a repeated run.
        static const bool registered = orn2::consoleRegistry.registerConsoleObjects(serviceCommands());
        (void)registered;
    }
    void SetUp() override { g_openCalls = 0; }

    // A remote key request: one line whose first byte is the key.
    Lines key(char k) { return Lines{std::string(1, k)}; }
    // The answer starts with the input line as it stands after the key, followed by output not
    // reported before.
    Lines press(char k) {
        Lines response;
        EXPECT_TRUE(run.handleRequest(key(k), response));
        return response;
    }
    void type(const std::string& text) {
        for (char c : text) press(c);
    }

    // As the remote console: its own instance, at end-user level.
    orn2::io::OldConsole console{false};
    // The services hold a pointer to console, so it is declared before them and destroyed after
    // them.
    ConsoleRunServer run{&console, "ConsoleRun"};
    ConsoleMessageServer message{&console, "ConsoleMessage"};
    ConsoleInfoServer info{&console, "ConsoleInfo"};
};

TEST_F(ServerServicesTest, ConsoleRunAppliesOnlyTheFirstByteOfTheFirstLine) {
    Lines response;
    ASSERT_TRUE(run.handleRequest(Lines{"ab", "c"}, response));
    EXPECT_EQ(response, (Lines{"a"}));
    EXPECT_EQ(console.getInputLine(), "a");

    // An empty first line is the key 0: the input line stays.
    response.clear();
    ASSERT_TRUE(run.handleRequest(Lines{""}, response));
    EXPECT_EQ(response, (Lines{"a"}));
}

TEST_F(ServerServicesTest, ConsoleRunWithoutALineLeavesTheConsoleAlone) {
    type("xy");
    // Printed after the typing, because each key would already have taken the unread output.
    console.print("unread");
    const int32_t unread = console.getNewLineCount();
    Lines response;
    EXPECT_TRUE(run.handleRequest(Lines{}, response));
    EXPECT_TRUE(response.empty());
    EXPECT_EQ(console.getInputLine(), "xy");
    // The new output was not taken either: the next key still reports it.
    EXPECT_EQ(console.getNewLineCount(), unread);
    EXPECT_EQ(press('z'), (Lines{"xyz", "unread"}));
}

TEST_F(ServerServicesTest, ConsoleRunEnterRunsTheLineAndItsOutputFollowsTheEmptiedInputLine) {
    type("SvcOpen.ping");
    // 13 is the carriage return. The answer holds the emptied input line, then the echoed command,
    // then its result.
    EXPECT_EQ(press(13), (Lines{"", "> SvcOpen.ping", "pong"}));
    EXPECT_EQ(g_openCalls, 1);

    // A full-access command typed remotely is refused.
    type("SvcClosed.secret");
    const Lines refused = press(13);
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.front(), "");
    EXPECT_NE(refused.back().find("Unauthorised method!"), std::string::npos) << refused.back();
}

TEST_F(ServerServicesTest, ConsoleRunExtendedPrefixRecallsHistoryOnce) {
    type("SvcOpen.ping");
    press(13);
    // 224 is only remembered; the console applies it, so one 224 then H recalls the previous command.
    EXPECT_EQ(press(static_cast<char>(224)), (Lines{""}));
    EXPECT_EQ(press('H'), (Lines{"SvcOpen.ping"}));
    // Without the prefix H is typed.
    EXPECT_EQ(press('H'), (Lines{"SvcOpen.pingH"}));
}

// One remote user's password must not reach the next one through the screen or the history keys.
TEST_F(ServerServicesTest, ConsoleRunShowsAndRecallsAPasswordLineMasked) {
    type("admin.enableRemoteAdmin secret");
    const Lines ran = press(13);
    ASSERT_GE(ran.size(), 2u);
    EXPECT_EQ(*std::next(ran.begin()), "> admin.enableRemoteAdmin ****");
    for (const std::string& line : ran) EXPECT_EQ(line.find("secret"), std::string::npos) << line;

    press(static_cast<char>(224));
    // The history keeps the masked text, so the recalled line no longer holds the password.
    EXPECT_EQ(press('H'), (Lines{"admin.enableRemoteAdmin ****"}));
}

TEST_F(ServerServicesTest, ConsoleMessageAnswersOneResultLinePerLineAtEndUserAccess) {
    Lines response;
    // Lines are answered in order, and a refused or unknown one does not stop the rest.
    ASSERT_TRUE(message.handleRequest(Lines{"SvcOpen.ping", "SvcClosed.secret", "No.such"}, response));
    EXPECT_EQ(response, (Lines{"pong", "Unauthorised method!", "Unknown object or method!"}));
    EXPECT_EQ(g_openCalls, 1);

    // One-way: the lines run, nothing is answered.
    EXPECT_TRUE(message.handleOneWayRequest(Lines{"SvcOpen.ping", "SvcOpen.ping"}));
    EXPECT_EQ(g_openCalls, 3);
}

TEST_F(ServerServicesTest, InfoLinesAreRecordedOnlyWhileEnabledWithAClient) {
    struct Case {
        bool enabled;
        int32_t clients;
        const char* sender;
        Lines expected;
    };
    // Recording needs both the switch and at least one client. An empty sender is left out
    // together with its separator.
    const Case cases[] = {
        {true, 1, "", {"Msg : hello"}},
        {true, 2, "Bob", {"Msg : Bob : hello"}},
        {false, 1, "", {}},
        {true, 0, "", {}},
    };
    for (const Case& c : cases) {
        ConsoleInfoServer service(&console, "ConsoleInfo");
        service.setEnabled(c.enabled);
        service.setClientCount(c.clients);
        EXPECT_EQ(service.isActive(), c.enabled && c.clients > 0);
        service.addMessage(c.sender, "hello");
        Lines pending;
        EXPECT_TRUE(service.collectPending(pending));
        EXPECT_EQ(pending, c.expected) << c.enabled << " " << c.clients;
    }
}

TEST_F(ServerServicesTest, InfoLinesStayUntilClearedAndRequestsAddNothing) {
    info.setEnabled(true);
    info.setClientCount(1);
    info.addMessage("", "one");
    info.addMessage("", "two");
    // The list starts filled to show that the request leaves it alone and that pending lines are
    // added behind what it holds.
    Lines response{"reply"};
    EXPECT_TRUE(info.handleRequest(Lines{"x"}, response));
    EXPECT_EQ(response, (Lines{"reply"}));
    EXPECT_TRUE(info.collectPending(response));
    // Collecting does not use the lines up, so the second call adds the same two again.
    EXPECT_TRUE(info.collectPending(response));
    EXPECT_EQ(response, (Lines{"reply", "Msg : one", "Msg : two", "Msg : one", "Msg : two"}));
    EXPECT_TRUE(info.clearPending());
    Lines after;
    info.collectPending(after);
    EXPECT_TRUE(after.empty());
}

TEST_F(ServerServicesTest, ALoginEmptiesTheConsoleHistoryAndTheClientCountDoesNot) {
    ServerService* services[] = {&run, &message, &info};
    for (ServerService* service : services) {
        // Each round restores the size and prints a line, because the login of the round before
        // left 256 and no output.
        console.setMaxHistorySize(1024);
        console.print("before");
        // Counts only store themselves, growing or shrinking.
        service->setClientCount(1);
        service->setClientCount(3);
        service->setClientCount(0);
        EXPECT_EQ(console.getOutputLines().size(), 1u) << service->getName();
        EXPECT_EQ(service->getClientCount(), 0);

        service->loginAccepted();
        EXPECT_TRUE(console.getOutputLines().empty()) << service->getName();
        EXPECT_EQ(console.getMaxHistorySize(), 256u) << service->getName();
    }
}

TEST_F(ServerServicesTest, LogServiceAnswersNothingOfItsOwn) {
    EXPECT_EQ(logService().getName(), "LogService");
    EXPECT_EQ(&logService(), &logService());
    // A separate object, so the client count set below does not touch the shared service.
    LogService service("LogService");
    Lines response;
    EXPECT_TRUE(service.handleRequest(Lines{"anything"}, response));
    EXPECT_TRUE(service.collectPending(response));
    EXPECT_TRUE(response.empty());
    service.setClientCount(3);
    EXPECT_EQ(service.getClientCount(), 3);
}

}  // namespace
}  // namespace serverservicestest
}  // namespace kesk::vd::testing
