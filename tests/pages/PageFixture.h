// The sender statistics page under test: a fresh default context, recording stand-ins for the
// sender parameters page and the main window, the Qt engine host, an injectable clock and
// thread maker, a UDP sink on loopback, and bounded waits that keep the event loop turning.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TempEnv.h"
#include "TestPorts.h"
#include "core/AddressRowState.h"
#include "core/Context.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "engine/export/StatisticsExport.h"
#include "engine/sender/SendThread.h"
#include "engine/sender/SenderStart.h"
#include "engine/stats/RuntimeRecords.h"
#include "pages/CSenderStatistics.h"
#include "pages/ConnectionPages.h"
#include "pages/MainWindowLink.h"
#include "pages/QtEngineHost.h"
#include "pages/SenderParametersLink.h"

#include <mutex>

// The page's calls, from the GUI thread and from a connection's send thread (which reports its
// row's end), hence the lock.
struct RecordingParameters : SenderParametersLink {
    void CheckConnection(int row, bool force) override { add("check", row, force); }
    void EnableConnectionRow(int row, bool enable) override { add("row", row, enable); }
    void EnableIdleRows(bool enable) override { add("idle", -1, enable); }
    void enableModeRadios(bool enable) override { add("radios", -1, enable); }
    void enableAutoParameters(bool enable) override { add("autoParameters", -1, enable); }
    void add(const char* op, int row, bool flag) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(std::string(op) + " " + std::to_string(row) + " " + (flag ? "1" : "0"));
    }
    bool saw(const std::string& call) const {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const std::string& c : m_calls)
            if (c == call) return true;
        return false;
    }
    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
};

struct RecordingMainWindow : MainWindowLink {
    bool summary = false;
    bool senderSummaryOn() const override { return summary; }
    void EnableSenderSummary(bool on) override { summary = on; }
};

// The test's clock: the start wait's milliseconds advance only by its sleeps.
struct FakeClock {
    std::uint32_t ms = 0xFFFFF000u;  // near the 32-bit wrap
    std::int64_t seconds = 100;
    std::function<void()> onSleep;
};

// A bound UDP socket on 127.0.0.1.
class UdpSink {
public:
    explicit UdpSink(std::uint16_t port) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~UdpSink() { ::close(m_fd); }
    bool bound() const { return m_bound; }
    // One datagram, or empty after `limitMs`.
    std::vector<unsigned char> receive(int limitMs) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, limitMs) != 1) return {};
        std::vector<unsigned char> buf(65536);
        const ssize_t n = ::recv(m_fd, buf.data(), buf.size(), 0);
        buf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return buf;
    }

private:
    int m_fd = -1;
    bool m_bound = false;
};

class PageFixture : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        g_Context = MakeDefaultContext();
        resetSettingsGlobals();
        g_Context.udpEchoWaitMs = 100;
        g_Context.tcpEchoWaitMs = 100;
        for (SenderRuntimeRecord& r : g_SenderRecords) r.clear();
        for (AddressRowState& r : g_SenderAddressRows) r.reset();
        theApp.m_bScenarioRunning = 0;
        theApp.m_bStopRequested = 0;
        g_pSenderParameters = &m_params;
        g_pMainWindow = &m_main;
        SetMessageBoxSink([this](const std::string& text, MessageIcon) { m_boxes.push_back(text); });
    }
    void TearDown() override {
        for (SenderRuntimeRecord& r : g_SenderRecords) r.running = 0;
        JoinSendThreads();
        m_page.reset();
        g_pSenderStatistics = nullptr;
        g_pSenderParameters = nullptr;
        g_pMainWindow = nullptr;
        SetMessageBoxSink(nullptr);
        exportFileOf(ExportSide::Sender).close();
        QCoreApplication::processEvents();
    }

    // The page with the real thread maker and clocks, or with `starter`.
    CSenderStatistics& makePage(SenderStarter starter = SenderStarter()) {
        m_page = std::make_unique<CSenderStatistics>(nullptr, std::move(starter));
        g_pSenderStatistics = m_page.get();
        return *m_page;
    }

    SenderStarter fakeStarter(std::function<bool(int)> startThread) {
        SenderStarter s;
        s.startThread = std::move(startThread);
        s.nowMs = [this] { return m_clock.ms; };
        s.sleepMs = [this](std::uint32_t ms) {
            m_clock.ms += ms;
            if (m_clock.onSleep) m_clock.onSleep();
        };
        s.steadySeconds = [this] { return m_clock.seconds; };
        return s;
    }

    // Row n: UDP to 127.0.0.1:port with the default generator.
    void udpRow(int n, std::uint16_t port) {
        ConnectionConfig& c = g_Context.sender[n];
        std::strcpy(c.address, "127.0.0.1");
        c.port = port;
        c.protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
        c.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::IPv4Only);
    }

    // Turns the event loop until `pred` holds (bounded); false when it never did.
    template <class Pred>
    static bool pumpUntil(Pred pred, int limitMs = 15'000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    RecordingParameters m_params;
    RecordingMainWindow m_main;
    FakeClock m_clock;
    std::vector<std::string> m_boxes;
    QtEngineHost m_host;
    std::unique_ptr<CSenderStatistics> m_page;
};
