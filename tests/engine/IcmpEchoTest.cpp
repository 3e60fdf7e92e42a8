/*
 * Tests the ping sender at three levels: parsing and checksums on plain byte arrays, single
 * requests and replies on a raw loopback socket, and whole runs through the send thread. Tests
 * that need a raw socket are skipped where the process may not open one, while the last test gives
 * up that right in a child process to see the failure. Rows, contexts, records and statistics are
 * globals that outlive a test, so the tests work on rows of their own and clear what they count. A
 * test that calls the send functions itself must first fill the row and aim its context.
 */
#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ostream>

#include "SenderFixture.h"
#include "engine/sender/IcmpEcho.h"
#include "engine/stats/RuntimeStats.h"
#include "engine/sender/SendSetup.h"
#include "platform/UniqueFd.h"

namespace {

// Opens a socket and closes it again on return; the only result is whether the kernel allowed it.
bool rawSocketAllowed(int family) {
    platform::UniqueFd fd(::socket(family, SOCK_RAW, family == AF_INET6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP}));
    return static_cast<bool>(fd);
}

#define REQUIRE_RAW(family)                                                                       \
    if (!rawSocketAllowed(family)) GTEST_SKIP() << "raw ICMP sockets need root or CAP_NET_RAW"

// The series outlive a test: each test zeroes the counts of the rows it uses.
void clearCounts(int n) {
    for (auto& c : g_SenderRtt[n].count) c = 0;
    for (auto& c : g_SenderSeqErrors[n].count) c = 0;
}
std::uint32_t rttSamples(int n) {
    std::uint32_t total = 0;
    // Summing every slot makes the total independent of the slot a sample was booked in.
    for (const auto& c : g_SenderRtt[n].count) total += c;
    return total;
}
std::uint32_t sequenceErrors(int n) {
    std::uint32_t total = 0;
    for (const auto& c : g_SenderSeqErrors[n].count) total += c;
    return total;
}

// A reply as it arrives: IPv4 with a header of `ihl` words, IPv6 bare.
std::vector<std::uint8_t> reply(bool v4, std::uint8_t type, std::uint16_t id, std::uint16_t seq, int ihl = 5) {
    // The IPv4 header length counts 32-bit words, so 5 puts the ICMP message at byte 20 and 6 at
    // byte 24. A raw IPv6 socket delivers no IP header, so there the message starts at 0.
    const std::size_t at = v4 ? static_cast<std::size_t>(ihl) * 4 : 0;
    std::vector<std::uint8_t> d(at + 30, 0);
    if (v4) {
        // Version 4 sits in the upper half of the byte and the length in the lower, which gives
        // 0x45 for 5 words. Byte 8 of the header is the TTL.
        d[0] = static_cast<std::uint8_t>(0x40 | ihl);
        d[8] = 63;
    }
    d[at] = type;
    // Identifier, sequence and stamp are copied in host byte order, and the parser is expected to
    // compare and return them without a swap.
    std::memcpy(&d[at + 4], &id, 2);
    std::memcpy(&d[at + 6], &seq, 2);
    const std::uint32_t stamp = 0xA1B2C3D4;
    std::memcpy(&d[at + 12], &stamp, 4);
    return d;
}

