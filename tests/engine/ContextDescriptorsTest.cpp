// The connection contexts own their sockets and files: once a run ends, its context holds no
// descriptor and the process has exactly the descriptors it had before; a context reset closes
// what the context still held.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "EchoPeer.h"
#include "ReceiverFixture.h"
#include "SenderFixture.h"
#include "engine/sender/SenderSide.h"
#include "platform/AtomicFd.h"

using namespace fmtest;

namespace {

// Descriptors open in this process now.
int openDescriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int count = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
    return count - 1;  // the listing's own
}

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

std::string joined(const std::vector<std::vector<std::uint8_t>>& pieces) {
    std::string all;
    for (const auto& p : pieces) all.append(p.begin(), p.end());
    return all;
}

struct SenderCase {
    const char* name;
    TrafficProtocol protocol;
    bool fileToSend;
};
void PrintTo(const SenderCase& c, std::ostream* os) { *os << c.name; }

class SenderRunDescriptors : public SenderFixture, public ::testing::WithParamInterface<SenderCase> {
protected:
    // One run of row n to an echoer, the echoes written to the received-data file; what the peer
    // got and the file's text.
    void runOnce(int n, std::string& sent, std::string& written) {
        const SenderCase& k = GetParam();
        const std::string source = m_env.file("source.bin");
        std::string content;
        for (int i = 0; i < 2500; ++i) content.push_back(static_cast<char>('a' + i % 26));
        std::ofstream(source, std::ios::binary) << content;
        const std::string received = m_env.file("received.bin");
        {
            EchoPeer peer(k.protocol == TrafficProtocol::Tcp ? SOCK_STREAM : SOCK_DGRAM, true);
            ConnectionConfig& c = row(n, k.protocol, peer.port());
            c.generator.packetsNumber = 5;
            c.generator.delay.fixed = 2;
            std::strcpy(c.fileName, received.c_str());
            if (k.fileToSend) {
                c.generator.type = static_cast<std::int32_t>(GeneratorType::FileToSend);
                std::strcpy(c.generator.fileToSend, source.c_str());
                c.generator.loopCount = 1;
                c.generator.loopIdleSeconds = 0;
                c.generator.size.fixed = 1000;
            }
            ASSERT_TRUE(runToEnd(n));
            if (k.protocol == TrafficProtocol::Tcp) {
                const auto bytes = peer.stream();
                sent.assign(bytes.begin(), bytes.end());
            } else {
                sent = joined(peer.datagrams());
            }
        }  // the peer's sockets close here
        written = fileText(received);
        if (k.fileToSend) {
            EXPECT_EQ(sent, content);
        }
    }
};

TEST_P(SenderRunDescriptors, EndedRunHoldsNothingAndLeaksNothing) {
    constexpr int kRow = 9;
    std::string sent, written;
    runOnce(kRow, sent, written);  // what a first run opens for good (none expected) is not counted
    const int before = openDescriptors();
    ASSERT_GT(before, 0);
    runOnce(kRow, sent, written);
    const SenderContext& ctx = g_SenderContext[kRow];
    EXPECT_FALSE(ctx.socket.valid());
    EXPECT_FALSE(ctx.sourceFile.valid());
    EXPECT_FALSE(ctx.destinationFile.valid());
    EXPECT_EQ(openDescriptors(), before);
    // Every echo reached the received-data file before it was closed.
    EXPECT_FALSE(sent.empty());
    EXPECT_EQ(written, sent);
    EXPECT_EQ(g_SenderRecords[kRow].bytesReceived.load(), sent.size());
}

