/*
 * Runs one scenario part line by line on its own thread, either continuously or one step at a
 * time. Both thread procedures pass each line that is not a comment to executeLine, which first
 * tries it as a local command and otherwise sends it through the client, then turns the outcome
 * into a result entry. The line index travels by reference, so an END REPEAT can move it back. The
 * shared run flags are polled between lines and during waits, so a stop or pause takes effect at
 * the next poll. Both procedures finish in endOfPart, which closes the part and posts its last
 * message.
 */
#include "automaton/PartRunner.h"

#include "automation/AutomationClient.h"
#include "automation/AutomationCodes.h"
#include "automaton/WaitShift.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace reruzoziz {

namespace {

constexpr std::int64_t kPollMs = 1000;

bool isComment(const ScenarioLine& line) { return line.command.code == S_COMMENTS || line.command.code == R_COMMENTS; }

// The record is cleared first, so nothing of the previous line's result survives in it. The status
// digit decides what follows: '2' is an error that ends the part, '1' a warning, '0' success. A
// message too long for the field is cut and stays terminated.
void setResult(AutomationResult& result, char status, const char* message) {
    std::memset(&result, 0, sizeof result);
    result.status[0] = status;
    std::snprintf(result.message, sizeof result.message, "%s", message);
}

// The _r variants fill the caller's structure instead of a static buffer shared by all threads.
// False means the time cannot be expressed as calendar fields.
bool fieldsOf(std::int64_t seconds, bool local, std::tm& t) {
    const std::time_t s = static_cast<std::time_t>(seconds);
    return (local ? ::localtime_r(&s, &t) : ::gmtime_r(&s, &t)) != nullptr;
}

// Milliseconds to one second past `target` (seconds); saturates, whatever the clock says (the
// seconds themselves cannot overflow: the target is a checked date or the next time of day).
std::int64_t millisecondsUntil(std::int64_t target, std::int64_t now) {
    const std::int64_t seconds = target - now;
    // Tested before the multiplication, which could otherwise overflow for a very distant target.
    if (seconds >= std::numeric_limits<std::int64_t>::max() / 1000 - 1) return std::numeric_limits<std::int64_t>::max();
    return (seconds + 1) * 1000;
}

}  // namespace

// Kinds 16 and 29 are durations and ignore the clock; kinds 28 and 30 name a moment and are
// measured from now, cut to whole seconds. The negative returns are codes that ExecuteWait must
// test before it uses the value as a time.
std::int64_t waitMilliseconds(const WaitParams& w, std::int64_t nowMs, bool useLocalTime) {
    const std::int64_t now = nowMs / 1000;
    switch (w.kind) {
    case 16:
        // Only negative fields are refused. There is no upper limit, so 90 minutes is a valid
        // duration.
        if (w.hour < 0 || w.minute < 0 || w.second < 0) return -2;
        // ExecuteWait divides by 1000, so the extra millisecond disappears there: 1 minute 30
        // seconds gives 90001 ms and a wait of 90 s.
        return (std::int64_t{w.hour} * 3600 + std::int64_t{w.minute} * 60 + w.second) * 1000 + 1;
    case 29:
        if (w.day < 0 || w.hour < 0 || w.minute < 0 || w.second < 0) return -2;
        // Computed in 64 bits: 25 days are already 2,160,000,000 ms, more than a signed 32-bit
        // value holds.
        return (std::int64_t{w.day} * 86400 + std::int64_t{w.hour} * 3600 + std::int64_t{w.minute} * 60 + w.second) * 1000 + 1;
    case 28: {
        if (!validDate(w.year, w.month, w.day) || !validTimeOfDay(w)) return -2;
        const std::int64_t target = calendarSeconds(w.year, w.month, w.day, w.hour, w.minute, w.second, useLocalTime);
        // A target equal to the current second is not past; it gives a wait of 1000 ms. A target 5
        // s ahead gives (5 + 1) * 1000 = 6000 ms.
        if (now > target) return -1;
        return millisecondsUntil(target, now);
    }
    case 30: {
        if (!validTimeOfDay(w)) return -2;
        std::tm today{};
        if (!fieldsOf(now, useLocalTime, today)) return -2;
        const auto nowOfDay = std::tuple(today.tm_hour, today.tm_min, today.tm_sec);
        std::tm day = today;
        // The tuples compare hour, then minute, then second. A time of day already gone by means
        // tomorrow: at 23:59:50 a target of 00:00:10 takes the next day's date, is 20 s away and
        // gives 21000 ms. An equal time stays today.
        if (nowOfDay > std::tuple(w.hour, w.minute, w.second) && !fieldsOf(now + 86400, useLocalTime, day)) return -2;
        const std::int64_t target =
            calendarSeconds(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, w.hour, w.minute, w.second, useLocalTime);
        if (now > target) return -1;
        return millisecondsUntil(target, now);
    }
    default:
        return -2;
    }
}

