/*
 * Checks the socket layer on real loopback sockets: which events SocketEvents reports and how
 * often, how connects and sends end, and how errno values turn into Winsock numbers. A typical
 * test builds a connected pair, selects events on one end, acts on the other and then alternates
 * Wait with Enumerate. WRITE, CONNECT and CLOSE are expected once, whereas READ and ACCEPT stay
 * signalled while something is pending. Short waits that must time out prove that an event is not
 * repeated.
 */
#include "engine/net/SocketEvents.h"
#include "engine/net/SocketIo.h"
#include "engine/base/WinsockErrors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <thread>
#include <vector>

using namespace platform;

namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Asks the kernel for the port it chose, which is how a socket bound to port 0 becomes reachable.
std::uint16_t portOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Binds to port 0 so that the kernel picks a free port and tests running side by side do not
// collide. The caller owns the returned descriptor.
UniqueFd listener() {
    int err = 0;
    UniqueFd fd = CreateEngineSocket(AF_INET, SOCK_STREAM, 0, &err);
    EXPECT_TRUE(SetReuseAddress(fd.get(), &err));
    const sockaddr_in a = loopback(0);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd.get(), 4), 0);
    return fd;
}

// A connected loopback pair: the engine's client socket and the accepted peer.
struct TcpPair {
    // Members are initialised in the order declared, so the listener is ready before the
    // constructor body connects to it.
    UniqueFd server = listener();
    UniqueFd client;
    UniqueFd peer;
    TcpPair() {
        int err = 0;
        client = CreateEngineSocket(AF_INET, SOCK_STREAM, 0, &err);
        const sockaddr_in a = loopback(portOf(server.get()));
        // Connecting and accepting on one thread works because the kernel completes the handshake
        // through the listen backlog before accept is called.
        EXPECT_EQ(ConnectSocket(client.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a, 2000, {}, &err),
                  ConnectResult::Connected);
        peer.reset(::accept(server.get(), nullptr, nullptr));
        EXPECT_TRUE(peer.valid());
    }
};

// Waits (bounded) until `kind` is reported; returns the events of that enumeration.
NetworkEvents waitForEvent(SocketEvents& ev, long kind) {
    for (int i = 0; i < 50; ++i) {
        if (ev.Wait(100) != WaitResult::Signalled) continue;
        const NetworkEvents e = ev.Enumerate();
        if (e.lNetworkEvents & kind) return e;
    }
    return NetworkEvents{};
}

constexpr long kSenderMask = 0x3FE;  // every event but READ

