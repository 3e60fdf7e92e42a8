/*
 * Runs the sender against a loopback peer over UDP and TCP, on IPv4 and IPv6, and checks the
 * traffic class it uses. For UDP the class is read from the control data of a datagram that
 * arrived; for TCP it is read from the options of the sending socket, which is looked up in this
 * process. The peer is bound and the row filled in before the send thread starts, and the marking
 * is examined only once the status is Sending. A plain test covers the step from code point to
 * traffic class without a socket.
 */
#include <netinet/in.h>
#include <netinet/ip.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "LoopbackPeer.h"
#include "SenderFixture.h"
#include "engine/net/DscpMarking.h"

namespace {

struct DscpCase {
    const char* name;
    TrafficProtocol protocol;
    bool v6;
};
// GoogleTest finds this through argument-dependent lookup and prints the case name in place of a
// byte dump.
void PrintTo(const DscpCase& c, std::ostream* os) { *os << c.name; }

// The traffic class a datagram arrived with; -1 when it carried none.
int receivedTrafficClass(int fd, bool v6, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) != 1) return -1;
    std::uint8_t data[2048];
    iovec io{data, sizeof data};
    // CMSG_FIRSTHDR treats the start of this buffer as a cmsghdr, so it needs the same alignment.
    alignas(cmsghdr) char control[256];
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    if (::recvmsg(fd, &m, 0) < 0) return -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
        // IPv4 delivers the TOS as one byte, while IPv6 delivers the traffic class as an int, so
        // the two are read differently.
        if (!v6 && c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TOS) return *CMSG_DATA(c);
        if (v6 && c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_TCLASS) {
            int value = 0;
            std::memcpy(&value, CMSG_DATA(c), sizeof value);
            return value;
        }
    }
    return -1;
}

// The descriptor of this process whose local address is the peer address of `call`; -1 if none.
int socketOfPeer(int call) {
    sockaddr_storage want{};
    socklen_t wantLength = sizeof want;
    if (::getpeername(call, reinterpret_cast<sockaddr*>(&want), &wantLength) != 0) return -1;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        // Entries that are not sockets fail getsockname and are passed over.
        if (fd == call || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
        // Both structures start zeroed, so bytes the kernel leaves unwritten compare equal.
        if (length == wantLength && std::memcmp(&local, &want, length) == 0) return fd;
    }
    return -1;
}

class DscpSender : public SenderFixture, public ::testing::WithParamInterface<DscpCase> {};

TEST_P(DscpSender, MarksItsPacketsWith46) {
    const DscpCase& c = GetParam();
    const bool udp = c.protocol == TrafficProtocol::Udp;
    platform::UniqueFd peer = fmtest::boundSocket(udp ? SOCK_DGRAM : SOCK_STREAM, c.v6);
    ASSERT_TRUE(peer);
    const int on = 1;
    // Without this option recvmsg hands over no traffic class, and receivedTrafficClass would
    // return -1.
    if (udp) {
        ASSERT_EQ(::setsockopt(peer.get(), c.v6 ? IPPROTO_IPV6 : IPPROTO_IP, c.v6 ? IPV6_RECVTCLASS : IP_RECVTOS, &on,
                               sizeof on),
                  0);
    }
    const int n = 13;
    ConnectionConfig& cfg = row(n, c.protocol, fmtest::localPort(peer.get()));
    if (c.v6) {
        std::strcpy(cfg.address, "::1");
        cfg.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::IPv6Only);
    }
    cfg.generator.dscp = 46;
    cfg.generator.packetsNumber = 0;  // until stopped
    cfg.generator.delay.fixed = 20;
    ASSERT_TRUE(StartSendThread(n));
    SenderRuntimeRecord& rec = g_SenderRecords[n];
    platform::UniqueFd call;
    if (!udp) call = fmtest::acceptWithin(peer.get(), 5000);
    ASSERT_TRUE(waitUntil([&] { return rec.status.load() == static_cast<std::int32_t>(SenderStatus::Sending); }, 10'000));

    if (udp) {
        // The code point fills the upper six bits of the traffic class: 46 << 2 = 184, with the
        // two ECN bits zero.
        EXPECT_EQ(receivedTrafficClass(peer.get(), c.v6, 5000), 184);  // as it crossed the loopback
    } else {
        // The sender's socket is found by its address, as any outside observer would find it.
        const int fd = socketOfPeer(call.get());
        ASSERT_GE(fd, 0);
        int value = -1;
        socklen_t len = sizeof value;
        ASSERT_EQ(::getsockopt(fd, c.v6 ? IPPROTO_IPV6 : IPPROTO_IP, c.v6 ? IPV6_TCLASS : IP_TOS, &value, &len), 0);
        EXPECT_EQ(value, 184);
    }
    // The run has no packet limit, so it is ended by hand; the wait keeps the peer's sockets open
    // until the thread is gone.
    rec.running = 0;
    EXPECT_TRUE(waitUntil([n] { return !IsSendThreadAlive(n); }, 10'000));
}

INSTANTIATE_TEST_SUITE_P(Cases, DscpSender, ::testing::Values(
    DscpCase{"udp_ipv4", TrafficProtocol::Udp, false},
    DscpCase{"udp_ipv6", TrafficProtocol::Udp, true},
    DscpCase{"tcp_ipv4", TrafficProtocol::Tcp, false},
    DscpCase{"tcp_ipv6", TrafficProtocol::Tcp, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DscpMarking, CodePointKeepsSixBits) {
    EXPECT_EQ(DscpTrafficClass(46), 184);
    EXPECT_EQ(DscpTrafficClass(0), 0);
    // 0x3F is 63, and 63 * 4 = 252; the seventh bit of 0x7F is dropped, which gives 252 again.
    EXPECT_EQ(DscpTrafficClass(0x3F), 252);
    EXPECT_EQ(DscpTrafficClass(0x7F), 252);  // a record from outside cannot reach the ECN bits or overflow
}

}  // namespace