// The model, the client and the services are kept as references, so they must outlive this object
// and the thread that runs it.
PartRunner::PartRunner(PartModel& model, RunFlags flags, AutomationClient& client, const RunnerServices& services,
                       bool useLocalTime, std::function<void(PartMessage)> post)
    : m_model(model), m_flags(flags), m_client(client), m_services(services), m_useLocalTime(useLocalTime),
      m_post(std::move(post)) {}

void PartRunner::PushRepeat(int lineIndex, const ScenarioLine& line) {
    // The loop restarts at the line after REPEAT, so the REPEAT itself is not executed again and
    // pushes one entry per entry into the loop. Nested loops stack up in order.
    m_repeatStack.push_back({lineIndex + 1, 1, line.command.params.repeat.count});
}

int PartRunner::EndRepeat() {
    // The stack must not be empty here; ExecuteLocalCommand checks that before the call.
    RepeatInformation& loop = m_repeatStack.back();
    // With a count of 3 the first two END REPEAT lines raise the iteration to 2 and 3 and jump
    // back, and the third removes the loop. The test comes after the body, so a count of 0 still
    // runs it once.
    if (loop.iteration >= loop.total) {
        m_repeatStack.pop_back();
        return -1;
    }
    ++loop.iteration;
    return loop.firstLine;
}

RepeatView PartRunner::repeatView() const {
    if (m_repeatStack.empty()) return {};
    return {static_cast<int>(m_repeatStack.size()), m_repeatStack.back().iteration, m_repeatStack.back().total};
}

int PartRunner::ExecuteWait(const ScenarioLine& line) {
    const std::int64_t ms = waitMilliseconds(line.command.params.wait, m_services.nowMs(), m_useLocalTime);
    if (ms == -2) return 3;
    if (ms == -1) return 0;
    // Whole seconds from here on. A duration of zero gives 0, which skips the loop and counts as
    // time reached.
    const std::int64_t total = ms / 1000;
    // Progress is measured on the steady clock, so setting the system clock during the wait does
    // not change its length.
    std::int64_t start = m_services.steadyMs() / 1000;
    m_model.setWait({true, 0, total * 1000});
    while (total > 0) {
        if (m_flags.executionState == 0) break;
        while (m_flags.executionState == 3) {
            m_services.sleep(kPollMs);
            ++start;  // a pause lengthens the wait by its duration
        }
        m_services.sleep(kPollMs);
        const std::int64_t elapsed = m_services.steadyMs() / 1000 - start;
        m_model.setWait({true, elapsed * 1000, (total - elapsed) * 1000});
        if (elapsed >= total) break;
    }
    m_model.setWait({});
    // The state decides, not the elapsed time: a stop that arrives during the last second still
    // counts as stopped.
    return m_flags.executionState != 0 ? 1 : 2;
}

int PartRunner::LaunchExternalApplication(const ScenarioLine& line) {
    const char* text = line.command.params.externalApplication.commandLine;
    // strnlen bounds the read, because a command line that fills the whole field has no
    // terminating zero.
    const std::string commandLine(text, strnlen(text, sizeof line.command.params.externalApplication.commandLine));
    return m_services.runProcess(commandLine, m_abortWaits);
}