INSTANTIATE_TEST_SUITE_P(Rows, SenderRunDescriptors,
                         ::testing::Values(SenderCase{"udp_generator", TrafficProtocol::Udp, false},
                                           SenderCase{"tcp_file_to_send", TrafficProtocol::Tcp, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class ReceiverRunDescriptors : public ReceiverFixture, public ::testing::WithParamInterface<TrafficProtocol> {
protected:
    // One run of row n in the Absorber File mode: 30 messages from a test sender, then the call's
    // close (TCP) and the receiver's stop. The data expected in the file.
    std::string runOnce(int n, const std::string& path) {
        const bool tcp = GetParam() == TrafficProtocol::Tcp;
        const std::uint16_t port = freePort();
        ConnectionConfig& c = row(n, GetParam(), port, ReceiverWorkingMode::AbsorberFile);
        std::strcpy(c.fileName, path.c_str());
        g_bReceiverRunning = 1;
        if (!(tcp ? startTcp(n) : startUdp(n))) {
            ADD_FAILURE() << "the row did not start";
            return {};
        }
        const sockaddr_storage to = loopback(port, false);
        std::string want;
        {
            auto out = clientSocket(tcp ? SOCK_STREAM : SOCK_DGRAM, to);
            EXPECT_TRUE(out.valid());
            for (std::uint32_t i = 0; i < 30; ++i) {
                const auto m = rttMessage(i, 200 + i, static_cast<std::uint8_t>('A' + i % 26));
                want.append(200 + i, static_cast<char>('A' + i % 26));
                if (tcp) {
                    EXPECT_TRUE(sendAll(out.get(), m.data(), m.size()));
                } else {
                    ::sendto(out.get(), m.data(), m.size(), 0, reinterpret_cast<const sockaddr*>(&to), lengthOf(to));
                }
            }
            EXPECT_TRUE(waitUntil([&] { return g_ReceiverRecords[n].bytesReceived.load() == want.size() + 30 * kRttHeaderBytes; }))
                << g_ReceiverRecords[n].bytesReceived.load();
        }  // a TCP call ends on the peer's close
        if (tcp) {
            EXPECT_TRUE(waitUntil([&] { return g_ReceiverContext[n].inUse.load() == 0; }));
        }
        stopAll();
        return want;
    }
};

TEST_P(ReceiverRunDescriptors, EndedRunHoldsNothingAndLeaksNothing) {
    constexpr int kRow = 12;
    const std::string path = m_env.file("absorbed.bin");
    runOnce(kRow, path);  // what a first run opens for good (none expected) is not counted
    const int before = openDescriptors();
    ASSERT_GT(before, 0);
    const std::string want = runOnce(kRow, path);
    const ReceiverContext& ctx = g_ReceiverContext[kRow];
    EXPECT_EQ(ctx.socket.load(), -1);
    EXPECT_FALSE(ctx.sourceFile.valid());
    EXPECT_FALSE(ctx.destinationFile.valid());
    EXPECT_EQ(ctx.inUse.load(), 0);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(fileText(path), want);  // complete: every piece was written before the close
}

INSTANTIATE_TEST_SUITE_P(Protocols, ReceiverRunDescriptors, ::testing::Values(TrafficProtocol::Udp, TrafficProtocol::Tcp),
                         [](const auto& info) { return info.param == TrafficProtocol::Tcp ? std::string("TCP") : std::string("UDP"); });

// A pipe and a socket pair: the read end and the first socket are for a context to hold (or the
// test closes them), the other ends close with this.
struct Held {
    Held() {
        EXPECT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
    }
    ~Held() {
        ::close(pipe[1]);
        ::close(sockets[1]);
    }
    int pipe[2] = {-1, -1};
    int sockets[2] = {-1, -1};
    int file() const { return pipe[0]; }
    int socket() const { return sockets[0]; }
};

int held(const platform::UniqueFd& fd) { return fd.get(); }
int held(const platform::AtomicFd& fd) { return fd.load(); }

// Hands a socket and two files to `ctx`, resets it: all three are closed, and a second reset
// closes nothing (the numbers, taken again meanwhile, stay open).
template <class Context>
void expectResetClosesWhatItHeld(Context& ctx, void (*reset)(Context&)) {
    Held a, b;
    ctx.socket.reset(a.socket());
    ctx.sourceFile.reset(a.file());
    ctx.destinationFile.reset(b.file());
    reset(ctx);
    EXPECT_FALSE(isOpen(a.socket()));
    EXPECT_FALSE(isOpen(a.file()));
    EXPECT_FALSE(isOpen(b.file()));
    EXPECT_EQ(held(ctx.socket), -1);
    EXPECT_EQ(held(ctx.sourceFile), -1);
    EXPECT_EQ(held(ctx.destinationFile), -1);
    Held c;  // takes the numbers just freed
    reset(ctx);
    EXPECT_TRUE(isOpen(c.file()) && isOpen(c.socket()) && isOpen(b.socket()));
    ::close(c.file());
    ::close(c.socket());
    ::close(b.socket());
}

TEST(ContextReset, SenderContextClosesWhatItHeld) { expectResetClosesWhatItHeld(g_SenderContext[16], ResetSenderContext); }

TEST(ContextReset, ReceiverContextClosesWhatItHeld) {
    expectResetClosesWhatItHeld(g_ReceiverContext[16], ResetReceiverContext);
}

TEST(ContextReset, SenderResetEndsTheEchoThreadBeforeItClosesTheSocket) {
    constexpr int kRow = 15;
    SenderContext& ctx = g_SenderContext[kRow];
    ResetSenderContext(ctx);
    Held a;
    ctx.protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
    ctx.socket.reset(a.socket());
    g_SenderRecords[kRow].running = 1;
    ctx.echoThread = std::jthread(SndRecvTh, kRow);
    ResetSenderContext(ctx);
    EXPECT_FALSE(ctx.echoThread.joinable());
    EXPECT_FALSE(isOpen(a.socket()));
    g_SenderRecords[kRow].running = 0;
}

}  // namespace
