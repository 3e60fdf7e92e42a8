/*
 * Drives a RunController through whole runs against an in-process automation server, with a fake
 * clock and a Gate that can hold the server's commands in the middle of a call. A fixture test
 * adjusts m_deps, creates the controller, calls one of its run commands and then pumps runUntil,
 * which plays the GUI thread: it runs the posted functions and the idle work until a condition
 * holds. Part threads work beside it, so what they share with the test thread goes through atomics
 * or a mutex. Two further groups test the client's concurrent and aborted calls without a
 * controller, and the rules that enable the run buttons.
 */
#include "RunnerTestSupport.h"
#include "TempEnv.h"
#include "automaton/RunController.h"
#include "automaton/RunEnabling.h"
#include "common/Trace.h"
#include "platform/EventLog.h"
#include "platform/UniqueFd.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>

using namespace reruzoziz;
using namespace runtest;
using namespace std::chrono_literals;

namespace {

// Opens while `open` is set; a call that finds it closed waits for it (at most 10 s).
class Gate {
public:
    // Must come before the run is started. A new gate is open, so a command could otherwise slip
    // through before the test begins to look for it.
    void close() {
        std::lock_guard<std::mutex> g(m_lock);
        m_open = false;
    }
    void open() {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_open = true;
        }
        // Wakes all waiters, because the sender's and the receiver's command can both be held at
        // the same time.
        m_cv.notify_all();
    }
    // The count goes up before the wait, so a test that sees waiting() == 1 knows a command has
    // reached the server and has not been answered. A wait that times out goes on as if the gate
    // were open, so a failing test ends instead of hanging.
    void pass() {
        std::unique_lock<std::mutex> g(m_lock);
        ++m_waiting;
        m_cv.wait_for(g, 10s, [this] { return m_open; });
        --m_waiting;
    }
    // Tests poll this instead of sleeping: 1 means one part is inside a call, 2 means both are.
    int waiting() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_waiting;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_open = true;
    int m_waiting = 0;
};

// The constructor only fills m_deps; the controller is created later by makeController(), so that
// a test can replace single dependencies first.
class RunControllerTest : public ::testing::Test {
protected:
    RunControllerTest() {
        m_deps.client = m_server.client.get();
        m_deps.trace = &m_server.trace;
        m_deps.services = m_clock.services();
        // Part threads and the keep-alive share the fake clock; a real millisecond per sleep
        // keeps them from spinning.
        auto fakeSleep = m_deps.services.sleep;
        // Captures a copy of the old function. Calling m_deps.services.sleep from here would call
        // this lambda itself without end.
        m_deps.services.sleep = [fakeSleep](std::int64_t ms) {
            fakeSleep(ms);
            std::this_thread::sleep_for(1ms);
        };
        m_deps.launchFmv2 = [] { return true; };
        m_deps.showError = [this](const std::string& text) {
            std::lock_guard<std::mutex> g(m_lock);
            m_errors.push_back(text);
        };
        // Nothing posted here runs by itself. The functions wait in m_queue until the test calls
        // runUntil, so they execute on the test thread, as they would on a GUI thread.
        m_deps.postToGui = [this](std::function<void()> f) {
            std::lock_guard<std::mutex> g(m_lock);
            m_queue.push_back(std::move(f));
        };
        m_deps.partMessage = [this](bool sender, PartMessage m) { m_messages.emplace_back(sender, m); };
        m_deps.useLocalTime = [] { return false; };
        m_deps.editMode = [] { return false; };
        // Runs inside the server's handler for the commands of both parts, so a closed gate holds
        // the sender and the receiver alike. Version, readiness and prepare calls don't pass
        // through it.
        m_server.onCommand = [this](int, const AutomationCommand&) { m_gate.pass(); };
    }

    // Runs the GUI side (queued functions, idle work) until `done` or 10 s.
    bool runUntil(const std::function<bool()>& done) {
        // Measured on the real clock. The fake one jumps ahead with the sleeps of the threads and
        // would end the wait far too early.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            std::vector<std::function<void()>> queue;
            {
                std::lock_guard<std::mutex> g(m_lock);
                // The queue is taken out under the lock but run without it: a queued function may
                // show an error or post another one, and both lock m_lock, which is not recursive.
                // Functions posted meanwhile run in the next round.
                queue.swap(m_queue);
            }
            for (auto& f : queue) f();
            // Idle work comes after the posted functions and before the condition, so `done` sees
            // the effect of both in the same round.
            m_controller->onIdle();
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        // One last look, for a condition that became true during the final sleep.
        return done();
    }