int PartRunner::ExecuteLocalCommand(const ScenarioLine& line, int& lineIndex, AutomationResult& result) {
    setResult(result, '0', "");
    // Receiver codes lie 16 above the matching sender codes. Taking the base off lets one switch
    // with the S_ constants serve both parts.
    const std::int32_t base = line.isSenderPart ? 0 : 16;
    const std::int32_t code = line.command.code;
    // A code outside the part's range is not sent; it returns as executed with status '0'.
    if (code < base + 1 || code > base + 15) return kLocalExecuted;
    switch (code - base) {
    case S_END_REPEAT:
        if (!m_repeatStack.empty()) {
            const int k = EndRepeat();
            // One less than the target, because the thread loop increments the index after every
            // executed line. An END REPEAT without an open loop does nothing.
            if (k != -1) lineIndex = k - 1;
        }
        return kLocalExecuted;
    case S_REPEAT:
        PushRepeat(lineIndex, line);
        return kLocalExecuted;
    case S_STOP_SCENARIO:
        return kLocalStopScenario;
    case S_WAIT: {
        // Tested before ExecuteWait, so in this state the part does not block on a WAIT and its
        // fields are not checked.
        if (m_flags.executionState == 4) return kLocalWaitInStepMode;
        const int w = ExecuteWait(line);
        if (w == 2) return kLocalWaitAborted;
        if (w == 0) return kLocalWaitPast;
        if (w == 3) return kLocalWaitInvalid;
        const RpcCallResult r = m_client.PoolServer();
        // The return value stays kLocalExecuted; executeLine sees the failure through the status
        // in the result.
        if (!r.ok()) FillRpcFailureResult(result, r.status);
        return kLocalExecuted;
    }
    case S_LAUNCH_EXTERNAL_APPLICATION:
        m_externalApplicationExitCode = LaunchExternalApplication(line);
        return m_externalApplicationExitCode != 0 ? kLocalExternalFailed : kLocalExecuted;
    default:
        return kLocalSend;
    }
}

void PartRunner::addResult(const AutomationResult& result, const ScenarioLine* line) {
    // The repeat state is read after the line has run, so for an END REPEAT that jumps back the
    // iteration is already the next one. resultEntryText allows for this.
    std::string text = resultEntryText(result, line, repeatView(), m_flags.executionState, m_flags.closing);
    m_model.appendResult(makeResultEntry(result, std::move(text), m_services.nowMs()));
}

PartRunner::Outcome PartRunner::executeLine(int& i, const ScenarioLine& line, bool stepMode, bool sendAsSender,
                                            AutomationResult& result) {
    // Saved because END REPEAT changes i, while a failure must be marked on the line that caused
    // it.
    const int lineIndex = i;
    const int local = ExecuteLocalCommand(line, i, result);
    if (local == kLocalSend) {
        AutomationCommand command;
        std::memcpy(&command, &line.command, sizeof command);
        const RpcCallResult r = sendAsSender ? m_client.ExecuteSenderCommand(command, result)
                                             : m_client.ExecuteReceiverCommand(command, result);
        if (!r.ok()) FillRpcFailureResult(result, r.status);
    }
    Outcome outcome = Outcome::Continue;
    switch (local) {
    case kLocalStopScenario:
        // Status '0' makes endOfPart report a normal finish rather than an error, although the
        // part stops early.
        setResult(result, '0', "Scenario stopped by user command line (state: finished)");
        outcome = Outcome::Stop;
        break;
    case kLocalWaitAborted:
        setResult(result, '2', "Wait aborted");
        outcome = Outcome::Stop;
        break;
    case kLocalWaitPast:
        setResult(result, '1', "Specified time is older than current time");
        break;
    case kLocalWaitInvalid:
        setResult(result, '1', "Invalid wait parameters");
        break;
    case kLocalWaitInStepMode:
        if (stepMode) setResult(result, '0', "Instruction not executed for the step by step mode.");
        break;
    case kLocalExternalFailed: {
        char text[96];
        if (m_externalApplicationExitCode == 1)
            std::snprintf(text, sizeof text, "The external application doesn't start.");
        else
            std::snprintf(text, sizeof text, "The external application failed. Return code: %d", m_externalApplicationExitCode);
        setResult(result, '2', text);
        outcome = Outcome::Stop;
        break;
    }
    default:
        // Reached by sent commands and by local ones that completed. A '2' marks the line and
        // stops, a '1' keeps its own message and lets the part continue, and a '0' gets the
        // standard text.
        if (result.status[0] == '2') {
            m_model.MarkFailedLine(lineIndex);
            outcome = Outcome::Stop;
        } else if (result.status[0] == '0') {
            setResult(result, '0', "Command successful");
        }
        break;
    }
    addResult(result, &line);
    return outcome;
}

