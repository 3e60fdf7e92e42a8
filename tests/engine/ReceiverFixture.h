// Runs receiver connections on loopback: a fresh default context with every receiver row
// disabled, the recording host, captured trace lines, a small test sender, and bounded waits.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RecordingEngineHost.h"
#include "TempEnv.h"
#include "common/Trace.h"
#include "core/Context.h"
#include "core/Settings.h"
#include "engine/receiver/ReceiveThreads.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/net/RttHeader.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStats.h"
#include "engine/stats/ConnectionHistory.h"
#include "platform/Clock.h"
#include "platform/UniqueFd.h"

#include "TestPorts.h"

namespace fmtest {

// Sum over every bucket of a series (the whole run fits in 60 seconds).
inline std::uint64_t seriesBytes(const VolumeSeries& s) {
    std::uint64_t total = 0;
    for (const auto& b : s.bytes) total += b.load();
    return total;
}
inline std::uint64_t seriesPackets(const VolumeSeries& s) {
    std::uint64_t total = 0;
    for (const auto& p : s.packets) total += p.load();
    return total;
}
inline std::uint32_t counterTotal(const CounterSeries& s) {
    std::uint32_t total = 0;
    for (const auto& c : s.count) total += c.load();
    return total;
}

// One message as a sender with the RTT option builds it: header, then `length` bytes of `fill`.
inline std::vector<std::uint8_t> rttMessage(std::uint32_t sequence, std::size_t length, std::uint8_t fill,
                                            std::uint32_t sendTime = platform::NowMs()) {
    std::vector<std::uint8_t> m(kRttHeaderBytes + length, fill);
    WriteRttHeader(m.data(), RttHeader{RTT_MAGIC_SENDER, sequence, sendTime, static_cast<std::uint16_t>(length)});
    return m;
}


// The loopback address of `port` (127.0.0.1 or ::1, or another 127.x address).
inline sockaddr_storage loopback(std::uint16_t port, bool v6, const char* v4Text = "127.0.0.1") {
    sockaddr_storage a{};
    if (v6) {
        auto& s = reinterpret_cast<sockaddr_in6&>(a);
        s.sin6_family = AF_INET6;
        s.sin6_addr = in6addr_loopback;
        s.sin6_port = htons(port);
    } else {
        auto& s = reinterpret_cast<sockaddr_in&>(a);
        s.sin_family = AF_INET;
        ::inet_pton(AF_INET, v4Text, &s.sin_addr);
        s.sin_port = htons(port);
    }
    return a;
}
inline socklen_t lengthOf(const sockaddr_storage& a) {
    return a.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// A blocking client socket (UDP, or TCP connected to `to`); `from` binds it first when given.
inline platform::UniqueFd clientSocket(int type, const sockaddr_storage& to, const char* fromV4 = nullptr) {
    platform::UniqueFd fd(::socket(to.ss_family, type | SOCK_CLOEXEC, 0));
    if (fromV4 != nullptr) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, fromV4, &from.sin_addr);
        ::bind(fd.get(), reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
    if (type == SOCK_STREAM && ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to), lengthOf(to)) != 0)
        return platform::UniqueFd();
    return fd;
}

inline bool sendAll(int fd, const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
        const ssize_t s = ::send(fd, data, length, MSG_NOSIGNAL);
        if (s <= 0) return false;
        data += s;
        length -= static_cast<std::size_t>(s);
    }
    return true;
}

// Reads exactly `want` bytes within `ms`; what arrived otherwise.
inline std::vector<std::uint8_t> readExactly(int fd, std::size_t want, int ms) {
    std::vector<std::uint8_t> out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::uint8_t buf[65536];
    while (out.size() < want && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) != 1) continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ReceiverFixture : public TempEnvTest {
protected:
    void SetUp() override {
        g_Context = MakeDefaultContext();
        resetSettingsGlobals();
        for (auto& c : g_Context.receiver) c.receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::Disable);
        // Room for a burst of datagrams while the receive thread is not scheduled.
        g_Context.socketReceiveBuffer = 4 * 1024 * 1024;
        for (int i = 0; i < kConnectionCount; ++i) {
            g_ReceiverRecords[i].clear();
            g_History[kReceiverHistoryBase + i] = ConnectionHistory{};
            g_ReceiverSeqErrors[i] = CounterSeries{};
            g_ReceiverJitter[i] = SumCountSeries{};
        }
        m_tracePath = m_env.file("trace.txt");
        m_traceFd = ::open(m_tracePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        m_oldMask = FlowmillTrace().mask();
        FlowmillTrace().setMask(TraceLevel::General);
        FlowmillTrace().setDebugFd(m_traceFd);
        g_bReceiverRunning = 1;
    }
    void TearDown() override {
        stopAll();
        FlowmillTrace().setDebugFd(2);
        FlowmillTrace().setMask(m_oldMask);
        ::close(m_traceFd);
    }

    void stopAll() {
        g_bReceiverRunning = 0;
        for (auto& r : g_ReceiverRecords) r.started = 0;
        JoinReceiveThreads();
    }

    // Receiver row n on `port` in `mode`, accepting any source.
    ConnectionConfig& row(int n, TrafficProtocol protocol, std::uint16_t port, ReceiverWorkingMode mode, bool v6 = false) {
        ConnectionConfig& c = g_Context.receiver[n];
        std::strcpy(c.address, "ANY_ADDRESS");
        c.port = port;
        c.protocol = static_cast<std::int32_t>(protocol);
        c.receiverMode = static_cast<std::int32_t>(mode);
        c.ipVersionMode = static_cast<std::int32_t>(v6 ? IpVersionMode::IPv6Only : IpVersionMode::IPv4Only);
        return c;
    }

    // Waits (bounded) until `pred` holds.
    template <class Pred>
    static bool waitUntil(Pred pred, int limitMs = 10'000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Starts UDP row n and waits until its socket is ready (the row refreshed once more).
    bool startUdp(int n) {
        const std::size_t before = m_host.callsOf("refreshReceiverConnection").size();
        if (!StartRcvUDPThread(n)) return false;
        return waitUntil([&] { return m_host.callsOf("refreshReceiverConnection").size() > before; });
    }
    // Starts the listener of TCP row n and waits for its acknowledgement.
    bool startTcp(int n) {
        g_ReceiverRecords[n].started = 0;
        if (!StartRcvTCPListenThread(n)) return false;
        return waitUntil([&] { return g_ReceiverRecords[n].started.load() == 1; });
    }

    std::string traceText() const { return fileText(m_tracePath); }

    RecordingEngineHost m_host;
    std::string m_tracePath;
    int m_traceFd = -1;
    std::int32_t m_oldMask = 0;
};

}  // namespace fmtest
