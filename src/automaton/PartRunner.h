// The thread of one scenario part: walks its lines, executes the tool's own commands (REPEAT,
// END REPEAT, WAIT, STOP SCENARIO, LAUNCH EXTERNAL APPLICATION) and sends the others to the
// traffic program. Touches only its PartModel, the run flags and the client.
#pragma once
#include "automaton/PartModel.h"
#include "automaton/ResultsText.h"
#include "automaton/RunnerServices.h"
#include "automation/AutomationResult.h"

#include <cstdint>
#include <functional>
#include <vector>

class AutomationClient;

namespace reruzoziz {

// Values of ExecuteLocalCommand.
enum LocalCommandResult : int {
    kLocalExecuted = 0,
    kLocalSend = 1,
    kLocalStopScenario = 2,
    kLocalWaitAborted = 3,
    kLocalWaitPast = 4,
    kLocalWaitInStepMode = 6,
    kLocalExternalFailed = 7,
    kLocalWaitInvalid = 8,  // a WAIT whose fields form no time: no wait, a warning
};

// Messages the part thread sends to its command pane (titles " [Finished]" and so on).
enum class PartMessage { Finished, StepWait, StoppedOnError };

struct RepeatInformation {
    int firstLine = 0;
    int iteration = 1;
    int total = 0;
};

class PartRunner {
public:
    // `post` carries the part's messages to the GUI thread; `useLocalTime` is the time reference
    // of WAIT lines.
    PartRunner(PartModel& model, RunFlags flags, AutomationClient& client, const RunnerServices& services,
               bool useLocalTime, std::function<void(PartMessage)> post);

    // The thread procedures (continuous and step by step). Part thread.
    void ExecuteScenarioPartThread();
    void ExecuteScenarioPartStepThread();

    // The pieces, public for tests.
    int ExecuteLocalCommand(const ScenarioLine& line, int& lineIndex, AutomationResult& result);
    // 0 target past, 1 time reached, 2 run stopped, 3 the line forms no wait.
    int ExecuteWait(const ScenarioLine& line);
    int LaunchExternalApplication(const ScenarioLine& line);
    void PushRepeat(int lineIndex, const ScenarioLine& line);
    int EndRepeat();
    RepeatView repeatView() const;

    // Set by the exit: an external application is no longer waited for.
    std::atomic<bool> m_abortWaits{false};

private:
    enum class Outcome { Continue, Stop };
    Outcome executeLine(int& i, const ScenarioLine& line, bool stepMode, bool sendAsSender, AutomationResult& result);
    void addResult(const AutomationResult& result, const ScenarioLine* line);
    void endOfPart(int n, const AutomationResult& last, bool stoppedLine);

    PartModel& m_model;
    RunFlags m_flags;
    AutomationClient& m_client;
    const RunnerServices& m_services;
    const bool m_useLocalTime;
    std::function<void(PartMessage)> m_post;
    std::vector<RepeatInformation> m_repeatStack;
    int m_externalApplicationExitCode = 0;
};

// The wait of a WAIT line in milliseconds from `nowMs` (UTC ms since 1970), with the fields read
// in local time when `useLocalTime`, else UTC: -1 when the target already passed, -2 when the
// line forms no wait. Pure apart from the time zone.
std::int64_t waitMilliseconds(const WaitParams& wait, std::int64_t nowMs, bool useLocalTime);

}  // namespace reruzoziz
