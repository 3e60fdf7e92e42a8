/*
 * Starts, steps, pauses, stops and ends a scenario run, with two part threads and a keep-alive
 * thread driven from the GUI thread. Run and Step go through startRun, which binds the scenario,
 * writes the results files, checks readiness and starts the threads. When the server is not ready,
 * a wait thread posts the command back to the GUI thread for another try. Control passes through
 * executionState: 0 idle, 1 waiting to run, 2 running, 3 paused, 4 stepping, 5 waiting to step.
 * onIdle must be called repeatedly: it ends a finished run, makes timed saves and joins threads.
 */
#include "automaton/RunController.h"

#include "automaton/ResultsText.h"
#include "automation/AutomationClient.h"
#include "automation/AutomationProcedures.h"
#include "common/Trace.h"

#include <cstdio>
#include <ctime>
#include <system_error>

namespace reruzoziz {

const char* const kMsgFmv2NotFound =
    "Error: can't find the FlowmillV2 software on your computer. Please verify that this software is installed.";
const char* const kMsgVersionMismatch =
    "Error: impossible to run the scenario. Your version of the FlowmillV2 software is not compatible with the "
    "Automation Tool. Please contact Orvane for upgrade.";
const char* const kMsgRunConnectionsActive =
    "Can't run the scenario. The FlowmillV2 application must be in the idle state before running the scenario (no "
    "active incoming or outgoing connections).";
const char* const kMsgRunDownloading =
    "Can't run the scenario. The FlowmillV2 application must be in the idle state before running the scenario (file "
    "downloading is in progress) Please retry later.";
const char* const kMsgStepConnectionsActive =
    "Error: can't run the scenario. The FlowmillV2 application must be in the idle state before running the scenario "
    "(no active incoming or outgoing connections).";
const char* const kMsgStepDownloading =
    "Error: can't run the scenario. The FlowmillV2 application must be in the idle state before running the scenario "
    "(file downloading is in progress). Please wait the end of the file downloading and then retry.";
const char* const kMsgResultsFileFailed = "Error: impossible to create the results file.";

namespace {
constexpr std::int64_t kRunPollMs = 1000;
constexpr std::int64_t kRunPollSliceMs = 50;
constexpr std::int64_t kReadinessPollMs = 200;
// CheckFMV2Ready returns the server's readiness reply unchanged, so these numbers must stay equal
// to the ones the server sends.
constexpr int kReady = 0, kIncompatible = 2, kNotReadyYet = 3, kConnectionsActive = 4, kDownloading = 5;
}  // namespace

// The code is printed as a signed number, so 4294967295 shows as -1. The time is padded to two
// digits: 9, 5, 7 gives 09h05mn07s.
std::string rpcErrorText(std::uint32_t code, int hour, int minute, int second) {
    char text[160];
    std::snprintf(text, sizeof text, "Data link failed with Flowmill V2.\n(RPC error code is %d at %02dh%02dmn%02ds)",
                  static_cast<int>(code), hour, minute, second);
    return text;
}

// The client and the services are used without a test and must be set. The trace, the binding lock
// and the callbacks are tested before use and may be left out.
RunController::RunController(RunFlags flags, RunControllerDeps deps) : m_flags(flags), m_deps(std::move(deps)) {}

// A std::thread destroyed while joinable ends the program, so the threads are joined before the
// members go.
RunController::~RunController() { shutdown(); }

void RunController::error(const char* text) {
    if (m_deps.showError) m_deps.showError(text);
}

// Binds, compares the version word, then asks for readiness. A failed bind or call counts as not
// ready yet, so the caller waits and retries instead of giving up; only a version that was read
// and differs is final.
int RunController::CheckFMV2Ready() {
    AutomationClient& rpc = *m_deps.client;
    int code = kNotReadyYet;
    {
        std::unique_lock<std::mutex> g;
        if (m_deps.bindingLock) g = std::unique_lock<std::mutex>(*m_deps.bindingLock);
        if (!rpc.BindRPC(1)) return kNotReadyYet;
        const RpcCallResult version = rpc.VersionOfFMV2();
        if (!version.ok()) return kNotReadyYet;
        if (version.value != kAutomationVersionWord) return kIncompatible;
        const RpcCallResult ready = rpc.IsFMV2ReadyToExecuteScenario();
        if (!ready.ok()) return kNotReadyYet;
        code = ready.value;
    }
    // Runs after the lock is released: a std::mutex can't be locked twice by one thread, so a
    // callback that takes the binding lock would hang inside the block above. It is reached for
    // every readiness reply, not just 0.
    if (m_deps.registerWithFmv2) m_deps.registerWithFmv2();
    return code;
}

bool RunController::PrepareResultsFiles(ScenarioRun& scenario, bool senderPart, bool oneFile) {
    return prepareResultsFiles(scenario, senderPart, oneFile, false);
}

// In Edit Mode the dialog decides the result, and without a dialog the answer is true with nothing
// written. Otherwise the files are written directly, and false means that one of them failed.
bool RunController::prepareResultsFiles(ScenarioRun& scenario, bool senderPart, bool oneFile, bool runStart) {
    // Saves chosen by the user, and automatic saves in Edit Mode, go through the windows' dialog.
    if (m_deps.editMode && m_deps.editMode()) return m_deps.dialogSave ? m_deps.dialogSave(scenario, senderPart, oneFile) : true;
    const bool local = m_deps.useLocalTime && m_deps.useLocalTime();
    const std::vector<ResultEntry> sender = scenario.sender.results();
    const std::vector<ResultEntry> receiver = scenario.receiver.results();
    const ScenarioResultsOptions& o = scenario.options;
    std::string failed;
    int err = 0;
    // Keeps the path of the file that failed for the trace text below; err holds the matching
    // errno.
    const auto write = [&](const std::string& path, const std::string& text) {
        if (writeResultsFile(path, text, &err)) return true;
        failed = path;
        return false;
    };
    bool ok = true;
    if (oneFile) {
        ok = write(o.resultsFile, resultsFileText(sender, receiver, senderPart, true, local));
    } else {
        // The && stops at the first failure: when the sender file can't be written, the receiver
        // file is not tried, and `failed` names the sender file.
        ok = write(o.senderResultsFile, resultsFileText(sender, receiver, true, false, local)) &&
             write(o.receiverResultsFile, resultsFileText(sender, receiver, false, false, local));
    }
    if (!ok) {
        // The box says no more and a silent run shows none: the trace, and for a run that does
        // not start the system log, name the file and the reason (before the path, which the
        // trace's line length may cut).
        const std::string text = std::string("Error: impossible to create the results file (") +
                                 std::generic_category().message(err) + "): '" + failed + "'";
        if (m_deps.trace) {
            m_deps.trace->writeText(TraceLevel::General, text.c_str());
            if (runStart) m_deps.trace->reportEvent(text.c_str());
        }
        error(kMsgResultsFileFailed);
        return false;
    }
    scenario.senderResultsSaved = false;
    scenario.receiverResultsSaved = false;
    return true;
}

// Does nothing before the first run or with automatic saves off. A save mode other than 0 puts
// both parts in one file. The result is ignored, so a failed save shows its error but doesn't stop
// the run.
void RunController::autoSave() {
    if (m_scenario && m_scenario->options.autoSaveResults)
        PrepareResultsFiles(*m_scenario, true, m_scenario->options.resultsSaveMode != 0);
}

// Returns true only when the threads were started. False covers refusals and errors, but also a
// resumed run and a readiness wait, both of which have already set their own state.
bool RunController::startRun(const std::shared_ptr<ScenarioRun>& active, bool step, bool senderActive) {
    const std::int32_t state = m_flags.executionState;
    // A new run binds the active scenario; resuming or a readiness answer keeps the bound one.
    if (state == 0) {
        // The last run's threads and runners refer to the old scenario's parts, so they must be
        // gone before m_scenario is replaced.
        joinThreads();
        m_scenario = active;
    }
    if (!m_scenario) return false;
    ScenarioRun& sc = *m_scenario;
    // Comes before the launch and the state changes, so a results file that can't be written keeps
    // a new run from starting and leaves a paused run paused.
    if (sc.options.autoSaveResults && !prepareResultsFiles(sc, true, sc.options.resultsSaveMode != 0, true)) return false;
    if ((step || state != 3) && m_deps.launchFmv2 && !m_deps.launchFmv2()) {
        error(kMsgFmv2NotFound);
        return false;
    }
    if (step) {
        // Kept for the readiness wait, which repeats the step later and must choose the same part.
        // Only that part is released for a line; the other one is held.
        m_stepSenderActive = senderActive;
        (senderActive ? sc.sender : sc.receiver).m_nextStep = true;
        (senderActive ? sc.receiver : sc.sender).m_nextStep = false;
    }
    // Resuming only changes the state: the threads of the paused run still exist, and starting
    // others would assign over joinable threads.
    if (!step && state == 3) {
        m_flags.executionState = 2;
        return false;
    }
    sc.sender.MarkCurrentLine(0);
    sc.receiver.MarkCurrentLine(0);
    switch (CheckFMV2Ready()) {
    case kReady:
        break;
    case kIncompatible:
        error(kMsgVersionMismatch);
        return false;
    case kNotReadyYet:
        // Set before the wait thread starts, since its loop ends at once on state 0, and it posts
        // its answer only for 1 or 5. That value also tells it whether to repeat Run or Step.
        m_flags.executionState = step ? 5 : 1;
        startWaitInit();
        return false;
    case kConnectionsActive:
        error(step ? kMsgStepConnectionsActive : kMsgRunConnectionsActive);
        return false;
    // Takes the download code and any other reply without a case of its own.
    default:
        error(step ? kMsgStepDownloading : kMsgRunDownloading);
        return false;
    }
    const RpcCallResult prepared = m_deps.client->PrepareFMV2ForExecution(1, 0);
    if (!prepared.ok()) {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        // When the local time can't be had, -1 stands for the hour, minute and second.
        const bool haveTime = ::localtime_r(&now, &t) != nullptr;
        const int h = haveTime ? t.tm_hour : -1, m = haveTime ? t.tm_min : -1, s = haveTime ? t.tm_sec : -1;
        if (m_deps.trace)
            m_deps.trace->write(TraceLevel::General, "RPC Error %d at %2.2d:%2.2d:%2.2d", static_cast<int>(prepared.status), h, m, s);
        if (m_deps.showError) m_deps.showError(rpcErrorText(prepared.status, h, m, s));
        StopScenario();
        return false;
    }
    // Set before the part threads start: a wait that saw the idle state would end as aborted.
    m_flags.executionState = step ? 4 : 2;
    // Cleared before the threads start, so no entry of the new run is lost, and a part finished in
    // the last run can't make onIdle end this one.
    sc.sender.clearResults();
    sc.receiver.clearResults();
    sc.sender.m_partFinished = false;
    sc.receiver.m_partFinished = false;
    if (sc.options.autoSaveResults) {
        m_autoSaveTimer = true;
        // The period is in seconds: 30 puts the next save 30000 ms ahead on the steady clock.
        m_nextSaveMs = m_deps.services.steadyMs() + std::int64_t{sc.options.resultsSavePeriod} * 1000;
    }
    // The lists now belong to the new run, so a save still owed to the last one is dropped.
    m_finalSavePending = false;
    // The keep-alive loop tests this flag first and would end at once if it were set after the
    // thread started.
    m_flags.running = true;
    startThreads(step);
    return true;
}

void RunController::RunScenario(const std::shared_ptr<ScenarioRun>& active) {
    // A new run joins the last run's threads: with one still running that would freeze the window.
    if (previousRunEnding()) return;
    m_flags.runRequested = true;
    if (m_deps.trace) m_deps.trace->write(TraceLevel::General, "Passe ICI");
    // Go turns stepping into a plain run without new threads: the state changes first, then both
    // parts are released.
    if (m_flags.executionState == 4) {  // Go
        m_flags.executionState = 2;
        if (m_scenario) {
            m_scenario->sender.m_nextStep = true;
            m_scenario->receiver.m_nextStep = true;
        }
        return;
    }
    if (startRun(active, false, true)) m_flags.executionState = 2;
}

void RunController::RunScenarioStepByStep(const std::shared_ptr<ScenarioRun>& active, bool senderActive) {
    if (previousRunEnding()) return;
    m_flags.runRequested = true;
    if (m_flags.executionState == 4) {
        RequestNextStep(senderActive);
        return;
    }
    // The result isn't needed: startRun has set state 4 when stepping began, or 5 while it waits
    // for readiness.
    startRun(active, true, senderActive);
}

void RunController::RequestNextStep(bool senderActive) {
    if (m_scenario) (senderActive ? m_scenario->sender : m_scenario->receiver).m_nextStep = true;
}

// The threads stay alive, and the keep-alive goes on because `running` is still true.
void RunController::PauseScenario() { m_flags.executionState = 3; }

void RunController::StopScenario() {
    // Cleared first so that the keep-alive thread stops polling while the run is taken down. The
    // server is told before FreeRPC gives up the binding, and state 0 comes last.
    m_flags.running = false;
    m_deps.client->PrepareFMV2ForExecution(0, 1);
    if (m_scenario) {
        m_scenario->sender.m_partFinished = false;
        m_scenario->receiver.m_partFinished = false;
    }
    if (m_autoSaveTimer) {
        m_autoSaveTimer = false;
        // Save what is there now, and once more when the part threads have added their last lines.
        autoSave();
        m_finalSavePending = true;
    }
    {
        std::unique_lock<std::mutex> g;
        if (m_deps.bindingLock) g = std::unique_lock<std::mutex>(*m_deps.bindingLock);
        m_deps.client->FreeRPC();
    }
    m_flags.runRequested = false;
    m_flags.executionState = 0;
}

// The normal end, called by onIdle once both parts have finished. Unlike StopScenario it leaves
// the finished marks set and asks for no second save, because the parts have no more lines to run.
void RunController::EndScenario() {
    m_deps.client->PrepareFMV2ForExecution(0, 0);
    if (m_autoSaveTimer) {
        m_autoSaveTimer = false;
        autoSave();  // the entries since the last period
    }
    {
        std::unique_lock<std::mutex> g;
        if (m_deps.bindingLock) g = std::unique_lock<std::mutex>(*m_deps.bindingLock);
        m_deps.client->FreeRPC();
    }
    m_flags.runRequested = false;
    m_flags.running = false;
    m_flags.executionState = 0;
}

void RunController::RewindScenario(ScenarioRun& scenario) {
    scenario.sender.m_partFinished = false;
    scenario.receiver.m_partFinished = false;
    scenario.sender.MarkCurrentLine(0);
    scenario.receiver.MarkCurrentLine(0);
}

void RunController::onIdle() {
    const std::int32_t state = m_flags.executionState;
    // State 3 is in neither test, so a paused run is not ended or saved here; a save that fell due
    // meanwhile is made after the resume.
    if ((state == 2 || state == 4) && m_scenario && m_scenario->sender.m_partFinished &&
        m_scenario->receiver.m_partFinished) {
        EndScenario();
    } else if (m_autoSaveTimer && (state == 2 || state == 4) && m_deps.services.steadyMs() >= m_nextSaveMs) {
        autoSave();
        // Counted from the end of the save, so slow writes don't pile up. m_scenario can't be null
        // here, since startRun sets the timer flag only with a scenario bound.
        m_nextSaveMs = m_deps.services.steadyMs() + std::int64_t{m_scenario->options.resultsSavePeriod} * 1000;
    }
    // A count of 0 means each thread has passed its last statement of work, so the final save
    // misses no entry and the joins return at once.
    if (!threadsRunning()) {
        if (m_finalSavePending) {
            m_finalSavePending = false;
            autoSave();
        }
        if (m_flags.executionState == 0 || m_flags.executionState == 1 || m_flags.executionState == 5) joinThreads();
    }
}

void RunController::startThreads(bool step) {
    ScenarioRun& sc = *m_scenario;
    const bool local = m_deps.useLocalTime && m_deps.useLocalTime();
    // Builds the message sink of one part. The runner calls it on its own thread, and the message
    // is carried to the GUI thread with the part's flag; without both callbacks it is dropped.
    auto poster = [this](bool sender) {
        return [this, sender](PartMessage message) {
            if (m_deps.postToGui && m_deps.partMessage)
                m_deps.postToGui([this, sender, message] { m_deps.partMessage(sender, message); });
        };
    };
    m_senderRunner = std::make_unique<PartRunner>(sc.sender, m_flags, *m_deps.client, m_deps.services, local, poster(true));
    m_receiverRunner =
        std::make_unique<PartRunner>(sc.receiver, m_flags, *m_deps.client, m_deps.services, local, poster(false));
    auto start = [this](std::thread& t, std::function<void()> body, const char* failure) {
        // Counted here and not in the new thread, so threadsRunning is true even before the thread
        // gets to run. If it can't be created, the count is taken back.
        ++m_liveThreads;
        try {
            t = std::thread([this, body = std::move(body)] {
                body();
                --m_liveThreads;
            });
        } catch (const std::system_error&) {
            --m_liveThreads;
            error(failure);
        }
    };
    // The threads hold plain pointers to the runners; joinThreads keeps them valid by joining
    // before it resets them.
    PartRunner* s = m_senderRunner.get();
    PartRunner* r = m_receiverRunner.get();
    if (step) {
        start(m_senderThread, [s] { s->ExecuteScenarioPartStepThread(); },
              "Error: can't run the scenario (step by step mode) for the IP Generator part.");
        start(m_receiverThread, [r] { r->ExecuteScenarioPartStepThread(); },
              "Error: can't run the scenario (step by step mode) for the IP Answering part.");
    } else {
        start(m_senderThread, [s] { s->ExecuteScenarioPartThread(); }, "Error: can't run the scenario for the IP Generator part.");
        start(m_receiverThread, [r] { r->ExecuteScenarioPartThread(); }, "Error: can't run the scenario for the IP Answering part.");
    }
    start(m_pollingThread,
          [this] {
              while (m_flags.running) {
                  if (!m_deps.client->PoolServer().ok()) break;
                  // The poll keeps its period, but the thread ends soon after the run does, so
                  // Run and Step are not held greyed for the rest of a second.
                  for (std::int64_t slept = 0; slept < kRunPollMs && m_flags.running; slept += kRunPollSliceMs)
                      m_deps.services.sleep(kRunPollSliceMs);
              }
          },
          "Error: can't launch the polling thread.");
}

void RunController::startWaitInit() {
    // A repeated Run or Step may find the server not ready again, with the previous wait thread
    // ended but not joined; assigning over it would end the program.
    if (m_waitInitThread.joinable()) m_waitInitThread.join();
    ++m_liveThreads;
    m_waitInitThread = std::thread([this] {
        const std::int64_t start = m_deps.services.steadyMs();
        std::uint32_t lastStatus = 0;
        bool ready = false;
        // Polls until the server answers 0, the time-out passes (300000 ms by default), or the
        // state becomes 0 or 2. Other replies, such as active connections, keep it waiting.
        while (m_deps.services.steadyMs() - start < m_deps.readinessTimeoutMs && m_flags.executionState != 0 &&
               m_flags.executionState != 2) {
            const RpcCallResult r = m_deps.client->IsFMV2ReadyToExecuteScenario();
            if (r.ok() && r.value == 0) {
                ready = true;
                break;
            }
            // Stays 0 when every call succeeded but none answered ready, so the time-out message
            // then shows code 0.
            if (!r.ok()) lastStatus = r.status;
            m_deps.services.sleep(kReadinessPollMs);
        }
        const std::int32_t state = m_flags.executionState;
        if ((state == 1 || state == 5) && m_deps.postToGui && !m_flags.closing) {
            m_deps.postToGui([this, state, ready, lastStatus] {
                // A Stop may come between the post and this call; the changed state then makes the
                // old answer void.
                if (m_flags.executionState != state) return;
                if (ready && state == 5) {
                    RunScenarioStepByStep(m_scenario, m_stepSenderActive);
                } else if (ready) {
                    RunScenario(m_scenario);
                } else {
                    StopScenario();
                    char text[160];
                    std::snprintf(text, sizeof text, "Can't connect to Flowmill V2 RPC Server on port %d. Return error code: %d",
                                  static_cast<int>(m_deps.rpcPort), static_cast<int>(lastStatus));
                    error(text);
                }
            });
        }
        --m_liveThreads;
    });
}

// Blocks until every thread has ended, so the GUI thread calls it when they have finished or have
// been told to stop.
void RunController::joinThreads() {
    for (std::thread* t : {&m_senderThread, &m_receiverThread, &m_pollingThread, &m_waitInitThread})
        if (t->joinable()) t->join();
    m_senderRunner.reset();
    m_receiverRunner.reset();
}

void RunController::shutdown() {
    // The destructor calls this again after an explicit shutdown, and the second call must do
    // nothing.
    if (m_shutDown) return;
    m_shutDown = true;
    m_flags.closing = true;
    m_flags.running = false;
    m_flags.executionState = 0;
    if (m_senderRunner) m_senderRunner->m_abortWaits = true;
    if (m_receiverRunner) m_receiverRunner->m_abortWaits = true;
    m_deps.client->abortCalls();
    // A call may start between the abort and the thread's check of the flags: abort until all ended.
    for (int i = 0; i < 100 && threadsRunning(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_deps.client->abortCalls();
    }
    joinThreads();
}

}  // namespace reruzoziz
