// The run control of the automation tool without its windows: Run, Step by step, Pause, Stop,
// Rewind and the end of a run, the readiness check, the readiness wait, the keep-alive and the
// automatic save of results. The part threads, the clock, the client and the message sink are
// injected. GUI thread, except where a comment says otherwise.
#pragma once
#include "automaton/PartModel.h"
#include "automaton/PartRunner.h"
#include "automaton/RunnerServices.h"
#include "automaton/ScenarioDocument.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class AutomationClient;
class TraceWriter;

namespace reruzoziz {

// The texts of the run commands.
extern const char* const kMsgFmv2NotFound;
extern const char* const kMsgVersionMismatch;
extern const char* const kMsgRunConnectionsActive;
extern const char* const kMsgRunDownloading;
extern const char* const kMsgStepConnectionsActive;
extern const char* const kMsgStepDownloading;
extern const char* const kMsgResultsFileFailed;  // 61234

// A scenario as the run sees it: its two parts, its results options and whether each part's
// results were saved.
struct ScenarioRun {
    ScenarioRun() : sender(true), receiver(false) {}
    PartModel sender;
    PartModel receiver;
    ScenarioResultsOptions options;
    bool senderResultsSaved = false;
    bool receiverResultsSaved = false;
};

struct RunControllerDeps {
    AutomationClient* client = nullptr;
    TraceWriter* trace = nullptr;
    std::mutex* bindingLock = nullptr;        // shared with the registration of the watcher
    RunnerServices services;
    std::function<bool()> launchFmv2;         // LaunchFMV2(true, false)
    std::function<void()> registerWithFmv2;
    // Error boxes with the tool's caption; empty in silent mode.
    std::function<void(const std::string& text)> showError;
    // Queues a function onto the GUI thread (from any thread).
    std::function<void(std::function<void()>)> postToGui;
    // A part thread's message to its command pane (GUI thread, through postToGui).
    std::function<void(bool senderPart, PartMessage message)> partMessage;
    std::function<bool()> useLocalTime;       // the time reference of WAIT lines and results files
    std::function<bool()> editMode;           // automatic saves write files only in Exec Mode
    // An automatic save in Edit Mode, through the windows' save dialog; true when the caller may
    // go on. Without it such a save writes nothing.
    std::function<bool(ScenarioRun& scenario, bool senderPart, bool oneFile)> dialogSave;
    std::int32_t rpcPort = 1003;              // for the readiness time-out message
    std::int64_t readinessTimeoutMs = 300000;
};

class RunController {
public:
    RunController(RunFlags flags, RunControllerDeps deps);
    ~RunController();  // shutdown()
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // The run commands on the active scenario; `senderActive` tells which part window is
    // active (Step executes that part's next line).
    void RunScenario(const std::shared_ptr<ScenarioRun>& active);
    void RunScenarioStepByStep(const std::shared_ptr<ScenarioRun>& active, bool senderActive);
    void PauseScenario();
    void StopScenario();
    void EndScenario();
    void RewindScenario(ScenarioRun& scenario);
    void RequestNextStep(bool senderActive);

    // ReadinessCode: 0 ready, 2 other version, 3 not ready yet, 4 connections, 5 download.
    int CheckFMV2Ready();

    // The idle work of the interface: ends the run when both parts of the scenario that started
    // it finished, makes the periodic and final automatic saves, joins ended threads. Call often.
    void onIdle();

    // The automatic save of a scenario's results (Exec Mode): true when the caller may go on.
    bool PrepareResultsFiles(ScenarioRun& scenario, bool senderPart, bool oneFile);

    // The exit: stops the run, aborts calls in flight and joins every thread. Any time, once.
    void shutdown();

    // Idle while threads of the last run still run (an external application, a call without
    // time limit): Run and Step wait until they have ended.
    bool previousRunEnding() const { return m_flags.executionState == 0 && threadsRunning(); }

    // The scenario bound to the current or last run (null before the first).
    std::shared_ptr<ScenarioRun> boundScenario() const { return m_scenario; }

private:
    bool startRun(const std::shared_ptr<ScenarioRun>& active, bool step, bool senderActive);
    void startThreads(bool step);
    void startWaitInit();
    void joinThreads();
    bool threadsRunning() const { return m_liveThreads.load() > 0; }
    // `runStart`: the failure keeps a run from starting and also goes to the system log.
    bool prepareResultsFiles(ScenarioRun& scenario, bool senderPart, bool oneFile, bool runStart);
    void autoSave();
    void error(const char* text);

    RunFlags m_flags;
    RunControllerDeps m_deps;
    std::shared_ptr<ScenarioRun> m_scenario;
    std::unique_ptr<PartRunner> m_senderRunner;
    std::unique_ptr<PartRunner> m_receiverRunner;
    std::thread m_senderThread, m_receiverThread, m_pollingThread, m_waitInitThread;
    std::atomic<int> m_liveThreads{0};
    bool m_autoSaveTimer = false;
    std::int64_t m_nextSaveMs = 0;
    bool m_finalSavePending = false;  // a Stop's second save, once the part threads ended
    bool m_shutDown = false;
    bool m_stepSenderActive = true;
};

// Message 61246 for a failed call at the start of a run, with the local time of day.
std::string rpcErrorText(std::uint32_t code, int hour, int minute, int second);

}  // namespace reruzoziz