void PartRunner::endOfPart(int n, const AutomationResult& last, bool continuous) {
    // Decided now, posted after m_partFinished is set: the pane's handler may then rely on it.
    const bool post = m_flags.running;
    // Judged by the last result only: earlier warnings do not matter, and a part without lines
    // ends as finished.
    const bool onError = last.status[0] == '2';
    if (n > 0) {
        if (!m_flags.closing) m_repeatStack.clear();
        if (continuous) {
            AutomationResult stopped;
            setResult(stopped, '1',
                      m_model.isSenderPart() ? "-- The scenario for the Sender Part is stopped"
                                             : "-- The scenario for the Receiver Part is stopped");
            addResult(stopped, nullptr);
        }
    }
    m_model.m_partFinished = true;
    if (!post) return;
    if (!onError) m_model.m_partEnded = true;
    m_post(onError ? PartMessage::StoppedOnError : PartMessage::Finished);
}

void PartRunner::ExecuteScenarioPartThread() {
    AutomationResult result;
    setResult(result, '0', "");
    const int n = m_model.lineCount();
    bool sendAsSender = m_model.isSenderPart();
    bool first = true;
    int i = 0;
    while (i < n && m_flags.running) {
        if (i == 0 && first) {
            setResult(result, '0', "-- Starting scenario execution");
            addResult(result, nullptr);
        }
        while (m_flags.executionState == 3 && m_flags.running) m_services.sleep(kPollMs);
        if (!m_flags.running) break;
        m_model.MarkCurrentLine(i);
        const ScenarioLine line = m_model.line(i);
        // The first line fixes the direction for the whole run; the model's own side is only the
        // starting value.
        if (first) sendAsSender = line.isSenderPart != 0;
        first = false;
        if (!isComment(line) && executeLine(i, line, false, sendAsSender, result) == Outcome::Stop) break;
        ++i;
        m_model.MarkCurrentLine(i);
    }
    endOfPart(n, result, true);
}

void PartRunner::ExecuteScenarioPartStepThread() {
    AutomationResult result;
    setResult(result, '0', "");
    const int n = m_model.lineCount();
    bool sendAsSender = m_model.isSenderPart();
    bool first = true;
    int i = 0;
    while (i < n && m_flags.running) {
        while (!m_model.m_nextStep && m_flags.running) {
            // Posted again at each poll until a step is granted, so the receiver of the message
            // must accept repeats.
            m_post(PartMessage::StepWait);
            m_services.sleep(kPollMs);
        }
        if (!m_flags.running) break;
        // Each step is used up by one line, except in state 2, where the flag stays set and the
        // remaining lines run without waiting.
        if (m_flags.executionState != 2) m_model.m_nextStep = false;
        m_model.MarkCurrentLine(i);
        const ScenarioLine line = m_model.line(i);
        if (first) sendAsSender = line.isSenderPart != 0;
        first = false;
        if (isComment(line)) {
            // Consecutive comments pass in one step. With two comments before a command, the first
            // grants the step for the second, and the command then waits for a new one.
            if (i + 1 < n && isComment(m_model.line(i + 1))) m_model.m_nextStep = true;
            ++i;
            m_model.MarkCurrentLine(i);
            continue;
        }
        if (executeLine(i, line, true, sendAsSender, result) == Outcome::Stop) break;
        ++i;
        while (i < n && isComment(m_model.line(i))) m_model.MarkCurrentLine(i++);
        m_model.MarkCurrentLine(i);
    }
    endOfPart(n, result, false);
}

}  // namespace reruzoziz
