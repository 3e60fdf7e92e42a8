/*
 * Runs scenario parts through PartRunner against a stub server and a fake clock, so hours of
 * waiting take no real time. A test fills a PartModel, sets the shared RunFlags and calls a thread
 * function directly on the test's own thread. Pauses, stops and step requests therefore have to
 * come from the clock's sleep hook, the point where control returns to the test during a run.
 * Results are then read from the model, the posted messages, the stub's call counts and the fake
 * time that passed. Separate tests cover the wait arithmetic, real child processes and
 * command-line splitting.
 */
#include "RunnerTestSupport.h"
#include "automaton/PartRunner.h"

#include <gtest/gtest.h>
#include <cstdlib>

using namespace reruzoziz;
using namespace runtest;

namespace {

// One scenario and everything a full run of it should leave behind. The last two fields have
// defaults, so most cases need neither a sleep hook nor a failed line.
struct RunnerCase {
    const char* name;
    std::vector<ScenarioLine> lines;
    std::vector<std::string> texts;  // the part's results, in order
    int setSpecificCalls;            // procedure 0 calls with code 7
    std::int64_t sleptMs;            // fake time that passed
    std::vector<PartMessage> posts;
    // Applied to the flags at each sleep (pause, stop), given the ms slept so far.
    std::function<void(RunFlags&, std::int64_t)> atSleep = {};
    // Index of the line whose failure ended the part, or -1 for none. A failed external
    // application also stays at -1, although it stops the part.
    int failedLine = -1;
};

class PartRunnerTable : public ::testing::TestWithParam<RunnerCase> {};

TEST_P(PartRunnerTable, ResultsCallsAndTime) {
    const RunnerCase& c = GetParam();
    ServerStub server;
    // Gives the table one command that the server refuses, while the stub stays connected.
    // ErrorAnswer depends on this status and text.
    server.answer(S_STOP_ALL_CONNECTIONS, '2', "Not allowed now");
    ASSERT_TRUE(server.client->BindRPC(1));
    RunFlagsStore store;
    RunFlags flags = store.flags();
    // State 2 is a normal run. The cases below switch to 3 for a pause and back to 2 to go on, and
    // a stop sets 0 and clears running.
    flags.executionState = 2;
    flags.running = true;
    FakeClock clock;
    const std::int64_t start = clock.steady;
    // Turns the absolute steady time into time since the start, so a case can say "at 2000 ms"
    // whatever value the clock began with.
    clock.onSleep = [&](std::int64_t steady) {
        if (c.atSleep) c.atSleep(flags, steady - start);
    };
    const RunnerServices services = clock.services();
    PartModel model(true);
    model.setLines(c.lines);
    std::vector<PartMessage> posts;
    PartRunner runner(model, flags, *server.client, services, false, [&](PartMessage m) { posts.push_back(m); });
    runner.ExecuteScenarioPartThread();

    std::vector<std::string> texts;
    for (const ResultEntry& e : model.results()) texts.push_back(e.text);
    // An empty list of texts means "not checked" when the case has lines, as in Nested2x3. With no
    // lines it is a real expectation: an empty part must record nothing, not even the start text.
    if (!c.texts.empty() || c.lines.empty()) {
        EXPECT_EQ(texts, c.texts);
    }
    EXPECT_EQ(server.commandCount(0, S_SET_SPECIFIC_PARAMETERS), c.setSpecificCalls);
    EXPECT_EQ(clock.steady - start, c.sleptMs);
    EXPECT_EQ(posts, c.posts);
    EXPECT_EQ(model.failedLine(), c.failedLine);
    EXPECT_TRUE(model.m_partFinished);
    // Each repeat level must be closed by the end, however the run ended, or a later view would
    // still show a pass.
    EXPECT_EQ(runner.repeatView().depth, 0);
}

const char* kStart = "-- Starting scenario execution";
const char* kStopped = "-- The scenario for the Sender Part is stopped";
const ScenarioLine kSet = line(S_SET_SPECIFIC_PARAMETERS);
// Absolute waits are built from the time a fresh FakeClock shows, so "60 seconds ago" is measured
// from the same point at which a run starts.
const std::int64_t kNow = FakeClock().now;

// Field order is kind, month, year, day, hour, minute, second. Kind 16 is a plain duration, so its
// date fields stay zero.
WaitParams duration(int h, int m, int s) { return {16, 0, 0, 0, h, m, s}; }

WaitParams atUtc(std::int64_t ms) {
    // Whole seconds only, since the wait fields have no place for milliseconds.
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm f{};
    ::gmtime_r(&t, &f);
    // tm counts months from 0 and years from 1900, while the wait fields hold calendar values.
    return {28, f.tm_mon + 1, f.tm_year + 1900, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec};
}

WaitParams timeOfDayUtc(std::int64_t ms) {
    WaitParams w = atUtc(ms);
    // Kind 30 looks at the time of day alone. The date left in the other fields has no effect,
    // which is why a time one second ago waits for tomorrow.
    w.kind = 30;
    return w;
}

// Repeat3 shows that REPEAT is reported once, that END REPEAT carries the number of the pass it
// closes, and that the last END REPEAT has no prefix because the loop is already gone. Nested2x3
// gives 3 x 2 = 6 calls. An invalid or past wait is reported and the part goes on, whereas a
// refused command or a failing application ends it, so the line after it is not sent.
INSTANTIATE_TEST_SUITE_P(
    Runner, PartRunnerTable,
    ::testing::Values(
        RunnerCase{"Repeat3",
                   {repeat(3), kSet, line(S_END_REPEAT)},
                   {kStart, "(Repeat - 01/03) REPEAT: Instruction executed",
                    "(Repeat - 01/03) SET SPECIFIC PARAMETERS: Command successful",
                    "(Repeat - 01/03) END REPEAT: Instruction executed",
                    "(Repeat - 02/03) SET SPECIFIC PARAMETERS: Command successful",
                    "(Repeat - 02/03) END REPEAT: Instruction executed",
                    "(Repeat - 03/03) SET SPECIFIC PARAMETERS: Command successful", "END REPEAT: Instruction executed",
                    kStopped},
                   3, 0, {PartMessage::Finished}},
        RunnerCase{"Nested2x3",
                   {repeat(3), repeat(2), kSet, line(S_END_REPEAT), line(S_END_REPEAT)},
                   {},  // checked by the call count
                   6, 0, {PartMessage::Finished}},
        RunnerCase{"StopScenario",
                   {kSet, line(S_STOP_SCENARIO), kSet},
                   {kStart, "SET SPECIFIC PARAMETERS: Command successful",
                    "STOP SCENARIO: Scenario stopped by user command line (state: finished)", kStopped},
                   1, 0, {PartMessage::Finished}},
        RunnerCase{"ErrorAnswer",
                   {kSet, line(S_STOP_ALL_CONNECTIONS), kSet},
                   {kStart, "SET SPECIFIC PARAMETERS: Command successful", "STOP ALL CONNECTIONS: Not allowed now", kStopped},
                   1, 0, {PartMessage::StoppedOnError}, {}, 1},
        RunnerCase{"Wait5sWith3sPause",
                   {wait(duration(0, 0, 5)), kSet},
                   {kStart, "WAIT: Instruction executed", "SET SPECIFIC PARAMETERS: Command successful", kStopped},
                   1, 8000, {PartMessage::Finished},
                   [](RunFlags& f, std::int64_t ms) {
                       // Paused time does not count towards the wait: 2 s, then 3 s of pause, then
                       // the remaining 3 s make the expected 8000 ms.
                       if (ms == 2000) f.executionState = 3;
                       if (ms == 5000) f.executionState = 2;
                   }},
        RunnerCase{"AbsolutePast",
                   {wait(atUtc(kNow - 60000)), kSet},
                   {kStart, "WAIT: Specified time is older than current time", "SET SPECIFIC PARAMETERS: Command successful",
                    kStopped},
                   1, 0, {PartMessage::Finished}},
        RunnerCase{"TimeOfDayASecondAgo",
                   {wait(timeOfDayUtc(kNow - 1000))},
                   {kStart, "WAIT: Instruction executed", kStopped},
                   0, 86400LL * 1000, {PartMessage::Finished}},
        RunnerCase{"StopInWait",
                   {wait(duration(0, 1, 0)), kSet},
                   {kStart, "WAIT: Wait aborted", kStopped},
                   0, 2000, {},
                   [](RunFlags& f, std::int64_t ms) {
                       // Stops a one-minute wait after 2 s. The runner must notice during the
                       // wait, record it as aborted, skip the next command and post no message,
                       // since the part neither finished by itself nor failed.
                       if (ms == 2000) {
                           f.running = false;
                           f.executionState = 0;
                       }
                   }},
        RunnerCase{"InvalidWaitFields",
                   {wait(duration(-1, 0, 5)), wait(WaitParams{12, 0, 0, 0, 0, 0, 1}), wait(WaitParams{28, 2, 2026, 30, 0, 0, 0}), kSet},
                   {kStart, "WAIT: Invalid wait parameters", "WAIT: Invalid wait parameters", "WAIT: Invalid wait parameters",
                    "SET SPECIFIC PARAMETERS: Command successful", kStopped},
                   1, 0, {PartMessage::Finished}},
        RunnerCase{"ExternalExitCodes",
                   {launch("/bin/sh -c 'exit 0'"), launch("/bin/sh -c 'exit 3'"), kSet},
                   {kStart, "LAUNCH EXTERNAL APPLICATION: Command successful",
                    "LAUNCH EXTERNAL APPLICATION: The external application failed. Return code: 3", kStopped},
                   0, 0, {PartMessage::StoppedOnError}},
        RunnerCase{"ExternalDoesNotStart",
                   {launch("/nonexistent/program --flag")},
                   {kStart, "LAUNCH EXTERNAL APPLICATION: The external application doesn't start.", kStopped},
                   0, 0, {PartMessage::StoppedOnError}},
        RunnerCase{"EmptyPart", {}, {}, 0, 0, {PartMessage::Finished}}),
    [](const ::testing::TestParamInfo<RunnerCase>& i) { return std::string(i.param.name); });

// The return value is a wait in milliseconds, -1 for a moment already past, or -2 for fields that
// make no valid time. A duration adds 1 ms and a clock time adds a full second, so a wait never
// comes out as zero.
TEST(WaitMilliseconds, LongAndOddWaits) {
    const std::int64_t now = utcMs(2026, 6, 1, 12, 0, 0, 500);
    // 99 days do not fit 32 bits of milliseconds.
    EXPECT_EQ(waitMilliseconds({29, 0, 0, 99, 0, 0, 0}, now, false), 99LL * 86400 * 1000 + 1);
    EXPECT_EQ(waitMilliseconds({16, 0, 0, 0, 0, 0, 0}, now, false), 1);
    // The half second of the current time is dropped before subtracting: 12:00:10 less 12:00:00 is
    // 10000, plus 1000 gives 11000.
    EXPECT_EQ(waitMilliseconds({28, 6, 2026, 1, 12, 0, 10}, now, false), 11000);
    EXPECT_EQ(waitMilliseconds({28, 6, 2026, 1, 11, 59, 59}, now, false), -1);
    EXPECT_EQ(waitMilliseconds({30, 0, 0, 0, 12, 0, 0}, now, false), 1000);           // this very second
    EXPECT_EQ(waitMilliseconds({30, 0, 0, 0, 11, 59, 59}, now, false), 86400 * 1000);  // tomorrow
    // Month 13, the year 1969, hour 24 and a negative day count must be refused, not rolled over
    // into a neighbouring valid date.
    EXPECT_EQ(waitMilliseconds({28, 13, 2026, 1, 0, 0, 0}, now, false), -2);
    EXPECT_EQ(waitMilliseconds({28, 1, 1969, 1, 0, 0, 0}, now, false), -2);
    EXPECT_EQ(waitMilliseconds({30, 0, 0, 0, 24, 0, 0}, now, false), -2);
    EXPECT_EQ(waitMilliseconds({29, 0, 0, -1, 0, 0, 0}, now, false), -2);
}

// Sets the process-wide time zone for one test and puts it back afterwards, because later tests in
// the same process would otherwise compute local times in Paris.
class ParisTime : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        // Copied at once, because the setenv call below may invalidate the pointer that getenv
        // returned.
        m_old = old ? old : "";
        // Kept apart from the text so that an unset variable and an empty one are each restored as
        // they were.
        m_had = old != nullptr;
        ::setenv("TZ", "Europe/Paris", 1);
        ::tzset();
    }
    void TearDown() override {
        if (m_had)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    std::string m_old;
    bool m_had = false;
};