    // Changes to m_deps belong before this call. Called a second time, it builds the new
    // controller first and destroys the old one afterwards.
    void makeController() { m_controller = std::make_unique<RunController>(m_flags.flags(), m_deps); }

    std::shared_ptr<ScenarioRun> scenario(std::vector<ScenarioLine> sender, std::vector<ScenarioLine> receiver) {
        auto s = std::make_shared<ScenarioRun>();
        s->sender.setLines(std::move(sender));
        s->receiver.setLines(std::move(receiver));
        return s;
    }

    std::int32_t state() { return m_flags.executionState.load(); }

    std::vector<std::string> errors() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_errors;
    }

    // Binary mode keeps the \r\n line ends for exact comparison. A file that does not exist yet
    // reads as an empty string, so a test can poll for its content.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fmtest::TempEnv m_env;
    ServerStub m_server;
    FakeClock m_clock;
    Gate m_gate;
    RunFlagsStore m_flags;
    RunControllerDeps m_deps;
    // Guards m_queue and m_errors, which the controller's callbacks fill while the test reads
    // them.
    std::mutex m_lock;
    std::vector<std::function<void()>> m_queue;
    std::vector<std::string> m_errors;
    std::vector<std::pair<bool, PartMessage>> m_messages;
    std::unique_ptr<RunController> m_controller;  // last: joined first
};

TEST_F(RunControllerTest, RunToTheEndSavesEveryEntry) {
    makeController();
    // line() adds 16 to a receiver code, so the tests pass R_STOP_RECEIVER - 16 to end up with
    // R_STOP_RECEIVER itself. The repeat encloses the wait, so the sender gives more entries than
    // it has lines: 8 from 4.
    auto sc = scenario({line(S_SET_SPECIFIC_PARAMETERS), repeat(2), wait({16, 0, 0, 0, 0, 0, 1}), line(S_END_REPEAT)},
                       {line(R_STOP_RECEIVER - 16, false)});
    sc->options.autoSaveResults = true;
    // Mode 1 writes both parts to the one resultsFile; the stop test below uses mode 0, with a
    // file for each part.
    sc->options.resultsSaveMode = 1;
    sc->options.resultsSavePeriod = 60;
    sc->options.resultsFile = m_env.file("run.txt");
    m_controller->RunScenario(sc);
    // The stub reports readiness 0 by default, so the run is under way as soon as RunScenario
    // returns, without the waiting state 1.
    EXPECT_EQ(state(), 2);
    ASSERT_TRUE(runUntil([&] { return state() == 0; }));
    EXPECT_FALSE(m_flags.running);
    EXPECT_FALSE(m_flags.runRequested);
    EXPECT_FALSE(m_server.client->isBound());

    const std::string file = readFile(m_env.file("run.txt"));
    const auto sender = sc->sender.results();
    const auto receiver = sc->receiver.results();
    EXPECT_EQ(sender.size(), 8u);
    EXPECT_EQ(receiver.size(), 3u);
    // Looks for the entries one by one first, so that a failure names the missing text; the
    // comparison of the whole file below would only show two long strings.
    for (const auto* part : {&sender, &receiver})
        for (const ResultEntry& e : *part) EXPECT_NE(file.find("\t" + e.text + "\r\n"), std::string::npos) << e.text;
    EXPECT_EQ(file, resultsFileText(sender, receiver, true, true, false));

    // Procedure 4 is the stub's record of the prepare call, with its start and stopAll arguments
    // in a and b. Exactly two are expected, in this order: start 1, then start 0, both with
    // stopAll 0.
    std::vector<std::pair<int, int>> prepares;
    for (const RecordedCall& c : m_server.calls())
        if (c.procedure == 4) prepares.emplace_back(c.a, c.b);
    EXPECT_EQ(prepares, (std::vector<std::pair<int, int>>{{1, 0}, {0, 0}}));
    EXPECT_TRUE(errors().empty());
}

