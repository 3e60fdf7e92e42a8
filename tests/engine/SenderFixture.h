// Runs sender connections against loopback peers: a fresh default context, the recording host,
// captured trace lines, and bounded waits for a run's end.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "RecordingEngineHost.h"
#include "common/Trace.h"
#include "core/Context.h"
#include "core/Settings.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/sender/SendThread.h"
#include "engine/sender/SenderContext.h"
#include "TempEnv.h"

// Ties the tests to the global engine state: SetUp replaces the context and redirects the trace,
// and TearDown stops the send threads before undoing it. A derived fixture that overrides either
// has to call this one too.
class SenderFixture : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        g_Context = MakeDefaultContext();
        resetSettingsGlobals();
        // Short waits for late echoes keep runs quick; a test that depends on slow echoes must
        // raise them itself before the start.
        g_Context.udpEchoWaitMs = 150;
        g_Context.tcpEchoWaitMs = 150;
        m_tracePath = m_env.file("trace.txt");
        m_traceFd = ::open(m_tracePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // The mask belongs to the process-wide trace object, so the old value is kept for
        // TearDown.
        m_oldMask = FlowmillTrace().mask();
        FlowmillTrace().setMask(TraceLevel::General);
        FlowmillTrace().setDebugFd(m_traceFd);
    }
    void TearDown() override {
        // The order matters: first ask the rows to stop, then join, and only then take the trace
        // descriptor away. A thread still tracing would otherwise write to a closed descriptor, or
        // to another file that had been given its number.
        for (auto& r : g_SenderRecords) r.running = 0;
        JoinSendThreads();
        FlowmillTrace().setDebugFd(2);
        FlowmillTrace().setMask(m_oldMask);
        ::close(m_traceFd);
    }

    // Row n sending to 127.0.0.1:port with a packets generator of fixed size, delay and byte.
    ConnectionConfig& row(int n, TrafficProtocol protocol, std::uint16_t port) {
        // The returned reference points into g_Context itself, so a test can go on changing the
        // row, as long as it does so before the start.
        ConnectionConfig& c = g_Context.sender[n];
        std::strcpy(c.address, "127.0.0.1");
        c.port = port;
        c.protocol = static_cast<std::int32_t>(protocol);
        c.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::IPv4Only);
        GeneratorParameters& g = c.generator;
        g.type = static_cast<std::int32_t>(GeneratorType::PacketsGenerator);
        g.size = ValueGenerator{0, 100, 0, 0, 0, 0, 0, 0, 1};
        g.delay = ValueGenerator{0, 0, 0, 0, 0, 0, 0, 0, 1};
        g.content = ValueGenerator{0, 0x41, 0, 0, 0, 0, 0, 0, 1};
        g.rttOption = 0;
        return c;
    }

    // Starts row n and waits (bounded) for its thread to end; false when it did not.
    bool runToEnd(int n, int limitMs = 30'000) {
        if (!StartSendThread(n)) return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < until) {
            if (!IsSendThreadAlive(n)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Read before the flag is cleared, so a thread that ends only because it is told to here
        // still counts as not ended.
        const bool ended = !IsSendThreadAlive(n);
        // Lets a run that overstayed its limit finish; without it the join below could wait
        // without end.
        g_SenderRecords[n].running = 0;
        JoinSendThreads();
        return ended;
    }

    // Waits (bounded) until `pred` holds.
    template <class Pred>
    static bool waitUntil(Pred pred, int limitMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        // The condition is tested before the clock, so it gets at least one try even with a limit
        // of 0.
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Opens the file anew on each call and returns what has been written so far, so a running
    // thread may still add lines afterwards.
    std::string traceText() const {
        std::ifstream in(m_tracePath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static int countOf(const std::string& text, const std::string& what) {
        int n = 0;
        // Moves on by one character, so overlapping matches count as well: "aa" occurs twice in
        // "aaa".
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    RecordingEngineHost m_host;
    std::string m_tracePath;
    int m_traceFd = -1;
    std::int32_t m_oldMask = 0;
};