TEST_F(ParisTime, WaitsAcrossTheSpringChange) {
    // 01:30 CET on the night clocks go from 02:00 to 03:00; 03:30 CEST is one real hour later.
    const std::int64_t now = utcMs(2026, 3, 29, 0, 30, 0);
    // 03:30 CEST is 01:30 UTC and now is 00:30 UTC, so the wait is 3600000 + 1000. Subtracting
    // wall-clock times would give two hours.
    EXPECT_EQ(waitMilliseconds({28, 3, 2026, 29, 3, 30, 0}, now, true), 3601000);
    EXPECT_EQ(waitMilliseconds({30, 0, 0, 0, 3, 30, 0}, now, true), 3601000);
    // In the UTC reference the machine's zone plays no part.
    EXPECT_EQ(waitMilliseconds({28, 3, 2026, 29, 1, 30, 0}, now, false), 3601000);
    // Autumn: 02:30 CEST to 02:30 CET (the second one) is one hour, the zone picks the first.
    const std::int64_t autumn = utcMs(2026, 10, 25, 0, 0, 0);  // 02:00 CEST
    // 04:00 CET is 03:00 UTC, three real hours after midnight UTC, though the wall clock moves
    // only from 02:00 to 04:00.
    EXPECT_EQ(waitMilliseconds({28, 10, 2026, 25, 4, 0, 0}, autumn, true), 3 * 3600 * 1000 + 1000);
}

