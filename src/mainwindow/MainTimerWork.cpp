/*
 * Splits a tick into a refresh step, a sampling step and the echo means, run in that order. The
 * first two each measure elapsed time from their own stamp, reached through a pointer, and move it
 * to the current tick when their period is over. A late tick therefore shifts the following ones
 * instead of being caught up.
 */
#include "mainwindow/MainTimerWork.h"

#include "core/Context.h"
#include "engine/stats/ConnectionHistory.h"
#include "engine/stats/RuntimeRecords.h"

std::uint32_t g_StatsRefreshStamp = 0;
std::uint32_t g_GraphRepaintStamp = 0;

namespace {
// A tick up to this much early still counts as a whole second of the refresh period.
constexpr std::uint32_t kEarlyTickMs = 15;

void call(const std::function<void()>& fn) {
    if (fn) fn();
}
}  // namespace

MainTimerWork::Hooks MainTimerWork::programHooks(std::function<void()> refreshStatistics,
                                                 std::function<void()> repaintGraph) {
    Hooks h;
    // The periods are read from the context at each call, so a changed setting counts from the
    // next tick.
    h.statsRefreshSeconds = [] { return g_Context.statsRefreshSeconds; };
    h.graphRefreshSeconds = [] { return g_Context.graphRefreshSeconds; };
    h.refreshStatistics = std::move(refreshStatistics);
    h.takeSnapshots = [] { TakeRuntimeSnapshots(); };
    h.sampleRings = [] { SampleThroughputRings(); };
    h.repaintGraph = std::move(repaintGraph);
    return h;
}

MainTimerWork::MainTimerWork(Hooks hooks, std::span<ReceiverRuntimeRecord> receivers,
                             std::uint32_t* statsStamp, std::uint32_t* graphStamp)
    : m_hooks(std::move(hooks)), m_receivers(receivers), m_statsStamp(statsStamp),
      m_graphStamp(graphStamp) {}

void MainTimerWork::tick(std::uint32_t nowMs) {
    refreshStep(nowMs);
    sampleStep(nowMs);
    echoMeans();
}

void MainTimerWork::refreshStep(std::uint32_t nowMs) {
    if (!m_statsStamped) {
        *m_statsStamp = nowMs;
        m_statsStamped = true;
        return;
    }
    // A missing hook means a period of one second.
    const std::int64_t period = m_hooks.statsRefreshSeconds ? m_hooks.statsRefreshSeconds() : 1;
    // Unsigned subtraction survives the clock's wrap: stamp 4294967000 and now 704 give 1000 ms.
    // With the allowance, 985 ms counts as one second and 984 ms as none.
    const std::uint32_t seconds = (nowMs - *m_statsStamp + kEarlyTickMs) / 1000u;
    // Compared as signed, so a period of zero or less refreshes at every tick.
    if (static_cast<std::int64_t>(seconds) < period) return;
    *m_statsStamp = nowMs;
    call(m_hooks.refreshStatistics);
    call(m_hooks.takeSnapshots);
}

void MainTimerWork::sampleStep(std::uint32_t nowMs) {
    if (!m_graphStamped) {
        *m_graphStamp = nowMs;
        m_graphStamped = true;
        return;
    }
    // Stands before the period test because sampling follows the tick, not the graph period.
    call(m_hooks.sampleRings);
    const std::int64_t period = m_hooks.graphRefreshSeconds ? m_hooks.graphRefreshSeconds() : 1;
    // No early allowance here: 990 ms counts as 0 seconds.
    const std::uint32_t seconds = (nowMs - *m_graphStamp) / 1000u;
    if (static_cast<std::int64_t>(seconds) < period) return;
    *m_graphStamp = nowMs;
    call(m_hooks.repaintGraph);
}

void MainTimerWork::echoMeans() {
    for (ReceiverRuntimeRecord& r : m_receivers) {
        // Records in another state keep their sums and last means.
        if (r.started.load() != 1) continue;
        // Each accumulator is taken and cleared in one exchange, so a sample that a receive
        // thread adds meanwhile lands in the next period instead of being lost.
        if (const std::uint32_t count = r.receiveIntervalCount.exchange(0); count != 0)
            r.receiveIntervalMean = static_cast<std::int32_t>(r.receiveIntervalSum.exchange(0) / count);
        // A count of 0 keeps the former mean and avoids dividing by zero; 4 echoes summing to 90
        // give 22, the fraction dropped.
        if (const std::uint32_t count = r.echoCount.exchange(0); count != 0)
            r.echoTimeMean = static_cast<std::int32_t>(r.echoTimeSum.exchange(0) / count);
    }
}