TEST_F(RunControllerTest, ResumingWithAnotherScenarioActiveKeepsTheBoundRun) {
    makeController();
    auto a = scenario({line(S_SET_SPECIFIC_PARAMETERS), line(S_STOP_ALL_CONNECTIONS)}, {});
    auto b = scenario({line(S_SET_SPECIFIC_PARAMETERS)}, {});
    m_gate.close();
    m_controller->RunScenario(a);
    // The receiver part has no lines, so one waiting call is all there can be: A's sender is
    // inside its first command when the pause arrives.
    ASSERT_TRUE(runUntil([&] { return m_gate.waiting() == 1; }));
    m_controller->PauseScenario();
    m_gate.open();
    // The user activates B and presses Run: the paused run of A goes on, and its end is seen.
    m_controller->RunScenario(b);
    EXPECT_EQ(state(), 2);
    ASSERT_TRUE(runUntil([&] { return state() == 0; }));
    // B was passed to RunScenario but must not replace A while A's run is unfinished. A therefore
    // collects its 4 entries and B stays without results.
    EXPECT_EQ(m_controller->boundScenario(), a);
    EXPECT_EQ(a->sender.results().size(), 4u);
    EXPECT_EQ(b->sender.resultCount(), 0u);
    EXPECT_TRUE(a->sender.m_partEnded);
}

TEST_F(RunControllerTest, OtherVersionRefusesAndKeepsTheBinding) {
    // Has to be cleared before makeController(), which hands m_deps to the controller.
    m_deps.showError = nullptr;  // silent: no box, same outcome
    makeController();
    m_server.version = 0x20500000;
    m_controller->RunScenario(scenario({line(S_SET_SPECIFIC_PARAMETERS)}, {}));
    EXPECT_EQ(state(), 0);
    // Unlike a run that reaches its end, which clears runRequested and unbinds the client, this
    // refusal leaves both as they were set. No command reached the server.
    EXPECT_TRUE(m_flags.runRequested);
    EXPECT_TRUE(m_server.client->isBound());
    EXPECT_EQ(m_server.commandCount(0, S_SET_SPECIFIC_PARAMETERS), 0);
}

// Provokes four refusals in a row and compares the list at the end, so both the texts and their
// order count, and an extra message would fail the test. A refusal must also leave the controller
// able to take the next command.
TEST_F(RunControllerTest, RefusalsShowTheirTexts) {
    makeController();
    auto sc = scenario({line(S_SET_SPECIFIC_PARAMETERS)}, {});
    m_server.version = 0x20500000;
    m_controller->RunScenario(sc);
    m_server.version = kAutomationVersionWord;
    m_server.readiness = 4;
    m_controller->RunScenario(sc);
    m_server.readiness = 5;
    m_controller->RunScenarioStepByStep(sc, true);
    // Readiness is still 5 here, yet the expected text is the one for the missing program: a
    // failed launch is reported without a second message about readiness.
    m_deps.launchFmv2 = [] { return false; };
    makeController();
    m_controller->RunScenario(sc);
    EXPECT_EQ(errors(), (std::vector<std::string>{kMsgVersionMismatch, kMsgRunConnectionsActive, kMsgStepDownloading,
                                                  kMsgFmv2NotFound}));
    EXPECT_EQ(state(), 0);
}

TEST_F(RunControllerTest, WaitsForReadinessThenRuns) {
    makeController();
    m_server.readiness = 3;
    auto sc = scenario({line(S_SET_SPECIFIC_PARAMETERS)}, {line(R_START_RECEIVER - 16, false)});
    m_controller->RunScenario(sc);
    // Readiness 3 is no refusal: RunScenario returns at once with state 1, and the run starts
    // later from the work that runUntil pumps.
    EXPECT_EQ(state(), 1);
    m_server.readiness = 0;
    // Waits for the receiver's own flag as well as for state 0, because the next check is about
    // the receiver's command.
    ASSERT_TRUE(runUntil([&] { return state() == 0 && sc->receiver.m_partFinished; }));
    EXPECT_EQ(m_server.commandCount(1, R_START_RECEIVER), 1);
    EXPECT_TRUE(errors().empty());
}

TEST_F(RunControllerTest, ReadinessTimeOutStopsWithTheMessage) {
    m_deps.readinessTimeoutMs = 2000;
    // This number is only expected in the message. The client itself talks to the stub on the port
    // that the stub's server was given.
    m_deps.rpcPort = 1003;
    makeController();
    m_server.readiness = 3;
    m_controller->RunScenario(scenario({line(S_SET_SPECIFIC_PARAMETERS)}, {}));
    // Readiness stays at 3 for the whole test, so the wait can end only by its time limit.
    ASSERT_TRUE(runUntil([&] { return !errors().empty(); }));
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(errors()[0], "Can't connect to Flowmill V2 RPC Server on port 1003. Return error code: 0");
}

