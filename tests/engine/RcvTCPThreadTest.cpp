// TCP listener and call threads on loopback: stream volume counted exactly, echoes byte for
// byte, calls placed in their rows, a call without a free row reset, inactivity, the peer's
// close, file modes and the stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReceiverFixture.h"

using namespace fmtest;

namespace {

class RcvTCPThreadTest : public ReceiverFixture {};

TEST_F(RcvTCPThreadTest, AbsorberCountsTheWholeStream) {
    const std::uint16_t port = freePort();
    row(0, TrafficProtocol::Tcp, port, ReceiverWorkingMode::Absorber);
    ASSERT_TRUE(startTcp(0));
    auto call = clientSocket(SOCK_STREAM, loopback(port, false));
    ASSERT_TRUE(call.valid());
    std::vector<std::uint8_t> stream;
    // Message lengths run from an empty payload up to 2999 bytes, so headers come at constantly
    // changing distances.
    for (std::uint32_t i = 0; i < 3000; ++i) {
        const auto m = rttMessage(i, i % 3000, static_cast<std::uint8_t>(i));
        stream.insert(stream.end(), m.begin(), m.end());
    }
    // Odd-sized writes so that headers straddle the receiver's reads.
    for (std::size_t at = 0; at < stream.size(); at += 7001)
        ASSERT_TRUE(sendAll(call.get(), stream.data() + at, std::min<std::size_t>(7001, stream.size() - at)));
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[0].bytesReceived.load() == stream.size(); }))
        << g_ReceiverRecords[0].bytesReceived.load() << " of " << stream.size();
    EXPECT_EQ(counterTotal(g_ReceiverSeqErrors[0]), 0u);
    // Senders and receivers share g_History; a receiver's row number has to be shifted by
    // kReceiverHistoryBase to reach its own series.
    const VolumeSeries& series = g_History[kReceiverHistoryBase + 0].receivedSeries;
    EXPECT_EQ(seriesBytes(series), stream.size());
    EXPECT_EQ(seriesPackets(series), g_ReceiverRecords[0].packetsReceived.load());
    EXPECT_EQ(g_ReceiverRecords[0].callAccepted.load(), 1);
    stopAll();  // the slot's own fields are read once its thread is joined
    // The messages were numbered 0 to 2999, so the next one expected is 3000.
    EXPECT_EQ(g_ReceiverContext[0].expectedSequence, 3000u);
}

class TcpEcho : public RcvTCPThreadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TcpEcho, ReturnsTheStreamUnchanged) {
    const bool v6 = GetParam();
    const std::uint16_t port = freePort();
    row(1, TrafficProtocol::Tcp, port, ReceiverWorkingMode::Echoer, v6);
    ASSERT_TRUE(startTcp(1));
    auto call = clientSocket(SOCK_STREAM, loopback(port, v6));
    ASSERT_TRUE(call.valid());
    std::vector<std::uint8_t> stream;
    for (std::uint32_t i = 0; i < 400; ++i) {
        const auto m = rttMessage(i, (i * 131) % 2000, static_cast<std::uint8_t>(i * 7));
        stream.insert(stream.end(), m.begin(), m.end());
    }
    // The client reads nothing until everything is sent. Until then the echoes wait in the socket
    // buffers, which have to hold what has come back so far.
    ASSERT_TRUE(sendAll(call.get(), stream.data(), stream.size()));
    const auto back = readExactly(call.get(), stream.size(), 5000);
    EXPECT_EQ(back, stream);
    // The bytes can reach the client before the receiver has counted them, hence the wait instead
    // of a direct comparison.
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[1].bytesSent.load() == stream.size(); }));
    EXPECT_EQ(g_ReceiverRecords[1].notEchoed.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, TcpEcho, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("IPv6") : std::string("IPv4"); });

