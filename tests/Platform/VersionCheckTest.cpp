/*
 * Runs the version check against a small HTTP server in the same process and looks at both ends:
 * the request that arrived and the values handed to the callback. The fixture's check() points the
 * client at the stub's port, makes the call and returns what record() stored. The stub serves from
 * its own thread, so its request text may be read only after that thread is joined.
 */
#include "Platform/VersionCheck.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace kesk::vd {
namespace versionchecktest {
namespace {

// An HTTP service on loopback that takes one request, answers it with a canned text and closes.
class HttpStub {
public:
    // A silent stub takes the request and then waits for the caller to give up.
    explicit HttpStub(std::string answer, bool silent = false) : m_answer(std::move(answer)), m_silent(silent) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(local);
        // The port is left at 0, so the kernel picks a free one and getsockname reads it back.
        // Listening starts before the thread does, so a caller that connects early waits in the
        // queue. If a step fails, m_port stays 0, which the tests check before they go on.
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
            ::listen(m_listener, 1) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&local), &length) != 0)
            return;
        m_port = ntohs(local.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // The thread uses the listener, so it is joined before the descriptor is closed.
    ~HttpStub() {
        if (m_thread.joinable()) m_thread.join();
        if (m_listener >= 0) ::close(m_listener);
    }
    uint16_t port() const { return m_port; }
    // The request as it arrived; read after the check returned.
    std::string request() {
        // Joining makes the thread's writes to m_request visible here. A second call finds nothing
        // to join and returns the same text.
        if (m_thread.joinable()) m_thread.join();
        return m_request;
    }

private:
    void serve() {
        pollfd waiting{m_listener, POLLIN, 0};
        // Without a caller the thread ends after 5 seconds, so the join in the destructor cannot
        // hang on it.
        if (::poll(&waiting, 1, 5000) <= 0) return;
        const int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0) return;
        char buffer[2048];
        // The request may come in pieces; the blank line ends the headers, and a GET has no body
        // to wait for.
        while (m_request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            m_request.append(buffer, static_cast<size_t>(n));
        }
        if (m_silent) {
            pollfd closed{fd, POLLIN, 0};
            // Ends when the caller closes, as recv then returns 0, or after 20 seconds without
            // data.
            while (::poll(&closed, 1, 20000) > 0 && ::recv(fd, buffer, sizeof(buffer), 0) > 0) {
            }
        }
        for (size_t sent = 0; !m_silent && sent < m_answer.size();) {
            // send may take only part of the text, hence the offset. MSG_NOSIGNAL turns a
            // connection the caller has already closed into an error return instead of a SIGPIPE
            // that would end the test program.
            const ssize_t n = ::send(fd, m_answer.data() + sent, m_answer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::close(fd);
    }

    std::string m_answer;
    bool m_silent;
    std::string m_request;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

// The starting values differ from the failure values (false, false, empty, 0, empty), so a field
// the callback did not set shows up in the comparisons.
struct Result {
    int calls = 0;
    bool newVersion = true;
    bool mandatory = true;
    std::string name = "unset";
    int32_t fileId = -1;
    std::string url = "unset";
    void* param = nullptr;
};

// Copies the texts into strings, so the result does not depend on how long the caller keeps its
// buffers. Both pointers must be non-null.
void record(bool newVersion, bool mandatory, const char* name, int32_t fileId, const char* url, void* param) {
    Result& r = *static_cast<Result*>(param);
    ++r.calls;
    r.newVersion = newVersion;
    r.mandatory = mandatory;
    r.name = name;
    r.fileId = fileId;
    r.url = url;
    r.param = param;
}

// No Content-Length is given; the body ends where the stub closes the connection.
std::string ok(const std::string& body) { return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body; }

class VersionCheckTest : public ::testing::Test {
protected:
    // The port setting outlives the fixture, so it is put back to 0 to keep a finished stub's port
    // out of the next test.
    void TearDown() override { setVersionCheckPort(0); }
    // The callback must have run by the time requestVersionCheck returns, because r is local and
    // is read straight away. The param pointer is compared here, while r is still the object whose
    // address was passed.
    Result check(HttpStub& stub) {
        setVersionCheckPort(stub.port());
        Result r;
        EXPECT_TRUE(requestVersionCheck(10075, "VD2740 v1.6", 690, record, true, &r));
        EXPECT_EQ(r.calls, 1);
        EXPECT_EQ(r.param, &r);
        return r;
    }
};

TEST_F(VersionCheckTest, AsksForThePageWithTheVersionIdEncoded) {
    HttpStub stub(ok("\\newver\\0"));
    ASSERT_NE(stub.port(), 0);
    check(stub);
    EXPECT_EQ(stub.request().substr(0, stub.request().find("\r\n")),
              "GET /motd/vercheck.asp?productid=10075&versionuniqueid=VD2740%20v1.6&distid=690 HTTP/1.0");
    // Reserved characters become percent codes, such as & to %26 and the backslash to %5C, while
    // the tilde stays as it is. A negative number keeps its sign.
    EXPECT_EQ(buildVersionCheckQuery(1, "a&b=c\\d/~", -2), "productid=1&versionuniqueid=a%26b%3Dc%5Cd%2F~&distid=-2");
}

TEST_F(VersionCheckTest, AnswersReachTheCallbackAsBoundedValues) {
    // Both texts are longer than what may reach the callback: 300 characters are cut to 255 for
    // the name, and 207 to 100 for the URL.
    const std::string longName(300, 'n');
    const std::string longUrl = "http://" + std::string(200, 'u');
    struct Case {
        const char* name;
        std::string answer;
        bool newVersion, mandatory;
        std::string versionName;
        int32_t fileId;
        std::string url;
    };
    // A newver of 2 counts as a new version just as 1 does. With 0 or no newver, the other keys
    // are dropped even when present. The file id 99999999999 is held at INT32_MAX. An answer
    // padded past the size limit is refused as a whole, not cut, or v1.7 would still be reported.
    const Case cases[] = {
        {"good", ok("\\newver\\1\\newvername\\v1.7\\lockout\\1\\fpfileid\\4711\\dlurl\\http://example.invalid/p"),
         true, true, "v1.7", 4711, "http://example.invalid/p"},
        {"partial", ok("\\newver\\2\\newvername\\v1.8"), true, false, "v1.8", 0, ""},
        {"oversized values", ok("\\newver\\1\\newvername\\" + longName + "\\dlurl\\" + longUrl + "\\fpfileid\\99999999999"),
         true, false, std::string(255, 'n'), INT32_MAX, longUrl.substr(0, 100)},
        {"no newer version", ok("\\newver\\0\\newvername\\v1.7\\lockout\\1"), false, false, "", 0, ""},
        {"missing keys", ok("\\lockout\\1\\newvername\\v1.7"), false, false, "", 0, ""},
        {"not found", "HTTP/1.0 404 Not Found\r\n\r\n\\newver\\1\\newvername\\v1.7", false, false, "", 0, ""},
        {"no header end", "HTTP/1.0 200 OK\r\n\\newver\\1", false, false, "", 0, ""},
        {"oversized answer", ok("\\newver\\1\\newvername\\v1.7" + std::string(c_versionCheckMaxAnswer, ' ')), false,
         false, "", 0, ""},
        {"not http", "\\newver\\1\\newvername\\v1.7", false, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stub serves one connection only, so each case gets a new one.
        HttpStub stub(c.answer);
        ASSERT_NE(stub.port(), 0);
        const Result r = check(stub);
        EXPECT_EQ(r.newVersion, c.newVersion);
        EXPECT_EQ(r.mandatory, c.mandatory);
        EXPECT_EQ(r.name, c.versionName);
        EXPECT_EQ(r.fileId, c.fileId);
        EXPECT_EQ(r.url, c.url);
    }
}

TEST_F(VersionCheckTest, NoServiceGivesTheFailureValues) {
    // Bound but not listening: the connection is refused at once.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(local);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length), 0);
    setVersionCheckPort(ntohs(local.sin_port));
    Result r;
    // The call returns true although the connection fails: the failure is told through the
    // callback, once.
    EXPECT_TRUE(requestVersionCheck(10075, "VD2740 v1.6", 690, record, true, &r));
    ::close(fd);
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(r.newVersion);
    EXPECT_FALSE(r.mandatory);
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.fileId, 0);
    EXPECT_EQ(r.url, "");
}

// A service that never answers is given up after the read time, with the failure values.
TEST_F(VersionCheckTest, ASilentServiceIsGivenUp) {
    HttpStub stub("", true);
    ASSERT_NE(stub.port(), 0);
    const Result r = check(stub);
    EXPECT_FALSE(r.newVersion);
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.url, "");
    // The request did arrive, so the failure values come from the missing answer and not from a
    // failed connection.
    EXPECT_NE(stub.request().find("GET /motd/vercheck.asp?"), std::string::npos);
}

// A refused call returns false and leaves the callback alone, so no stub is needed.
TEST_F(VersionCheckTest, MissingVersionIdOrCallbackIsRefused) {
    Result r;
    EXPECT_FALSE(requestVersionCheck(10075, nullptr, 690, record, true, &r));
    EXPECT_FALSE(requestVersionCheck(10075, "VD2740 v1.6", 690, nullptr, true, &r));
    EXPECT_EQ(r.calls, 0);
}

}  // namespace
}  // namespace versionchecktest
}  // namespace kesk::vd