// State 4 is step mode. The run records no start or stop text, and a WAIT is reported as not
// executed instead of sleeping.
TEST(PartRunnerStep, OneLinePerStepAndNoWaitInStepMode) {
    ServerStub server;
    ASSERT_TRUE(server.client->BindRPC(1));
    RunFlagsStore store;
    RunFlags flags = store.flags();
    flags.executionState = 4;
    flags.running = true;
    FakeClock clock;
    PartModel model(true);
    model.setLines({line(S_COMMENTS), line(S_COMMENTS), kSet, line(S_COMMENTS), wait(duration(0, 0, 5)), kSet});
    int stepWaits = 0;
    // Each F11 comes after two reminders; the current-line mark rests on the next executable line.
    std::vector<int> marksAtStep;
    clock.onSleep = [&](std::int64_t) {
        // Each sleep follows a StepWait post, so an even count means the second reminder for this
        // step. Only then is the mark noted and the step granted, which shows that the runner
        // repeats its reminder while nobody answers.
        if (stepWaits % 2 == 0) {
            marksAtStep.push_back(model.currentLine());
            model.m_nextStep = true;
        }
    };
    const RunnerServices services = clock.services();
    PartRunner runner(model, flags, *server.client, services, false, [&](PartMessage m) {
        if (m == PartMessage::StepWait) ++stepWaits;
    });
    runner.ExecuteScenarioPartStepThread();
    std::vector<std::string> texts;
    for (const ResultEntry& e : model.results()) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"SET SPECIFIC PARAMETERS: Command successful",
                                               "WAIT: Instruction not executed for the step by step mode.",
                                               "SET SPECIFIC PARAMETERS: Command successful"}));
    EXPECT_EQ(server.commandCount(0, S_SET_SPECIFIC_PARAMETERS), 2);
    // Leading comments take one step; then one step per executable line.
    EXPECT_EQ(stepWaits, 8);
    EXPECT_EQ(marksAtStep, (std::vector<int>{0, 2, 4, 5}));
    // One past the last index, 5, as the part has run to its end.
    EXPECT_EQ(model.currentLine(), 6);
}

