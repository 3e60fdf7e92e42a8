/*
 * Keeps one part's state behind a single mutex: getters return copies, and setters change the
 * state in an inner block, then call changed(). The block matters, because changed() takes the
 * same non-recursive mutex and would deadlock if it were still held. changed() posts at most one
 * notice at a time, and noticeTaken() allows the next, so a burst of changes reaches the GUI as
 * one notice.
 */
#include "automaton/PartModel.h"

#include <algorithm>
#include <cstring>

namespace reruzoziz {

namespace {
constexpr std::int64_t kNoticeSpacingMs = 50;  // at most 20 notices a second
}

void PartModel::setLines(std::vector<ScenarioLine> lines) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_lines = std::move(lines);
    }
    changed();
}

int PartModel::lineCount() const {
    std::lock_guard<std::mutex> g(m_lock);
    return static_cast<int>(m_lines.size());
}

std::vector<ScenarioLine> PartModel::lines() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_lines;
}

bool PartModel::anyLine(const std::function<bool(const ScenarioLine&)>& test) const {
    std::lock_guard<std::mutex> g(m_lock);
    // `test` runs with the lock held, so it must not call back into this model.
    return std::any_of(m_lines.begin(), m_lines.end(), test);
}

ScenarioLine PartModel::line(int index) const {
    std::lock_guard<std::mutex> g(m_lock);
    if (index >= 0 && index < static_cast<int>(m_lines.size())) return m_lines[static_cast<std::size_t>(index)];
    ScenarioLine zero;
    // Clears the whole record, text fields included, before the placeholder code and the part flag
    // are set. This requires ScenarioLine to stay a plain, trivially copyable struct.
    std::memset(&zero, 0, sizeof zero);
    zero.command.code = kPlaceholderCode;
    zero.isSenderPart = m_senderPart ? 1 : 0;
    return zero;
}

void PartModel::MarkCurrentLine(int index) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_marked = index;
        m_markFailed = false;
    }
    changed();
}

void PartModel::MarkFailedLine(int index) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_marked = index;
        // An index of -1 leaves the failed flag off, so currentLine() and failedLine() both give
        // -1.
        m_markFailed = index >= 0;
    }
    changed();
}

int PartModel::currentLine() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_markFailed ? -1 : m_marked;
}

int PartModel::failedLine() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_markFailed ? m_marked : -1;
}

int PartModel::markedLine() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_marked;
}

void PartModel::setWait(const WaitDisplay& wait) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_wait = wait;
    }
    changed();
}

WaitDisplay PartModel::wait() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_wait;
}

void PartModel::appendResult(ResultEntry entry) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_results.push_back(std::move(entry));
    }
    changed();
}

std::vector<ResultEntry> PartModel::results() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_results;
}

std::size_t PartModel::resultCount() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_results.size();
}

void PartModel::clearResults() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_results.clear();
    }
    changed();
}

void PartModel::setNoticePoster(std::function<void(int)> poster, std::function<std::int64_t()> steadyMs) {
    std::lock_guard<std::mutex> g(m_lock);
    m_poster = std::move(poster);
    m_steadyMs = std::move(steadyMs);
}

// Call this before reading the model. A change that falls between the reading and this call would
// find the notice still pending and post none.
void PartModel::noticeTaken() {
    std::lock_guard<std::mutex> g(m_lock);
    m_noticePending = false;
}

void PartModel::changed() {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_poster || m_noticePending) return;
    m_noticePending = true;
    const std::int64_t now = m_steadyMs ? m_steadyMs() : 0;
    // With the last notice due at 1,000 and now = 1,020, the delay is 30 ms and the new due time
    // 1,050. After a longer pause the delay is 0. The upper bound keeps the wait at 50 ms even
    // when no clock is installed and now stays 0.
    const std::int64_t delay = std::clamp<std::int64_t>(m_lastNoticeMs + kNoticeSpacingMs - now, 0, kNoticeSpacingMs);
    m_lastNoticeMs = now + delay;
    // The poster is called under the lock, so it must only queue the notice; handling it here
    // would deadlock in noticeTaken().
    m_poster(static_cast<int>(delay));
}

}  // namespace reruzoziz