TEST_F(RcvTCPThreadTest, CallsLandInTheRowOfTheirInterface) {
    const std::uint16_t port = freePort();
    row(0, TrafficProtocol::Tcp, port, ReceiverWorkingMode::Absorber);  // "Undefined": any interface
    ConnectionConfig& named = row(4, TrafficProtocol::Tcp, port, ReceiverWorkingMode::Absorber);
    // Ties row 4 to one local address. Calls that arrive on another address of the same port are
    // left to row 0.
    std::strcpy(named.interfaceName, "lo (IPv4 Address: 127.0.0.1)");
    ASSERT_TRUE(startTcp(0));
    g_ReceiverRecords[0].started = 0;  // the page's part after the acknowledgement

    auto onNamed = clientSocket(SOCK_STREAM, loopback(port, false, "127.0.0.1"));
    auto elsewhere = clientSocket(SOCK_STREAM, loopback(port, false, "127.0.0.3"));
    ASSERT_TRUE(onNamed.valid() && elsewhere.valid());
    // Which row serves which call shows in the rows' records, as the receiver table sees it.
    const std::vector<std::uint8_t> few(100, 'n'), more(300, 'e');
    ASSERT_TRUE(sendAll(onNamed.get(), few.data(), few.size()));
    ASSERT_TRUE(sendAll(elsewhere.get(), more.data(), more.size()));
    ASSERT_TRUE(waitUntil([] {
        return g_ReceiverRecords[4].bytesReceived.load() + g_ReceiverRecords[0].bytesReceived.load() == 400;
    }));
    EXPECT_EQ(g_ReceiverRecords[4].bytesReceived.load(), 100u);
    EXPECT_EQ(g_ReceiverRecords[0].bytesReceived.load(), 300u);
    EXPECT_EQ(g_ReceiverRecords[4].callAccepted.load(), 1);
    EXPECT_EQ(g_ReceiverRecords[0].callAccepted.load(), 1);
}

TEST_F(RcvTCPThreadTest, SeventeenthCallIsReset) {
    const std::uint16_t port = freePort();
    // All rows share one port, and the single listener started for row 0 hands calls to every one
    // of them.
    for (int i = 0; i < kConnectionCount; ++i) row(i, TrafficProtocol::Tcp, port, ReceiverWorkingMode::Absorber);
    ASSERT_TRUE(startTcp(0));
    std::vector<platform::UniqueFd> calls;
    for (int i = 0; i < kConnectionCount; ++i) {
        calls.push_back(clientSocket(SOCK_STREAM, loopback(port, false)));
        ASSERT_TRUE(calls.back().valid());
    }
    // Each row must have its call before the extra one is made; otherwise that one could still
    // find a free row.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& r : g_ReceiverRecords)
            if (r.callAccepted.load() != 1) return false;
        return true;
    }));
    auto extra = clientSocket(SOCK_STREAM, loopback(port, false));
    ASSERT_TRUE(extra.valid());  // Linux completes the handshake before the row choice
    pollfd p{extra.get(), POLLIN, 0};
    // A reset makes the socket readable too, so poll returns 1 for it and the recv below fetches
    // the error.
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char b = 0;
    // An orderly close would return 0 here. The -1 with ECONNRESET proves that the call was
    // refused, not served and ended.
    EXPECT_EQ(::recv(extra.get(), &b, 1, 0), -1);
    EXPECT_EQ(errno, ECONNRESET);
    EXPECT_NE(traceText().find("Fmill:RTh TCP no room available for 127.0.0.1 port"), std::string::npos);
    // The sixteen calls are still served.
    for (int i = 0; i < kConnectionCount; ++i) EXPECT_EQ(g_ReceiverContext[i].inUse.load(), 1) << i;
}

TEST_F(RcvTCPThreadTest, IdleCallEndsAfterTheInactivityTime) {
    // Set before the listener starts so that the call runs with the short limit from its
    // beginning.
    g_TcpInactivityMs = 300;
    const std::uint16_t port = freePort();
    row(2, TrafficProtocol::Tcp, port, ReceiverWorkingMode::Absorber);
    ASSERT_TRUE(startTcp(2));
    auto call = clientSocket(SOCK_STREAM, loopback(port, false));
    // The slot is also unused before the call arrives. Without this wait the next one could
    // succeed at once and prove nothing.
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[2].callAccepted.load() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverContext[2].inUse.load() == 0; }, 10'000));
    EXPECT_EQ(g_ReceiverRecords[2].status.load(), 9);
    EXPECT_EQ(g_ReceiverRecords[2].callAccepted.load(), 0);
    EXPECT_NE(traceText().find("Fmill:Thrd Recv TCP Inactivity exceeded"), std::string::npos);
    // The receiver closed its side.
    EXPECT_TRUE(readExactly(call.get(), 1, 2000).empty());
}

TEST_F(RcvTCPThreadTest, PeerCloseFreesTheSlotForTheNextCall) {
    const std::uint16_t port = freePort();
    row(3, TrafficProtocol::Tcp, port, ReceiverWorkingMode::Absorber);
    ASSERT_TRUE(startTcp(3));
    {
        auto call = clientSocket(SOCK_STREAM, loopback(port, false));
        const std::string data(10000, 'q');
        ASSERT_TRUE(sendAll(call.get(), reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    }  // closed right after the data: every byte before the close is still counted
    // Both conditions are needed: the slot is free before the call as well, and the byte count
    // alone does not say that the call has ended.
    ASSERT_TRUE(waitUntil([&] {
        return g_ReceiverRecords[3].bytesReceived.load() == 10000u && g_ReceiverContext[3].inUse.load() == 0;
    }));
    EXPECT_EQ(g_ReceiverRecords[3].callAccepted.load(), 0);
    auto next = clientSocket(SOCK_STREAM, loopback(port, false));
    // Row 3 is the only one on this port, so a second call can be accepted only if the first gave
    // its slot back.
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[3].callAccepted.load() == 1; }));
    EXPECT_EQ(g_ReceiverContext[3].inUse.load(), 1);
}