// The step granted beforehand lets REPEAT run without waiting and is used up by it. The runner
// then asks for the next step, and the sleep hook stops the run while the loop is still open.
TEST(PartRunnerStep, StopWhileWaitingForF11EndsNormally) {
    ServerStub server;
    ASSERT_TRUE(server.client->BindRPC(1));
    RunFlagsStore store;
    RunFlags flags = store.flags();
    flags.executionState = 4;
    flags.running = true;
    FakeClock clock;
    clock.onSleep = [&](std::int64_t) {
        flags.running = false;
        flags.executionState = 0;
    };
    PartModel model(true);
    model.setLines({repeat(2), kSet});
    model.m_nextStep = true;
    const RunnerServices services = clock.services();
    std::vector<PartMessage> posts;
    PartRunner runner(model, flags, *server.client, services, false, [&](PartMessage m) { posts.push_back(m); });
    runner.ExecuteScenarioPartStepThread();
    EXPECT_EQ(model.resultCount(), 1u);
    EXPECT_EQ(runner.repeatView().depth, 0);  // emptied at the end
    // The stop adds no Finished message after the single request for a step.
    EXPECT_EQ(posts, (std::vector<PartMessage>{PartMessage::StepWait}));
    EXPECT_TRUE(model.m_partFinished);
}

