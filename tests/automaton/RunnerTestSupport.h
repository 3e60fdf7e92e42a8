// Helpers of the scenario runner tests: an automation server stub on loopback that records the
// calls, a fake clock whose sleeps advance time, and scenario lines.
#pragma once
#include "automaton/RunnerServices.h"
#include "automaton/ScenarioLine.h"
#include "automation/AutomationClient.h"
#include "automation/AutomationCodes.h"
#include "automation/AutomationProcedures.h"
#include "automation/RpcServer.h"
#include "common/Trace.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <ctime>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace runtest {

// For the two command procedures, 0 for the sender and 1 for the receiver, `a` is the command code
// and `b` stays 0. Procedure 4 is the prepare call, with start in `a` and stopAll in `b`.
struct RecordedCall {
    int procedure;
    std::int32_t a;  // command code, or the first argument
    std::int32_t b;
};

// The traffic program's automation side, in process: answers each command with the status and
// message set for its code ("0" and nothing by default).
class ServerStub {
public:
    ServerStub() {
        AutomationHandlers h;
        h.executeSenderCommand = [this](const AutomationCommand& c, AutomationResult& r) { return command(0, c, r); };
        h.executeReceiverCommand = [this](const AutomationCommand& c, AutomationResult& r) { return command(1, c, r); };
        // Read at the moment of the call, so a test can change version or readiness while the
        // controller is polling.
        h.versionOfFMV2 = [this] { return version.load(); };
        h.isFMV2ReadyToExecuteScenario = [this] { return readiness.load(); };
        h.prepareFMV2ForExecution = [this](std::int32_t start, std::int32_t stopAll) {
            record({4, start, stopAll});
            return 0;
        };
        h.poolServer = [this] { return 0; };
        h.registerReruzozizWindow = [](std::int32_t, std::int32_t) { return 0; };
        RpcServerOptions o;
        // Port 0 lets the system choose a free port, so tests running side by side don't collide.
        // The server must be started before the client is made, which needs the real number.
        o.port = 0;
        m_server = std::make_unique<RpcServer>(std::move(h), o);
        EXPECT_TRUE(m_server->start());
        client = std::make_unique<AutomationClient>(trace, m_server->port());
    }
    // The handlers refer to this object, so the server is stopped before the members they use are
    // destroyed.
    ~ServerStub() { m_server->stop(); }

    void answer(std::int32_t code, char status, const std::string& message = {}) {
        std::lock_guard<std::mutex> g(m_lock);
        m_answers[code] = {status, message};
    }
    std::vector<RecordedCall> calls() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_calls;
    }
    // Counts calls that have arrived, including one still held in onCommand, since command()
    // records first.
    int commandCount(int procedure, std::int32_t code) {
        int n = 0;
        for (const RecordedCall& c : calls()) n += c.procedure == procedure && c.a == code;
        return n;
    }

    TraceWriter trace{"Reruzoziz", false};
    std::unique_ptr<AutomationClient> client;
    std::atomic<std::int32_t> version{kAutomationVersionWord};
    std::atomic<std::int32_t> readiness{0};
    std::function<void(int procedure, const AutomationCommand&)> onCommand;  // runs inside the call

private:
    std::int32_t command(int procedure, const AutomationCommand& c, AutomationResult& r) {
        record({procedure, c.code, 0});
        // Called without m_lock: a hook that blocks here must not stop the other part's command or
        // a test that reads calls().
        if (onCommand) onCommand(procedure, c);
        std::lock_guard<std::mutex> g(m_lock);
        const auto it = m_answers.find(c.code);
        if (it != m_answers.end()) {
            r.status[0] = it->second.first;
            // A message longer than the field is cut and stays terminated. For a code without an
            // entry in m_answers, the result is left as it came.
            std::snprintf(r.message, sizeof r.message, "%s", it->second.second.c_str());
        }
        return 0;
    }
    void record(RecordedCall c) {
        std::lock_guard<std::mutex> g(m_lock);
        m_calls.push_back(c);
    }

    std::mutex m_lock;
    std::vector<RecordedCall> m_calls;
    std::map<std::int32_t, std::pair<char, std::string>> m_answers;
    std::unique_ptr<RpcServer> m_server;
};

// Time that moves only when a thread sleeps; `onSleep` sees the steady time after each sleep.
class FakeClock {
public:
    // The two clocks start at different values but move by the same amount, so the steady and the
    // calendar time never drift apart.
    std::atomic<std::int64_t> steady{5'000'000};
    std::atomic<std::int64_t> now{1'774'000'000'000};  // UTC ms
    std::function<void(std::int64_t steadyMs)> onSleep;

    // The functions refer to this clock, which has to outlive whoever uses them.
    reruzoziz::RunnerServices services() {
        reruzoziz::RunnerServices s;
        s.steadyMs = [this] { return steady.load(); };
        s.nowMs = [this] { return now.load(); };
        s.sleep = [this](std::int64_t ms) {
            // Shared by all threads that sleep: two threads sleeping 100 ms side by side move the
            // time by 200 ms.
            steady += ms;
            now += ms;
            if (onSleep) onSleep(steady.load());
        };
        // Processes are really started, in real time; only the clock is fake.
        s.runProcess = reruzoziz::realRunnerServices().runProcess;
        return s;
    }
};

// Receiver codes lie 16 above the sender's: code 14 becomes 30 with sender = false. Callers
// therefore pass the sender's number for both parts. The memset clears all parameters and texts,
// so a test sets just what it needs.
inline ScenarioLine line(std::int32_t code, bool sender = true) {
    ScenarioLine l;
    std::memset(&l, 0, sizeof l);
    l.command.code = sender ? code : code + 16;
    l.isSenderPart = sender ? 1 : 0;
    return l;
}

inline ScenarioLine repeat(int count, bool sender = true) {
    ScenarioLine l = line(S_REPEAT, sender);
    l.command.params.repeat.count = count;
    return l;
}

inline ScenarioLine wait(WaitParams w, bool sender = true) {
    ScenarioLine l = line(S_WAIT, sender);
    l.command.params.wait = w;
    return l;
}

inline ScenarioLine launch(const char* commandLine, bool sender = true) {
    ScenarioLine l = line(S_LAUNCH_EXTERNAL_APPLICATION, sender);
    // Keeps at most 254 characters and the terminator; a longer command line is cut without
    // notice.
    std::snprintf(l.command.params.externalApplication.commandLine, 255, "%s", commandLine);
    return l;
}

// Polls `done` every 5 ms for at most 10 s.
inline bool waitFor(const std::function<bool()>& done) {
    // Uses the real clock, and unlike the fixture's runUntil it runs no posted functions, so it
    // suits conditions that other threads fulfil.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// UTC milliseconds of a calendar date and time.
inline std::int64_t utcMs(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    // timegm takes the fields as UTC whatever the time zone of the machine. Years count from 1900
    // and months from 0, so January 2026 is stored as 126 and 0. For example, utcMs(1970, 1, 2, 0,
    // 0, 0, 5) gives 86400005.
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return static_cast<std::int64_t>(::timegm(&t)) * 1000 + ms;
}

}  // namespace runtest