TEST_F(RcvTCPThreadTest, EchoerFileWritesAndEchoesTheData) {
    const std::uint16_t port = freePort();
    ConnectionConfig& c = row(5, TrafficProtocol::Tcp, port, ReceiverWorkingMode::EchoerFile);
    const std::string path = m_env.file("tcp.bin");
    std::strcpy(c.fileName, path.c_str());
    ASSERT_TRUE(startTcp(5));
    auto call = clientSocket(SOCK_STREAM, loopback(port, false));
    std::vector<std::uint8_t> stream;
    std::string want;
    for (std::uint32_t i = 0; i < 100; ++i) {
        const auto m = rttMessage(i, 50 + i, static_cast<std::uint8_t>('a' + i % 26));
        stream.insert(stream.end(), m.begin(), m.end());
        // The file is expected to hold the payloads without their headers, while the echo returns
        // the complete stream. Message 27, for example, adds 77 times 'b' to the file.
        want.append(50 + i, static_cast<char>('a' + i % 26));
    }
    ASSERT_TRUE(sendAll(call.get(), stream.data(), stream.size()));
    EXPECT_EQ(readExactly(call.get(), stream.size(), 5000), stream);
    // Closing ends the call, and the file is read only after its slot is free, when the receiver
    // has finished with it.
    call.reset();
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverContext[5].inUse.load() == 0; }));
    EXPECT_EQ(fileText(path), want);
}

TEST_F(RcvTCPThreadTest, RowInFileModeWithoutFileNameIsNeverChosen) {
    const std::uint16_t port = freePort();
    // Row 0 would be the first choice, but it has no file name, so the call goes on to row 1. The
    // trace counts rows from one and reports it as 1.
    row(0, TrafficProtocol::Tcp, port, ReceiverWorkingMode::AbsorberFile);
    row(1, TrafficProtocol::Tcp, port, ReceiverWorkingMode::Absorber);
    ASSERT_TRUE(startTcp(0));
    auto call = clientSocket(SOCK_STREAM, loopback(port, false));
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[1].callAccepted.load() == 1; }));
    EXPECT_EQ(g_ReceiverRecords[0].callAccepted.load(), 0);
    EXPECT_NE(traceText().find("Fmill:Rcv TCP missing file name 1"), std::string::npos);
}

TEST_F(RcvTCPThreadTest, ComingFromAddressRefusesOtherCallers) {
    const std::uint16_t port = freePort();
    ConnectionConfig& c = row(6, TrafficProtocol::Tcp, port, ReceiverWorkingMode::Absorber);
    // On a receiver row this is the address a caller must come from. The last argument of
    // clientSocket sets the caller's own address.
    std::strcpy(c.address, "127.0.0.2");
    ASSERT_TRUE(startTcp(6));
    auto stranger = clientSocket(SOCK_STREAM, loopback(port, false), "127.0.0.1");
    ASSERT_TRUE(stranger.valid());
    EXPECT_TRUE(readExactly(stranger.get(), 1, 3000).empty());  // reset
    // Checked after the refusal has been seen at the client, when the decision about this call has
    // already been made.
    EXPECT_EQ(g_ReceiverRecords[6].callAccepted.load(), 0);
    auto expected = clientSocket(SOCK_STREAM, loopback(port, false), "127.0.0.2");
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[6].callAccepted.load() == 1; }));
}