TEST_F(RunControllerTest, StopSavesAgainOnceThePartsEnded) {
    makeController();
    auto sc = scenario({line(S_SET_SPECIFIC_PARAMETERS)}, {line(R_STOP_RECEIVER - 16, false)});
    sc->options.autoSaveResults = true;
    sc->options.resultsSaveMode = 0;
    sc->options.resultsSavePeriod = 60;
    sc->options.senderResultsFile = m_env.file("s.txt");
    sc->options.receiverResultsFile = m_env.file("r.txt");
    // Both parts are held inside their first command, which makes sure that Stop arrives before
    // either has a result from the server.
    m_gate.close();
    m_controller->RunScenario(sc);
    ASSERT_TRUE(runUntil([&] { return m_gate.waiting() == 2; }));
    m_controller->StopScenario();
    EXPECT_EQ(state(), 0);
    // State 0 comes at once, but the sender's command has not been answered, so the file can't
    // hold its success entry yet.
    EXPECT_EQ(readFile(m_env.file("s.txt")).find("Command successful"), std::string::npos);
    m_gate.open();
    ASSERT_TRUE(runUntil([&] { return sc->sender.m_partFinished && sc->receiver.m_partFinished; }));
    // The end flags alone don't show that the file was written again, so this polls the file for
    // the sender's closing entry while the GUI side keeps running.
    ASSERT_TRUE(runUntil([&] {
        return readFile(m_env.file("s.txt")).find("-- The scenario for the Sender Part is stopped") != std::string::npos;
    }));
    // In mode 0 the receiver's file is built with an empty sender list, so it must hold the
    // receiver's entries and nothing of the sender's.
    EXPECT_EQ(readFile(m_env.file("r.txt")), resultsFileText({}, sc->receiver.results(), false, false, false));
    EXPECT_TRUE(m_messages.empty());  // nothing is posted after a stop
}

// Stop while the sender part waits for an external application, then Run and Step: they return
// at once without a new run while the application runs; once it ended, its entries are there
// and Run starts the next run.
TEST_F(RunControllerTest, RunAfterStopWaitsForTheLastRunWithoutBlocking) {
    makeController();
    // Two files serve as signals between the test and the shell script: the script creates
    // `started` once it runs, and loops until `release` exists.
    const std::string started = m_env.file("started"), release = m_env.file("release");
    const std::string script = "touch " + started + "; while [ ! -e " + release + " ]; do sleep 0.05; done";
    // The script stands between single quotes and launch() keeps at most 254 characters, so the
    // temporary paths must be short and free of quotes and spaces.
    auto sc = scenario({launch(("/bin/sh -c '" + script + "'").c_str())}, {});
    m_controller->RunScenario(sc);
    ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(started); }));
    m_controller->StopScenario();
    // Should a command still block, the application ends after 10 s and the checks below fail.
    std::atomic<bool> released{false};
    // Creates `release` about 10 ms after `released` is set, or after 1000 rounds of 10 ms if it
    // never is. The script therefore ends in either case.
    std::thread guard([&] {
        for (int i = 0; i < 1000 && !released; ++i) std::this_thread::sleep_for(10ms);
        std::ofstream{release};
    });
    // Only EXPECT checks may stand between the start of `guard` and its join. A failed ASSERT
    // returns from the test, and destroying a std::thread that is still joinable ends the whole
    // program.
    EXPECT_TRUE(m_controller->previousRunEnding());
    m_controller->RunScenario(sc);
    m_controller->RunScenarioStepByStep(sc, true);
    // The guard thread creates this file early only if the 10 s have passed, so its absence proves
    // that neither command waited.
    EXPECT_FALSE(std::filesystem::exists(release)) << "a command waited for the application";
    EXPECT_EQ(state(), 0);
    // The refused commands must not leave a request behind, or a run could start by itself once
    // the old threads end.
    EXPECT_FALSE(m_flags.runRequested);
    released = true;
    guard.join();
    ASSERT_TRUE(runUntil([&] { return !m_controller->previousRunEnding(); }));
    std::vector<std::string> texts;
    for (const ResultEntry& e : sc->sender.results()) texts.push_back(e.text);
    // The launch entry is there although Stop came first: the command in progress is finished and
    // recorded before the closing entry.
    EXPECT_EQ(texts, (std::vector<std::string>{"-- Starting scenario execution", "LAUNCH EXTERNAL APPLICATION: Command successful",
                                               "-- The scenario for the Sender Part is stopped"}));
    // `release` still exists, so this time the script leaves its loop at once and the run reaches
    // its end unaided.
    m_controller->RunScenario(sc);
    EXPECT_EQ(state(), 2);
    ASSERT_TRUE(runUntil([&] { return state() == 0; }));
    EXPECT_TRUE(sc->sender.m_partEnded);
}

