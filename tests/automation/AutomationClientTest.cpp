/*
 * Drives the RPC client over real loopback sockets and checks the status it reports when a call
 * goes wrong. FakeServer listens on a free port and hands each accepted connection to a function
 * from the test, which may close, cut the answer short, answer wrongly or stay silent. Binding is
 * separate from connecting: BindRPC succeeds without a listener, and the call after it is what
 * fails.
 */
#include "RpcTestSupport.h"
#include "automation/AutomationClient.h"
#include "common/Trace.h"

#include <gtest/gtest.h>
#include <ostream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

using namespace rpcwire;
using namespace std::chrono_literals;

namespace {

// A loopback listener that answers each connection in a way the test chooses.
class FakeServer {
public:
    explicit FakeServer(std::function<void(int fd)> serve) : m_serve(std::move(serve)) {
        m_fd.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        // Port 0 asks the kernel for a free port, which getsockname reads back, so parallel runs
        // do not collide.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd.get(), 4);
        socklen_t len = sizeof a;
        ::getsockname(m_fd.get(), reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::jthread([this](std::stop_token st) {
            // The 20 ms poll bounds how long a stop request waits. Connections are served one at a
            // time, and each closes when its function returns.
            while (!st.stop_requested()) {
                pollfd p{m_fd.get(), POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                platform::UniqueFd c(::accept4(m_fd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
                if (c) m_serve(c.get());
            }
        });
    }
    std::uint16_t port() const { return m_port; }

private:
    std::function<void(int)> m_serve;
    platform::UniqueFd m_fd;
    std::uint16_t m_port = 0;
    // Declared last, so it is destroyed first: its destructor requests the stop and joins while
    // the descriptor and the function still exist.
    std::jthread m_thread;
};

// Reads the whole request so the client sees no reset.
void readRequest(int fd) {
    std::uint8_t header[kRequestHeaderSize];
    if (rpcsocket::readFull(fd, header, sizeof header, rpcsocket::deadlineIn(2000)) != rpcsocket::IoResult::Done) return;
    // The body length sits at byte 12 of the header; the mask caps the buffer at 65535 bytes.
    std::vector<std::uint8_t> body(getU32(header + 12) & 0xFFFF);
    rpcsocket::readFull(fd, body.data(), body.size(), rpcsocket::deadlineIn(2000));
}

// A call before any binding reports kInvalidBinding, binding or freeing twice does no harm, and
// port 70000 fails because it exceeds 65535.
TEST(AutomationClientBinding, StringBindingAndStillBound) {
    TraceWriter trace("Reruzoziz", false);
    AutomationClient client(trace, 1003);
    EXPECT_FALSE(client.isBound());
    EXPECT_EQ(client.PoolServer().status, status::kInvalidBinding);
    ASSERT_TRUE(client.BindRPC(1));
    EXPECT_EQ(client.stringBinding(), "ncacn_ip_tcp:127.0.0.1[1003]");
    EXPECT_TRUE(client.BindRPC(2));
    client.FreeRPC();
    EXPECT_FALSE(client.isBound());
    client.FreeRPC();
    AutomationClient badPort(trace, 70000);
    EXPECT_FALSE(badPort.BindRPC(3));
}

struct FailureCase {
    const char* name;
    std::function<void(int)> serve;
    std::uint32_t status;
};

// GoogleTest prints a failed parameter through this; otherwise it would dump the bytes of the
// struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class AutomationClientFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AutomationClientFailure, CallReportsStatus) {
    FakeServer server(GetParam().serve);
    TraceWriter trace("Reruzoziz", false);
    AutomationClient client(trace, server.port());
    client.setAnswerTimeout(200ms);
    ASSERT_TRUE(client.BindRPC(1));
    EXPECT_EQ(client.VersionOfFMV2().status, GetParam().status);
}

// Sends at most sendBytes of the encoded frame. The cases count on a 20-byte header: a 4-byte body
// makes 24 bytes, so sending 22 loses the last two, and sending 10 cuts the header itself.
void answerWith(int fd, std::uint16_t procedure, std::uint32_t status, std::size_t bodyBytes, std::size_t sendBytes) {
    readRequest(fd);
    std::vector<std::uint8_t> body(bodyBytes, 0);
    std::vector<std::uint8_t> frame = encodeAnswer({procedure, 1, status, 0}, body);
    frame.resize(std::min(frame.size(), sendBytes));
    rpcsocket::writeFull(fd, frame.data(), frame.size(), rpcsocket::deadlineIn(2000));
}

// The 28-byte answer arrives whole and still fails, since this call expects a 4-byte body. Names
// become test names, so they hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, AutomationClientFailure,
    ::testing::Values(
        FailureCase{"closed_without_answer", [](int fd) { readRequest(fd); }, status::kConnectionLost},
        FailureCase{"short_header", [](int fd) { answerWith(fd, 2, 0, 4, 10); }, status::kConnectionLost},
        FailureCase{"short_body", [](int fd) { answerWith(fd, 2, 0, 4, 22); }, status::kConnectionLost},
        FailureCase{"wrong_body_length", [](int fd) { answerWith(fd, 2, 0, 8, 28); }, status::kConnectionLost},
        FailureCase{"wrong_procedure", [](int fd) { answerWith(fd, 3, 0, 4, 24); }, status::kConnectionLost},
        FailureCase{"server_status", [](int fd) { answerWith(fd, 2, status::kAccessDenied, 0, 20); },
                    status::kAccessDenied},
        FailureCase{"no_answer_in_time",
                    [](int fd) {
                        readRequest(fd);
                        pollfd p{fd, POLLIN, 0};
                        ::poll(&p, 1, 3000);  // until the client gives up and closes
                    },
                    status::kConnectionLost}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutomationClientConnect, NobodyListeningIsCannotConnect) {
    std::uint16_t port = 0;
    {
        // Opening and closing a listener yields a port that was free a moment ago, so the connect
        // is refused.
        FakeServer gone([](int) {});
        port = gone.port();
    }
    TraceWriter trace("Reruzoziz", false);
    AutomationClient client(trace, port);
    ASSERT_TRUE(client.BindRPC(1));
    EXPECT_EQ(client.PoolServer().status, status::kCannotConnect);
}

TEST(RpcFailureResult, TextCarriesTheStatus) {
    AutomationResult r;
    FillRpcFailureResult(r, 1726);
    EXPECT_STREQ(r.status, "2");
    EXPECT_STREQ(r.message, "RPC connection with FMV2 failed. Can't send command. Return code 1726");
}

}  // namespace
