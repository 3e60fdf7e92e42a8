// One part of a running scenario without its windows: the command lines, the current and failed
// line marks, the WAIT display, the results entries and the part's flags. One mutex guards it;
// part threads write, the GUI reads. Change notices reach the GUI through a poster, at most 20 a
// second.
#pragma once
#include "automaton/ScenarioLine.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace reruzoziz {

// One entry of a results list: when it was added (UTC milliseconds since 1970), its text (at most
// 254 characters) and its kind.
struct ResultEntry {
    std::int64_t timeMs = 0;
    std::string text;
    bool isError = false;
    bool isWarning = false;
};

// The WAIT display of a command list.
struct WaitDisplay {
    bool shown = false;
    std::int64_t elapsedMs = 0;
    std::int64_t remainingMs = 0;
};

class PartModel {
public:
    explicit PartModel(bool senderPart) : m_senderPart(senderPart) {}

    bool isSenderPart() const { return m_senderPart; }

    // The part's lines without the placeholder. GUI thread, while no run is active.
    void setLines(std::vector<ScenarioLine> lines);
    int lineCount() const;
    std::vector<ScenarioLine> lines() const;
    // True when `test` holds for a line; scans under the lock without copying.
    bool anyLine(const std::function<bool(const ScenarioLine&)>& test) const;
    ScenarioLine line(int index) const;  // a zero line outside the range

    // One mark per list: the executed line or the line that failed. Each call replaces the mark;
    // -1 removes it.
    void MarkCurrentLine(int index);
    void MarkFailedLine(int index);
    int currentLine() const;  // the marked line when it is the executed one, else -1
    int failedLine() const;   // the marked line when it is the failed one, else -1
    int markedLine() const;   // the marked line of either kind, -1 for none

    void setWait(const WaitDisplay& wait);
    WaitDisplay wait() const;

    void appendResult(ResultEntry entry);
    std::vector<ResultEntry> results() const;
    std::size_t resultCount() const;
    void clearResults();

    // The poster queues a change notice onto the GUI thread after the given delay in ms; the
    // GUI calls noticeTaken() when it handles one. Install before a run.
    void setNoticePoster(std::function<void(int delayMs)> poster, std::function<std::int64_t()> steadyMs);
    void noticeTaken();

    std::atomic<bool> m_partFinished{false};  // the part thread has ended
    std::atomic<bool> m_nextStep{false};      // step mode may execute the next line
    std::atomic<bool> m_partEnded{false};     // the part ended with "finished" (never cleared)

private:
    void changed();

    const bool m_senderPart;
    mutable std::mutex m_lock;
    std::vector<ScenarioLine> m_lines;
    int m_marked = 0;
    bool m_markFailed = false;
    WaitDisplay m_wait;
    std::vector<ResultEntry> m_results;
    std::function<void(int)> m_poster;
    std::function<std::int64_t()> m_steadyMs;
    bool m_noticePending = false;
    std::int64_t m_lastNoticeMs = -1000;
};

}  // namespace reruzoziz
