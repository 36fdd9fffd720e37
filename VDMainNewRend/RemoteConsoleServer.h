#pragma once
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/Net/UDPSocket.h"

namespace kesk::vd {

class ServerService;
class RemoteConsoleServer;

using network::setSocketBlocking;
// The last socket call failed only because it would have had to wait.
bool socketWouldBlock();

// Limits on what a peer may announce before anything is allocated for it; a request beyond them closes the
// connection.
constexpr uint32_t c_remoteConsoleMaxStrings = 1024;
constexpr uint32_t c_remoteConsoleMaxStringLength = 64 * 1024;
// A login field longer than this is read as this long.
constexpr uint32_t c_remoteConsoleMaxLoginField = 32;
constexpr size_t c_remoteConsoleChallengeSize = 10;
// Beyond any cap a new connection is closed as soon as it is accepted. One address holds only a share of the
// connections not logged in, so it cannot keep everybody else's logins out; and when all the places are taken, a
// newcomer from an address below an even share of them takes the place of the oldest connection not logged in of
// an address above it.
constexpr size_t c_remoteConsoleMaxLoginsPendingPerAddress = 8;
constexpr size_t c_remoteConsoleMaxLoginsPending = 16;
constexpr size_t c_remoteConsoleMaxConnections = 32;
// Seconds from the acceptance until the whole login must have arrived.
constexpr double c_remoteConsoleLoginTimeout = 10.0;
// After a refused login, the next answer to the same address waits this long, doubling with each further refusal
// up to the cap; a login accepted from the address forgets its refusals.
constexpr double c_remoteConsoleFirstLoginWait = 1.0;
constexpr double c_remoteConsoleMaxLoginWait = 60.0;
// Addresses whose refusals are remembered; beyond this the one whose wait ends first is forgotten.
constexpr size_t c_remoteConsoleMaxRememberedAddresses = 1024;
// Bytes read from one connection in one update, so a client that streams cannot hold up the frame.
constexpr size_t c_remoteConsoleReceiveBudget = 64 * 1024;

// One accepted TCP connection of the remote console: the challenge login, then requests and responses.
class RemoteConsoleConnection {
public:
    enum ConnectionState : int32_t {
        ReadCount = 0,
        ReadLength = 1,
        ReadString = 2,
        Dispatch = 3,
        CollectPending = 4,
        SendResponse = 5,
        SendChallenge = 7,
        ReadUserLength = 8,
        ReadUser = 9,
        ReadPasswordLength = 10,
        ReadPassword = 11,
    };

    // `peerAddress` (IPv4, host byte order) is the address the refused logins are counted for.
    RemoteConsoleConnection(RemoteConsoleServer* server, int socket, std::string configuredUser,
                            std::string configuredPassword, uint32_t peerAddress = 0);
    ~RemoteConsoleConnection();
    RemoteConsoleConnection(const RemoteConsoleConnection&) = delete;
    RemoteConsoleConnection& operator=(const RemoteConsoleConnection&) = delete;

    // Does what the socket allows now, going from state to state; never waits.
    void update();
    void close();
    // Exact comparison of both fields, lengths included, in a time that does not depend on the received bytes.
    bool checkLogin() const;

    bool isClosed() const { return m_closed; }
    bool isLoggedIn() const { return m_loggedIn; }
    // Still owes the login, as opposed to waiting for the server's answer to it.
    bool isAwaitingLogin() const { return !m_loggedIn && !m_answerPending; }
    double getAcceptTime() const { return m_acceptTime; }
    uint32_t getPeerAddress() const { return m_peerAddress; }
    ConnectionState getState() const { return m_state; }
    const std::array<uint8_t, c_remoteConsoleChallengeSize>& getChallenge() const { return m_challenge; }

private:
    // Outcome of one receive or send.
    enum IoResult { IORDone, IORWouldBlock, IORClosed };

    IoResult receive(void* buffer, size_t size, size_t& received);
    // Sends the rest of `m_sendBuffer`; IORWouldBlock while some of it is left.
    IoResult flush();
    void queue(const uint8_t* data, size_t size);
    // Gathers a 4-byte word across updates; IORWouldBlock until all of it is in.
    IoResult receiveWord(uint32_t& value);
    // Gathers one login field of `length` bytes across updates and decodes it; false while it is incomplete.
    bool receiveLoginField(uint32_t length, std::string& text);
    bool makeChallenge();
    void dispatch();
    void encodeResponse();

