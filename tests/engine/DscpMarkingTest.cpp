#include <netinet/in.h>
#include <netinet/ip.h>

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
void PrintTo(const DscpCase& c, std::ostream* os) { *os << c.name; }

// The traffic class a datagram arrived with; -1 when it carried none.
int receivedTrafficClass(int fd, bool v6, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) != 1) return -1;
    std::uint8_t data[2048];
    iovec io{data, sizeof data};
    alignas(cmsghdr) char control[256];
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    if (::recvmsg(fd, &m, 0) < 0) return -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
        if (!v6 && c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TOS) return *CMSG_DATA(c);
        if (v6 && c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_TCLASS) {
            int value = 0;
            std::memcpy(&value, CMSG_DATA(c), sizeof value);
            return value;
        }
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

    int value = -1;
    socklen_t len = sizeof value;
    const int fd = g_SenderContext[n].socket;
    ASSERT_EQ(::getsockopt(fd, c.v6 ? IPPROTO_IPV6 : IPPROTO_IP, c.v6 ? IPV6_TCLASS : IP_TOS, &value, &len), 0);
    EXPECT_EQ(value, 184);
    if (udp) {
        EXPECT_EQ(receivedTrafficClass(peer.get(), c.v6, 5000), 184);  // as it crossed the loopback
    }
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
    EXPECT_EQ(DscpTrafficClass(0x3F), 252);
    EXPECT_EQ(DscpTrafficClass(0x7F), 252);  // a record from outside cannot reach the ECN bits or overflow
}

}  // namespace