TEST(PartRunnerRpc, FailedCallStopsThePartWithTheRpcText) {
    ServerStub server;
    ASSERT_TRUE(server.client->BindRPC(1));
    server.client->FreeRPC();  // every call now fails with the invalid-binding status
    RunFlagsStore store;
    RunFlags flags = store.flags();
    flags.executionState = 2;
    flags.running = true;
    FakeClock clock;
    PartModel model(false);
    model.setLines({line(R_STOP_RECEIVER - 16, false), line(R_START_RECEIVER - 16, false)});
    const RunnerServices services = clock.services();
    PartRunner runner(model, flags, *server.client, services, false, [](PartMessage) {});
    runner.ExecuteScenarioPartThread();
    const std::vector<ResultEntry> r = model.results();
    // Start text, the error and the stop text: the second command must leave no entry, because the
    // first failure ends the part.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].text, "STOP RECEIVER: RPC connection with FMV2 failed. Can't send command. Return code 1702");
    EXPECT_TRUE(r[1].isError);
    EXPECT_EQ(r[2].text, "-- The scenario for the Receiver Part is stopped");
    EXPECT_TRUE(r[2].isWarning);
    EXPECT_EQ(model.failedLine(), 0);
}

// Uses the real process launcher. A program that cannot start and an empty command both give 1,
// the same value as a program that exits with 1.
TEST(ExternalProcess, ExitCodesWithoutShell) {
    const RunnerServices s = realRunnerServices();
    std::atomic<bool> abort{false};
    EXPECT_EQ(s.runProcess("/bin/sh -c 'exit 3'", abort), 3);
    // The launcher passes $$ on untouched and sh expands it to its own process id, so the child
    // dies from signal 9 and the result is 137.
    EXPECT_EQ(s.runProcess("/bin/sh -c 'kill -9 $$'", abort), 128 + 9);
    EXPECT_EQ(s.runProcess("/nonexistent/x", abort), 1);
    EXPECT_EQ(s.runProcess("", abort), 1);
    // No shell: a semicolon is an argument, not a second command.
    EXPECT_EQ(s.runProcess("/bin/sh -c 'exit 0' ; exit 7", abort), 0);
}

}  // namespace

TEST(ExternalProcess, SplitsLikeAShellWithoutExpanding) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitCommandLine("/bin/sh -c 'exit 3'"), (V{"/bin/sh", "-c", "exit 3"}));
    // Quotes and backslashes group text and then disappear, '' still yields an empty argument, and
    // $HOME and * stay as written.
    EXPECT_EQ(splitCommandLine(R"(a "b \"c\" d" e\ f '' $HOME *)"), (V{"a", "b \"c\" d", "e f", "", "$HOME", "*"}));
    EXPECT_EQ(splitCommandLine("   "), V{});
}