// The box (none in silent mode) gives no name: the trace and the system log give the file and
// the reason, and the traffic program is not started.
TEST_F(RunControllerTest, UnwritableResultsFileRefusesTheRun) {
    std::vector<std::string> events;
    // The sink refers to the local `events`, so it has to be removed again before the test
    // returns.
    platform::SetEventLogSink([&](const std::string& source, const std::string& text) { events.push_back(source + ": " + text); });
    const platform::UniqueFd traceFile(::open(m_env.file("trace.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    m_server.trace.setDebugFd(traceFile.get());
    m_server.trace.setMask(TraceLevel::General);
    int launches = 0;
    m_deps.launchFmv2 = [&] {
        ++launches;
        return true;
    };
    makeController();
    auto sc = scenario({line(S_SET_SPECIFIC_PARAMETERS)}, {});
    sc->options.autoSaveResults = true;
    sc->options.resultsSaveMode = 1;
    // The parent folders don't exist, so creating the file fails with the system's reason text,
    // which the expected entry repeats.
    sc->options.resultsFile = m_env.file("no/such/folder/x.txt");
    m_controller->RunScenario(sc);
    platform::SetEventLogSink({});
    // m_server outlives this test body while traceFile closes its descriptor at the end of it, so
    // the trace is detached from the descriptor here.
    m_server.trace.setMask(0);
    m_server.trace.setDebugFd(-1);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(errors(), std::vector<std::string>{kMsgResultsFileFailed});
    EXPECT_EQ(m_server.commandCount(0, S_SET_SPECIFIC_PARAMETERS), 0);
    EXPECT_EQ(launches, 0);
    const std::string entry = "Error: impossible to create the results file (No such file or directory): '" +
                              sc->options.resultsFile + "'";
    // The sink joins source and text with ": ". Exactly one event is expected, so the refusal must
    // not be logged twice.
    EXPECT_EQ(events, std::vector<std::string>{"Reruzoziz: " + entry});
    EXPECT_NE(readFile(m_env.file("trace.log")).find(entry), std::string::npos) << readFile(m_env.file("trace.log"));
}

TEST_F(RunControllerTest, ExitJoinsThreadsInsideCallsWithoutTimeLimit) {
    makeController();
    m_gate.close();
    m_controller->RunScenario(scenario({line(S_SET_SPECIFIC_PARAMETERS)}, {line(R_STOP_RECEIVER - 16, false)}));
    // Both parts must really be inside a call; a shutdown that came earlier would not test the
    // join.
    ASSERT_TRUE(runUntil([&] { return m_gate.waiting() == 2; }));
    m_controller->shutdown();  // returns although the server still holds both calls
    EXPECT_EQ(state(), 0);
    // Lets the two held handlers go at once instead of after the gate's 10 s.
    m_gate.open();
}

TEST(AutomationClientCalls, OneConnectionPerCallSoBothPartsCallAtOnce) {
    ServerStub server;
    Gate gate;
    gate.close();
    // Holds the sender's procedure only, so the receiver's call can be answered while the sender's
    // is still open.
    server.onCommand = [&](int procedure, const AutomationCommand&) {
        if (procedure == 0) gate.pass();
    };
    ASSERT_TRUE(server.client->BindRPC(1));
    AutomationCommand command{};
    command.code = S_SET_SPECIFIC_PARAMETERS;
    std::atomic<bool> senderDone{false};
    // A jthread joins when it is destroyed. It is declared after the server and the gate, so it
    // ends before the objects it refers to, even if an ASSERT returns early.
    std::jthread sender([&] {
        AutomationResult r{};
        server.client->ExecuteSenderCommand(command, r);
        senderDone = true;
    });
    ASSERT_TRUE(waitFor([&] { return gate.waiting() == 1; }));
    AutomationCommand receiverCommand{};
    receiverCommand.code = R_START_RECEIVER;
    AutomationResult r{};
    EXPECT_TRUE(server.client->ExecuteReceiverCommand(receiverCommand, r).ok());
    // Over a shared connection the receiver's call would have to wait for the sender's, which
    // returns only when the gate opens or its 10 s pass; senderDone would then be true here.
    EXPECT_FALSE(senderDone);
    gate.open();
}

TEST(AutomationClientCalls, AbortEndsCallsInFlight) {
    ServerStub server;
    Gate gate;
    gate.close();
    server.onCommand = [&](int, const AutomationCommand&) { gate.pass(); };
    ASSERT_TRUE(server.client->BindRPC(1));
    std::atomic<std::uint32_t> status{0};
    std::jthread caller([&] {
        AutomationCommand c{};
        c.code = S_SET_SPECIFIC_PARAMETERS;
        AutomationResult r{};
        // Stored plus one, so that 0 can mean "not returned yet". A successful call, status 0,
        // would be stored as 1 and fail the check below, which takes the one off again.
        status = server.client->ExecuteSenderCommand(c, r).status + 1;
    });
    ASSERT_TRUE(waitFor([&] { return gate.waiting() == 1; }));
    server.client->abortCalls();
    // The gate is still closed, so within its 10 s the call can return only because it was
    // aborted.
    ASSERT_TRUE(waitFor([&] { return status != 0; }));
    EXPECT_NE(status - 1, 0u);
    gate.open();
    // Later calls are not affected.
    EXPECT_TRUE(server.client->PoolServer().ok());
}

// One input is changed step by step, so a block of checks also depends on the fields set in the
// blocks above it. A new case in the middle can change the outcome of the later ones.
TEST(RunEnablingRules, Table) {
    RunEnablingInput in;
    in.scenarioOpen = true;
    in.editMode = false;
    in.activeHoldsLine = false;
    in.partnerHoldsLine = true;
    RunEnabling e = runEnabling(in);
    EXPECT_TRUE(e.run);
    EXPECT_FALSE(e.step);  // the active part has no line
    EXPECT_TRUE(e.rewind);
    EXPECT_FALSE(e.stop);
    EXPECT_TRUE(e.options);
    // Running, with the active part finished and its partner not: clearing is allowed for the
    // finished part alone. The input's active part is the sender here, as its 3 results free the
    // sender's clear command.
    in.executionState = 2;
    in.activeResults = 3;
    in.activeFinished = true;
    e = runEnabling(in);
    EXPECT_TRUE(e.pause);
    EXPECT_TRUE(e.stop);
    EXPECT_FALSE(e.run);
    EXPECT_TRUE(e.clearSenderResults);  // its own part finished
    EXPECT_FALSE(e.clearReceiverResults);
    EXPECT_FALSE(e.clearScenarioResults);  // the partner still runs
    EXPECT_FALSE(e.options);
    // With both parts finished there is nothing left to pause, and the whole scenario's results
    // can be cleared, although the state is still 2.
    in.partnerFinished = true;
    e = runEnabling(in);
    EXPECT_FALSE(e.pause);
    EXPECT_TRUE(e.clearScenarioResults);
    in.executionState = 4;
    in.activeHoldsLine = true;
    e = runEnabling(in);
    EXPECT_TRUE(e.go);
    EXPECT_TRUE(e.step);
    in.executionState = 0;
    in.editMode = true;
    in.activeHasSelection = true;
    e = runEnabling(in);
    EXPECT_FALSE(e.run);
    EXPECT_TRUE(e.lineEdits);
    EXPECT_TRUE(e.execModeButton);
    EXPECT_FALSE(e.editModeButton);
    // Idle while the last run's threads end: Run, Step, Rewind and the mode buttons wait for them,
    // Resume and Go do not.
    in.previousRunEnding = true;
    EXPECT_FALSE(runEnabling(in).execModeButton);
    in.editMode = false;
    e = runEnabling(in);
    EXPECT_FALSE(e.run);
    EXPECT_FALSE(e.step);
    EXPECT_FALSE(e.rewind);
    EXPECT_FALSE(e.editModeButton);
    // States 3 and 4 continue a run that already exists, so they stay enabled while
    // previousRunEnding is still set.
    in.executionState = 3;
    EXPECT_TRUE(runEnabling(in).run);
    in.executionState = 4;
    EXPECT_TRUE(runEnabling(in).go);
    EXPECT_TRUE(runEnabling(in).step);
}

}  // namespace