struct ParseCase {
    const char* name;
    bool v4;
    std::vector<std::uint8_t> data;
    bool matches;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class IcmpReplyParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(IcmpReplyParse, MatchesTypeIdentifierAndSequence) {
    const ParseCase& c = GetParam();
    std::uint32_t stamp = 0;
    int ttl = 0;
    // The stamp is checked only on a match, and the TTL only for IPv4, since the IPv6 data holds
    // no header to take it from.
    EXPECT_EQ(ParseIcmpEchoReply(c.data.data(), c.data.size(), c.v4, 7, 42, &stamp, &ttl), c.matches);
    if (c.matches) {
        EXPECT_EQ(stamp, 0xA1B2C3D4u);
    }
    if (c.matches && c.v4) {
        EXPECT_EQ(ttl, 63);
    }
}

// Reply types are 0 for IPv4 and 129 for IPv6; 8 and 128 are the requests a loopback socket also
// sees. A length of 2 words claims 8 bytes, less than the 20 of the smallest IPv4 header. In
// v4_truncated 0x45 announces 20 header bytes, so 10 of the 30 are left, too few to reach the
// stamp at offset 12.
INSTANTIATE_TEST_SUITE_P(Cases, IcmpReplyParse, ::testing::Values(
    ParseCase{"v4_reply", true, reply(true, 0, 7, 42), true},
    ParseCase{"v4_header_with_options", true, reply(true, 0, 7, 42, 6), true},
    ParseCase{"v4_own_request", true, reply(true, 8, 7, 42), false},
    ParseCase{"v4_other_identifier", true, reply(true, 0, 8, 42), false},
    ParseCase{"v4_other_sequence", true, reply(true, 0, 7, 41), false},
    ParseCase{"v4_bad_header_length", true, reply(true, 0, 7, 42, 2), false},
    ParseCase{"v4_truncated", true, std::vector<std::uint8_t>(30, 0x45), false},
    ParseCase{"v6_reply", false, reply(false, 129, 7, 42), true},
    ParseCase{"v6_own_request", false, reply(false, 128, 7, 42), false},
    ParseCase{"v6_other_identifier", false, reply(false, 129, 9, 42), false},
    ParseCase{"v6_truncated", false, std::vector<std::uint8_t>(10, 129), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IcmpChecksum, KnownVectorAndOddLength) {
    const std::uint8_t data[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    // The words 0001, F203, F4F5 and F6F7 add up to 2DDF0; folding the carry gives DDF2, and its
    // complement is 220D.
    const std::uint16_t sum = IcmpChecksum(data, sizeof data);
    // Looking at the bytes in memory shows that the result can be copied into a packet as it is,
    // whatever the host's byte order.
    std::uint8_t bytes[2];
    std::memcpy(bytes, &sum, 2);
    EXPECT_EQ(bytes[0], 0x22);  // 0x220D on the wire
    EXPECT_EQ(bytes[1], 0x0D);

    std::uint8_t odd[5] = {0x12, 0x34, 0x00, 0x00, 0x56};
    // The lone last byte counts as the word 5600. 1234 + 5600 = 6834, whose complement is 97CB;
    // with that stored in the checksum field the words add up to FFFF, so the second pass gives 0.
    const std::uint16_t c = IcmpChecksum(odd, sizeof odd);
    std::memcpy(odd + 2, &c, 2);
    EXPECT_EQ(IcmpChecksum(odd, sizeof odd), 0);
}

TEST(IcmpChecksum, PseudoHeaderSumVerifiesToZero) {
    std::uint8_t src[16] = {}, dst[16] = {};
    src[15] = 1;
    dst[0] = 0xFE;
    dst[1] = 0x80;
    dst[15] = 2;
    // The checksum field at offset 2 must be zero for the first pass. The length of 21 covers an
    // odd message together with the address sum.
    std::uint8_t msg[21] = {128, 0, 0, 0, 1, 0, 2, 0};
    for (std::size_t i = 8; i < sizeof msg; ++i) msg[i] = static_cast<std::uint8_t>(i);
    const std::uint16_t c = Icmp6PseudoHeaderChecksum(src, dst, msg, sizeof msg);
    std::memcpy(msg + 2, &c, 2);
    EXPECT_EQ(Icmp6PseudoHeaderChecksum(src, dst, msg, sizeof msg), 0);
}

class IcmpLoopback : public SenderFixture {
protected:
    // For a ping row the fixed delay serves as the time-out for each reply, in milliseconds.
    ConnectionConfig& pingRow(int n, bool v6, std::int32_t packets, std::int32_t timeoutMs) {
        ConnectionConfig& c = row(n, TrafficProtocol::Icmp, 7);
        if (v6) {
            std::strcpy(c.address, "::1");
            c.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::IPv6Only);
        }
        c.generator.packetsNumber = packets;
        c.generator.delay.fixed = timeoutMs;
        return c;
    }
    // Context n aimed at the loopback address of its family, as the send thread leaves it.
    static void aim(int n, bool v6) {
        SenderContext& ctx = g_SenderContext[n];
        // The reset comes first, as it would wipe the addresses set below. Both destinations are
        // filled in, and the resolved family tells which one applies.
        ResetSenderContext(ctx);
        ctx.resolvedFamily = v6 ? AF_INET6 : AF_INET;
        ctx.destinationV4.sin_family = AF_INET;
        ctx.destinationV4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ctx.destinationV6.sin6_family = AF_INET6;
        ctx.destinationV6.sin6_addr = in6addr_loopback;
    }
};

struct FamilyCase {
    const char* name;
    bool v6;
};
void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.name; }

class IcmpFamily : public IcmpLoopback, public ::testing::WithParamInterface<FamilyCase> {};

// Each request is booked as answered (with its round-trip time) or lost. With no delay between
// requests each reply wait is a zero time-out: the loopback's copy of the request, queued ahead of
// the reply, must not make the wait give up and leave the reply for later waits to trip over.
TEST_P(IcmpFamily, EchoesComeBackWithRoundTripTimes) {
    const bool v6 = GetParam().v6;
    REQUIRE_RAW(v6 ? AF_INET6 : AF_INET);
    struct Run {
        int n;
        std::int32_t packets;
        std::int32_t timeoutMs;
        std::uint32_t leastReplies;  // back to back: the loopback answers within the send itself
    };
    // Row 2 allows 2000 ms for each reply and must get all 5. Row 3 does not wait at all, so 100
    // answers out of 200 are enough.
    for (const Run& r : {Run{2, 5, 2000, 5}, Run{3, 200, 0, 100}}) {
        SCOPED_TRACE(r.timeoutMs);
        pingRow(r.n, v6, r.packets, r.timeoutMs);
        clearCounts(r.n);
        ASSERT_TRUE(runToEnd(r.n));
        const SenderRuntimeRecord& rec = g_SenderRecords[r.n];
        const auto packets = static_cast<std::uint32_t>(r.packets);
        EXPECT_EQ(rec.packetsSent.load(), packets);
        EXPECT_GE(rec.packetsReceived.load(), r.leastReplies);
        // The books must balance: each reply has one RTT sample, and replies plus sequence errors
        // equal the requests sent. Bytes stay at 0 because pings are counted in packets only.
        EXPECT_EQ(rttSamples(r.n), rec.packetsReceived.load());
        EXPECT_EQ(rec.packetsReceived.load() + sequenceErrors(r.n), packets);
        EXPECT_EQ(rec.bytesSent.load(), 0u);
        EXPECT_EQ(rec.rttValid.load(), 1);
        EXPECT_EQ(rec.status.load(), 0);
        EXPECT_EQ(rec.errorFlag.load(), 0);
    }
}

TEST_P(IcmpFamily, RequestsCarryConsecutiveSequencesAndSize100Is114Bytes) {
    const bool v6 = GetParam().v6;
    REQUIRE_RAW(v6 ? AF_INET6 : AF_INET);
    pingRow(6, v6, 1, 1000);
    aim(6, v6);
    int error = 0;
    platform::UniqueFd fd(CreateSenderSocket(v6 ? AF_INET6 : AF_INET, static_cast<int>(TrafficProtocol::Icmp), false, error));
    ASSERT_TRUE(fd) << error;
    std::uint32_t previous = 0;
    for (int i = 0; i < 3; ++i) {
        const int sent = v6 ? SendIcmp6EchoRequest(fd.get(), 6) : SendIcmpEchoRequest(fd.get(), 6);
        EXPECT_EQ(sent, 114);
        const std::uint8_t* m = g_SenderContext[6].sendBuffer;
        EXPECT_EQ(m[0], v6 ? 128 : 8);
        EXPECT_EQ(m[1], 0);
        EXPECT_EQ(std::vector<std::uint8_t>(m + 8, m + 12), std::vector<std::uint8_t>(4, 0));
        // Bytes 12 to 15 hold the send stamp, which changes from run to run and is left out of the
        // checks. The fill then runs from 16 to 114, which is 98 bytes.
        EXPECT_EQ(std::vector<std::uint8_t>(m + 16, m + 114), std::vector<std::uint8_t>(98, 0x41));
        const std::uint32_t seq = g_SenderContext[6].icmpState;
        if (i > 0) {
            // The sequence field has 16 bits, so 0xFFFF is followed by 0.
            EXPECT_EQ(seq, (previous + 1) & 0xFFFF);
        }
        previous = seq;
        // The loopback also hands the raw socket its own request: only the reply is taken.
        bool matched = false;
        const std::uint32_t until = platform::NowMs() + 2000;
        // Each wait lasts up to 200 ms and the whole search about 2 s. A packet that does not
        // match, such as the socket's own request, just leads to another round.
        while (!matched && !platform::msReached(platform::NowMs(), until)) {
            std::uint32_t start = 0;
            if (WaitIcmpReply(fd.get(), 200, &start) != 1) continue;
            std::uint32_t stamp = 0;
            sockaddr_storage from{};
            int ttl = 0;
            matched = v6 ? RecvIcmp6EchoReply(fd.get(), &from, 6, &stamp)
                         : RecvIcmpEchoReply(fd.get(), &from, &ttl, 6, &stamp);
            if (matched) {
                // The stamp returned in the reply is the tick count at sending, so the time
                // elapsed since then cannot exceed the 2 s search by much.
                EXPECT_LE(platform::msElapsed(stamp, platform::TickCount()), 2000u);
            }
        }
        EXPECT_TRUE(matched);
    }
}

TEST_P(IcmpFamily, LostRepliesCountSequenceErrors) {
    const bool v6 = GetParam().v6;
    REQUIRE_RAW(v6 ? AF_INET6 : AF_INET);
    pingRow(9, v6, 2, 100);
    clearCounts(9);
    aim(9, v6);
    int error = 0;
    platform::UniqueFd fd(CreateSenderSocket(v6 ? AF_INET6 : AF_INET, static_cast<int>(TrafficProtocol::Icmp), false, error));
    ASSERT_TRUE(fd) << error;
    // The socket's filter drops every echo reply, as a silent host would.
    if (v6) {
        icmp6_filter filter;
        ICMP6_FILTER_SETPASSALL(&filter);
        // Everything else still passes, so the loop may see its own requests but must not take
        // them for replies.
        ICMP6_FILTER_SETBLOCK(ICMP6_ECHO_REPLY, &filter);
        ASSERT_EQ(::setsockopt(fd.get(), IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter), 0);
    } else {
        // A set bit blocks the type of that number; echo reply is type 0, so the mask is 1.
        icmp_filter filter{1u << ICMP_ECHOREPLY};
        ASSERT_EQ(::setsockopt(fd.get(), SOL_RAW, ICMP_FILTER, &filter, sizeof filter), 0);
    }
    SenderRuntimeRecord& rec = g_SenderRecords[9];
    rec.clear();
    // SendWithICMP is called here without the send thread, so the test has to raise the running
    // flag itself.
    rec.running = 1;
    EXPECT_EQ(SendWithICMP(fd.get(), 9), 1);
    rec.running = 0;
    EXPECT_EQ(rec.packetsSent.load(), 2u);
    EXPECT_EQ(rec.packetsReceived.load(), 0u);
    // The RTT counts as valid even though no reply came; the two losses show up as sequence errors
    // instead.
    EXPECT_EQ(rec.rttValid.load(), 1);
    EXPECT_EQ(sequenceErrors(9), 2u);
    EXPECT_EQ(countOf(traceText(), "not received: request timeout"), 2);  // the fixture captures each test anew
}

TEST_P(IcmpFamily, RequestsThatCannotLeaveDoNotSpin) {
    const bool v6 = GetParam().v6;
    REQUIRE_RAW(v6 ? AF_INET6 : AF_INET);
    pingRow(10, v6, 3, 0);
    // With a size of 0 no request goes out and each try leaves a trace line. The packet count
    // therefore stays at 0 and never reaches the 3 asked for, so the test ends the loop through
    // the running flag.
    g_Context.sender[10].generator.size.fixed = 0;
    aim(10, v6);
    int error = 0;
    platform::UniqueFd fd(CreateSenderSocket(v6 ? AF_INET6 : AF_INET, static_cast<int>(TrafficProtocol::Icmp), false, error));
    ASSERT_TRUE(fd) << error;
    SenderRuntimeRecord& rec = g_SenderRecords[10];
    rec.clear();
    rec.running = 1;
    std::thread ping([&] { SendWithICMP(fd.get(), 10); });
    // Three lines show that the loop goes on after a failure instead of giving up at the first.
    ASSERT_TRUE(waitUntil([this] { return countOf(traceText(), "invalid for cnx 10") >= 3; }, 10'000));
    rec.running = 0;
    ping.join();
    EXPECT_EQ(rec.packetsSent.load(), 0u);
    EXPECT_LT(countOf(traceText(), "invalid for cnx 10"), 200);  // a pause between attempts, not a busy loop
}

INSTANTIATE_TEST_SUITE_P(Families, IcmpFamily, ::testing::Values(FamilyCase{"ipv4", false}, FamilyCase{"ipv6", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the right to open a raw socket the connection fails with the ping socket's text.
TEST_F(IcmpLoopback, RefusedRawSocketFailsWithClearText) {
    // Dropped privileges cannot be taken back, so this happens in a child process. Its exit code
    // tells the parent which step failed: 3 the drop, 4 a raw socket still allowed, 5 the run did
    // not end, 6 the status text, 7 the trace line, 8 the error flag. The child leaves through
    // _exit, so it does not run the test program's own exit handlers.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int traceFd = ::open(m_tracePath.c_str(), O_RDONLY | O_CLOEXEC);  // readable after the drop
        // The group goes first, because after setuid the process would no longer have the right to
        // change it. Without root both calls are skipped.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        if (rawSocketAllowed(AF_INET)) ::_exit(4);  // still privileged: nothing to show
        pingRow(1, false, 1, 100);
        if (!runToEnd(1)) ::_exit(5);
        const bool text = std::strcmp(g_SenderRecords[1].statusText.str().c_str(),
                                      "Connection failed: Flowmill V2 can't create this Ping socket.") == 0;
        std::string trace(65536, '\0');
        // A failed read returns -1, which is raised to 0 here; the empty trace then ends in exit
        // code 7.
        trace.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(traceFd, trace.data(), trace.size(), 0))));
        const bool line = trace.find("needs a raw socket: run as root or grant CAP_NET_RAW") != std::string::npos;
        ::_exit(!text ? 6 : (!line ? 7 : (g_SenderRecords[1].errorFlag.load() != 1 ? 8 : 0)));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so that case fails before the code is looked
    // at.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4) GTEST_SKIP() << "cannot drop the raw-socket right here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