TEST_F(RcvTCPThreadTest, StopEndsListenerAndCalls) {
    const std::uint16_t port = freePort();
    row(7, TrafficProtocol::Tcp, port, ReceiverWorkingMode::Echoer);
    row(8, TrafficProtocol::Tcp, port, ReceiverWorkingMode::Absorber);
    ASSERT_TRUE(startTcp(7));
    auto a = clientSocket(SOCK_STREAM, loopback(port, false));
    auto b = clientSocket(SOCK_STREAM, loopback(port, false));
    // Which client lands in which row does not matter here, but both calls must be running before
    // the stop, or it would have less to end.
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[7].callAccepted.load() == 1 && g_ReceiverRecords[8].callAccepted.load() == 1; }));
    const auto before = std::chrono::steady_clock::now();
    stopAll();
    // The threads look at the flag every 500 ms; the bound only tells a prompt stop from one
    // that waits for a socket time-out, so a loaded machine stays well inside it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(10'000));
    // Row 8 had no listener start of its own; its call came through the listener of row 7 and must
    // end with it.
    for (int n : {7, 8}) {
        EXPECT_EQ(g_ReceiverContext[n].inUse.load(), 0);
        EXPECT_EQ(g_ReceiverRecords[n].callAccepted.load(), 0);
    }
    EXPECT_EQ(g_ReceiverRecords[7].started.load(), 0);
    // The port is free again.
    platform::UniqueFd again(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The ended calls can leave the port in TIME_WAIT, which alone would make a plain bind fail.
    // On Linux the option does not get past a socket that still listens, so a surviving listener
    // would be noticed.
    const int one = 1;
    ::setsockopt(again.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_storage any = loopback(port, false, "0.0.0.0");
    EXPECT_EQ(::bind(again.get(), reinterpret_cast<const sockaddr*>(&any), lengthOf(any)), 0);
}

TEST_F(RcvTCPThreadTest, ListenerPortInUseReportsStatusTwo) {
    const std::uint16_t port = freePort();
    platform::UniqueFd holder(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_storage any = loopback(port, false, "0.0.0.0");
    // The port is taken on all addresses and listening before the receiver tries it, so its bind
    // has to fail.
    ASSERT_EQ(::bind(holder.get(), reinterpret_cast<const sockaddr*>(&any), lengthOf(any)), 0);
    ASSERT_EQ(::listen(holder.get(), 1), 0);
    row(9, TrafficProtocol::Tcp, port, ReceiverWorkingMode::Absorber);
    row(10, TrafficProtocol::Tcp, port, ReceiverWorkingMode::Absorber);
    // Preset to 1 in both rows so that the 0 checked at the end must have been written by the
    // failed start.
    g_ReceiverRecords[9].startOk = 1;
    g_ReceiverRecords[10].startOk = 1;
    // This is true although the port is taken: the bind error is reported later, through the host
    // and the row's status.
    ASSERT_TRUE(StartRcvTCPListenThread(9));
    ASSERT_TRUE(waitUntil([&] { return !m_host.callsOf("refreshReceiverConnection").empty(); }));
    const auto lines = m_host.callsOf("exportErrorLine");
    // Two rows use the port, but the failure belongs to their common listener and is exported
    // once.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("Fmill:Rcv TCP IPv4 Can't bind socket"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("cause : Only one usage"), std::string::npos) << lines[0].text;
    // Row 10 was never started itself; it shares the port of row 9 and is marked as failed along
    // with it.
    for (int n : {9, 10}) {
        EXPECT_EQ(g_ReceiverRecords[n].status.load(), 2) << n;
        EXPECT_EQ(g_ReceiverRecords[n].startOk.load(), 0) << n;
    }
}

}  // namespace

TEST_F(RcvTCPThreadTest, FileThatCannotBeCreatedAbortsTheCall) {
    const std::uint16_t port = freePort();
    ConnectionConfig& c = row(11, TrafficProtocol::Tcp, port, ReceiverWorkingMode::AbsorberFile);
    // The folder does not exist, so creating the file fails with ENOENT, which is the "err 2" in
    // the trace text below.
    const std::string path = m_env.file("no-such-folder/data.bin");
    std::strcpy(c.fileName, path.c_str());
    ASSERT_TRUE(startTcp(11));
    auto call = clientSocket(SOCK_STREAM, loopback(port, false));
    // Connecting works even so, because the handshake is complete before the receiver tries to
    // create the file; the failure shows only as the close that follows.
    ASSERT_TRUE(call.valid());
    EXPECT_TRUE(readExactly(call.get(), 1, 3000).empty());  // the call is closed
    // The client can see the close before the message has been recorded, so the test waits for it
    // and then checks that there was exactly one.
    ASSERT_TRUE(m_host.waitFor([](const auto& calls) {
        for (const auto& k : calls)
            if (k.op == "showErrorMessage") return true;
        return false;
    }));
    const auto boxes = m_host.callsOf("showErrorMessage");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't create destination file '" + path + "' - connection aborted");
    // Captions count connections from one, so row 11 appears as #12.
    EXPECT_EQ(boxes[0].caption, "Flowmill V2 - Connection #12");
    EXPECT_NE(traceText().find("Fmill:Thrd RcvTCP Can't create destination file '" + path + "' - connection aborted (err 2)"),
              std::string::npos);
}
