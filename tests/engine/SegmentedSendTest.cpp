// Batches sent with UDP segmentation offload arrive as the datagrams they were made of.
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "engine/pacing/SocketWait.h"

namespace {

struct Datagrams {
    std::vector<std::vector<std::uint8_t>> data;
    std::vector<iovec> iov;
    std::vector<mmsghdr> msgs;
};

// Datagram i holds i + 1 in every byte, so a datagram cut at the wrong place shows.
Datagrams makeDatagrams(const std::vector<std::size_t>& sizes, sockaddr_storage& to, socklen_t toLen) {
    Datagrams d;
    d.data.resize(sizes.size());
    d.iov.resize(sizes.size());
    d.msgs.resize(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        d.data[i].assign(sizes[i], static_cast<std::uint8_t>(i + 1));
        d.iov[i] = iovec{d.data[i].data(), sizes[i]};
        d.msgs[i] = mmsghdr{};
        d.msgs[i].msg_hdr.msg_iov = &d.iov[i];
        d.msgs[i].msg_hdr.msg_iovlen = 1;
        d.msgs[i].msg_hdr.msg_name = &to;
        d.msgs[i].msg_hdr.msg_namelen = toLen;
    }
    return d;
}

// The datagrams that arrive on `fd` until 300 ms pass without one.
std::vector<std::vector<std::uint8_t>> receiveAll(int fd) {
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<std::uint8_t> buf(65536);
    for (int i = 0; i < 10'000; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 300) != 1) break;
        const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n < 0) break;
        out.emplace_back(buf.begin(), buf.begin() + n);
    }
    return out;
}

struct Pair {
    platform::UniqueFd receiver;
    platform::UniqueFd sender;
    sockaddr_storage to{};
    socklen_t toLen = 0;
};

Pair udpPair(bool v6) {
    Pair p;
    p.receiver = fmtest::boundSocket(SOCK_DGRAM, v6);
    const int buffer = 4 << 20;
    ::setsockopt(p.receiver.get(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    p.sender = platform::UniqueFd(::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    p.toLen = sizeof p.to;
    ::getsockname(p.receiver.get(), reinterpret_cast<sockaddr*>(&p.to), &p.toLen);
    return p;
}

struct SegmentCase {
    const char* name;
    bool v6;
    std::vector<std::size_t> sizes;
};

void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.name; }

class SegmentedSend : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentedSend, EveryDatagramArrivesWholeAndInOrder) {
    const SegmentCase& c = GetParam();
    Pair p = udpPair(c.v6);
    Datagrams d = makeDatagrams(c.sizes, p.to, p.toLen);
    RelaxedAtomic<std::uint8_t> running{1};
    UdpSegmentation segmentation;
    unsigned sent = 0;
    int error = 0;
    ASSERT_EQ(SendBatchDraining(p.sender.get(), d.msgs.data(), static_cast<unsigned>(d.msgs.size()), 2000, running,
                                nullptr, sent, error, &segmentation),
              SendOutcome::Done)
        << error;
    EXPECT_EQ(sent, c.sizes.size());
    EXPECT_EQ(receiveAll(p.receiver.get()), d.data);
    EXPECT_EQ(segmentation.maxDatagram, UdpSegmentation{}.maxDatagram);  // loopback takes every size sent here
}

INSTANTIATE_TEST_SUITE_P(
    Batches, SegmentedSend,
    ::testing::Values(
        SegmentCase{"v4_equal_64", false, std::vector<std::size_t>(32, 64)},
        SegmentCase{"v6_equal_1470", true, std::vector<std::size_t>(32, 1470)},
        SegmentCase{"shorter_last", false, {1470, 1470, 1470, 100}},
        SegmentCase{"mixed_sizes", true, {100, 100, 100, 50, 100, 100, 7, 9000, 9000, 1, 200}},
        // 32 datagrams of 9,000 bytes are more than one segmented send may carry
        SegmentCase{"above_one_send", false, std::vector<std::size_t>(32, 9000)},
        SegmentCase{"single", false, {512}}),
    [](const auto& info) { return std::string(info.param.name); });

// A socket that refuses segmentation (no UDP checksum on send) still sends every datagram, one by
// one, and is not asked again for that size.
TEST(SegmentedSendRefused, FallsBackToOneDatagramEach) {
    Pair p = udpPair(false);
    const int noCheck = 1;
    ASSERT_EQ(::setsockopt(p.sender.get(), SOL_SOCKET, SO_NO_CHECK, &noCheck, sizeof noCheck), 0);
    Datagrams d = makeDatagrams(std::vector<std::size_t>(20, 300), p.to, p.toLen);
    RelaxedAtomic<std::uint8_t> running{1};
    UdpSegmentation segmentation;
    unsigned sent = 0;
    int error = 0;
    ASSERT_EQ(SendBatchDraining(p.sender.get(), d.msgs.data(), 20, 2000, running, nullptr, sent, error, &segmentation),
              SendOutcome::Done);
    EXPECT_EQ(sent, 20u);
    EXPECT_EQ(receiveAll(p.receiver.get()), d.data);
    EXPECT_LT(segmentation.maxDatagram, 300u);
}

// In a network namespace of its own whose loopback has a 1,500-byte MTU: 1,470-byte datagrams
// leave segmented, 2,000-byte ones are refused by the route and leave one by one (fragmented).
// 0 when every datagram arrived whole and in order; 77 when no namespace may be made.
constexpr int kNoNamespace = 77;
int sendAcrossA1500ByteRoute() {
    if (::unshare(CLONE_NEWNET) != 0) return kNoNamespace;
    platform::UniqueFd control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    req.ifr_mtu = 1500;
    if (::ioctl(control.get(), SIOCSIFMTU, &req) != 0) return 10;
    if (::ioctl(control.get(), SIOCGIFFLAGS, &req) != 0) return 11;
    req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
    if (::ioctl(control.get(), SIOCSIFFLAGS, &req) != 0) return 12;
    int code = 20;
    for (const std::size_t size : {std::size_t{1470}, std::size_t{2000}}) {
        Pair p = udpPair(false);
        Datagrams d = makeDatagrams(std::vector<std::size_t>(32, size), p.to, p.toLen);
        RelaxedAtomic<std::uint8_t> running{1};
        UdpSegmentation segmentation;
        unsigned sent = 0;
        int error = 0;
        if (SendBatchDraining(p.sender.get(), d.msgs.data(), 32, 2000, running, nullptr, sent, error, &segmentation) !=
                SendOutcome::Done ||
            sent != 32)
            return code + 1;
        if (receiveAll(p.receiver.get()) != d.data) return code + 2;
        const bool refused = segmentation.maxDatagram < size;
        if (refused != (size > 1472)) return code + 3;
        code += 10;
    }
    return 0;
}

TEST(SegmentedSendRefused, AboveTheRouteMtuEveryDatagramStillArrives) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);  // a child that hangs ends
        ::_exit(sendAcrossA1500ByteRoute());
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no network namespace may be made here (not root)";
    // 1x: the 1,470-byte round, 2x: the 2,000-byte round; x1 not all sent, x2 not all arrived whole
    // and in order, x3 the route's refusal not seen as it should be.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
