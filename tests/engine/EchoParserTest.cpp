/*
 * Feeds hand-built packets to the UDP and TCP echo parsers and checks what reaches a recording
 * sink: round-trip times, jitter, sequence errors and payload. The sink's clock is a plain field,
 * so a packet stamped 990 and read at the initial 1000 has an RTT of 10 ms. The parser state lives
 * in the fixture and carries over between calls, which lets a test split a TCP packet or deliver
 * datagrams out of order. GoogleTest builds a new fixture for each test, so none of it leaks into
 * the next.
 */
#include "engine/sender/EchoParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sender/EchoSink.h"
#include "engine/net/RttHeader.h"

namespace {

struct RecordingSink : EchoSink {
    std::uint32_t clock = 1000;
    std::vector<std::uint32_t> rtts, jitters;
    int seqErrors = 0;
    std::string file;
    bool seen = false, valid = false;
    std::uint32_t nowMs() override { return clock; }
    void addJitter(std::uint32_t ms) override { jitters.push_back(ms); }
    void addRtt(std::uint32_t ms) override { rtts.push_back(ms); }
    void addSequenceError() override { ++seqErrors; }
    void writeData(const std::uint8_t* d, std::size_t n) override { file.append(reinterpret_cast<const char*>(d), n); }
    bool headerSeen() override { return seen; }
    // Validity sticks: once an own header has set it, a later foreign one does not clear it.
    void markHeader(bool own) override { seen = true; valid = valid || own; }
};

std::vector<std::uint8_t> packet(std::uint32_t seq, std::uint32_t stamp, const std::string& data,
                                 std::uint32_t magic = RTT_MAGIC_SENDER) {
    // The length field covers the payload alone and has 16 bits, so data must stay below 65536
    // bytes.
    std::vector<std::uint8_t> p(kRttHeaderBytes + data.size());
    WriteRttHeader(p.data(), RttHeader{magic, seq, stamp, static_cast<std::uint16_t>(data.size())});
    std::copy(data.begin(), data.end(), p.begin() + kRttHeaderBytes);
    return p;
}

class EchoParserTest : public ::testing::Test {
protected:
    // Must be declared before m_st: members are initialised in declaration order, and m_st takes
    // this buffer's address.
    std::vector<std::uint8_t> m_buffer = std::vector<std::uint8_t>(kTcpEchoBufferBytes);
    EchoState m_st{.tcpBuffer = m_buffer.data()};
    RecordingSink m_sink;
    void udp(const std::vector<std::uint8_t>& p) { ParseUdpEcho(m_st, m_sink, 0, p.data(), p.size()); }
    void tcp(const std::vector<std::uint8_t>& p, std::size_t from, std::size_t n) {
        ParseTcpEcho(m_st, m_sink, 0, p.data() + from, n);
    }
};

}  // namespace

TEST_F(EchoParserTest, UdpGapCountsOneErrorAndLateDatagramStillGivesRtt) {
    udp(packet(0, 990, "a"));
    udp(packet(1, 990, "b"));
    // Sequence 2 was expected, so 3 means a gap of one. This datagram adds no RTT sample, which
    // leaves two; the late 2 then brings the third without moving the expected sequence back from
    // 4.
    udp(packet(3, 990, "d"));
    EXPECT_EQ(m_st.udpSequenceErrors, 1);
    EXPECT_EQ(m_st.udpSequenceGap, 1);
    EXPECT_EQ(m_sink.seqErrors, 1);
    EXPECT_EQ(m_sink.rtts.size(), 2u);
    udp(packet(2, 990, "c"));
    EXPECT_EQ(m_sink.rtts.size(), 3u);
    EXPECT_EQ(m_st.udpSequenceErrors, 1);
    EXPECT_EQ(m_st.expectedEchoSequence, 4u);
    EXPECT_EQ(m_sink.file, "abdc");
}