    RemoteConsoleServer* m_server;
    bool m_closed = false;
    ConnectionState m_state = SendChallenge;
    int m_socket;
    std::array<uint8_t, 4096> m_receiveBuffer{};
    uint32_t m_received = 0;
    uint32_t m_stringLength = 0;
    uint32_t m_count = 0;
    uint32_t m_userLength = 0;
    uint32_t m_passwordLength = 0;
    std::string m_stringBuffer;
    std::list<std::string> m_request;
    std::list<std::string> m_response;
    std::vector<uint8_t> m_sendBuffer;
    uint32_t m_sent = 0;
    std::string m_configuredUser;
    std::string m_configuredPassword;
    std::string m_receivedUser;
    std::string m_receivedPassword;
    std::array<uint8_t, c_remoteConsoleChallengeSize> m_challenge{};
    // The password has been read and the answer still has to go out.
    bool m_answerPending = false;
    // The answer has been decided and sits in the send buffer.
    bool m_answerQueued = false;
    bool m_loginAccepted = false;
    bool m_loggedIn = false;
    uint32_t m_peerAddress;
    double m_acceptTime;
    // The part of a 4-byte word that has come so far.
    std::array<uint8_t, 4> m_word{};
    uint32_t m_wordReceived = 0;
    // What this update may still read.
    size_t m_receiveBudget = 0;
    // The response was begun by a dispatched request and holds the service's reply.
    bool m_responseFromDispatch = false;
};

// The listening TCP socket of the remote console and its connections, served once per frame.
class RemoteConsoleServer {
public:
    using ServiceMap = std::map<std::string, ServerService*>;

    RemoteConsoleServer(std::string host, uint32_t port, std::string userName, std::string password);
    ~RemoteConsoleServer();
    RemoteConsoleServer(const RemoteConsoleServer&) = delete;
    RemoteConsoleServer& operator=(const RemoteConsoleServer&) = delete;

    // False when the name was registered already; the name then refers to the new service.
    bool addService(ServerService* service);
    ServerService* findService(const std::string& name) const;
    const ServiceMap& getServices() const { return m_services; }

    // Opens the listening socket when needed, accepts at most one connection and serves every connection.
    // False only when opening had to be abandoned in this step.
    bool update();

    // Closes the listening socket at once, so that the port is free; the connections are served on.
    void stopListening();
    bool isListening() const { return m_openState == c_listening; }
    size_t getConnectionCount() const { return m_connections.size(); }
    // The port the socket is bound to (the chosen one when constructed with port 0); 0 while not listening.
    uint16_t getListenPort() const;

    // Whether a login from `address` may be answered now, or has to wait after earlier refusals.
    bool mayAnswerLogin(uint32_t address) const;
    // Counts a refusal for `address`, or forgets its refusals and starts every service on the new login.
    void noteLoginAnswer(uint32_t address, bool accepted);

private:
    static constexpr int32_t c_listening = 4;

    struct LoginRefusals {
        uint32_t count = 0;
        double waitUntil = 0.0;
    };

    bool open();
    void refuseOpening(const std::string& why);
    void closeListenSocket();
    void acceptOne();
    void tellClientCount();
    void closeOverdueLogins();
    size_t countNotLoggedIn() const;
    size_t countNotLoggedInFrom(uint32_t address) const;
    // Closes the connection that gives way to a newcomer from `address`; false when none has to.
    bool makeRoomFor(uint32_t address);

    std::string m_host;
    uint32_t m_port;
    int32_t m_openState = 0;
    bool m_openingRefused = false;
    int m_listenSocket = -1;
    ServiceMap m_services;
    std::list<std::unique_ptr<RemoteConsoleConnection>> m_connections;
    std::string m_userName;
    std::string m_password;
    std::map<uint32_t, LoginRefusals> m_refusals;
    // A run of connections refused at a cap is told once.
    bool m_refusingConnections = false;
};

}  // namespace kesk::vd
