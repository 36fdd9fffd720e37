/*
 * Implements the services that answer remote console requests, either by driving a console or by
 * handing out stored lines. The console-backed ones share a base that holds the console pointer
 * and, when a login is accepted, resets the output history; their request handlers fail if that
 * pointer is null. Replies are appended to the caller's list, so whatever it already holds stays
 * in front. Broadcast messages take another path: they are stored while clients are connected,
 * copied out by collectPending and dropped by clearPending, so collecting has to come before
 * clearing.
 */
#include "VDMainNewRend/ServerServices.h"

#include <utility>
#include <vector>

#include "Engine/Io/Console/Console.h"

namespace kesk::vd {

namespace {

constexpr uint32_t c_remoteHistorySize = 256;

// Runs the whole request as one batch and moves the results to the end of `response` in the order
// the console gave them. A null `response` still runs the lines but discards their results, which
// is how one-way requests use it.
void runLines(orn2::io::Console* console, const std::list<std::string>& request, std::list<std::string>* response) {
    const std::vector<std::string> lines(request.begin(), request.end());
    std::vector<std::string> results;
    console->executeLines(lines, results, false, false, false);
    if (!response) return;
    for (std::string& result : results) response->push_back(std::move(result));
}

}  // namespace

ServerService::ServerService(std::string name) : m_name(std::move(name)) {}

ServerService::~ServerService() = default;

void ServerService::setClientCount(int32_t count) { m_clientCount = count; }

void ServerService::loginAccepted() {}

ConsoleService::ConsoleService(orn2::io::Console* console, std::string name)
    : ServerService(std::move(name)), m_console(console) {}

// A new login starts on an empty screen: the output that went before it is not shown to it. A connection that
// has not logged in empties nothing, so anyone who can reach the port cannot wipe an administrator's screen.
void ConsoleService::loginAccepted() {
    if (!m_console) return;
    // The order matters: the zero limit does the emptying, and the second call must follow or the
    // console would be left with no room for new output.
    m_console->setMaxHistorySize(0);
    m_console->setMaxHistorySize(c_remoteHistorySize);
}

// ---- ConsoleRun ----

ConsoleRunServer::ConsoleRunServer(orn2::io::Console* console, std::string name)
    : ConsoleService(console, std::move(name)) {}

bool ConsoleRunServer::handleRequest(const std::list<std::string>& request, std::list<std::string>& response) {
    if (!m_console) return false;
    // Without a line there is no key, and the console is left as it is.
    if (request.empty()) return true;
    const std::string& first = request.front();
    // Only the first character of the first line counts, so a request of "abc" sends just 'a'. An
    // empty first line still reaches the console, as key '\0'.
    const char key = first.empty() ? '\0' : first[0];
    std::string inputLine;
    std::vector<std::string> newOutput;
    m_console->handleRemoteKey(key, inputLine, newOutput);
    // The input line goes first even when it is empty, so the reader can tell it from the output
    // lines after it.
    response.push_back(std::move(inputLine));
    for (std::string& line : newOutput) response.push_back(std::move(line));
    return true;
}

bool ConsoleRunServer::handleOneWayRequest(const std::list<std::string>&) { return false; }

bool ConsoleRunServer::collectPending(std::list<std::string>&) { return true; }

bool ConsoleRunServer::clearPending() { return true; }

// ---- ConsoleMessage ----

ConsoleMessageServer::ConsoleMessageServer(orn2::io::Console* console, std::string name)
    : ConsoleService(console, std::move(name)) {}

bool ConsoleMessageServer::handleRequest(const std::list<std::string>& request, std::list<std::string>& response) {
    if (!m_console) return false;
    runLines(m_console, request, &response);
    return true;
}

bool ConsoleMessageServer::handleOneWayRequest(const std::list<std::string>& request) {
    if (!m_console) return false;
    runLines(m_console, request, nullptr);
    return true;
}

bool ConsoleMessageServer::collectPending(std::list<std::string>&) { return true; }

bool ConsoleMessageServer::clearPending() { return true; }

// ---- ConsoleInfo ----

ConsoleInfoServer::ConsoleInfoServer(orn2::io::Console* console, std::string name)
    : ConsoleService(console, std::move(name)) {}

bool ConsoleInfoServer::handleRequest(const std::list<std::string>&, std::list<std::string>&) { return true; }

bool ConsoleInfoServer::handleOneWayRequest(const std::list<std::string>&) { return true; }

bool ConsoleInfoServer::collectPending(std::list<std::string>& lines) {
    // Copied rather than spliced, so that several connections can each collect the same lines
    // before they are cleared.
    lines.insert(lines.end(), m_lines.begin(), m_lines.end());
    return true;
}

bool ConsoleInfoServer::clearPending() {
    m_lines.clear();
    return true;
}

bool ConsoleInfoServer::isActive() const { return getClientCount() >= 1 && m_enabled; }

// Messages that arrive while inactive are dropped, not kept for later. Sender "Bob" with text "hi"
// gives "Msg : Bob : hi"; without a sender it is "Msg : hi".
void ConsoleInfoServer::addMessage(const std::string& senderName, const std::string& text) {
    if (!isActive()) return;
    std::string line = "Msg : ";
    if (!senderName.empty()) {
        line += senderName;
        line += " : ";
    }
    line += text;
    m_lines.push_back(std::move(line));
}

// ---- LogService ----

LogService::LogService(std::string name) : ServerService(std::move(name)) {}

bool LogService::handleRequest(const std::list<std::string>&, std::list<std::string>& response) {
    // Splicing moves the lines out and leaves the pending list empty, so each line goes into one
    // response only.
    response.splice(response.end(), m_pendingLines);
    return true;
}

bool LogService::handleOneWayRequest(const std::list<std::string>&) { return true; }

bool LogService::collectPending(std::list<std::string>&) { return true; }

bool LogService::clearPending() { return true; }

LogService& logService() {
    // Built on the first call and kept until the process exits, so callers may hold on to the
    // reference.
    static LogService service("LogService");
    return service;
}

}  // namespace kesk::vd