TEST_F(EchoParserTest, ShortOrForeignDatagramIsDataOnly) {
    std::vector<std::uint8_t> shortOne = packet(0, 990, "");
    shortOne.pop_back();
    udp(shortOne);
    // A header is 14 bytes, so 13 are too few to parse and all of them go out as data.
    EXPECT_EQ(m_sink.file.size(), 13u);
    EXPECT_TRUE(m_sink.rtts.empty());
}

TEST_F(EchoParserTest, FirstHeaderGivesRttButNoJitterThenJitterFollows) {
    udp(packet(0, 990, "x"));
    EXPECT_EQ(m_sink.rtts, std::vector<std::uint32_t>{10});
    EXPECT_TRUE(m_sink.jitters.empty());
    // The first transit took 1000 - 990 = 10 ms and the second 1030 - 1000 = 30 ms, so the jitter
    // is 20.
    m_sink.clock = 1030;  // sent 10 ms after the first, arrived 30 ms after it
    udp(packet(1, 1000, "y"));
    EXPECT_EQ(m_sink.jitters, std::vector<std::uint32_t>{20});
    EXPECT_TRUE(m_sink.valid);
}

TEST_F(EchoParserTest, GeneratorHeadersFeedRttButNotValidity) {
    udp(packet(0, 990, "x", RTT_MAGIC_GENERATOR));
    EXPECT_EQ(m_sink.rtts.size(), 1u);
    EXPECT_TRUE(m_sink.seen);
    EXPECT_FALSE(m_sink.valid);
}

TEST_F(EchoParserTest, TcpPacketInPiecesGivesOneSampleWhenComplete) {
    const auto p = packet(0, 990, std::string(296, 'z'));
    ASSERT_EQ(p.size(), 310u);
    // Five bytes are less than a header; the next 20 complete it and bring 11 payload bytes, still
    // without a sample. The last 285 make up the 310.
    tcp(p, 0, 5);
    tcp(p, 5, 20);
    EXPECT_TRUE(m_sink.rtts.empty());
    tcp(p, 25, 285);
    EXPECT_EQ(m_sink.rtts.size(), 1u);
    EXPECT_EQ(m_sink.file, std::string(296, 'z'));
    EXPECT_EQ(m_st.tcpEchoMode, 1);
    EXPECT_EQ(m_st.tcpEchoBuffered, 0);
}

TEST_F(EchoParserTest, TcpChunkWithSeveralPacketsTakesThemAll) {
    std::vector<std::uint8_t> stream;
    for (std::uint32_t s = 0; s < 3; ++s) {
        // Payloads "a", "bb" and "ccc" make packets of 15, 16 and 17 bytes. Of the 48 in all, the
        // first 46 hold two whole packets.
        const auto p = packet(s, 990, std::string(s + 1, static_cast<char>('a' + s)));
        stream.insert(stream.end(), p.begin(), p.end());
    }
    tcp(stream, 0, stream.size() - 2);  // the last packet stays incomplete
    EXPECT_EQ(m_sink.rtts.size(), 2u);
    tcp(stream, stream.size() - 2, 2);
    EXPECT_EQ(m_sink.rtts.size(), 3u);
    EXPECT_EQ(m_sink.file, "abbccc");
    EXPECT_EQ(m_st.expectedEchoSequence, 3u);
}

TEST_F(EchoParserTest, TcpStreamWithoutHeadersIsWrittenThrough) {
    const std::string text = "plain echoed bytes without any header";
    const std::vector<std::uint8_t> p(text.begin(), text.end());
    tcp(p, 0, 10);  // shorter than a header: waits
    EXPECT_TRUE(m_sink.file.empty());
    // The ten bytes kept back have to come out ahead of these, or the file would differ from the
    // text.
    tcp(p, 10, p.size() - 10);
    EXPECT_EQ(m_sink.file, text);
    EXPECT_EQ(m_st.tcpEchoMode, -1);
    EXPECT_TRUE(m_sink.rtts.empty());
}
