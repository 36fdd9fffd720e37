#pragma once
#include <cstdint>
#include <list>
#include <string>

namespace kesk::orn2::io {
class Console;
}

namespace kesk::vd {

// A named service of the remote console server. A request names its service in the header line; the service
// answers it and may hold pending lines, which the server appends to every response it sends.
class ServerService {
public:
    explicit ServerService(std::string name);
    virtual ~ServerService();
    ServerService(const ServerService&) = delete;
    ServerService& operator=(const ServerService&) = delete;

    // `request` holds the lines after the header; reply lines are appended to `response`.
    virtual bool handleRequest(const std::list<std::string>& request, std::list<std::string>& response) = 0;
    virtual bool handleOneWayRequest(const std::list<std::string>& request) = 0;
    // Appends the pending lines and keeps them; the server drops them once per update through clearPending.
    virtual bool collectPending(std::list<std::string>& lines) = 0;
    virtual bool clearPending() = 0;
    // The number of open connections, told after each accepted and each removed one.
    virtual void setClientCount(int32_t count);
    // A connection has logged in.
    virtual void loginAccepted();

    const std::string& getName() const { return m_name; }
    int32_t getClientCount() const { return m_clientCount; }

private:
    int32_t m_clientCount = 0;
    std::string m_name;
};

// A service working on the remote console. A new login empties the console's output history.
class ConsoleService : public ServerService {
public:
    void loginAccepted() override;

protected:
    ConsoleService(orn2::io::Console* console, std::string name);

    orn2::io::Console* m_console;
};

// The remote console as a terminal: one key per request, answered with the input line and the new output.
class ConsoleRunServer : public ConsoleService {
public:
    ConsoleRunServer(orn2::io::Console* console, std::string name);

    bool handleRequest(const std::list<std::string>& request, std::list<std::string>& response) override;
    bool handleOneWayRequest(const std::list<std::string>& request) override;
    bool collectPending(std::list<std::string>& lines) override;
    bool clearPending() override;
};

// Runs whole command lines on the remote console, one result line per request line.
class ConsoleMessageServer : public ConsoleService {
public:
    ConsoleMessageServer(orn2::io::Console* console, std::string name);

    bool handleRequest(const std::list<std::string>& request, std::list<std::string>& response) override;
    bool handleOneWayRequest(const std::list<std::string>& request) override;
    bool collectPending(std::list<std::string>& lines) override;
    bool clearPending() override;
};

// Broadcasts the server's messages to all players to every connection as pending "Msg : " lines.
class ConsoleInfoServer : public ConsoleService {
public:
    ConsoleInfoServer(orn2::io::Console* console, std::string name);

    bool handleRequest(const std::list<std::string>& request, std::list<std::string>& response) override;
    bool handleOneWayRequest(const std::list<std::string>& request) override;
    bool collectPending(std::list<std::string>& lines) override;
    bool clearPending() override;

    // Enabled and at least one connection open.
    bool isActive() const;
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    // Records one message to all players while active; an empty sender leaves out the "name : " part.
    void addMessage(const std::string& senderName, const std::string& text);

private:
    bool m_enabled = false;
    std::list<std::string> m_lines;
};

// The log feed: answers with its own pending lines.
class LogService : public ServerService {
public:
    explicit LogService(std::string name);

    bool handleRequest(const std::list<std::string>& request, std::list<std::string>& response) override;
    bool handleOneWayRequest(const std::list<std::string>& request) override;
    bool collectPending(std::list<std::string>& lines) override;
    bool clearPending() override;

private:
    std::list<std::string> m_pendingLines;
};

// The process's one "LogService".
LogService& logService();

}  // namespace kesk::vd
