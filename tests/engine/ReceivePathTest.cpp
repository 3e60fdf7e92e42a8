// The receive path's parsers on the context of one receiver row: RTT headers in datagrams, the
// TCP stream cut at any byte, sequence errors and the file modes' data.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ReceiverFixture.h"
#include "engine/receiver/ReceivePath.h"

using namespace fmtest;

namespace {

constexpr int kRow = 3;

class ReceivePathTest : public ReceiverFixture {
protected:
    void SetUp() override {
        ReceiverFixture::SetUp();
        ReceiverContext& ctx = g_ReceiverContext[kRow];
        ResetReceiverContext(ctx);
        ctx.workingMode = static_cast<std::int32_t>(ReceiverWorkingMode::AbsorberFile);
        m_file = m_env.file("dest.bin");
        ctx.destinationFile.reset(::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        ASSERT_TRUE(ctx.destinationFile.valid());
    }
    void TearDown() override {
        ResetReceiverContext(g_ReceiverContext[kRow]);  // closes the file
        ReceiverFixture::TearDown();
    }

    // One receive of `bytes` through the TCP parser.
    void feedTcp(const std::uint8_t* bytes, std::size_t length) {
        std::memcpy(g_ReceiverContext[kRow].receiveBuffers[0], bytes, length);
        ParseTcpRttStream(kRow, static_cast<std::uint32_t>(length), 0);
    }
    void feedUdp(const std::vector<std::uint8_t>& datagram) {
        std::memcpy(g_ReceiverContext[kRow].receiveBuffers[0], datagram.data(), datagram.size());
        ParseUdpRttHeader(kRow, static_cast<std::uint32_t>(datagram.size()), 0);
    }
    std::uint32_t sequenceErrors() const { return counterTotal(g_ReceiverSeqErrors[kRow]); }

    std::string m_file;
};

// A stream of messages (sizes 0..40, one of the largest size) and the data a file mode keeps.
struct Stream {
    std::vector<std::uint8_t> bytes;
    std::string data;
};
Stream makeStream(int messages) {
    Stream s;
    for (int i = 0; i < messages; ++i) {
        const std::size_t length = i == 2 ? 65535 : static_cast<std::size_t>(i * 7 % 41);
        const auto m = rttMessage(static_cast<std::uint32_t>(i), length, static_cast<std::uint8_t>('a' + i));
        s.bytes.insert(s.bytes.end(), m.begin(), m.end());
        s.data.append(length, static_cast<char>('a' + i));
    }
    return s;
}

TEST_F(ReceivePathTest, TcpStreamCutAtEveryByteKeepsItsFraming) {
    const Stream s = makeStream(6);
    const std::size_t total = s.bytes.size();
    // Every cut inside the first 200 bytes and around each header boundary, plus a sweep.
    for (std::size_t cut = 1; cut < total; cut += (cut < 200 || (cut > 65700 && cut < 65900)) ? 1 : 997) {
        ASSERT_EQ(::ftruncate(g_ReceiverContext[kRow].destinationFile.get(), 0), 0);
        ::lseek(g_ReceiverContext[kRow].destinationFile.get(), 0, SEEK_SET);
        g_ReceiverContext[kRow].expectedSequence = 0;
        g_ReceiverContext[kRow].reassemblyFill = 0;
        // A receive never takes more than one receive buffer.
        for (std::size_t at = 0; at < cut;) {
            const std::size_t n = std::min<std::size_t>(cut - at, kReceiveBufferBytes);
            feedTcp(s.bytes.data() + at, n);
            at += n;
        }
        for (std::size_t at = cut; at < total;) {
            const std::size_t n = std::min<std::size_t>(total - at, kReceiveBufferBytes);
            feedTcp(s.bytes.data() + at, n);
            at += n;
        }
        ASSERT_EQ(sequenceErrors(), 0u) << "cut at " << cut;
        ASSERT_EQ(g_ReceiverContext[kRow].reassemblyFill, 0u) << "cut at " << cut;
        ASSERT_EQ(fileText(m_file), s.data) << "cut at " << cut;
    }
}

TEST_F(ReceivePathTest, TcpStreamByteByByte) {
    const Stream s = makeStream(4);
    for (std::uint8_t b : s.bytes) feedTcp(&b, 1);
    EXPECT_EQ(sequenceErrors(), 0u);
    EXPECT_EQ(fileText(m_file), s.data);
    // Each receive is one packet, whatever it held.
    EXPECT_EQ(g_ReceiverRecords[kRow].packetsReceived.load(), s.bytes.size());
    EXPECT_EQ(g_ReceiverRecords[kRow].bytesReceived.load(), s.bytes.size());
}

TEST_F(ReceivePathTest, TcpTwoMessagesInOneReceive) {
    auto a = rttMessage(0, 5, 'x');
    const auto b = rttMessage(2, 3, 'y');  // sequence 1 is missing
    a.insert(a.end(), b.begin(), b.end());
    feedTcp(a.data(), a.size());
    EXPECT_EQ(sequenceErrors(), 1u);
    EXPECT_EQ(g_ReceiverContext[kRow].expectedSequence, 3u);
    EXPECT_EQ(g_ReceiverRecords[kRow].packetsReceived.load(), 1u);
    EXPECT_EQ(fileText(m_file), "xxxxxyyy");
}

TEST_F(ReceivePathTest, TcpRawStreamGoesToTheFileWhole) {
    const std::string raw = "plain bytes without any header";
    feedTcp(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
    EXPECT_EQ(fileText(m_file), raw);
    EXPECT_EQ(g_ReceiverContext[kRow].reassemblyFill, 0u);
    EXPECT_EQ(sequenceErrors(), 0u);
}

// The row as a TCP call over a local stream pair: pair[0] is its socket (the context owns it,
// pair[0] becomes -1), reads of `readSize`.
bool attachStreamPair(int (&pair)[2], std::size_t readSize) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    g_Context.receiver[kRow].protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp);
    ReceiverContext& ctx = g_ReceiverContext[kRow];
    ctx.socket.reset(std::exchange(pair[0], -1));
    ctx.inUse = 1;
    ctx.receiveDescriptors[0].iov_len = readSize;
    return true;
}

void detachStreamPair(int (&pair)[2]) {
    for (int& fd : pair) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    g_ReceiverContext[kRow].socket.reset();
    g_ReceiverContext[kRow].inUse = 0;
}

// The echo queue of a TCP row over a local stream pair: ten reads wait, the eleventh is not echoed.
class EchoQueueTest : public ReceivePathTest {
protected:
    void SetUp() override {
        ReceivePathTest::SetUp();
        ASSERT_TRUE(attachStreamPair(m_pair, 10));
        g_ReceiverContext[kRow].workingMode = static_cast<std::int32_t>(ReceiverWorkingMode::Echoer);
    }
    void TearDown() override {
        detachStreamPair(m_pair);
        ReceivePathTest::TearDown();
    }
    int m_pair[2] = {-1, -1};
};

TEST_F(EchoQueueTest, FullQueueDropsTheNewDataAndSendsTheRestInOrder) {
    std::string in;
    for (int i = 0; i < 11; ++i) in.append(10, static_cast<char>('a' + i));
    ASSERT_EQ(::write(m_pair[1], in.data(), in.size()), static_cast<ssize_t>(in.size()));
    for (int i = 0; i < 11; ++i) ASSERT_EQ(ReceiveOnce(kRow), ReceiveOutcome::Taken);
    EXPECT_EQ(g_ReceiverRecords[kRow].notEchoed.load(), 10);
    EXPECT_EQ(g_ReceiverContext[kRow].echoQueuedBytes, 100u);
    ASSERT_EQ(EchoSend(kRow), 1);
    char back[200] = {};
    ASSERT_EQ(::read(m_pair[1], back, sizeof back), 100);
    EXPECT_EQ(std::string(back, 100), in.substr(0, 100));
    EXPECT_EQ(g_ReceiverRecords[kRow].bytesSent.load(), 100u);
    EXPECT_EQ(g_ReceiverRecords[kRow].packetsSent.load(), 1u);
    EXPECT_EQ(g_ReceiverRecords[kRow].packetsReceived.load(), 11u);
}

TEST_F(EchoQueueTest, EchoToAPeerThatIsGoneReleasesTheSlot) {
    ASSERT_EQ(::write(m_pair[1], "0123456789", 10), 10);
    ASSERT_EQ(ReceiveOnce(kRow), ReceiveOutcome::Taken);
    ::close(m_pair[1]);
    m_pair[1] = -1;
    EXPECT_EQ(EchoSend(kRow), 0);
    EXPECT_EQ(g_ReceiverContext[kRow].inUse.load(), 0);
    EXPECT_EQ(g_ReceiverRecords[kRow].bytesSent.load(), 0u);
}

// A stream read from a local socket in the file mode: one receive takes several pieces of the
// read size, and each piece counts as one read, as reads of that size would.
class StreamReadTest : public ReceivePathTest, public ::testing::WithParamInterface<std::size_t> {
protected:
    void SetUp() override {
        ReceivePathTest::SetUp();
        ASSERT_TRUE(attachStreamPair(m_pair, GetParam()));
    }
    void TearDown() override {
        detachStreamPair(m_pair);
        ReceivePathTest::TearDown();
    }
    int m_pair[2] = {-1, -1};
};

TEST_P(StreamReadTest, EveryPieceCountsAsOneRead) {
    const std::size_t piece = GetParam();
    const Stream s = makeStream(7);
    ASSERT_EQ(::write(m_pair[1], s.bytes.data(), s.bytes.size()), static_cast<ssize_t>(s.bytes.size()));
    int receives = 0;
    for (int i = 0; i < 100000 && ReceiveOnce(kRow) == ReceiveOutcome::Taken; ++i) ++receives;
    EXPECT_EQ(fileText(m_file), s.data);
    EXPECT_EQ(sequenceErrors(), 0u);
    EXPECT_EQ(g_ReceiverContext[kRow].reassemblyFill, 0u);
    EXPECT_EQ(g_ReceiverRecords[kRow].bytesReceived.load(), s.bytes.size());
    // Everything was queued before the first receive, so every piece but the last is full.
    EXPECT_EQ(g_ReceiverRecords[kRow].packetsReceived.load(), (s.bytes.size() + piece - 1) / piece);
    EXPECT_LT(static_cast<std::size_t>(receives), g_ReceiverRecords[kRow].packetsReceived.load() + 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StreamReadTest, ::testing::Values(std::size_t{1}, std::size_t{10}, std::size_t{8192},
                                                                  std::size_t{65536}));

TEST_F(ReceivePathTest, TcpRawAfterAHeldPartHeaderGoesToTheFileWhole) {
    const auto m = rttMessage(0, 4, 'q');
    feedTcp(m.data(), 2);  // two bytes of the magic: held until the next receive
    const std::string rest = "not a header at all";
    feedTcp(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
    EXPECT_EQ(fileText(m_file), std::string(reinterpret_cast<const char*>(m.data()), 2) + rest);
    EXPECT_EQ(g_ReceiverContext[kRow].reassemblyFill, 0u);
}

struct DatagramCase {
    const char* name;
    std::vector<std::vector<std::uint8_t>> datagrams;
    std::uint32_t errors;
    std::uint32_t expectedAfter;
    std::string fileData;
};

class UdpHeaderCases : public ReceivePathTest, public ::testing::WithParamInterface<DatagramCase> {};

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
std::string textOf(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The first 13 bytes of a header-only message: the magic, but too short for a header.
std::vector<std::uint8_t> shortHeader() {
    auto v = rttMessage(0, 0, 'z', 0x01020304);
    v.resize(13);
    return v;
}

TEST_P(UdpHeaderCases, SequenceAndData) {
    const DatagramCase& c = GetParam();
    for (const auto& d : c.datagrams) feedUdp(d);
    EXPECT_EQ(sequenceErrors(), c.errors);
    EXPECT_EQ(g_ReceiverContext[kRow].expectedSequence, c.expectedAfter);
    EXPECT_EQ(fileText(m_file), c.fileData);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UdpHeaderCases,
    ::testing::Values(
        DatagramCase{"in_order", {rttMessage(0, 3, 'a'), rttMessage(1, 2, 'b')}, 0, 2, "aaabb"},
        DatagramCase{"gap_0_1_3", {rttMessage(0, 1, 'a'), rttMessage(1, 1, 'b'), rttMessage(3, 1, 'c')}, 1, 4, "abc"},
        DatagramCase{"header_only_is_tested", {rttMessage(5, 0, 'z')}, 1, 6, ""},
        DatagramCase{"13_bytes_with_magic_are_data", {shortHeader()}, 0, 0,
                     textOf(shortHeader())},
        DatagramCase{"no_header", {bytesOf("hello")}, 0, 0, "hello"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