// Follows WRITE through its cycle: reported once, silent while the socket stays writable, and
// reported again only after a send has met a full buffer and room has returned.
TEST(SocketEvents, WriteReportedOnceThenAgainOnlyAfterWouldBlock) {
    TcpPair p;
    // Small buffers on both ends make sure that the 1 MiB chunk cannot fit in the path, so the
    // send really gets stuck.
    const int small = 4096;
    ::setsockopt(p.client.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(p.peer.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    SocketEvents ev;
    ev.Select(p.client.get(), kSenderMask);
    ASSERT_EQ(ev.Wait(1000), WaitResult::Signalled);
    // Exact equality also rules out a CONNECT event: the socket was already connected when it was
    // selected.
    EXPECT_EQ(ev.Enumerate().lNetworkEvents, FD_WRITE);
    EXPECT_EQ(ev.Wait(50), WaitResult::TimedOut);  // still writable, but reported already

    // Fill the path until a send meets EAGAIN: the bounded send times out.
    std::vector<char> chunk(1 << 20, 'x');
    std::size_t sent = 0;
    int err = 0;
    // The same SocketEvents is handed to the send, because WRITE is due again only once a
    // would-block has been met. The 200 ms limit ends the call with part of the chunk sent.
    EXPECT_EQ(SendWhole(p.client.get(), chunk.data(), chunk.size(), nullptr, 0, 200, &sent, &err, &ev),
              IoResult::TimedOut);
    EXPECT_EQ(err, Wsa::kTimedOut);
    EXPECT_LT(sent, chunk.size());

    // The peer drains; WRITE comes once more.
    std::thread reader([&] {
        std::vector<char> buf(1 << 16);
        std::size_t total = 0;
        // Reads exactly the bytes that got through; waiting for the whole chunk would block for
        // ever, as the rest was never sent.
        while (total < sent) {
            const ssize_t n = ::recv(p.peer.get(), buf.data(), buf.size(), 0);
            if (n <= 0) break;
            total += static_cast<std::size_t>(n);
        }
    });
    EXPECT_TRUE(waitForEvent(ev, FD_WRITE).lNetworkEvents & FD_WRITE);
    reader.join();
    EXPECT_EQ(ev.Wait(50), WaitResult::TimedOut);
}

// READ is not in the mask and the four bytes stay in the buffer, yet the close must still be seen.
// Error code 0 marks an orderly close.
TEST(SocketEvents, PeerCloseSeenWithoutReading) {
    TcpPair p;
    SocketEvents ev;
    ev.Select(p.client.get(), kSenderMask);
    ASSERT_EQ(::send(p.peer.get(), "echo", 4, 0), 4);  // left unread
    p.peer.reset();
    const NetworkEvents e = waitForEvent(ev, FD_CLOSE);
    ASSERT_TRUE(e.lNetworkEvents & FD_CLOSE);
    EXPECT_EQ(e.iErrorCode[FD_CLOSE_BIT], 0);
    EXPECT_EQ(ev.Wait(50), WaitResult::TimedOut);  // reported once, and the wait does not spin
}

TEST(SocketEvents, PeerResetGives10054) {
    TcpPair p;
    SocketEvents ev;
    ev.Select(p.client.get(), FD_CLOSE);
    // Lingering switched on with a time of 0 makes close send a reset instead of an orderly end.
    const linger hard{1, 0};
    ::setsockopt(p.peer.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    p.peer.reset();
    const NetworkEvents e = waitForEvent(ev, FD_CLOSE);
    ASSERT_TRUE(e.lNetworkEvents & FD_CLOSE);
    EXPECT_EQ(e.iErrorCode[FD_CLOSE_BIT], Wsa::kConnectionReset);
}

// Unlike WRITE, these two follow the state of the socket: enumerating does not silence them while
// a connection waits or bytes are unread. A wait of 0 only polls.
TEST(SocketEvents, ReadAndAcceptAreLevelLike) {
    UniqueFd server = listener();
    SocketEvents accepts;
    accepts.Select(server.get(), FD_ACCEPT);
    EXPECT_EQ(accepts.Wait(0), WaitResult::TimedOut);
    int err = 0;
    UniqueFd client = CreateEngineSocket(AF_INET, SOCK_STREAM, 0, &err);
    const sockaddr_in a = loopback(portOf(server.get()));
    ASSERT_EQ(ConnectSocket(client.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a, 2000, {}, &err),
              ConnectResult::Connected);
    EXPECT_EQ(waitForEvent(accepts, FD_ACCEPT).lNetworkEvents, FD_ACCEPT);
    UniqueFd peer(::accept(server.get(), nullptr, nullptr));

    SocketEvents reads;
    reads.Select(peer.get(), FD_READ | FD_CLOSE);
    EXPECT_EQ(reads.Wait(0), WaitResult::TimedOut);
    ASSERT_EQ(::send(client.get(), "ab", 2, MSG_NOSIGNAL), 2);
    EXPECT_EQ(waitForEvent(reads, FD_READ).lNetworkEvents, FD_READ);
    EXPECT_EQ(reads.Wait(0), WaitResult::Signalled);  // still unread
    char buf[4];
    EXPECT_EQ(::recv(peer.get(), buf, sizeof buf, 0), 2);
    // Enumerates once more after the buffer is empty, to clear the signal left from the unread
    // bytes; only then can the next wait time out.
    reads.Enumerate();
    EXPECT_EQ(reads.Wait(0), WaitResult::TimedOut);
}

TEST(SocketEvents, ConnectReportedOnceThenWrite) {
    UniqueFd server = listener();
    int err = 0;
    UniqueFd client = CreateEngineSocket(AF_INET, SOCK_STREAM, 0, &err);
    SocketEvents ev;
    ev.Select(client.get(), kSenderMask);
    // Called after Select and before connect, so that the completion, which on loopback may come
    // at once, is taken for a CONNECT event.
    ev.ConnectStarted();
    const sockaddr_in a = loopback(portOf(server.get()));
    const int rc = ::connect(client.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
    // A non-blocking connect may succeed immediately or be under way; both are fine here.
    ASSERT_TRUE(rc == 0 || errno == EINPROGRESS);
    ASSERT_EQ(ev.Wait(2000), WaitResult::Signalled);
    const NetworkEvents e = ev.Enumerate();
    EXPECT_TRUE(e.lNetworkEvents & FD_CONNECT);
    EXPECT_EQ(e.iErrorCode[FD_CONNECT_BIT], 0);
    // WRITE may come together with CONNECT or in a later enumeration. Waiting for it again after
    // it was already reported would fail, as it comes only once.
    const NetworkEvents next = (e.lNetworkEvents & FD_WRITE) ? e : waitForEvent(ev, FD_WRITE);
    EXPECT_TRUE(next.lNetworkEvents & FD_WRITE);
    EXPECT_EQ(ev.Wait(30), WaitResult::TimedOut);
}

// A UDP socket is writable as soon as it exists, without any connect, so the first event is WRITE
// alone.
TEST(SocketEvents, DatagramWriteOnce) {
    int err = 0;
    UniqueFd udp = CreateEngineSocket(AF_INET, SOCK_DGRAM, 0, &err);
    SocketEvents ev;
    ev.Select(udp.get(), kSenderMask);
    ASSERT_EQ(ev.Wait(1000), WaitResult::Signalled);
    EXPECT_EQ(ev.Enumerate().lNetworkEvents, FD_WRITE);
    EXPECT_EQ(ev.Wait(30), WaitResult::TimedOut);
}

TEST(SocketIo, ConnectToClosedPortIsRefused) {
    std::uint16_t port = 0;
    {
        // Opened only to learn a port number; leaving the block closes the listener, so nothing
        // accepts on that port any more. The callback that always returns false never asks for the
        // connect to be given up.
        UniqueFd probe = listener();
        port = portOf(probe.get());
    }
    int err = 0;
    UniqueFd client = CreateEngineSocket(AF_INET, SOCK_STREAM, 0, &err);
    const sockaddr_in a = loopback(port);
    EXPECT_EQ(ConnectSocket(client.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a, 2000, [] { return false; },
                            &err),
              ConnectResult::Failed);
    EXPECT_EQ(err, Wsa::kConnectionRefused);
    const std::string text = DescribeWinsockError(err);
    EXPECT_NE(text.find("10061"), std::string::npos) << text;
    EXPECT_NE(text.find("actively refused"), std::string::npos) << text;
}

// Three MiB are likely more than the socket buffers take, so the send has to go on over several
// partial writes while the other thread reads.
TEST(SocketIo, SendWholeDeliversEveryByte) {
    TcpPair p;
    std::vector<char> data(3 << 20);
    // Multiplying by 7 runs through all 256 byte values before repeating, so a lost or swapped
    // piece is likely to show in the comparison.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    std::vector<char> got;
    std::thread reader([&] {
        std::vector<char> buf(1 << 16);
        while (got.size() < data.size()) {
            const ssize_t n = ::recv(p.peer.get(), buf.data(), buf.size(), 0);
            if (n <= 0) break;
            got.insert(got.end(), buf.begin(), buf.begin() + n);
        }
    });
    std::size_t sent = 0;
    int err = 0;
    EXPECT_EQ(SendWhole(p.client.get(), data.data(), data.size(), nullptr, 0, 10'000, &sent, &err),
              IoResult::Done);
    reader.join();
    EXPECT_EQ(sent, data.size());
    EXPECT_EQ(got, data);
}

TEST(SocketIo, SendToClosedPeerFailsWithoutSignal) {
    TcpPair p;
    const linger hard{1, 0};
    ::setsockopt(p.peer.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    p.peer.reset();
    SocketEvents ev;
    ev.Select(p.client.get(), FD_CLOSE);
    // Waits until the reset has arrived; a send before that could still be accepted by the kernel.
    waitForEvent(ev, FD_CLOSE);
    std::size_t sent = 0;
    int err = 0;
    char byte = 0;
    IoResult r = IoResult::Done;
    // An error can take more than one send to appear, so up to three are tried. Either code is
    // accepted because the errno may be ECONNRESET, mapped to 10054, or EPIPE, mapped to 10053.
    for (int i = 0; i < 3 && r == IoResult::Done; ++i)  // SIGPIPE would end the test here
        r = SendWhole(p.client.get(), &byte, 1, nullptr, 0, 1000, &sent, &err);
    EXPECT_EQ(r, IoResult::Failed);
    EXPECT_TRUE(err == Wsa::kConnectionReset || err == Wsa::kConnectionAborted) << err;
}

TEST(SocketIo, Ipv6SocketsAreV6Only) {
    int err = 0;
    UniqueFd fd = CreateEngineSocket(AF_INET6, SOCK_DGRAM, 0, &err);
    // A machine without IPv6 cannot create the socket; that skips the test instead of failing it.
    if (!fd) GTEST_SKIP() << "no IPv6: " << err;
    // Starts at 0 so that the 1 checked below must come from the socket.
    int on = 0;
    socklen_t len = sizeof on;
    ASSERT_EQ(::getsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, &len), 0);
    EXPECT_EQ(on, 1);
}

struct ErrnoCase {
    const char* name;
    int errnoValue;
    int wsa;
};

class ErrnoToWinsock : public ::testing::TestWithParam<ErrnoCase> {};

// Error 0 maps to 0 and needs no text; the other numbers in the table must also have one.
// ECONNABORTED and EPIPE share 10053, so the mapping cannot be turned back into an errno.
TEST_P(ErrnoToWinsock, MapsWithText) {
    const ErrnoCase& c = GetParam();
    EXPECT_EQ(WinsockError(c.errnoValue), c.wsa);
    if (c.wsa != 0) {
        EXPECT_NE(WinsockErrorText(c.wsa), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrnoToWinsock, ::testing::Values(
    ErrnoCase{"none", 0, 0},
    ErrnoCase{"addr_in_use", EADDRINUSE, 10048},
    ErrnoCase{"addr_not_avail", EADDRNOTAVAIL, 10049},
    ErrnoCase{"net_down", ENETDOWN, 10050},
    ErrnoCase{"net_unreach", ENETUNREACH, 10051},
    ErrnoCase{"aborted", ECONNABORTED, 10053},
    ErrnoCase{"broken_pipe", EPIPE, 10053},
    ErrnoCase{"reset", ECONNRESET, 10054},
    ErrnoCase{"no_buffers", ENOBUFS, 10055},
    ErrnoCase{"not_connected", ENOTCONN, 10057},
    ErrnoCase{"timed_out", ETIMEDOUT, 10060},
    ErrnoCase{"refused", ECONNREFUSED, 10061},
    ErrnoCase{"host_unreach", EHOSTUNREACH, 10065},
    ErrnoCase{"would_block", EAGAIN, 10035},
    ErrnoCase{"invalid", EINVAL, 10022}),
    [](const auto& info) { return std::string(info.param.name); });

// A number outside the table gives a null text, which callers have to expect; DescribeWinsockError
// handles it by showing the bare number.
TEST(WinsockErrors, UnknownNumberHasPlainText) {
    EXPECT_EQ(WinsockErrorText(12345), nullptr);
    EXPECT_EQ(DescribeWinsockError(12345), "Socket error 12345");
}

}  // namespace
